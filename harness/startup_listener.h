// A listener for freedesktop startup-notification messages on a test's X
// server, written from the protocol's text, as a launcher's monitor would
// hear a program under test: format-8 ClientMessages to the root, selected
// with PropertyChangeMask, the first piece of a message of type
// _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, 20 bytes each,
// joined per sending window until a nul byte ends the message.
//
// Needs from the caller: the display's name; the listener made before the
// program starts (messages sent before it listens are not heard). Does not:
// send anything, or check what it hears against any program's own code.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// One message: its type ("new", "change", "remove") and its keys' values,
// unquoted as the protocol says (double quotes around a value, a backslash
// before a character taking it as it is).
struct StartupMessage {
  std::string Type;
  std::map<std::string, std::string> Keys;
  std::string Text;  // as sent, without the nul
  Window From = 0;
};

// The message in Text; nothing when it is not one ("TYPE: " missing).
std::optional<StartupMessage> ParseStartupMessage(const std::string& Text);

class StartupListener {
 public:
  explicit StartupListener(const std::string& DisplayName);
  ~StartupListener();
  StartupListener(const StartupListener&) = delete;
  StartupListener& operator=(const StartupListener&) = delete;

  // Every whole message heard so far, waiting up to Timeout for at least
  // Count of them.
  std::vector<StartupMessage> Wait(std::size_t Count, std::chrono::milliseconds Timeout);
  // Every whole message the server had taken when this is called, after a
  // round trip: what a program sent before it ended (its connection closed
  // with a round trip of its own, as XCloseDisplay makes) is all in.
  std::vector<StartupMessage> AllSent();
  // Pieces that did not belong to a message (a _NET_STARTUP_INFO with no
  // _NET_STARTUP_INFO_BEGIN before it from the same window).
  int Stray() const { return Stray_; }

 private:
  void Take();

  Display* Dpy_ = nullptr;
  Atom Begin_ = 0, More_ = 0;
  std::map<Window, std::string> Partial_;
  std::vector<StartupMessage> Heard_;
  int Stray_ = 0;
};

}  // namespace xtest
