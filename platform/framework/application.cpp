// TApplication over X11: the connection, the forms, the message loop with its
// guard round every event, the shutdown order, and the default error report
// through the error box.
//
// Needs from the caller: main() calls Initialize, CreateForm, Run in that
// order, on one thread. Does not: timers, idle processing, or any show
// command at start-up; an X11 session starts a window
// as the window manager decides, not as its parent asked.
#include "platform/framework/application.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/a11y/accessibility.h"
#include "platform/framework/error_box.h"
#include "platform/framework/exception.h"
#include "platform/text/escape.h"
#include "platform/x11/display.h"
#include "platform/x11/identity.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/window.h"

namespace {

TApplication TheApplication;

// The running executable as the kernel names it, whatever argv[0] says.
std::string ExecutablePath() {
  std::string Path(4096, '\0');
  const ssize_t Length = readlink("/proc/self/exe", Path.data(), Path.size());
  if (Length <= 0) return {};
  Path.resize(static_cast<size_t>(Length));
  // A program whose file was replaced while it runs reads as "... (deleted)".
  constexpr std::string_view Deleted = " (deleted)";
  struct stat Info;
  if (Path.ends_with(Deleted) && stat(Path.c_str(), &Info) != 0)
    Path.resize(Path.size() - Deleted.size());
  return Path;
}

}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication() : Title_(ApplicationTitle(ExecutablePath())) {}

void TApplication::Initialize() {
  if (OpenApplicationDisplay() != nullptr) {
    // Asked now, answered while the program waits for the server: the
    // windows appear on the accessibility bus only if it is on.
    StartAccessibility(Title_);
    return;
  }
  const char* Name = std::getenv("DISPLAY");
  const std::string Message = Name == nullptr || *Name == '\0' ? "cannot open display: DISPLAY is not set"
                                                                 : "cannot open display \"" + Escaped(Name) + "\"";
  std::fputs(MessageLine(program_invocation_short_name, Message).c_str(), stderr);
  std::exit(1);
}

void TApplication::AddForm(TForm* Form) {
  Forms_.push_back(Form);
  Form->SetOwner(this);
  // The main form names the program to the desktop; the error box, raised
  // by OnCreate already, shows the same name and icon.
  if (MainForm_ == nullptr) SetProgramIdentity({Form->WindowInstance, Form->WindowClass, Form->Icon});
  Guarded([Form] { Form->DoCreate(); });
  if (MainForm_ == nullptr) MainForm_ = Form;
}

void TApplication::Run() {
  if (MainForm_ == nullptr) return;
  Display* Dpy = ApplicationDisplay();
  // A close that came while OnCreate's box was open ends the program before
  // the window is ever shown.
  if (!Terminated_) Guarded([this] { MainForm_->Show(); });
  while (Dpy != nullptr && !Terminated_) {
    XEvent Event;
    NextEvent(Dpy, Event);
    DispatchEvent(Event);
  }
  // Last created, first gone: each form is hidden, hears OnDestroy, and
  // then loses its window.
  while (!Forms_.empty()) {
    TForm* Form = Forms_.back();
    Guarded([Form] { Form->BeforeDestruction(); });
    Forms_.pop_back();
    if (Form == MainForm_) MainForm_ = nullptr;
    delete Form;
  }
  StopAccessibility();
  CloseApplicationDisplay();
}

void TApplication::Terminate() {
  if (ModalLevel_ == 0) Terminated_ = true;
  else TerminateAfterBox_ = true;
}

bool TApplication::CloseEndsProgram(TForm& Form) {
  // A box raised by the main form's OnCreate lets its window's close (or
  // destruction) through, and that must end the program as it would once
  // the window is shown.
  if (&Form != MainOrFirstForm()) return false;
  Terminate();
  return true;
}

TForm* TApplication::MainOrFirstForm() const {
  if (MainForm_ != nullptr) return MainForm_;
  return Forms_.empty() ? nullptr : Forms_.front();
}

TForm* TApplication::FormOfWindow(unsigned long Id) const {
  for (TForm* Form : Forms_)
    if (Form->HandleAllocated() && Form->Handle()->Id == Id) return Form;
  return nullptr;
}

