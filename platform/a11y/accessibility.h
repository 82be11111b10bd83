// The program's windows for a screen reader, over AT-SPI through ATK and
// atk-bridge (the toolkit-neutral route programs without GTK take).
// Nothing of it is loaded onto the accessibility bus until the desktop says
// assistive technology is on (status_watch.h); then the application, named
// as the program, and every window registered here appear on it, and so do
// windows registered later. While it is on, the event loop's wait serves
// GLib's main context, where atk-bridge does its work; while it is off,
// GLib has nothing to do.
//
// Needs from the caller: StartAccessibility once the display is open,
// event loops that wait with NextEvent, one thread. Does not: read what a
// window shows by itself (the window's owner describes it), or turn itself
// off again while the program runs.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

// Starts watching whether assistive technology is on; ProgramName names
// the application on the bus. A second call does nothing.
void StartAccessibility(const std::string& ProgramName);
// Leaves the bus (if on) and stops watching: before the display closes.
void StopAccessibility();
// Whether the program is on the accessibility bus.
bool AccessibilityOn();

// A rectangle in a window's own coordinates.
struct TAccessibleRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// What a screen reader is to find in a top-level window.
struct TAccessibleWindowInfo {
  enum TKind {
    Frame,  // a main window whose client area is one picture
    Alert,  // a message box: an icon, a message and one default button
  };
  TKind Kind = Frame;
  Display* Dpy = nullptr;
  Window Id = None;
  std::string Caption;    // the window's name
  std::string ImageName;  // what the picture (the frame's) or the icon (the alert's) shows
  // An alert's parts, in its own coordinates.
  TAccessibleRect Icon;
  TAccessibleRect Message;
  TAccessibleRect Button;
  std::string MessageText;
  std::string ButtonText;
  // The button's action, as a screen reader invokes it; called from the
  // event loop's wait.
  std::function<void()> Press;
};

// A window on the accessibility bus from construction to destruction
// (from when accessibility is turned on, if later).
class TAccessibleWindow {
 public:
  explicit TAccessibleWindow(TAccessibleWindowInfo Info);
  ~TAccessibleWindow();
  TAccessibleWindow(const TAccessibleWindow&) = delete;
  TAccessibleWindow& operator=(const TAccessibleWindow&) = delete;

  // The window got (true) or lost the keyboard: a screen reader hears the
  // window activated and the alert's button focused.
  void Activated(bool Active);

  // Internal to the module: builds the objects once accessibility is on,
  // and says again that the window is active once a reader listens.
  void Appear();
  void AnnounceIfActive();

 private:
  void Announce();

  TAccessibleWindowInfo Info_;
  struct TObjects;
  std::unique_ptr<TObjects> Objects_;  // none while off
  bool Active_ = false;
};
