// TForm: one top-level X11 window with the framework's three events, and its
// canvas, whose device context is handed out on request and given back after
// every message the application dispatches.
//
// Needs from the caller: Application->Initialize() before Handle() is first
// asked for. Does not: child controls, menus, text, input handling, or
// double buffering; the window's only drawing of its own is the background
// erase in Color before OnPaint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

using TColor = std::uint32_t;  // 0xRRGGBB
// The button-face colour of the classic desktop the program was designed on.
inline constexpr TColor clBtnFace = 0xF0F0F0;

class TForm;

class TControlCanvas {
 public:
  explicit TControlCanvas(TForm& Owner) : Owner_(Owner) {}
  ~TControlCanvas();
  TControlCanvas(const TControlCanvas&) = delete;
  TControlCanvas& operator=(const TControlCanvas&) = delete;

  // A device context of the owner's window (GetDC), kept until released.
  HDC Handle();
  // Gives the device context back (ReleaseDC); the application calls this
  // after every message it has dispatched.
  void ReleaseHandle();

 private:
  TForm& Owner_;
  HDC DC_ = nullptr;
};

class TForm : public TObject {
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

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;

  TControlCanvas* const Canvas;

  // The window, created hidden the first time anything asks for it.
  HWND Handle();
  bool HandleAllocated() const;

  // Called by the application object; not part of what a form's own code uses.
  void DoCreate();          // fires OnCreate
  void Show();              // maps the window
  void BeforeDestruction(); // hides the window, fires OnDestroy
  void DoPaint();           // fires OnPaint
  void Close();             // the main form ends the application; any other hides

 private:
  std::unique_ptr<TControlCanvas> CanvasOwner_;
  HWND Window_ = nullptr;
};
