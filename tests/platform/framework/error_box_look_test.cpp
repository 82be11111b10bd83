// The error box's look on a real X server: a centred, fixed-size modal
// dialog with its stop icon, message and focused OK button, as the screen
// shows it; the core font where Xft has none, the desktop's Xft.dpi, one
// monitor of two, every visual class of an 8-bit screen, and the desktop's
// dark and high-contrast themes.
#include "error_box_x_fixture.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace error_box_x {
namespace {

int Red(std::uint32_t C) { return static_cast<int>(C >> 16 & 0xFF); }
int Green(std::uint32_t C) { return static_cast<int>(C >> 8 & 0xFF); }
int Blue(std::uint32_t C) { return static_cast<int>(C & 0xFF); }

// Pixels in the area that satisfy Test.
int CountWhere(const xtest::Image& Picture, xtest::Rect Area,
               const std::function<bool(std::uint32_t)>& Test) {
  int N = 0;
  for (int Y = std::max(0, Area.Y); Y < std::min(Picture.Height, Area.Y + Area.Height); ++Y) {
    for (int X = std::max(0, Area.X); X < std::min(Picture.Width, Area.X + Area.Width); ++X) {
      N += Test(Picture.At(X, Y));
    }
  }
  return N;
}

bool IsRed(std::uint32_t C) { return Red(C) > 150 && Green(C) < 80 && Blue(C) < 80; }
bool IsDark(std::uint32_t C) { return Red(C) < 100 && Green(C) < 100 && Blue(C) < 100; }

xtest::Rect ButtonOf(const DemoLayout& L) {
  return {L.ButtonX - L.ButtonWidth / 2, L.ButtonY - L.ButtonHeight / 2, L.ButtonWidth, L.ButtonHeight};
}

// Frames, positions and text drawn as the user would see them.
void ExpectLooksLikeTheBox(const BoxRun& Run, const xtest::Image& Picture) {
  const DemoLayout& L = Run.Layout;
  ASSERT_EQ(Picture.Width, L.Width);
  ASSERT_EQ(Picture.Height, L.Height);
  // Light grey all round the contents.
  EXPECT_EQ(Picture.At(2, 2), 0xF0F0F0u);
  EXPECT_EQ(Picture.At(L.Width - 3, L.Height - 3), 0xF0F0F0u);
  // The stop icon: mostly red, with the white cross in its middle.
  const xtest::Rect Icon{L.IconX, L.IconY, L.IconSize, L.IconSize};
  EXPECT_GT(CountWhere(Picture, Icon, IsRed), L.IconSize * L.IconSize * 2 / 5);
  EXPECT_EQ(Picture.At(L.IconX + L.IconSize / 2, L.IconY + L.IconSize / 2), 0xFFFFFFu);
  // Every line of the message shows dark text, and nothing is drawn below.
  const int LineHeight = L.TextHeight / L.Lines;
  for (int Line = 0; Line < L.Lines; ++Line) {
    const xtest::Rect Band{L.TextX, L.TextY + Line * LineHeight, L.TextWidth, LineHeight};
    EXPECT_GT(CountWhere(Picture, Band, IsDark), 20) << "line " << Line;
  }
  // The focused OK button: a blue frame twice as wide as an unfocused
  // one's, and its dark label.
  EXPECT_GT(Picture.Count(0x0078D7, ButtonOf(L)), 2 * (L.ButtonWidth + L.ButtonHeight)) << "no focus frame";
  EXPECT_GT(CountWhere(Picture, {L.ButtonX - 12, L.ButtonY - 8, 24, 16}, IsDark), 10);
}

// The box draws its focus mark when its FocusIn arrives, a moment after the
// server has moved the focus: the picture is taken once the mark shows.
xtest::Image CaptureFocused(const BoxRun& Run) {
  xtest::Image Picture;
  const DemoLayout& L = Run.Layout;
  const bool Marked = xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Run.Dpy(), Run.Box);
        return Picture.Width > 0 && Picture.Count(0x0078D7, ButtonOf(L)) > 2 * (L.ButtonWidth + L.ButtonHeight);
      },
      Patience);
  EXPECT_TRUE(Marked) << "the focused box never showed its focus mark";
  return Picture;
}

