// Our XGetGeometry, in front of libX11's for everyone in the process.
//
// Mesa 22.3's software GLX loader (llvmpipe, softpipe) asks a drawable's
// size with XGetGeometry into locals it never initialises, and uses them
// whether or not the request succeeded. When the window was destroyed
// under us (another client, a manager's kill) the request fails, and the
// driver sizes its buffers from stack garbage: GL_OUT_OF_MEMORY on the next
// call, or a SIGSEGV in softpipe. Here every output is set to zero before
// libX11 fills it, so a failed request reads as an empty drawable, which
// the driver draws nothing into; a successful one is untouched.
//
// Needs from the link: this object in the executable and the symbol in its
// dynamic table (quarvel_x11's interface link options see to both), so the
// driver, loaded later, binds to it. Does not: change any reply, or read
// anything itself.
#include <X11/Xlib.h>
#include <dlfcn.h>

extern "C" Status XGetGeometry(Display* Dpy, Drawable Target, Window* Root, int* X, int* Y, unsigned* Width,
                               unsigned* Height, unsigned* Border, unsigned* Bits) {
  using TXGetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                   unsigned*);
  static const auto Next = reinterpret_cast<TXGetGeometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
  if (Root) *Root = None;
  if (X) *X = 0;
  if (Y) *Y = 0;
  if (Width) *Width = 0;
  if (Height) *Height = 0;
  if (Border) *Border = 0;
  if (Bits) *Bits = 0;
  return Next ? Next(Dpy, Target, Root, X, Y, Width, Height, Border, Bits) : 0;
}
