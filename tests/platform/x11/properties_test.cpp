// The properties unit against a private Xvfb: the title in its two
// encodings, property reading on a window that is gone, the frame-extents
// request without a window manager, and colours on the TrueColor screen.
#include <gtest/gtest.h>

#include "platform/x11/properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>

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

TEST_F(Properties, WithoutAWindowManagerNoFrameIsAskedForOrAwaited) {
  EXPECT_FALSE(WindowManagerRuns(Dpy));
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RequestFrameExtents(Dpy, W).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(400))
      << "waited for an answer no one would give";
}

TEST_F(Properties, ColoursOnTrueColorAreTheirChannelsWithNothingAllocated) {
  Visual* Vis = DefaultVisual(Dpy, DefaultScreen(Dpy));
  ASSERT_EQ(Vis->c_class, TrueColor);
  bool Allocated = true;
  EXPECT_EQ(PixelOf(Dpy, Vis, DefaultColormap(Dpy, 0), 0xF0F0F0, &Allocated), 0xF0F0F0u);
  EXPECT_FALSE(Allocated);
  EXPECT_EQ(PixelOf(Dpy, Vis, DefaultColormap(Dpy, 0), 0x0078D7), 0x0078D7u);
}

}  // namespace
