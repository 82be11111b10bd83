// A test's own window manager; see scripted_manager.h.
#include "harness/scripted_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>

#include "harness/wait.h"
#include "harness/x_close.h"

namespace xtest {

void TellUnchangedConfigure(Display* Dpy, Window Client, const Rect& Place) {
  XEvent Notify{};
  Notify.xconfigure.type = ConfigureNotify;
  Notify.xconfigure.event = Client;
  Notify.xconfigure.window = Client;
  Notify.xconfigure.x = Place.X;
  Notify.xconfigure.y = Place.Y;
  Notify.xconfigure.width = Place.Width;
  Notify.xconfigure.height = Place.Height;
  // The window itself is the destination, so the event reaches those who selected
  // StructureNotifyMask on it, the same as a real ConfigureNotify would.
  XSendEvent(Dpy, Client, False, StructureNotifyMask, &Notify);
  XSync(Dpy, False);
}

void SendSyncRequest(Display* Dpy, Window Client, std::int64_t Value, bool Extended) {
  // The counter value travels as two 32-bit halves, low half first: 0x100000005 is sent as 5, then
  // 1.
  SendProtocolMessage(Dpy, Client, "_NET_WM_SYNC_REQUEST",
                      {static_cast<long>(Value & 0xFFFFFFFF), static_cast<long>(Value >> 32), Extended ? 1 : 0});
}

std::optional<std::int64_t> CounterValue(Display* Dpy, XSyncCounter Counter) {
  int EventBase = 0, ErrorBase = 0;
  if (!XSyncQueryExtension(Dpy, &EventBase, &ErrorBase)) return std::nullopt;
  XSyncValue Now;
  if (!XSyncQueryCounter(Dpy, Counter, &Now)) return std::nullopt;
  // The high half is signed and carries the sign. The low half is unsigned, so widening it cannot
  // overwrite the high bits: high 1 and low 5 give 4294967301.
  return static_cast<std::int64_t>(XSyncValueHigh32(Now)) << 32 | XSyncValueLow32(Now);
}

ScriptedManager::ScriptedManager(const std::string& DisplayName, const ScriptedManagerWays& Ways)
    : Dpy_(XOpenDisplay(DisplayName.c_str())), Ways_(Ways) {
  // A failed connection is not thrown: Dpy_ stays null, Ready() answers false, and the destructor
  // has nothing to close.
  if (Dpy_ == nullptr) return;
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  Counts_ = XSyncQueryExtension(Dpy_, &EventBase, &ErrorBase) && XSyncInitialize(Dpy_, &Major, &Minor);
  if (Ways_.Announce) {
    std::vector<const char*> Supported = {"_NET_FRAME_EXTENTS"};
    if (Ways_.AnswersFrameExtentsRequest) Supported.push_back("_NET_REQUEST_FRAME_EXTENTS");
    Check_ = AnnounceWindowManager(Dpy_, Supported);
  } else {
    XSelectInput(Dpy_, DefaultRootWindow(Dpy_), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(Dpy_, False);
  }
}

ScriptedManager::~ScriptedManager() {
  // The thread must be joined before the connection is closed, since it uses Dpy_ until its loop
  // ends. After Leave, Dpy_ is already null and is not closed again.
  Stop_ = true;
  if (Thread_.joinable()) Thread_.join();
  if (Dpy_ != nullptr) XCloseDisplay(Dpy_);
}

void ScriptedManager::Start() {
  Thread_ = std::thread([this] {
    while (!Stop_) {
      // Read before the round trip and the draining below, so that the number later put in
      // SettleDone_ covers only requests this pass has really caught up with. A Settle that comes
      // in the middle of the pass gets a higher number and waits for the next one.
      const int Asked = SettleAsked_;
      // Everything sent to the manager before it was asked is in.
      if (Asked != SettleDone_) XSync(Dpy_, False);
      while (XPending(Dpy_) > 0) {
        XEvent Event;
        XNextEvent(Dpy_, &Event);
        Handle(Event);
      }
      // Looked at only once the queue is empty, so events already read are handled before the
      // manager goes.
      if (GiveBack_) {
        Leave();
        return;
      }
      SettleDone_ = Asked;
      // When another Settle came in meanwhile, the poll is skipped and the next pass starts at
      // once.
      if (Asked == SettleAsked_) {
        pollfd Connection{ConnectionNumber(Dpy_), POLLIN, 0};
        poll(&Connection, 1, 5);  // wakes for the next request, or to look at Stop_ again
      }
    }
  });
}

void ScriptedManager::Pump() {
  while (XPending(Dpy_) > 0) {
    XEvent Event;
    XNextEvent(Dpy_, &Event);
    Handle(Event);
  }
  // Sends what the handlers asked for and waits until the server has processed it. Events that
  // arrive during this round trip stay queued for the next Pump.
  XSync(Dpy_, False);
}

bool ScriptedManager::Settle(std::chrono::milliseconds Timeout) {
  // Each call waits for its own number, so one that timed out does not satisfy the next: after 3
  // timed out, the next waits for 4.
  const int Asked = ++SettleAsked_;
  return WaitUntil([&] { return SettleDone_ == Asked; }, Timeout);
}

bool ScriptedManager::GiveBackAndLeave(std::chrono::milliseconds Timeout) {
  GiveBack_ = true;
  // Left_ is set last in Leave, so true here means that the connection is already closed and Dpy()
  // is null.
  return WaitUntil([&] { return Left_.load(); }, Timeout);
}

std::vector<std::pair<int, int>> ScriptedManager::MovesAsked() const {
  std::lock_guard<std::mutex> Lock(Mutex_);
  return MovesAsked_;
}

void ScriptedManager::Map() {
  if (Held_ == 0) return;
  if (Ways_.Frames) {
    Frame(Held_);
  } else {
    XMapWindow(Dpy_, Held_);
  }
  XSync(Dpy_, False);
}

void ScriptedManager::Handle(const XEvent& Event) {
  switch (Event.type) {
    case MapRequest: {
      const Window W = Event.xmaprequest.window;
      // Held_ is not cleared by Map, so at most one window is ever held; later map requests go
      // straight to the branches below.
      if (Ways_.HoldsFirstMap && Held_ == 0) {
        Held_ = W;
      } else if (Ways_.Frames) {
        Frame(W);
      } else {
        XMapWindow(Dpy_, W);
      }
      break;
    }
    case ConfigureRequest: {
      const XConfigureRequestEvent& Request = Event.xconfigurerequest;
      // Client_ is set in Frame, so requests that were queued before the framing but are read
      // after it also come here and are applied to the frame. Under Dropped, a request from
      // another window matches no branch and is lost.
      if (Ways_.Frames && Request.window == Client_ && Client_ != 0) {
        Configure(Request);
      } else if (Ways_.Unframed == ScriptedManagerWays::HeldUntilMap) {
        Waiting_.push_back(Request);
      } else if (Ways_.Unframed == ScriptedManagerWays::Granted) {
        Grant(Request);
      }
      break;
    }
    case ClientMessage:
      if (Ways_.AnswersFrameExtentsRequest &&
          Event.xclient.message_type == AtomOf(Dpy_, "_NET_REQUEST_FRAME_EXTENTS"))
        SetExtents(Event.xclient.window, Ways_.Title);
      break;
    default:
      break;
  }
}

void ScriptedManager::Frame(Window Client) {
  // Caught up at last: what the window asked for before it was mapped.
  for (const XConfigureRequestEvent& Request : Waiting_)
    if (Request.window == Client) Grant(Request);
  std::erase_if(Waiting_, [&](const auto& Request) { return Request.window == Client; });
  // Read after the waiting requests were granted: this is a round trip on the same connection, so
  // the frame is made for the size and place they led to.
  XWindowAttributes Attributes{};
  XGetWindowAttributes(Dpy_, Client, &Attributes);
  Client_ = Client;
  // With KeepFromX 800, a window at x 100 is framed at 800 and one at 900 stays where it is.
  const int X = Ways_.KeepFromX > 0 ? std::max(Attributes.x, Ways_.KeepFromX) : Attributes.x;
  if (Ways_.FramesAtOriginFirst) {
    Frame_ = XCreateSimpleWindow(Dpy_, DefaultRootWindow(Dpy_), 0, 0, 1, 1, 0, 0, 0);
  } else {
    Frame_ = XCreateSimpleWindow(Dpy_, DefaultRootWindow(Dpy_), X, Attributes.y,
                                 static_cast<unsigned>(Attributes.width),
                                 static_cast<unsigned>(Attributes.height + Ways_.Title), 0, 0, 0);
  }
  // Selected before the reparent, so no configure of the client inside the frame can slip past.
  // The manager's own resizes of the client are not redirected back to it.
  if (Ways_.RedirectsFramed) XSelectInput(Dpy_, Frame_, SubstructureRedirectMask | SubstructureNotifyMask);
  XReparentWindow(Dpy_, Client, Frame_, 0, Ways_.Title);
  XMapWindow(Dpy_, Client);
  XMapWindow(Dpy_, Frame_);
  SetExtents(Client, Ways_.FramesAtOriginFirst ? 0 : Ways_.Title);
  // Xlib takes format 32 data as an array of long, whatever the size of long. The second element
  // is the icon window, here none.
  const long Normal[2] = {NormalState, 0};
  XChangeProperty(Dpy_, Client, AtomOf(Dpy_, "WM_STATE"), AtomOf(Dpy_, "WM_STATE"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Normal), 2);
  if (!Ways_.FramesAtOriginFirst) {
    Tell(X, Attributes.y, Attributes.width, Attributes.height);
    return;
  }
  // The server must have the 1x1 frame at the origin before the sleep, or the requests could sit
  // in the output buffer and clients would never see that state.
  XSync(Dpy_, False);
  // Busy elsewhere: whatever the client asks meanwhile waits in the queue.
  std::this_thread::sleep_for(Ways_.FrameDelay);
  // Uses the place and size read before the delay. Requests that were redirected meanwhile are
  // handled afterwards and so have the last word.
  Place(X, Attributes.y, Attributes.width, Attributes.height);
  if (Ways_.Title != 0) SetExtents(Client, Ways_.Title);
}

// A move places the frame's corner (north-west gravity).
void ScriptedManager::Configure(const XConfigureRequestEvent& Request) {
  XWindowAttributes Now{}, Inner{};
  XGetWindowAttributes(Dpy_, Frame_, &Now);
  XGetWindowAttributes(Dpy_, Client_, &Inner);
  // Fields the request does not set keep their present value: the size comes from the client, the
  // position from the frame, because the frame is what moves on the root.
  const int Width = Request.value_mask & CWWidth ? Request.width : Inner.width;
  const int Height = Request.value_mask & CWHeight ? Request.height : Inner.height;
  const int Y = Request.value_mask & CWY ? Request.y : Now.y;
  int X = Now.x;
  if (Request.value_mask & CWX) {
    std::lock_guard<std::mutex> Lock(Mutex_);
    // Records the corner as asked, before any limit is applied. The lock is needed because
    // MovesAsked may be called from another thread than the one that manages.
    MovesAsked_.push_back({Request.x, Y});
    X = Request.x;
    // With KeepFromX 800, Width 400 and KeepVisible 50 the smallest x is 450, where the frame ends
    // at 850 and 50 pixels lie right of 800. A move to 100 becomes 450; one to 600 is left alone.
    if (Ways_.KeepFromX > 0) X = std::max(X, Ways_.KeepFromX - Width + Ways_.KeepVisible);
  }
  Place(X, Y, Width, Height);
}

void ScriptedManager::Grant(const XConfigureRequestEvent& Request) {
  XWindowChanges Changes{};
  Changes.x = Request.x;
  Changes.y = Request.y;
  Changes.width = Request.width;
  Changes.height = Request.height;
  // The mask lets only position and size through. Border and stacking bits are removed, as Changes
  // holds no values for them.
  XConfigureWindow(Dpy_, Request.window, static_cast<unsigned>(Request.value_mask & (CWX | CWY | CWWidth | CWHeight)),
                   &Changes);
}

// Sizes are the client's; the frame is taller by the title, so 300 with a title of 20 makes a
// frame of 320. The client is resized but not moved, so an offset it has within the frame stays.
void ScriptedManager::Place(int X, int Y, int Width, int Height) {
  XMoveResizeWindow(Dpy_, Frame_, X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height + Ways_.Title));
  XResizeWindow(Dpy_, Client_, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  Tell(X, Y, Width, Height);
}

// The synthetic ConfigureNotify a manager sends with the client's place on
// the root.
void ScriptedManager::Tell(int FrameX, int FrameY, int Width, int Height) {
  // The client starts below the title: a frame at y 100 with a title of 20 puts it at 120.
  TellUnchangedConfigure(Dpy_, Client_, {FrameX, FrameY + Ways_.Title, Width, Height});
}

void ScriptedManager::SetExtents(Window W, int Top) {
  // The order is left, right, top, bottom.
  const long Extents[4] = {0, 0, Top, 0};
  XChangeProperty(Dpy_, W, AtomOf(Dpy_, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Extents), 4);
  XFlush(Dpy_);
}

void ScriptedManager::Leave() {
  XWindowAttributes Frame{};
  XGetWindowAttributes(Dpy_, Frame_, &Frame);
  // The client has to be out of the frame before the frame is destroyed, since destroying a window
  // destroys its children too. A frame at 100,50 gives the client back at 100,50 and then moves it
  // to 101,70.
  XReparentWindow(Dpy_, Client_, DefaultRootWindow(Dpy_), Frame.x, Frame.y);
  XMoveWindow(Dpy_, Client_, Frame.x + 1, Frame.y + 20);
  XDestroyWindow(Dpy_, Frame_);
  XCloseDisplay(Dpy_);
  Dpy_ = nullptr;
  Left_ = true;
}

}  // namespace xtest
