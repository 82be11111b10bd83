// The X error handler and its scopes. The open scopes form a stack, so the
// innermost one whose first request is not later than the failed one is the
// scope that issued it.
#include "platform/x11/errors.h"

namespace {

XErrorHandler Previous = nullptr;  // a program's own handler from before ours
TXErrorScope* Innermost = nullptr;

// Errors come back asynchronously: only a round trip makes sure every
// request sent so far has been answered; after a request that waited for
// its reply, none is needed.
void AwaitAnswers(Display* Dpy) {
  if (NextRequest(Dpy) - 1 > LastKnownRequestProcessed(Dpy)) XSync(Dpy, False);
}

}  // namespace

int HandleXError(Display* Dpy, XErrorEvent* Event) {
  for (TXErrorScope* Scope = Innermost; Scope != nullptr; Scope = Scope->Outer_) {
    if (Scope->Dpy_ != Dpy || Event->serial < Scope->First_) continue;
    if (Scope->Error_ == 0) Scope->Error_ = Event->error_code;
    return 0;
  }
  return Previous != nullptr ? Previous(Dpy, Event) : 0;
}

void InstallXErrorHandler() {
  static const bool Installed = [] {
    // Setting none restores Xlib's default and names the handler before;
    // installing ours then names the default, to tell the two apart.
    const XErrorHandler Before = XSetErrorHandler(nullptr);
    const XErrorHandler Default = XSetErrorHandler(HandleXError);
    if (Before != Default && Before != HandleXError) Previous = Before;
    return true;
  }();
  (void)Installed;
}

TXErrorScope::TXErrorScope(Display* Dpy)
    : Dpy_(Dpy), First_(NextRequest(Dpy)), Outer_(Innermost) {
  InstallXErrorHandler();
  Innermost = this;
}

TXErrorScope::~TXErrorScope() {
  AwaitAnswers(Dpy_);
  Innermost = Outer_;
  if (Outer_ != nullptr && Outer_->Dpy_ == Dpy_ && Outer_->Error_ == 0) Outer_->Error_ = Error_;
}

unsigned char TXErrorScope::Peek() {
  AwaitAnswers(Dpy_);
  return Error_;
}

unsigned char TXErrorScope::Take() {
  const unsigned char Error = Peek();
  Error_ = 0;
  return Error;
}
