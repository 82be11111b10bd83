// TForm: one top-level X11 window with the framework's three events, and its
// canvas, whose device context is handed out on request and given back after
// every message the application dispatches.
//
// Needs from the caller: Application->Initialize() before Handle() is first
// asked for. Does not: child controls, menus, text, input handling, or
// double buffering; the window's only drawing of its own is the background
// erase in Color before OnPaint.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/colours.h"
#include "platform/framework/control_canvas.h"
#include "platform/wgl/win_types.h"

class TForm;
class TAccessibleWindow;

// What a form asks of the object that created it (the application object).
class TFormOwner {
 public:
  virtual ~TFormOwner() = default;
  // Closing Form: when it is the main form the owner ends the program and
  // says so; any other form it leaves to hide itself.
  virtual bool CloseEndsProgram(TForm& Form) = 0;
};

class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;  // destroys the window, if it exists
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Form resource: outer frame position and size in pixels, caption and
  // background, read when the window is created.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Caption;
  TColor Color = clBtnFace;

  // The window's identity for the window manager (WM_CLASS; empty: the
  // executable's name) and its icon as _NET_WM_ICON's items (none when
  // empty). The program sets its own; a bare form shows none.
  std::string WindowInstance;
  std::string WindowClass;
  std::vector<unsigned long> Icon;
  // What the window's picture shows, in a few words: a screen reader finds
  // the window as a frame named by its caption holding an image of that
  // name (accessibility.h).
  std::string PictureName;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;

  TControlCanvas* const Canvas;

  // The window, created hidden the first time anything asks for it.
  HWND Handle() override;
  bool HandleAllocated() const override;

  // Set by the application object when it takes the form on.
  void SetOwner(TFormOwner* Owner) { Owner_ = Owner; }

  // Called by the application object; not part of what a form's own code uses.
  void DoCreate();          // fires OnCreate
  void Show();              // maps the window
  void BeforeDestruction(); // hides the window, fires OnDestroy
  void DoPaint();           // fires OnPaint
  void Close();             // the main form ends the program (its owner does); any other hides

 private:
  std::unique_ptr<TControlCanvas> CanvasOwner_;
  HWND Window_ = nullptr;
  TFormOwner* Owner_ = nullptr;
  // While shown; its deleter comes with it, so that a form on another
  // platform (the tests' fake) needs nothing of accessibility.
  std::unique_ptr<TAccessibleWindow, void (*)(TAccessibleWindow*)> Accessible_{nullptr, nullptr};
};
