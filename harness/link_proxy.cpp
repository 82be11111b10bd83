// The slow or breaking X link; see link_proxy.h.
#include "harness/link_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;

// Display numbers the proxy tries for its port (6000 + N), clear of the ones
// Xvfb picks for itself from 0 upwards.
constexpr int kFirstDisplay = 400, kLastDisplay = 599;

// One read's worth of bytes. Sent lets a partial write resume at that offset, and the chunk leaves
// its queue only once Sent reaches the size. Due is set once, at the read, with one fixed Delay
// for all, so the chunks of a queue fall due in order and looking at the front one is enough.
struct TChunk {
  Clock::time_point Due;
  std::vector<char> Bytes;
  std::size_t Sent = 0;
};

// One way of one connection: what was read from From waits its turn to be
// written to To.
struct TStream {
  int From = -1, To = -1;
  bool FromClient = false;
  bool Ended = false;  // From said end of file
  std::deque<TChunk> Waiting;
};

// Owns both descriptors; Up and Down only borrow them, crosswise. A closed connection stays in
// Run's list, and Closed keeps it from being used or closed again when the kernel may have given
// its descriptor numbers to something else.
struct TConnection {
  int Client = -1, Server = -1;
  TStream Up, Down;
  bool Closed = false;
  void Close() {
    if (Closed) return;
    Closed = true;
    close(Client);
    close(Server);
  }
};

int ConnectToServer(const std::string& Path) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return -1;
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
  if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

// Run reads until EAGAIN, so one blocking descriptor would hold up every connection.
void SetNonBlocking(int Fd) { fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

TLinkProxy::TLinkProxy(const std::string& ServerDisplay, TLinkOptions Options) : Options_(Options) {
  const auto Colon = ServerDisplay.rfind(':');
  if (Colon == std::string::npos) throw std::runtime_error("link proxy: no display number in " + ServerDisplay);
  // The digits between the last colon and the screen number's dot: ":99.0" gives "99". Without a
  // dot, find returns npos and the length is still large enough to take the rest.
  const std::string Number = ServerDisplay.substr(Colon + 1, ServerDisplay.find('.', Colon) - Colon - 1);
  ServerSocket_ = "/tmp/.X11-unix/X" + Number;
  int LastError = 0;
  // Display 400 means port 6400. A port that cannot be bound moves the search on to the next; a
  // socket that cannot be made ends it.
  for (int Display = kFirstDisplay; Display <= kLastDisplay && Listener_ < 0; ++Display) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) {
      LastError = errno;
      break;
    }
    // A port a closed proxy left in TIME_WAIT is free to listen on again.
    const int On = 1;
    setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(6000 + Display));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 && listen(Fd, 8) == 0) {
      Listener_ = Fd;
      Address_ = "127.0.0.1:" + std::to_string(Display);
    } else {
      LastError = errno;
      close(Fd);
    }
  }
  if (Listener_ < 0) throw std::runtime_error(std::string("link proxy: no free port: ") + std::strerror(LastError));
  if (pipe2(Wake_, O_CLOEXEC) != 0) {
    // The destructor does not run when the constructor throws, so the listener is closed here.
    close(Listener_);
    throw std::runtime_error("link proxy: no pipe");
  }
  // Started last: Run uses the listener, the pipe and the server path without a lock, so they must
  // be set by now.
  Thread_ = std::thread([this] { Run(); });
}

TLinkProxy::~TLinkProxy() {
  // The value does not matter, as Run stops at any event on the pipe. The join must come before
  // the closes, or Run could poll descriptors already gone.
  const char Stop = 0;
  (void)!write(Wake_[1], &Stop, 1);
  Thread_.join();
  close(Wake_[0]);
  close(Wake_[1]);
  close(Listener_);
}

