// Startup notification; see startup_notification.h. Messages go as
// ClientMessages of 20 bytes each to the root, the first of type
// _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, the text ending
// with its nul byte; listeners select PropertyChangeMask on the root.
#include "platform/x11/startup_notification.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"

namespace {

// Empty means there is no launch to report: none was given, or CompleteStartup has already ended
// it.
std::string Id;
bool Taken = false;

// Every piece names the same From, by which a listener joins the pieces of one message when
// several senders' messages interleave.
void Broadcast(Display* Dpy, Window From, const std::string& Message) {
  const Atom Begin = AtomsOf(Dpy).NetStartupInfoBegin;
  const Atom More = AtomsOf(Dpy).NetStartupInfo;
  bool First = true;
  for (const std::array<char, 20>& Piece : StartupMessagePieces(Message)) {
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = From;
    Event.xclient.message_type = First ? Begin : More;
    Event.xclient.format = 8;
    std::memcpy(Event.xclient.data.b, Piece.data(), Piece.size());
    XSendEvent(Dpy, DefaultRootWindow(Dpy), False, PropertyChangeMask, &Event);
    First = false;
  }
  XFlush(Dpy);
}

}  // namespace

void TakeStartupId() {
  if (Taken) return;
  Taken = true;
  // Copied before unsetenv, which may invalidate the pointer getenv gave.
  if (const char* Value = std::getenv("DESKTOP_STARTUP_ID"); Value != nullptr) Id = Value;
  unsetenv("DESKTOP_STARTUP_ID");
}

void SetStartupId(Display* Dpy, Window W) {
  if (Id.empty()) return;
  XChangeProperty(Dpy, W, AtomsOf(Dpy).NetStartupId, AtomsOf(Dpy).Utf8String, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(Id.data()),
                  static_cast<int>(Id.size()));
}

std::vector<std::array<char, 20>> StartupMessagePieces(const std::string& Message) {
  static_assert(sizeof(XClientMessageEvent::data.b) == 20, "what a format-8 ClientMessage holds");
  std::vector<std::array<char, 20>> Pieces;
  // The nul can need a piece of its own: 19 characters fill one piece exactly, 20 make a second
  // that holds only nuls. An empty message still gives one piece.
  const std::size_t Length = Message.size() + 1;  // with the nul
  for (std::size_t At = 0; At < Length; At += 20) {
    std::array<char, 20> Piece{};
    // c_str() has the nul at index size(), so the last copy stays in range; the zeroed Piece
    // supplies the padding.
    std::memcpy(Piece.data(), Message.c_str() + At, std::min<std::size_t>(20, Length - At));
    Pieces.push_back(Piece);
  }
  return Pieces;
}

std::string StartupRemoveMessage(const std::string& StartupId) {
  std::string Message = "remove: ID=\"";
  for (const char C : StartupId) {
    if (C == ' ' || C == '"' || C == '\\') Message += '\\';
    Message += C;
  }
  return Message + '"';
}

void CompleteStartup(Display* Dpy) {
  if (Id.empty() || Dpy == nullptr) return;
  const Window From = ApplicationLeader() != None ? ApplicationLeader() : DefaultRootWindow(Dpy);
  Broadcast(Dpy, From, StartupRemoveMessage(Id));
  // HandleTopLevelEvent calls this at each MapNotify; with Id empty, later maps send nothing and
  // SetStartupId leaves later windows unmarked.
  Id.clear();
}