TEST_P(ErrorBox, ShowsACentredModalDialogWithIconMessageAndFocusedButton) {
  XSession& Session = Shared();
  const std::string Caption = "D\xC3\xA9mo";  // UTF-8, and Latin-1 can hold it
  BoxRun Run(Session, Caption, PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  Display* Dpy = Run.Dpy();
  EXPECT_EQ(Run.Layout.Lines, 2);

  // A modal dialog, transient for no one (the demo names no owner),
  // captioned in both name properties.
  EXPECT_EQ(xtest::LongProperty(Dpy, Run.Box, "_NET_WM_WINDOW_TYPE"),
            std::vector<long>{static_cast<long>(xtest::AtomOf(Dpy, "_NET_WM_WINDOW_TYPE_DIALOG"))});
  const std::vector<long> State = xtest::LongProperty(Dpy, Run.Box, "_NET_WM_STATE");
  EXPECT_NE(std::find(State.begin(), State.end(), static_cast<long>(xtest::AtomOf(Dpy, "_NET_WM_STATE_MODAL"))),
            State.end());
  Window TransientFor = None;
  EXPECT_FALSE(XGetTransientForHint(Dpy, Run.Box, &TransientFor));
  EXPECT_EQ(xtest::TextProperty(Dpy, Run.Box, "_NET_WM_NAME"), Caption);
  EXPECT_EQ(xtest::TextProperty(Dpy, Run.Box, "WM_NAME"), std::string("D\xE9mo"));
  const std::vector<long> Protocols = xtest::LongProperty(Dpy, Run.Box, "WM_PROTOCOLS");
  EXPECT_NE(std::find(Protocols.begin(), Protocols.end(),
                      static_cast<long>(xtest::AtomOf(Dpy, "WM_DELETE_WINDOW"))),
            Protocols.end());

  // Not resizable: smallest and largest size are its size. Its place is
  // the program's choice (PPosition), not a place the user gave (USPosition).
  XSizeHints Hints{};
  long Supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(Dpy, Run.Box, &Hints, &Supplied));
  ASSERT_TRUE((Hints.flags & PMinSize) && (Hints.flags & PMaxSize));
  EXPECT_EQ(Hints.min_width, Run.Layout.Width);
  EXPECT_EQ(Hints.max_width, Run.Layout.Width);
  EXPECT_EQ(Hints.min_height, Run.Layout.Height);
  EXPECT_EQ(Hints.max_height, Run.Layout.Height);
  EXPECT_TRUE(Hints.flags & PPosition);
  EXPECT_FALSE(Hints.flags & (USPosition | USSize)) << "flags 0x" << std::hex << Hints.flags;
  const xtest::Rect Client = xtest::RootGeometry(Dpy, Run.Box);
  EXPECT_EQ(Client.Width, Run.Layout.Width);
  EXPECT_EQ(Client.Height, Run.Layout.Height);

  // The frame, title bar included, is centred on the 1024 x 768 screen.
  const xtest::Rect Frame = ExpectCentredIn(Run, kScreen);
  if (Session.HasWindowManager()) {
    EXPECT_GT(Frame.Height, Client.Height) << "the manager should have framed the box";
  }

  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  const xtest::Image Picture = CaptureFocused(Run);
  // Kept beside the test for a person to look at.
  xtest::SavePng(Picture, std::string("errorbox_") + GetParam().Name + ".png");
  ExpectLooksLikeTheBox(Run, Picture);

  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

// Without a font that fontconfig can find, Xft opens nothing and the box
// falls back to the server's "fixed" font; it still shows its text.
TEST_P(ErrorBox, FallsBackToTheCoreFontWhenXftHasNone) {
  XSession& Session = Shared();
  const std::filesystem::path Config =
      std::filesystem::temp_directory_path() / ("errorbox-no-fonts-" + std::to_string(getpid()) + ".conf");
  {
    std::ofstream Out(Config);
    Out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
           "<fontconfig></fontconfig>\n";
  }
  BoxRun Run(Session, "Core font", PaintError, {}, {{"FONTCONFIG_FILE", Config.string()}});
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  // "fixed" is 6 pixels a character: the longer line is 14 characters.
  EXPECT_EQ(Run.Layout.TextWidth, 14 * 6);
  ExpectLooksLikeTheBox(Run, CaptureFocused(Run));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
  std::filesystem::remove(Config);
}

// The desktop's resolution as xrdb sets it (Xft.dpi, the resource GTK, Qt,
// SDL and GLFW read): the box's icon, button, margins and text grow with
// it, by quarters of the 96 dpi box; nonsense counts as unset. Below 96 dpi
// the box stays the 96 dpi one: smaller, its text is too small to read.
struct DpiCase {
  const char* Resources;  // given to xrdb -load; "" for none
  double Scale;
};

TEST_P(ErrorBox, FollowsTheDesktopsXftDpi) {
  XSession Session(Options());
  const DpiCase Cases[] = {{"", 1},
                           {"Xft.dpi: 96\n", 1},
                           {"Xft.dpi: 192\n", 2},
                           {"Xft.dpi: 144\n", 1.5},
                           {"Xft.dpi: 100\n", 1},
                           {"Xft.dpi: lots\n", 1},
                           {"Xft.dpi: -192\n", 1},
                           {"Xft.dpi: 0\n", 1},
                           {"Xft.dpi: 1e9\n", 1},
                           {"Xft.dpi: 72\n", 1},
                           {"Xft.dpi: 48\n", 1},
                           {"Xft.dpi: 24\n", 1}};
  DemoLayout At96;
  int LineHeightAt96 = 0;
  for (const DpiCase& Case : Cases) {
    SCOPED_TRACE(std::string("resources \"") + Case.Resources + "\"");
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / ("errorbox-dpi-" + std::to_string(getpid()));
    std::ofstream(File) << Case.Resources;
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrdb", "-load", File.string()}));
    std::filesystem::remove(File);

    BoxRun Run(Session, "Resolution", PaintError);
    ASSERT_NO_FATAL_FAILURE(Run.Open());
    const DemoLayout& L = Run.Layout;
    const int LineHeight = L.TextHeight / L.Lines;
    if (*Case.Resources == '\0') {
      At96 = L;
      LineHeightAt96 = LineHeight;
    }
    // Whole quarters of the 96 dpi box's metrics, which hold exactly.
    EXPECT_EQ(L.IconSize, static_cast<int>(At96.IconSize * Case.Scale));
    EXPECT_EQ(L.ButtonWidth, static_cast<int>(At96.ButtonWidth * Case.Scale));
    EXPECT_EQ(L.ButtonHeight, static_cast<int>(At96.ButtonHeight * Case.Scale));
    EXPECT_EQ(L.IconX, static_cast<int>(At96.IconX * Case.Scale));
    // The font grows with the rest (fontconfig's metrics are not exactly
    // proportional).
    EXPECT_NEAR(LineHeight, LineHeightAt96 * Case.Scale, 1 + Case.Scale) << LineHeight;
    const xtest::Rect Client = xtest::RootGeometry(Run.Dpy(), Run.Box);
    EXPECT_EQ(Client.Width, L.Width);
    EXPECT_EQ(Client.Height, L.Height);
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    if (Case.Scale == 2) {
      const xtest::Image Picture = CaptureFocused(Run);
      xtest::SavePng(Picture, std::string("errorbox_192dpi_") + GetParam().Name + ".png");
      ExpectLooksLikeTheBox(Run, Picture);
    }
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
    Run.Finish();
  }
}

// Two monitors side by side (RandR 1.5, as xrandr --setmonitor makes them):
// the box is centred on the monitor of its owner, or without one on the
// monitor under the pointer, never across the seam.
TEST_P(ErrorBox, IsCentredOnOneMonitorOfTwo) {
  XSession Session(Options());
  const xtest::Rect Left{0, 0, 400, 768}, Right{400, 0, 624, 768};
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "LEFT", "400/106x768/203+0+0", "none"}));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "RIGHT", "624/165x768/203+400+0", "none"}));
  struct Row {
    const char* Name;
    std::vector<std::string> Extra;  // the demo's owner, if any
    int PointerX;
    xtest::Rect Monitor;
  };
  const Row Rows[] = {
      {"owner on the right, pointer on the left", {"--owner", "600", "200", "300", "200"}, 100, Right},
      {"owner on the left, pointer on the right", {"--owner", "40", "200", "300", "200"}, 800, Left},
      {"no owner, pointer on the left", {}, 100, Left},
      {"no owner, pointer on the right", {}, 800, Right},
  };
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "mousemove", std::to_string(Case.PointerX), "300"}));
    BoxRun Run(Session, "Monitors", PaintError, Case.Extra);
    ASSERT_NO_FATAL_FAILURE(Run.Open(!Case.Extra.empty()));
    ExpectCentredIn(Run, Case.Monitor);
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
    Run.Finish();
  }
}

