// TApplication: the application object. Owns the display connection, creates
// the forms, runs the message loop and shows the default error report.
//
// Needs from the caller: Initialize() first, then CreateForm() for the main
// form, then Run(). Does not: more than one main form, timers, idle
// handlers, command-line options.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/form.h"
#include "platform/framework/title_rules.h"

union _XEvent;

class TApplication : public TFormOwner {
 public:
  // Takes the title from the running executable.
  TApplication();

  // Connects to the X display. With no display it writes one line to stderr
  // and ends the process with status 1.
  void Initialize();

  // Constructs the form, assigns it to Reference, then fires its OnCreate; an
  // exception escaping OnCreate is reported by HandleException and creation
  // goes on. The first form created becomes the main form, and its window
  // class and icon are the program's for every window (the error box too).
  template <class FormClass>
  void CreateForm(FormClass*& Reference) {
    Reference = new FormClass();
    AddForm(Reference);
  }

  // Shows the main form and dispatches events until it is closed, then hides
  // it, fires its OnDestroy and destroys it. Returns when all that is done.
  void Run();

  // The default error report: the error box with the message. An error
  // whose message a box still open shows already is not shown again.
  void HandleException(const std::exception& Error);

  // The executable's file name, cut and cased by the title rule.
  const std::string& Title() const { return Title_; }

  // Ends the message loop after the current event. While the error box is
  // open the program's windows take no input, but a close request is kept
  // and honoured once the box is dismissed.
  void Terminate();

  // Closing the main form ends the program, also while its OnCreate runs.
  bool CloseEndsProgram(TForm& Form) override;

 private:
  void AddForm(TForm* Form);
  // Hands one event to the form whose window it is for, inside the guard,
  // then releases every canvas's device context.
  void DispatchEvent(_XEvent& Event);
  TForm* FormOfWindow(unsigned long Id) const;
  // The main form, or while the first form's OnCreate runs, that form.
  TForm* MainOrFirstForm() const;
  // The framework's guard round each handler: whatever escapes Action is
  // shown by HandleException and the program goes on.
  void Guarded(const std::function<void()>& Action);
  // HandleException's work, which may fail for lack of memory.
  void ShowError(const std::exception& Error);
  // One line "TITLE: MESSAGE. (CAUSE)" on stderr, allocating nothing; no
  // cause where Cause is nullptr.
  void ReportOnStderr(const char* Message, const char* Cause) const;

  std::string Title_;
  TForm* MainForm_ = nullptr;
  std::vector<TForm*> Forms_;  // in creation order
  bool Terminated_ = false;
  bool TerminateAfterBox_ = false;  // a close came while a box was open
  int ModalLevel_ = 0;              // error boxes open
  std::vector<std::string> OpenBoxes_;  // their messages, innermost last
};

extern TApplication* Application;
