// The properties unit against a private Xvfb: the title in its two
// encodings, property reading on a window that is gone, the frame-extents
// request only where a manager takes it, and colours on the TrueColor screen.
#include <gtest/gtest.h>

#include "platform/x11/properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "harness/x_root_messages.h"
#include "harness/x_session.h"
#include "platform/x11/errors.h"

namespace {

class Properties : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Session = new xtest::XSession({.WindowManager = "", .ServerArgs = {}});
  }
  static void TearDownTestSuite() { delete Session; }

  void SetUp() override {
    Dpy = XOpenDisplay(Session->DisplayName().c_str());
    ASSERT_NE(Dpy, nullptr);
    W = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 10, 10, 0, 0, 0);
  }
  void TearDown() override {
    if (Dpy) XCloseDisplay(Dpy);
  }

  // The type and bytes of a text property.
  std::pair<Atom, std::string> Raw(const char* Name) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    XGetWindowProperty(Dpy, W, XInternAtom(Dpy, Name, False), 0, 1024, False, AnyPropertyType,
                       &Type, &Format, &Count, &After, &Data);
    std::string Bytes(Data ? reinterpret_cast<char*>(Data) : "", Count);
    if (Data) XFree(Data);
    return {Type, Bytes};
  }

  static inline xtest::XSession* Session = nullptr;
  Display* Dpy = nullptr;
  Window W = 0;
};

struct TitleCase {
  const char* Why;
  std::string Caption;
  bool Latin1;          // WM_NAME as STRING (else UTF8_STRING)
  std::string WmName;   // its bytes
  std::string NetName;  // _NET_WM_NAME's bytes
};

class Titles : public Properties, public testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, GoLatin1WhenTheyFitAndUtf8WhenNot) {
  const TitleCase& C = GetParam();
  SetTitle(Dpy, W, C.Caption);
  const Atom Utf8 = XInternAtom(Dpy, "UTF8_STRING", False);
  for (const char* Name : {"WM_NAME", "WM_ICON_NAME"}) {
    EXPECT_EQ(Raw(Name), std::make_pair(C.Latin1 ? XA_STRING : Utf8, C.WmName)) << C.Why << " " << Name;
  }
  for (const char* Name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    EXPECT_EQ(Raw(Name), std::make_pair(Utf8, C.NetName)) << C.Why << " " << Name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Captions, Titles,
    testing::Values(
        TitleCase{"ASCII", "Logo Quarvel", true, "Logo Quarvel", "Logo Quarvel"},
        TitleCase{"e acute and a question mark", "\xC3\xA9?", true, "\xE9?", "\xC3\xA9?"},
        TitleCase{"past Latin-1", "\xE2\x82\xAC 5", false, "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        // What a file name can bring: shown escaped, as on stderr.
        TitleCase{"a cut-off sequence", "a\xE2\x82", true, R"(a\xE2\x82)", R"(a\xE2\x82)"},
        TitleCase{"a newline and an escape", "Q\n\x1B[2J", true, R"(Q\n\x1B[2J)", R"(Q\n\x1B[2J)"},
        TitleCase{"C1 CSI, encoded and raw", "\xC3\xA9\xC2\x9B\x9B", true, "\xE9\\xC2\\x9B\\x9B",
                  "\xC3\xA9\\xC2\\x9B\\x9B"}));

TEST_F(Properties, ReadingAWindowThatIsGoneGivesNothingAndLeavesNoError) {
  XDestroyWindow(Dpy, W);
  TXErrorScope Caller(Dpy);
  EXPECT_TRUE(LongProperty(Dpy, W, XInternAtom(Dpy, "WM_STATE", False), XA_CARDINAL).empty());
  EXPECT_FALSE(FrameExtentsOf(Dpy, W).has_value());
  EXPECT_EQ(Caller.Take(), 0) << "the BadWindow was the answer, not the caller's error";
}

// Who is asked for the frame, as the root's listeners hear it: no one
// without a manager, nor where the manager that announced itself has gone
// (its check window no longer names itself), nor one that does not list the
// request; a manager that lists it is asked once, for this window, and
// without an answer the frame stays unknown.
struct AnnouncedManager {
  const char* Why;
  bool Announced;        // _NET_SUPPORTING_WM_CHECK set on the root
  bool CheckNamesItself; // and on the check window, naming itself
  bool ListsRequest;     // _NET_REQUEST_FRAME_EXTENTS in _NET_SUPPORTED
  bool Asked;
};

class FrameRequests : public Properties, public testing::WithParamInterface<AnnouncedManager> {
 protected:
  // A manager's announcement on the root, as a manager would make it, taken
  // back at the end: the session is shared.
  void Announce(const AnnouncedManager& M) {
    const Window Root = DefaultRootWindow(Dpy);
    Check = XCreateSimpleWindow(Dpy, Root, -10, -10, 1, 1, 0, 0, 0);
    const long CheckId = static_cast<long>(Check);
    const Atom CheckAtom = XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(Dpy, Root, CheckAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&CheckId), 1);
    if (M.CheckNamesItself)
      XChangeProperty(Dpy, Check, CheckAtom, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&CheckId), 1);
    const long Supported[] = {
        static_cast<long>(XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False)),
        static_cast<long>(XInternAtom(Dpy, M.ListsRequest ? "_NET_REQUEST_FRAME_EXTENTS" : "_NET_WM_NAME", False))};
    XChangeProperty(Dpy, Root, XInternAtom(Dpy, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Supported), 2);
    XSync(Dpy, False);
  }
  void TearDown() override {
    if (Dpy && Check) {
      const Window Root = DefaultRootWindow(Dpy);
      XDeleteProperty(Dpy, Root, XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False));
      XDeleteProperty(Dpy, Root, XInternAtom(Dpy, "_NET_SUPPORTED", False));
      XDestroyWindow(Dpy, Check);
      XSync(Dpy, False);
    }
    Properties::TearDown();
  }
  Window Check = 0;
};

