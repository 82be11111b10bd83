// The real program's side of _NET_WM_SYNC_REQUEST, as a compositing manager
// sees it through the window's SYNC counters: the extended counter is odd
// (nothing to show) until the first paint is on the window; each repaint,
// its erase included, draws only while the counter is odd; and a sync
// request is answered once the window shows what the configure after it
// brings, by a paint or, for a move, at once.
//
// The test is the window manager here: it redirects the program's map and
// configure requests, and asks for syncs and resizes as mutter does during
// a drag. Needs: Xvfb; the quarvel executable (QUARVEL_EXE). Does not: fake
// any part of X or OpenGL.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/scripted_manager.h"
#include "harness/wait.h"
#include "harness/window_test_support.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

constexpr std::uint32_t kErase = 0xF0F0F0;  // the form's background, erased before each paint

// A manager of the test's own on its own connection, pumped on the test's
// thread: maps what asks to be mapped (the first window held unmapped
// until Map), grants every configure, and otherwise does nothing.
const xtest::ScriptedManagerWays kRedirecting{.Announce = false,
                                              .Frames = false,
                                              .Unframed = xtest::ScriptedManagerWays::Granted,
                                              .HoldsFirstMap = true};

// Hears, in the server's order, the window's damage (d) and each new value
// of one of its counters (O odd, E even), as a compositing manager hears
// them: both on one connection of the watcher's.
class TWatcher {
 public:
  TWatcher(Display* Dpy, Window W, XSyncCounter Counter) : Dpy_(Dpy) {
    int Major = 0, Minor = 0;
    if (!XDamageQueryExtension(Dpy, &DamageEvent_, &DamageError_) ||
        !XSyncQueryExtension(Dpy, &SyncEvent_, &SyncError_) || !XSyncInitialize(Dpy, &Major, &Minor))
      return;
    Damage_ = XDamageCreate(Dpy, W, XDamageReportRawRectangles);
    XSyncAlarmAttributes Alarm{};
    Alarm.trigger.counter = Counter;
    Alarm.trigger.value_type = XSyncRelative;
    XSyncIntToValue(&Alarm.trigger.wait_value, 1);
    Alarm.trigger.test_type = XSyncPositiveComparison;
    XSyncIntToValue(&Alarm.delta, 1);
    Alarm.events = True;
    Alarm_ = XSyncCreateAlarm(
        Dpy, XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents,
        &Alarm);
    Forget();
  }
  ~TWatcher() {
    // The window, and with it the damage, may be gone by now.
    xtest::IgnoreXErrors Guard(Dpy_);
    if (Alarm_ != None) XSyncDestroyAlarm(Dpy_, Alarm_);
    if (Damage_ != None) XDamageDestroy(Dpy_, Damage_);
    XSync(Dpy_, False);
  }
  bool Ready() const { return Damage_ != None && Alarm_ != None; }

  // Drops what has been heard so far, up to a round trip from now.
  void Forget() {
    XSync(Dpy_, False);
    Take();
    Heard_.clear();
  }
  // What has been heard since Forget, with what has come in now.
  const std::string& Take() {
    while (XPending(Dpy_) > 0) {
      XEvent Event;
      XNextEvent(Dpy_, &Event);
      if (Event.type == DamageEvent_ + XDamageNotify) {
        Heard_ += 'd';
      } else if (Event.type == SyncEvent_ + XSyncAlarmNotify) {
        const auto& Notify = reinterpret_cast<const XSyncAlarmNotifyEvent&>(Event);
        Heard_ += XSyncValueLow32(Notify.counter_value) % 2 ? 'O' : 'E';
      }
    }
    return Heard_;
  }

 private:
  Display* Dpy_;
  int DamageEvent_ = 0, DamageError_ = 0, SyncEvent_ = 0, SyncError_ = 0;
  Damage Damage_ = None;
  XSyncAlarm Alarm_ = None;
  std::string Heard_;
};

