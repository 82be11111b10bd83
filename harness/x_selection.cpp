// Reading a selection; see x_selection.h.
#include "harness/x_selection.h"

#include <X11/Xatom.h>

#include "harness/x_windows.h"

namespace xtest {

std::optional<SelectionValue> ReadSelection(Display* Dpy, const char* Selection, const char* Target,
                                            Milliseconds Timeout) {
  const Atom Which = AtomOf(Dpy, Selection);
  if (XGetSelectionOwner(Dpy, Which) == None) return std::nullopt;
  // Never mapped; it exists to receive the answer and the property, and having a new one for each
  // call keeps a late answer to an earlier call out of this one.
  const Window Requestor = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom Property = AtomOf(Dpy, "XTEST_SELECTION");
  XConvertSelection(Dpy, Which, AtomOf(Dpy, Target), Property, Requestor, CurrentTime);
  XFlush(Dpy);
  std::optional<XSelectionEvent> Answer;
  WaitUntil([&] {
    XEvent Event;
    while (XCheckTypedWindowEvent(Dpy, Requestor, SelectionNotify, &Event)) Answer = Event.xselection;
    return Answer.has_value();
  }, Timeout);
  std::optional<SelectionValue> Value;
  // A refusal is an answer too, one whose property is None; it ends the wait early and yields
  // nothing.
  if (Answer && Answer->property != None) {
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB is read. True deletes the property once it
    // has been read to its end.
    if (XGetWindowProperty(Dpy, Requestor, Property, 0, 1 << 20, True, AnyPropertyType, &Type, &Format, &Items,
                           &After, &Data) == Success &&
        Type != None) {
      char* Name = XGetAtomName(Dpy, Type);
      // Xlib hands out format 32 items as longs: three atoms take 24 bytes where long has 8, not
      // 12.
      const std::size_t Size = Items * static_cast<std::size_t>(Format == 32 ? sizeof(long) : Format / 8);
      Value = SelectionValue{Name ? Name : "", std::string(reinterpret_cast<const char*>(Data), Size)};
      if (Name) XFree(Name);
    }
    if (Data) XFree(Data);
  }
  XDestroyWindow(Dpy, Requestor);
  XFlush(Dpy);
  return Value;
}

}  // namespace xtest