TEST_P(FrameRequests, GoOnlyToAManagerThatTakesThem) {
  const AnnouncedManager& M = GetParam();
  if (M.Announced) Announce(M);
  xtest::RootListener Root(*Session);
  EXPECT_FALSE(RequestFrameExtents(Dpy, W).has_value()) << "no one answered";
  XSync(Dpy, False);
  const auto Requests = Root.Heard("_NET_REQUEST_FRAME_EXTENTS");
  if (!M.Asked) {
    EXPECT_TRUE(Requests.empty()) << Requests.size() << " requests sent";
    return;
  }
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].window, W);
  EXPECT_EQ(Requests[0].format, 32);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FrameRequests,
    testing::Values(AnnouncedManager{"none", false, false, false, false},
                    AnnouncedManager{"gone", true, false, true, false},
                    AnnouncedManager{"not listing it", true, true, false, false},
                    AnnouncedManager{"listing it", true, true, true, true}),
    [](const testing::TestParamInfo<AnnouncedManager>& Info) {
      std::string Name = Info.param.Why;
      for (char& C : Name) C = C == ' ' ? '_' : C;
      return Name;
    });

TEST_F(Properties, ColoursOnTrueColorAreTheirChannelsWithNothingAllocated) {
  Visual* Vis = DefaultVisual(Dpy, DefaultScreen(Dpy));
  ASSERT_EQ(Vis->c_class, TrueColor);
  bool Allocated = true;
  EXPECT_EQ(PixelOf(Dpy, Vis, DefaultColormap(Dpy, 0), 0xF0F0F0, &Allocated), 0xF0F0F0u);
  EXPECT_FALSE(Allocated);
  EXPECT_EQ(PixelOf(Dpy, Vis, DefaultColormap(Dpy, 0), 0x0078D7), 0x0078D7u);
}

}  // namespace