// One thread serves all connections. Each turn builds the poll set anew and then tries every open
// stream, whether or not poll named it; only the pipe and the listener have fixed places, 0 and 1.
void TLinkProxy::Run() {
  std::vector<std::unique_ptr<TConnection>> Connections;
  std::size_t Forwarded = 0;  // client-to-server, for CutAfter
  for (;;) {
    std::vector<pollfd> Polled{{Wake_[0], POLLIN, 0}, {Listener_, POLLIN, 0}};
    auto Next = Clock::time_point::max();
    for (auto& C : Connections) {
      if (C->Closed) continue;
      for (TStream* S : {&C->Up, &C->Down}) {
        if (!S->Ended) Polled.push_back({S->From, POLLIN, 0});
        if (!S->Waiting.empty()) {
          // A chunk not yet due sets the timeout instead of asking for POLLOUT: its socket is
          // usually writable, so poll would return at once and the loop would spin until Due.
          if (S->Waiting.front().Due <= Clock::now())
            Polled.push_back({S->To, POLLOUT, 0});
          else
            Next = std::min(Next, S->Waiting.front().Due);
        }
      }
    }
    int Timeout = -1;
    // Rounded up, since 0.4 ms cut down to 0 would spin until the chunk is due. The max matters
    // when Next has passed meanwhile: a negative timeout makes poll wait without limit.
    if (Next != Clock::time_point::max())
      Timeout = static_cast<int>(std::max<long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(Next - Clock::now()).count()));
    if (poll(Polled.data(), Polled.size(), Timeout) < 0 && errno != EINTR) break;
    if (Polled[0].revents != 0) break;
    if (Polled[1].revents & POLLIN) {
      const int Client = accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (Client >= 0) {
        const int Server = ConnectToServer(ServerSocket_);
        if (Server < 0) {
          close(Client);
        } else {
          const int On = 1;
          // Otherwise TCP may hold small packets back to join them, adding a wait on top of Delay.
          setsockopt(Client, IPPROTO_TCP, TCP_NODELAY, &On, sizeof On);
          SetNonBlocking(Client);
          SetNonBlocking(Server);
          auto C = std::make_unique<TConnection>();
          C->Client = Client;
          C->Server = Server;
          C->Up = {Client, Server, true, false, {}};
          C->Down = {Server, Client, false, false, {}};
          Connections.push_back(std::move(C));
          ++Connections_;
        }
      }
    }
    for (auto& C : Connections) {
      if (C->Closed) continue;
      for (TStream* S : {&C->Up, &C->Down}) {
        // Read what came in.
        for (;;) {
          // Up may have closed the connection earlier in this turn, and Down must not touch its
          // descriptors then.
          if (S->Ended || C->Closed) break;
          char Buffer[65536];
          const ssize_t Got = read(S->From, Buffer, sizeof Buffer);
          if (Got == 0) {
            S->Ended = true;
            break;
          }
          if (Got < 0) {
            if (errno == EAGAIN || errno == EINTR) break;
            C->Close();
            break;
          }
          // Delay adds latency without limiting the rate: with 50 ms, chunks read at 0 and 10 ms
          // go out at 50 and 60 ms.
          S->Waiting.push_back({Clock::now() + Options_.Delay, std::vector<char>(Buffer, Buffer + Got), 0});
        }
        // Pass on what is due.
        while (!C->Closed && !S->Waiting.empty() && S->Waiting.front().Due <= Clock::now()) {
          TChunk& Chunk = S->Waiting.front();
          std::size_t Want = Chunk.Bytes.size() - Chunk.Sent;
          bool CutHere = false;
          if (S->FromClient && Options_.CutAfter) {
            // Forwarded counts over all connections, so they share one limit. With CutAfter 100
            // and 90 bytes passed, a 30-byte chunk has Room 10: ten bytes go out and the link
            // breaks. Once the limit is used up, Room is 0 and a later connection is closed at its
            // first due chunk.
            const std::size_t Room = *Options_.CutAfter > Forwarded ? *Options_.CutAfter - Forwarded : 0;
            if (Want >= Room) {
              Want = Room;
              CutHere = true;
            }
          }
          ssize_t Put = 0;
          if (Want > 0) {
            // A peer gone is a closed link, not a signal that ends the test.
            Put = send(S->To, Chunk.Bytes.data() + Chunk.Sent, Want, MSG_NOSIGNAL);
            if (Put < 0) {
              // The chunk stays at the front, already due, so the next turn polls for POLLOUT.
              if (errno == EAGAIN || errno == EINTR) break;
              C->Close();
              break;
            }
          }
          Chunk.Sent += static_cast<std::size_t>(Put);
          if (S->FromClient) {
            Forwarded += static_cast<std::size_t>(Put);
            ClientBytes_ = Forwarded;
          }
          // If only 4 of those 10 bytes went out, the limit is not reached yet; the next pass
          // finds Room 6 and tries again.
          if (CutHere && static_cast<std::size_t>(Put) == Want) {
            C->Close();
            break;
          }
          if (Chunk.Sent == Chunk.Bytes.size()) S->Waiting.pop_front();
        }
        // An end of file is passed on once everything before it has been.
        if (!C->Closed && S->Ended && S->Waiting.empty()) shutdown(S->To, SHUT_WR);
      }
      // One side's end of file leaves the other way open, so replies still arrive; the connection
      // closes once both have ended and both queues are empty.
      if (!C->Closed && C->Up.Ended && C->Down.Ended && C->Up.Waiting.empty() && C->Down.Waiting.empty())
        C->Close();
    }
  }
  for (auto& C : Connections) C->Close();
}

}  // namespace xtest