struct TSyncCase {
  const char* Name;
  bool Extended;  // the request's data.l[4]: the manager reads the extended counter
};

struct TConfigureCase {
  const char* Name;
  int Dx, Dy, Dw, Dh;  // from where the window is
};

// The program started under the test's manager, held at its map request
// and then mapped and painted once.
struct TPaintedWindow {
  Window Client = 0;
  XSyncCounter Basic = None, Extended = None;
  std::int64_t Value = 0;  // the extended counter's once the first paint ended
};

// Checks the window's side of the protocol up to its first paint; leaves
// Client 0 (and the test failed) where it is not kept.
TPaintedWindow StartAndPaint(xtest::ScriptedManager& Manager, harness::Process& Program) {
  Display* Dpy = Manager.Dpy();
  TPaintedWindow Result;
  // Held at its map request, the window offers the protocol and lists a
  // basic and an extended counter; the extended one is odd.
  EXPECT_TRUE(xtest::WaitUntil(
      [&] {
        Manager.Pump();
        return Manager.Held() != 0 || !Program.Running();
      },
      kAppearTimeout))
      << Program.Stderr();
  const Window Client = Manager.Held();
  if (Client == 0) return Result;
  const std::vector<long> Protocols = xtest::LongProperty(Dpy, Client, "WM_PROTOCOLS");
  EXPECT_NE(std::find(Protocols.begin(), Protocols.end(),
                      static_cast<long>(xtest::AtomOf(Dpy, "_NET_WM_SYNC_REQUEST"))),
            Protocols.end());
  const std::vector<long> Counters = xtest::LongProperty(Dpy, Client, "_NET_WM_SYNC_REQUEST_COUNTER");
  EXPECT_EQ(Counters.size(), 2u);
  if (Counters.size() != 2) return Result;
  const auto Extended = static_cast<XSyncCounter>(Counters[1]);
  const std::optional<std::int64_t> Before = Manager.Value(Extended);
  EXPECT_TRUE(Before.has_value());
  if (!Before) return Result;
  EXPECT_EQ(*Before % 2, 1) << "the window said it was complete before it was painted";

  // Mapped, it is painted; when the counter turns even the picture is
  // already on the window, whole.
  Manager.Map();
  std::int64_t Now = *Before;
  xtest::Image Seen;
  const bool Even = xtest::WaitUntil(
      [&] {
        Manager.Pump();
        Now = Manager.Value(Extended).value_or(Now);
        if (Now % 2 != 0) return false;
        Seen = xtest::Capture(Dpy, Client);
        return true;
      },
      kAppearTimeout);
  EXPECT_TRUE(Even) << "the extended counter stayed odd after mapping\n" << Program.Stderr();
  if (!Even) return Result;
  EXPECT_GT(Now, *Before);
  EXPECT_GT(Seen.Width, 0);
  EXPECT_EQ(Seen.Count(kErase), 0) << "the counter turned even over the erase, before the paint";
  EXPECT_GT(Seen.Count(0x000000), 0) << "the counter turned even before anything was drawn";
  return {Client, static_cast<XSyncCounter>(Counters[0]), Extended, Now};
}