void TApplication::DispatchEvent(XEvent& Event) {
  TForm* Form = FormOfWindow(Event.xany.window);
  if (Form == nullptr) return;
  Guarded([Form, &Event] {
    switch (TranslateFormEvent(Form->Handle(), Event)) {
      case TFormWindowEvent::Paint: {
        // Ended however the paint ends, before the box a failure raises:
        // a compositing manager shows nothing of the window until then.
        struct TPaintEnd {
          TXWindow* Painted;
          ~TPaintEnd() { EndFormPaint(Painted); }
        } const End{Form->Handle()};
        Form->DoPaint();
        break;
      }
      case TFormWindowEvent::Close:
        Form->Close();
        break;
      case TFormWindowEvent::Nothing:
        break;
    }
  });
  for (TForm* Each : Forms_) Each->Canvas->ReleaseHandle();
}

void TApplication::Guarded(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& Error) {
    HandleException(Error);
  } catch (...) {
    HandleException(Exception("Unknown error"));
  }
}

void TApplication::HandleException(const std::exception& Error) {
  try {
    ShowError(Error);
  } catch (...) {
    // The report itself failed, memory having run out: the last resort
    // allocates nothing, and the program goes on.
    ReportOnStderr(Error.what(), nullptr);
  }
}

void TApplication::ReportOnStderr(const char* Message, const char* Cause) const {
  TFixedMessageLine Line(Title_);
  Line.AddEscaped(Message);
  // As WithFullStop ends the message: every byte of a multi-byte character
  // is above '.', so the last byte decides.
  const std::size_t Length = std::strlen(Message);
  if (Length > 0 && static_cast<unsigned char>(Message[Length - 1]) > '.') Line.Add(".");
  if (Cause != nullptr) Line.Add(" (").AddEscaped(Cause).Add(")");
  Line.Write(STDERR_FILENO);
}

void TApplication::ShowError(const std::exception& Error) {
  const std::string Message = WithFullStop(Error.what());
  // A box runs the other windows' paints: a paint that fails each time
  // would stack the same box over itself until the user could not get out.
  // The error is on the screen already.
  if (std::find(OpenBoxes_.begin(), OpenBoxes_.end(), Message) != OpenBoxes_.end()) return;
  Display* Dpy = ApplicationDisplay();
  if (Dpy == nullptr) {
    ReportOnStderr(Error.what(), nullptr);
    return;
  }
  // Owned by the main form once there is one, else by the application's
  // hidden leader (a failing OnCreate comes before the main form is known).
  const Window Owner = MainForm_ != nullptr && MainForm_->HandleAllocated() && MainForm_->Handle()->Id != 0
                           ? MainForm_->Handle()->Id
                           : ApplicationLeader();
  // Before the main window is shown, the box goes where the window will.
  // An error that comes with or after that window's end (another client
  // destroyed it) is the end's, and no box is raised for it.
  TRootRect MainPlace;
  Window Bound = None;
  if (TForm* Main = MainOrFirstForm()) {
    MainPlace = {Main->Left, Main->Top, Main->Width, Main->Height};
    if (Main->HandleAllocated()) {
      if (Main->Handle()->Gone) return;
      Bound = Main->Handle()->Id;
    }
  }
  // What may fail for lack of memory comes before the box's count.
  OpenBoxes_.push_back(Message);
  ++ModalLevel_;
  try {
    ShowErrorBox(Dpy, Owner, Title_, Message, [this](XEvent& Event) { DispatchEvent(Event); }, MainPlace, Bound);
  } catch (const std::exception& BoxError) {
    // The report must not become a second failure; stderr is all that is
    // left, and it takes the line without allocating.
    ReportOnStderr(Error.what(), BoxError.what());
  }
  OpenBoxes_.pop_back();
  --ModalLevel_;
  // A close that came while the box was open: the user asked to end the
  // program, and a box raised again at every paint must not keep it alive.
  if (ModalLevel_ == 0 && TerminateAfterBox_) Terminated_ = true;
}
