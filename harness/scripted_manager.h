// A window manager of a test's own, set up by named ways, for the orders
// and refusals that real managers show only sometimes (kwin's late frame
// under load, mutter's late resize) or only on set-ups a session cannot
// make (xfwm4 keeping windows off a monitor without an output), and for
// the protocols a manager speaks to a client (a sync request, a configure
// granted unchanged).
//
// It frames each window it is asked to map (or maps it in place), grants
// what the client asks as the ways say, and tells the client where it is
// with the synthetic ConfigureNotify of ICCCM 4.1.5. It runs on a thread of
// its own (Start) or on the caller's (Pump), never both; its connection is
// used by that thread alone, apart from the calls that say otherwise.
//
// Needs from the caller: a server with no other manager (the server
// refuses a second SubstructureRedirect on the root). Does not: decorate,
// focus, stack, or manage more than one framed client at a time.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/x_windows.h"

namespace xtest {

// What the manager does besides framing without decoration.
struct ScriptedManagerWays {
  // Names a check window and lists what it supports (_NET_SUPPORTED), as
  // an EWMH manager does; false: a bare redirect of the root, no name.
  bool Announce = true;
  // Lists _NET_REQUEST_FRAME_EXTENTS and answers it at once with the
  // extents the frame will have.
  bool AnswersFrameExtentsRequest = false;
  // Reparents each mapped window into a frame of its own; false: maps it
  // where it is, as it is, and grants every configure as asked.
  bool Frames = true;
  // The frame's title bar above the client (_NET_FRAME_EXTENTS 0,0,Title,0).
  int Title = 0;
  // Frames as kwin_x11 without decorations does under load: right after
  // the reparent the frame is still at 0,0 and 1x1 while the client
  // already counts as framed (extents published, all zero); only
  // FrameDelay later does the frame move to the client's place, with the
  // synthetic ConfigureNotify (and the title's extents, if any).
  bool FramesAtOriginFirst = false;
  std::chrono::milliseconds FrameDelay{0};
  // The client's configure requests while it is framed come to the manager
  // (the frame redirects them); false: the server applies them to the
  // client inside the frame, and a move asked while the frame is still at
  // the origin moves the client within it.
  bool RedirectsFramed = false;
  // What becomes of a configure request of a window not framed (yet).
  enum UnframedRequest {
    Dropped,       // ignored, as a manager busy elsewhere loses it
    HeldUntilMap,  // applied only once its map request has come, as mutter loaded
    Granted,       // applied at once, as asked
  };
  UnframedRequest Unframed = Dropped;
  // Keeps frames right of KeepFromX, as xfwm4 keeps windows on a monitor
  // that has an output: a window mapped left of it goes wholly there, a
  // move asked further left leaves KeepVisible pixels of the frame there.
  // 0: anywhere.
  int KeepFromX = 0;
  int KeepVisible = 0;
  // The first window asked to be mapped waits, unmapped, until Map.
  bool HoldsFirstMap = false;
};

// What a manager sends when it grants a configure by changing nothing
// (ICCCM 4.1.5): the server itself sends no ConfigureNotify then. Place is
// the client's on the root.
void TellUnchangedConfigure(Display* Dpy, Window Client, const Rect& Place);
// _NET_WM_SYNC_REQUEST for Value, sent before a configure; Extended says
// the manager reads the extended counter (data.l[4]), as mutter does.
void SendSyncRequest(Display* Dpy, Window Client, std::int64_t Value, bool Extended);
// A SYNC counter's value as Dpy reads it; nullopt when there is no such
// counter (or no SYNC extension).
std::optional<std::int64_t> CounterValue(Display* Dpy, XSyncCounter Counter);

class ScriptedManager {
 public:
  ScriptedManager(const std::string& DisplayName, const ScriptedManagerWays& Ways);
  ~ScriptedManager();
  ScriptedManager(const ScriptedManager&) = delete;
  ScriptedManager& operator=(const ScriptedManager&) = delete;

  // Connected, and its server counts (the SYNC extension), which every
  // server the tests start does.
  bool Ready() const { return Dpy_ != nullptr && Counts_; }
  // Its connection: the caller's to use only while the manager is pumped,
  // not started.
  Display* Dpy() const { return Dpy_; }

  // Manages on a thread of its own until the manager is destroyed.
  void Start();
  // Handles what has come on the caller's thread, then a round trip.
  void Pump();

  // Started: returns once the manager has handled every request the server
  // had taken when this was called (a round trip on its connection, then
  // all it found).
  bool Settle(std::chrono::milliseconds Timeout);

  // Started: leaves as openbox does when it is ended: the client given
  // back to the root at the frame's corner, then moved to where it showed
  // inside the frame (as openbox restores a window's gravity), and the
  // manager gone at once, before the program has looked.
  bool GiveBackAndLeave(std::chrono::milliseconds Timeout);

  // The frame corners asked by moves of the framed client, in order.
  std::vector<std::pair<int, int>> MovesAsked() const;

  // Pumped, with HoldsFirstMap: the window held at its map request (0
  // before it came), and its map at last.
  Window Held() const { return Held_; }
  void Map();

  // Pumped: what the manager tells a client (see the functions below), on
  // its own connection.
  void TellUnchanged(Window Client, const Rect& Place) { TellUnchangedConfigure(Dpy_, Client, Place); }
  void RequestSync(Window Client, std::int64_t Value, bool Extended) {
    SendSyncRequest(Dpy_, Client, Value, Extended);
  }
  std::optional<std::int64_t> Value(XSyncCounter Counter) { return CounterValue(Dpy_, Counter); }

 private:
  void Handle(const XEvent& Event);
  void Frame(Window Client);
  void Configure(const XConfigureRequestEvent& Request);
  void Grant(const XConfigureRequestEvent& Request);
  void Place(int X, int Y, int Width, int Height);
  void Tell(int FrameX, int FrameY, int Width, int Height);
  void SetExtents(Window W, int Top);
  void Leave();

  Display* Dpy_;
  ScriptedManagerWays Ways_;
  bool Counts_ = false;
  Window Check_ = 0, Client_ = 0, Frame_ = 0, Held_ = 0;
  std::vector<XConfigureRequestEvent> Waiting_;  // held until their window's map
  std::thread Thread_;
  std::atomic<bool> Stop_ = false;
  std::atomic<int> SettleAsked_ = 0, SettleDone_ = 0;
  std::atomic<bool> GiveBack_ = false, Left_ = false;
  mutable std::mutex Mutex_;
  std::vector<std::pair<int, int>> MovesAsked_;  // under Mutex_
};

}  // namespace xtest