TEST(FrameSync, TheCountersSayWhenThePictureIsOnTheWindow) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  xtest::ScriptedManager Manager(Session.DisplayName(), kRedirecting);
  ASSERT_TRUE(Manager.Ready()) << "no SYNC extension on the test's server";
  auto Program = Session.Start({QUARVEL_EXE});
  Display* Dpy = Manager.Dpy();
  const TPaintedWindow Painted = StartAndPaint(Manager, *Program);
  ASSERT_NE(Painted.Client, 0u) << Program->Stderr();
  const Window Client = Painted.Client;
  const XSyncCounter Basic = Painted.Basic, Extended = Painted.Extended;
  std::int64_t Now = Painted.Value;

  // Each request is answered on the counter the manager says it reads (as
  // GTK answers): the basic one with the value asked, the extended one
  // with at least that, even; the other counter is left to itself. By then
  // the window shows what it shows once the program has nothing left to do.
  const TSyncCase Readers[] = {
      {"a manager reading the basic counter (most do)", false},
      {"a manager reading the extended counter (mutter)", true},
  };
  const TConfigureCase Cases[] = {
      {"a move alone", 40, 30, 0, 0},
      {"a growth", 0, 0, 60, 40},
      {"a shrink", 0, 0, -90, -70},
      {"a configure that changes nothing (told by the manager)", 0, 0, 0, 0},
  };
  for (const TSyncCase& Reader : Readers) {
    SCOPED_TRACE(Reader.Name);
    // Hears the answer on the counter answered.
    TWatcher Watcher(Session.Connection(), Client, Reader.Extended ? Extended : Basic);
    ASSERT_TRUE(Watcher.Ready());
    for (const TConfigureCase& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      const xtest::Rect From = xtest::RootGeometry(Dpy, Client);
      const std::optional<std::int64_t> BasicBefore = Manager.Value(Basic);
      ASSERT_TRUE(BasicBefore.has_value());
      // Past both counters: a value either already holds answers nothing.
      const std::int64_t Asked = std::max(Now, *BasicBefore) + 240;
      Watcher.Forget();
      Manager.RequestSync(Client, Asked, Reader.Extended);
      if (Case.Dx == 0 && Case.Dy == 0 && Case.Dw == 0 && Case.Dh == 0)
        Manager.TellUnchanged(Client, From);
      else
        XMoveResizeWindow(Dpy, Client, From.X + Case.Dx, From.Y + Case.Dy,
                          static_cast<unsigned>(From.Width + Case.Dw), static_cast<unsigned>(From.Height + Case.Dh));
      xtest::Image AtAnswer;
      std::optional<std::int64_t> BasicNow, ExtendedNow;
      const bool Answered = xtest::WaitUntil(
          [&] {
            Manager.Pump();
            BasicNow = Manager.Value(Basic);
            ExtendedNow = Manager.Value(Extended);
            if (Reader.Extended ? ExtendedNow < Asked : BasicNow != Asked) return false;
            AtAnswer = xtest::Capture(Dpy, Client);
            return true;
          },
          kAppearTimeout);
      ASSERT_TRUE(Answered) << "basic counter " << BasicNow.value_or(-1) << ", extended "
                            << ExtendedNow.value_or(-1) << ", asked " << Asked << "\n"
                            << Program->Stderr();
      ASSERT_TRUE(ExtendedNow.has_value());
      EXPECT_EQ(*ExtendedNow % 2, 0);
      if (Reader.Extended) {
        EXPECT_GE(*ExtendedNow, Asked);
        EXPECT_EQ(BasicNow, BasicBefore) << "the basic counter answered a request for the extended one";
      } else {
        EXPECT_LT(*ExtendedNow, Asked) << "the extended counter answered a request for the basic one";
      }
      Now = *ExtendedNow;

      ASSERT_TRUE(CaughtUp(Session, Client));
      Manager.Pump();
      const xtest::Image Settled = xtest::Capture(Dpy, Client);
      EXPECT_TRUE(AtAnswer.Width == Settled.Width && AtAnswer.Pixels == Settled.Pixels)
          << "answered before the window showed its picture: " << AtAnswer.Count(kErase)
          << " pixels still erased then, " << Settled.Count(kErase) << " once settled";
      // In the server's order: the answer, then no drawing of the window.
      const std::string Heard = Watcher.Take();
      EXPECT_EQ(std::count(Heard.begin(), Heard.end(), 'E'), 1) << Heard;
      EXPECT_EQ(Heard.find('d', Heard.find('E')), std::string::npos) << "drawn after the answer: " << Heard;
      if (Case.Dw != 0) {
        EXPECT_NE(Heard.find('d'), std::string::npos) << "no paint at the new size: " << Heard;
      }
    }
  }

  xtest::SendDeleteWindow(Dpy, Client);
  XSync(Dpy, False);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// A compositing manager frozen by the odd value must see every drawing of
