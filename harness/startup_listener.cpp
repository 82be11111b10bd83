// The test side of startup notification; see startup_listener.h.
#include "harness/startup_listener.h"

#include <poll.h>

#include <stdexcept>

namespace xtest {

// For example, new: ID=a NAME="My App" gives the type new, ID as a and NAME as My App.
std::optional<StartupMessage> ParseStartupMessage(const std::string& Text) {
  const std::size_t Colon = Text.find(": ");
  // A colon at the very start would mean an empty type, so that is refused too.
  if (Colon == std::string::npos || Colon == 0) return std::nullopt;
  StartupMessage Message;
  Message.Type = Text.substr(0, Colon);
  Message.Text = Text;
  std::size_t At = Colon + 2;
  while (At < Text.size()) {
    while (At < Text.size() && Text[At] == ' ') ++At;
    // Trailing text without an equals sign ends the parsing; the keys found so far are kept.
    const std::size_t Equals = Text.find('=', At);
    if (At >= Text.size() || Equals == std::string::npos) break;
    const std::string Key = Text.substr(At, Equals - At);
    std::string Value;
    bool Quoted = false;
    for (At = Equals + 1; At < Text.size(); ++At) {
      const char C = Text[At];
      // Works inside and outside quotes. A backslash that is the last character has nothing to
      // escape and is kept as itself.
      if (C == '\\' && At + 1 < Text.size()) {
        Value += Text[++At];
      } else if (C == '"') {
        Quoted = !Quoted;
      } else if (C == ' ' && !Quoted) {
        break;
      } else {
        Value += C;
      }
    }
    Message.Keys[Key] = Value;
  }
  return Message;
}

StartupListener::StartupListener(const std::string& DisplayName) {
  Dpy_ = XOpenDisplay(DisplayName.c_str());
  if (Dpy_ == nullptr) throw std::runtime_error("StartupListener: cannot open " + DisplayName);
  Begin_ = XInternAtom(Dpy_, "_NET_STARTUP_INFO_BEGIN", False);
  More_ = XInternAtom(Dpy_, "_NET_STARTUP_INFO", False);
  XSelectInput(Dpy_, DefaultRootWindow(Dpy_), PropertyChangeMask);
  // The selection is in force at the server once the constructor returns, so a program started
  // next is heard.
  XSync(Dpy_, False);
}

StartupListener::~StartupListener() {
  if (Dpy_ != nullptr) XCloseDisplay(Dpy_);
}

void StartupListener::Take() {
  while (XPending(Dpy_) > 0) {
    XEvent Event;
    XNextEvent(Dpy_, &Event);
    if (Event.type != ClientMessage || Event.xclient.format != 8) continue;
    const XClientMessageEvent& Piece = Event.xclient;
    if (Piece.message_type == Begin_) {
      // A new beginning discards an unfinished message from the same window.
      Partial_[Piece.window].clear();
    } else if (Piece.message_type != More_) {
      continue;
    } else if (Partial_.find(Piece.window) == Partial_.end()) {
      ++Stray_;
      continue;
    }
    std::string& Text = Partial_[Piece.window];
    // A message of 30 characters fills the first piece and ends at the nul after 10 bytes of the
    // second. Bytes after the nul are ignored.
    for (int I = 0; I < 20; ++I) {
      if (Piece.data.b[I] != '\0') {
        Text += Piece.data.b[I];
        continue;
      }
      if (auto Message = ParseStartupMessage(Text)) {
        Message->From = Piece.window;
        Heard_.push_back(*Message);
      }
      // Text refers to this entry and is gone after the erase, so the loop has to end here. A
      // further piece without a new beginning counts as stray.
      Partial_.erase(Piece.window);
      break;
    }
  }
}

std::vector<StartupMessage> StartupListener::AllSent() {
  XSync(Dpy_, False);
  Take();
  return Heard_;
}

std::vector<StartupMessage> StartupListener::Wait(std::size_t Count, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    // Taken before the time is checked, so even a zero Timeout returns what has already come.
    Take();
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Heard_.size() >= Count || Left.count() <= 0) return Heard_;
    pollfd Connection{ConnectionNumber(Dpy_), POLLIN, 0};
    // Waits only for the time left, so unrelated events that wake it do not lengthen the whole
    // wait.
    poll(&Connection, 1, static_cast<int>(Left.count()));
  }
}

}  // namespace xtest