// However high the desktop's resolution, the box fits the monitor it is
// centred on, frame included: drawn smaller than Xft.dpi asks where it must,
// never below the 96 dpi drawing, the message whole (not cut to "...") and
// OK inside the box and on the screen.
TEST_P(ErrorBox, FitsItsMonitorAtAnyResolution) {
  XSession Session(Options());
  const xtest::Rect Wide{0, 0, 640, 768}, Small{640, 0, 384, 288};
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "WIDE", "640/169x768/203+0+0", "none"}));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "SMALL", "384/102x288/76+640+0", "none"}));
  struct Row {
    int Dpi;
    const char* MonitorName;
    xtest::Rect Monitor;
    bool Grows;  // room enough for more than the 96 dpi box
  };
  const Row Rows[] = {{96, "small", Small, false},  {192, "small", Small, false}, {480, "small", Small, false},
                      {960, "small", Small, false}, {480, "wide", Wide, true},     {960, "wide", Wide, true}};
  for (const Row& Case : Rows) {
    SCOPED_TRACE(std::to_string(Case.Dpi) + " dpi on the " + Case.MonitorName + " monitor");
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / ("errorbox-fit-" + std::to_string(getpid()));
    std::ofstream(File) << "Xft.dpi: " << Case.Dpi << "\n";
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrdb", "-load", File.string()}));
    std::filesystem::remove(File);
    // No owner: the box goes on the pointer's monitor.
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "mousemove", std::to_string(Case.Monitor.X + 10),
                                           std::to_string(Case.Monitor.Y + 10)}));

    BoxRun Run(Session, "Fit", PaintError);
    ASSERT_NO_FATAL_FAILURE(Run.Open());
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    const DemoLayout& L = Run.Layout;
    const xtest::Rect Client = xtest::RootGeometry(Run.Dpy(), Run.Box);
    const xtest::Rect Frame = xtest::FrameGeometry(Run.Dpy(), Run.Box);
    EXPECT_EQ(Client.Width, L.Width);
    EXPECT_EQ(Client.Height, L.Height);
    EXPECT_GE(Frame.X, Case.Monitor.X) << ::testing::PrintToString(Frame);
    EXPECT_GE(Frame.Y, Case.Monitor.Y) << ::testing::PrintToString(Frame);
    EXPECT_LE(Frame.X + Frame.Width, Case.Monitor.X + Case.Monitor.Width) << ::testing::PrintToString(Frame);
    EXPECT_LE(Frame.Y + Frame.Height, Case.Monitor.Y + Case.Monitor.Height) << ::testing::PrintToString(Frame);
    // Wrapped at blanks only, so its words are the message's.
    std::string Shown;
    for (const std::string& Line : L.Text) Shown += (Shown.empty() ? "" : " ") + Line;
    EXPECT_EQ(Shown, "Error in Paint invalid value.") << "the message is cut";
    EXPECT_GE(L.IconSize, 32) << "smaller than at 96 dpi";
    if (Case.Grows) {
      EXPECT_GT(L.IconSize, 32) << "no larger than at 96 dpi";
    }
    const xtest::Rect Ok = ButtonOf(L);
    EXPECT_GE(Ok.X, 0);
    EXPECT_GE(Ok.Y, 0);
    EXPECT_LE(Ok.X + Ok.Width, L.Width);
    EXPECT_LE(Ok.Y + Ok.Height, L.Height);
    EXPECT_LE(Client.Y + Ok.Y + Ok.Height, kScreen.Height) << "OK is off the screen";
    EXPECT_LE(Client.X + Ok.X + Ok.Width, kScreen.Width) << "OK is off the screen";
    // And it works there: a click on it closes the box.
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "mousemove", std::to_string(Client.X + L.ButtonX),
                                           std::to_string(Client.Y + L.ButtonY), "click", "1"}));
    Run.Finish();
  }
}

