// The one X error handler. Xlib's default handler prints the error and ends
// the process; ours only remembers the first error until someone asks for it,
// so a failed request is a failure of the call that made it, not a crash.
//
// Needs from the caller: one thread. Does not: report errors anywhere; a
// caller that cares asks TakeXError right after its requests.
#include "platform/x11_errors.h"

namespace {

// The code of the oldest error not yet taken; 0 when none.
unsigned char PendingError = 0;

int RecordXError(Display*, XErrorEvent* Event) {
  if (PendingError == 0) PendingError = Event->error_code;
  return 0;
}

}  // namespace

void InstallXErrorHandler() {
  static const bool Installed = (XSetErrorHandler(RecordXError), true);
  (void)Installed;
}

unsigned char TakeXError(Display* Dpy) {
  // Errors come back asynchronously: only a round trip makes sure every
  // request sent so far has been answered.
  if (Dpy != nullptr) XSync(Dpy, False);
  const unsigned char Error = PendingError;
  PendingError = 0;
  return Error;
}

unsigned char PeekXError(Display* Dpy) {
  if (Dpy != nullptr) XSync(Dpy, False);
  return PendingError;
}
