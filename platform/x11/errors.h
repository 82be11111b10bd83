// Internal to platform/: the one way X protocol errors are caught. Xlib has
// one error handler per process and its default ends the process; ours hands
// each error to the scopes whose requests caused it, so a failed request is a
// failure of the call that made it, not a crash.
//
// Needs from the caller: one thread. Does not: report the errors a scope
// takes; a caller that cares opens a scope round its requests and asks it.
#pragma once

#include <X11/Xlib.h>

// Installs the handler (once per process; later calls do nothing). An error
// that no open scope claims goes to the handler that was installed before,
// unless that was Xlib's default, which would end the process: then it is
// said on stderr in one line, "PROGRAM: X error: TEXT (request ...)" with
// Xlib's words for it, once for each request and error code, and the
// program goes on.
void InstallXErrorHandler();

// Claims every request issued on Dpy while it is open. Scopes nest: an
// error goes to the innermost open scope that had opened when its request
// was issued, and an error a scope closes without taking passes to the scope
// round it, so a caller sees what its helpers left for it and nothing they
// took. Installs the handler if need be.
class TXErrorScope {
 public:
  explicit TXErrorScope(Display* Dpy);
  // The outermost scope on its connection waits for the answers to its
  // outstanding requests (if any are not in yet), so that none of its errors
  // arrives after it has closed and is blamed on someone else; an inner one
  // leaves that to the scope round it, which claims them. Hands an error
  // not taken to the outer scope.
  ~TXErrorScope();
  TXErrorScope(const TXErrorScope&) = delete;
  TXErrorScope& operator=(const TXErrorScope&) = delete;

  // Waits for the answers to every request sent so far (XSync, unless the
  // last one has been answered already) and returns the code of the first
  // error among this scope's requests since it opened or was last taken (0
  // when none), forgetting it.
  unsigned char Take();
  // Like Take, but leaves the error recorded for the next Take.
  unsigned char Peek();
  // Like Peek, for the requests issued before Next alone (NextRequest read
  // then): waits only where those are not all answered yet, so a check of
  // a window's creation costs no round trip once a later request has been.
  unsigned char PeekBefore(unsigned long Next);

 private:
  friend int HandleXError(Display*, XErrorEvent*);
  Display* Dpy_;
  unsigned long First_;       // NextRequest when the scope opened
  unsigned char Error_ = 0;   // first error not yet taken
  unsigned long ErrorSerial_ = 0;  // the request it answered
  TXErrorScope* Outer_;       // the scope open before this one
};