// a repaint, the erase before it included, only once the value is odd: a
// damage it hears before then may be all it hears of the repaint (mutter
// then keeps the erase on the screen). The watcher hears the counter's
// values and the window's damage in the server's order. A synthetic Expose
// is a repaint with no drawing of the server's own before it.
TEST(FrameSync, ARepaintDrawsOnlyInsideAnOddValue) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  xtest::ScriptedManager Manager(Session.DisplayName(), kRedirecting);
  ASSERT_TRUE(Manager.Ready()) << "no SYNC extension on the test's server";
  auto Program = Session.Start({QUARVEL_EXE});
  const TPaintedWindow Painted = StartAndPaint(Manager, *Program);
  ASSERT_NE(Painted.Client, 0u) << Program->Stderr();

  Display* Watch = Session.Connection();
  TWatcher Watcher(Watch, Painted.Client, Painted.Extended);
  ASSERT_TRUE(Watcher.Ready());

  // What the watcher hears until the counter is even again.
  const auto HearUntilEven = [&]() -> std::optional<std::string> {
    const bool Ended = xtest::WaitUntil(
        [&] {
          Manager.Pump();
          const std::string& Heard = Watcher.Take();
          return !Heard.empty() && Heard.back() == 'E';
        },
        kAppearTimeout);
    const std::string Order = Watcher.Take();
    if (!Ended) ADD_FAILURE() << "no even value after the repaint; heard " << Order << "\n" << Program->Stderr();
    return Ended ? std::optional(Order) : std::nullopt;
  };

  {
    SCOPED_TRACE("a repaint");
    XEvent Exposure{};
    Exposure.xexpose.type = Expose;
    Exposure.xexpose.window = Painted.Client;
    const xtest::Rect Place = xtest::RootGeometry(Watch, Painted.Client);
    Exposure.xexpose.width = Place.Width;
    Exposure.xexpose.height = Place.Height;
    Watcher.Forget();
    XSendEvent(Manager.Dpy(), Painted.Client, False, ExposureMask, &Exposure);
    XSync(Manager.Dpy(), False);
    const std::optional<std::string> Order = HearUntilEven();
    ASSERT_TRUE(Order.has_value());
    // One odd value, then the erase and the paint, then the even value.
    EXPECT_EQ(Order->front(), 'O') << "drawn before the counter turned odd: " << *Order;
    EXPECT_EQ(Order->find('E'), Order->size() - 1) << *Order;
    EXPECT_GE(std::count(Order->begin(), Order->end(), 'd'), 2) << "the erase and the paint: " << *Order;
  }
  {
    // Unmapped, the window shows nothing worth keeping until it has been
    // mapped (the server erases it then) and painted again.
    SCOPED_TRACE("unmapped and mapped again");
    Watcher.Forget();
    XUnmapWindow(Manager.Dpy(), Painted.Client);
    XSync(Manager.Dpy(), False);
    std::int64_t Now = Painted.Value;
    EXPECT_TRUE(xtest::WaitUntil(
        [&] {
          Manager.Pump();
          Now = Manager.Value(Painted.Extended).value_or(Now);
          return Now % 2 == 1;
        },
        kAppearTimeout))
        << "still even after the unmap";
    Manager.Map();
    const std::optional<std::string> Order = HearUntilEven();
    ASSERT_TRUE(Order.has_value());
    EXPECT_EQ(Order->front(), 'O') << "drawn before the counter turned odd: " << *Order;
    EXPECT_EQ(Order->find('E'), Order->size() - 1) << *Order;
    EXPECT_GE(std::count(Order->begin(), Order->end(), 'd'), 2) << "the erase and the paint: " << *Order;
  }

  xtest::SendDeleteWindow(Watch, Painted.Client);
  XSync(Watch, False);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

}  // namespace