// --- On every visual class of an 8-bit screen -------------------------------

struct VisualCase {
  const char* Name;
  const char* Class;  // Xvfb's -cc number for the default visual
};

class OnAnEightBitScreen : public ::testing::TestWithParam<VisualCase> {};

// Face, text and button read as on any screen: the face light, each line of
// text dark glyphs on it (not solid bars, which is what XRender's text makes
// of an indexed visual), the button's label the same.
TEST_P(OnAnEightBitScreen, TheBoxIsReadable) {
  XSession Session({.WindowManager = "", .ServerArgs = {"-cc", GetParam().Class}, .Screen = "1280x1024x8"});
  BoxRun Run(Session, "Eight bits", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  xtest::Image Picture;
  const DemoLayout& L = Run.Layout;
  const bool Drawn = xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Run.Dpy(), Run.Box);
        return Picture.Width > 0 && CountWhere(Picture, {L.TextX, L.TextY, L.TextWidth, L.TextHeight}, IsDark) > 0;
      },
      Patience);
  EXPECT_TRUE(Drawn) << "no text ever showed in the box";
  xtest::SavePng(Picture, std::string("errorbox_8bit_") + GetParam().Name + ".png");
  ASSERT_EQ(Picture.Width, L.Width);
  const auto Light = [](std::uint32_t C) { return Red(C) > 200 && Green(C) > 200 && Blue(C) > 200; };
  EXPECT_TRUE(Light(Picture.At(2, 2))) << std::hex << Picture.At(2, 2);
  const int LineHeight = L.TextHeight / L.Lines;
  for (int Line = 0; Line < L.Lines; ++Line) {
    const xtest::Rect Band{L.TextX, L.TextY + Line * LineHeight, L.TextWidth, LineHeight};
    const int Dark = CountWhere(Picture, Band, IsDark);
    EXPECT_GT(Dark, 20) << "line " << Line;
    EXPECT_LT(Dark, Band.Width * Band.Height / 3) << "line " << Line << " is a bar, not text";
    EXPECT_GT(CountWhere(Picture, Band, Light), Band.Width * Band.Height / 2) << "line " << Line;
  }
  const xtest::Rect Label{L.ButtonX - 12, L.ButtonY - 8, 24, 16};
  const int LabelDark = CountWhere(Picture, Label, IsDark);
  EXPECT_GT(LabelDark, 10);
  EXPECT_LT(LabelDark, Label.Width * Label.Height / 2) << "the label is a bar";
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

