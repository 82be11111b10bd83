// The error box's screen reader, clipboard and bell; see error_box_services.h.
#include "platform/framework/error_box_services.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/x11/atoms.h"
#include "platform/x11/clipboard.h"

namespace {

TAccessibleRect Rect(const TBoxRect& R) { return {R.X, R.Y, R.Width, R.Height}; }

// Sent to the box by its own program: the server hands a message sent to
// a window with no event mask to the client that made it.
void SendPress(Display* Dpy, Window Box) {
  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = Box;
  Message.xclient.message_type = AtomsOf(Dpy).QuarvelPress;
  Message.xclient.format = 32;
  XSendEvent(Dpy, Box, False, NoEventMask, &Message);
  XFlush(Dpy);
}

}  // namespace

std::string ErrorBoxClipboardText(const std::string& Caption, const std::string& Message,
                                  const std::string& Buttons) {
  const std::string Line = "---------------------------\n";
  return Line + Caption + "\n" + Line + Message + "\n" + Line + Buttons + "   \n" + Line;
}

TErrorBoxServices::TErrorBoxServices(Display* Dpy, Window Box, const std::string& Caption,
                                     const std::string& Message, const std::string& ButtonText,
                                     const TErrorBoxLayout& Layout)
    : Dpy_(Dpy),
      Box_(Box),
      Copy_(ErrorBoxClipboardText(Caption, Message, ButtonText)),
      Accessible_({.Kind = TAccessibleWindowInfo::Alert,
                   .Dpy = Dpy,
                   .Id = Box,
                   .Caption = Caption,
                   .ImageName = "Error",
                   .Icon = Rect(Layout.Icon),
                   .Message = Rect(Layout.Text),
                   .Button = Rect(Layout.Button),
                   .MessageText = Message,
                   .ButtonText = ButtonText,
                   .Press = [Dpy, Box] { SendPress(Dpy, Box); }}) {}

void TErrorBoxServices::Shown() {
  if (Rung_) return;
  Rung_ = true;
  // The named error sound where the desktop maps named bells, else the
  // plain bell; the user's bell settings (xset b, XKB's) apply to both.
  XkbBell(Dpy_, Box_, 0, AtomsOf(Dpy_).DialogErrorBell);
}

void TErrorBoxServices::Focused(bool Focus) { Accessible_.Activated(Focus); }

bool TErrorBoxServices::Key(const XKeyEvent& Key) {
  if ((Key.state & ControlMask) == 0) return false;
  XKeyEvent Plain = Key;
  const KeySym Sym = XLookupKeysym(&Plain, 0);
  if (Sym != XK_c && Sym != XK_Insert && Sym != XK_KP_Insert) return false;
  SetClipboardText(Dpy_, Copy_, Key.time);
  return true;
}

bool TErrorBoxServices::IsPress(const XEvent& Event) const {
  return Event.type == ClientMessage && Event.xclient.window == Box_ &&
         Event.xclient.message_type == AtomsOf(Dpy_).QuarvelPress;
}
