// An X connection through a loopback proxy, as over a slow or broken link:
// a client given Address() for DISPLAY reaches the test server through TCP
// on 127.0.0.1, and every chunk either way is held Delay before it is passed
// on (ssh -X across a country holds about 25 ms, across an ocean 50 ms). With
// CutAfter the link breaks once that many bytes from the client have gone
// through, as a lost network or a server gone mid-request does.
//
// Needs from the caller: a local X server listening on its Unix socket
// (/tmp/.X11-unix/XN, as XSession's Xvfb does) that asks for no cookie.
// Does not: look into the protocol, reorder or drop bytes short of a cut, or
// reach any address but 127.0.0.1. Same-host shared memory (MIT-SHM) still
// works through it, as it does through the real thing on one machine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace xtest {

struct TLinkOptions {
  std::chrono::milliseconds Delay{0};  // each way
  std::optional<std::size_t> CutAfter;  // client-to-server bytes, then both ends close
};

class TLinkProxy {
 public:
  // Listens on a free display number's TCP port; throws std::runtime_error
  // when none can be had.
  TLinkProxy(const std::string& ServerDisplay, TLinkOptions Options);
  ~TLinkProxy();
  TLinkProxy(const TLinkProxy&) = delete;
  TLinkProxy& operator=(const TLinkProxy&) = delete;

  // "127.0.0.1:N", for a client's DISPLAY.
  const std::string& Address() const { return Address_; }
  // Client-to-server bytes passed on so far, over every connection.
  std::size_t ClientBytes() const { return ClientBytes_.load(); }
  // Connections the proxy has accepted so far.
  int Connections() const { return Connections_.load(); }

 private:
  void Run();

  TLinkOptions Options_;
  std::string ServerSocket_;
  std::string Address_;
  int Listener_ = -1;
  int Wake_[2] = {-1, -1};
  std::atomic<std::size_t> ClientBytes_{0};
  std::atomic<int> Connections_{0};
  std::thread Thread_;
};

}  // namespace xtest