INSTANTIATE_TEST_SUITE_P(Classes, OnAnEightBitScreen,
                         ::testing::Values(VisualCase{"PseudoColor", "3"}, VisualCase{"GrayScale", "1"},
                                           VisualCase{"DirectColor", "5"}, VisualCase{"StaticColor", "2"}),
                         [](const ::testing::TestParamInfo<VisualCase>& Info) { return std::string(Info.param.Name); });


// --- The desktop's theme ----------------------------------------------------

// The test as the desktop's settings manager: it owns _XSETTINGS_S0 and
// publishes one string setting, Net/ThemeName, laid out by hand as the
// XSETTINGS protocol lays it out (little-endian).
class ThemeSetting {
 public:
  ThemeSetting(Display* Dpy, const std::string& ThemeName) : Dpy_(Dpy) {
    Owner_ = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
    std::string Data;
    auto Card = [&](std::uint32_t V, int Bytes) {
      for (int I = 0; I < Bytes; ++I) Data.push_back(static_cast<char>(V >> (8 * I) & 0xFF));
    };
    auto Padded = [&](const std::string& S) {
      Data += S;
      Data.append((4 - S.size() % 4) % 4, '\0');
    };
    const std::string Name = "Net/ThemeName";
    Card(LSBFirst, 1);
    Card(0, 3);
    Card(1, 4);  // serial
    Card(1, 4);  // one setting
    Card(1, 1);  // a string
    Card(0, 1);
    Card(static_cast<std::uint32_t>(Name.size()), 2);
    Padded(Name);
    Card(0, 4);  // last changed at serial 0
    Card(static_cast<std::uint32_t>(ThemeName.size()), 4);
    Padded(ThemeName);
    const Atom Settings = xtest::AtomOf(Dpy, "_XSETTINGS_SETTINGS");
    XChangeProperty(Dpy, Owner_, Settings, Settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Data.data()), static_cast<int>(Data.size()));
    XSetSelectionOwner(Dpy, xtest::AtomOf(Dpy, "_XSETTINGS_S0"), Owner_, CurrentTime);
    XSync(Dpy, False);
  }
  ~ThemeSetting() {
    XDestroyWindow(Dpy_, Owner_);
    XSync(Dpy_, False);
  }
  ThemeSetting(const ThemeSetting&) = delete;
  ThemeSetting& operator=(const ThemeSetting&) = delete;

 private:
  Display* Dpy_;
  Window Owner_ = None;
};

