// What the error box offers besides its picture and its keys: the box and
// its parts for a screen reader (accessibility.h), its text on the
// clipboard on Ctrl+C or Ctrl+Insert in the layout a Windows message box
// copies, and the desktop's error bell when it opens.
//
// Needs from the caller: the box's window, created, and its layout; the
// box's event loop hands over its focus changes, key presses and client
// messages. Does not: draw, or dismiss the box itself (a screen reader's
// press comes back to the box as a message of its own, IsPress).
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/a11y/accessibility.h"
#include "platform/framework/error_box_layout.h"

// The clipboard's text for a box: caption, message and buttons between
// dashed lines.
std::string ErrorBoxClipboardText(const std::string& Caption, const std::string& Message,
                                  const std::string& Buttons);

class TErrorBoxServices {
 public:
  TErrorBoxServices(Display* Dpy, Window Box, const std::string& Caption, const std::string& Message,
                    const std::string& ButtonText, const TErrorBoxLayout& Layout);

  // The box is on screen: the bell rings, once.
  void Shown();
  // The box got or lost the keyboard.
  void Focused(bool Focus);
  // Ctrl+C and Ctrl+Insert copy the box; true when Key was one of them.
  bool Key(const XKeyEvent& Key);
  // Whether Event is the box's own message that a screen reader pressed
  // its button.
  bool IsPress(const XEvent& Event) const;

 private:
  Display* Dpy_;
  Window Box_;
  std::string Copy_;
  bool Rung_ = false;
  TAccessibleWindow Accessible_;
};
