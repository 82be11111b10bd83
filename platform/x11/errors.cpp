// The X error handler and its scopes. The open scopes form a stack, so the
// innermost one whose first request is not later than the failed one is the
// scope that issued it.
#include "platform/x11/errors.h"

#include <errno.h>

#include <cstdio>
#include <set>
#include <utility>

#include "platform/text/escape.h"

namespace {

XErrorHandler Previous = nullptr;  // a program's own handler from before ours
TXErrorScope* Innermost = nullptr;

// Errors come back asynchronously: only a round trip makes sure every
// request sent so far has been answered; after a request that waited for
// its reply, none is needed.
void AwaitAnswers(Display* Dpy) {
  if (NextRequest(Dpy) - 1 > LastKnownRequestProcessed(Dpy)) XSync(Dpy, False);
}

// An error no one asked about is a fault of ours, but not one to end the
// program for: it is said on stderr, each kind once, so that a repeating
// one does not flood the log.
void ReportUnclaimed(Display* Dpy, const XErrorEvent& Event) {
  static std::set<std::pair<int, int>> Reported;
  if (!Reported.insert({Event.request_code, Event.error_code}).second) return;
  char Text[160] = {};
  XGetErrorText(Dpy, Event.error_code, Text, sizeof Text);
  char Code[16];
  std::snprintf(Code, sizeof Code, "%d", Event.request_code);
  char Request[80] = {};
  XGetErrorDatabaseText(Dpy, "XRequest", Code, "", Request, sizeof Request);
  char Message[400];
  std::snprintf(Message, sizeof Message, "X error: %s (request %s%s%d.%d, error %d, resource 0x%lx)", Text, Request,
                *Request != '\0' ? " " : "", Event.request_code, Event.minor_code, Event.error_code,
                Event.resourceid);
  std::fputs(MessageLine(program_invocation_short_name, Message).c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int HandleXError(Display* Dpy, XErrorEvent* Event) {
  for (TXErrorScope* Scope = Innermost; Scope != nullptr; Scope = Scope->Outer_) {
    if (Scope->Dpy_ != Dpy || Event->serial < Scope->First_) continue;
    if (Scope->Error_ == 0) {
      Scope->Error_ = Event->error_code;
      Scope->ErrorSerial_ = Event->serial;
    }
    return 0;
  }
  if (Previous != nullptr) return Previous(Dpy, Event);
  ReportUnclaimed(Dpy, *Event);
  return 0;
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
  // An error still to come for this scope's requests goes to the scope
  // round it, which claims every request since it opened: only the
  // outermost scope on a connection waits for the answers.
  if (Outer_ == nullptr || Outer_->Dpy_ != Dpy_) AwaitAnswers(Dpy_);
  Innermost = Outer_;
  if (Outer_ != nullptr && Outer_->Dpy_ == Dpy_ && Outer_->Error_ == 0) {
    Outer_->Error_ = Error_;
    Outer_->ErrorSerial_ = ErrorSerial_;
  }
}

unsigned char TXErrorScope::Peek() {
  AwaitAnswers(Dpy_);
  return Error_;
}

unsigned char TXErrorScope::PeekBefore(unsigned long Next) {
  if (Next - 1 > LastKnownRequestProcessed(Dpy_)) XSync(Dpy_, False);
  return Error_ != 0 && ErrorSerial_ < Next ? Error_ : 0;
}

unsigned char TXErrorScope::Take() {
  const unsigned char Error = Peek();
  Error_ = 0;
  return Error;
}