// WCAG's contrast ratio of two sRGB colours.
double Contrast(std::uint32_t A, std::uint32_t B) {
  auto Luminance = [](std::uint32_t C) {
    auto Linear = [](int V) {
      const double S = V / 255.0;
      return S <= 0.03928 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(Red(C)) + 0.7152 * Linear(Green(C)) + 0.0722 * Linear(Blue(C));
  };
  const double L1 = Luminance(A), L2 = Luminance(B);
  return (std::max(L1, L2) + 0.05) / (std::min(L1, L2) + 0.05);
}

struct ThemeCase {
  const char* Name;
  const char* ThemeName;  // nullptr: no settings manager
  std::uint32_t Face;     // the box's background
  std::uint32_t Focus;    // the focused button's frame
};

class UnderTheDesktopsTheme : public ::testing::TestWithParam<ThemeCase> {};

// The face as the theme asks, the focus frame drawn, and the message and
// the button's label legible on it: the strongest text pixel of every line
// and of the label stands out from the face by at least 4.5:1.
TEST_P(UnderTheDesktopsTheme, TheBoxTakesItsColours) {
  const ThemeCase& Case = GetParam();
  XSession Session({.WindowManager = "", .ServerArgs = {}});
  std::unique_ptr<ThemeSetting> Setting;
  if (Case.ThemeName) Setting = std::make_unique<ThemeSetting>(Session.Connection(), Case.ThemeName);
  BoxRun Run(Session, "Theme", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  const DemoLayout& L = Run.Layout;
  xtest::Image Picture;
  const bool Marked = xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Run.Dpy(), Run.Box);
        return Picture.Width > 0 && Picture.Count(Case.Focus, ButtonOf(L)) > 2 * (L.ButtonWidth + L.ButtonHeight);
      },
      Patience);
  xtest::SavePng(Picture, std::string("errorbox_theme_") + Case.Name + ".png");
  EXPECT_TRUE(Marked) << "no focus frame in 0x" << std::hex << Case.Focus;
  EXPECT_EQ(Picture.At(2, 2), Case.Face);
  EXPECT_EQ(Picture.At(L.Width - 3, L.Height - 3), Case.Face);
  auto Strongest = [&](const xtest::Rect& Area) {
    double Best = 1;
    CountWhere(Picture, Area, [&](std::uint32_t C) {
      Best = std::max(Best, Contrast(C, Case.Face));
      return false;
    });
    return Best;
  };
  const int LineHeight = L.TextHeight / L.Lines;
  for (int Line = 0; Line < L.Lines; ++Line)
    EXPECT_GE(Strongest({L.TextX, L.TextY + Line * LineHeight, L.TextWidth, LineHeight}), 4.5) << "line " << Line;
  EXPECT_GE(Strongest({L.ButtonX - 12, L.ButtonY - 8, 24, 16}), 4.5) << "the button's label";
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Themes, UnderTheDesktopsTheme,
    ::testing::Values(ThemeCase{"no_settings", nullptr, 0xF0F0F0, 0x0078D7},
                      ThemeCase{"light", "Adwaita", 0xF0F0F0, 0x0078D7},
                      ThemeCase{"dark", "Adwaita-dark", 0x202020, 0x60CDFF},
                      ThemeCase{"high_contrast", "HighContrast", 0x000000, 0x1AEBFF}),
    [](const ::testing::TestParamInfo<ThemeCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace error_box_x
