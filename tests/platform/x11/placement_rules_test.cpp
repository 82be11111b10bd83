// The placement's decisions, without a server: each row plays what one
// manager does to a window, look by look, as the desktops and the test
// managers showed it, and checks what the placement does at each step. The
// looks are hand-made from the frames each manager gives (extents left,
// right, top, bottom); the goal is the main window's outer frame, 200x224 at
// 332,168, on a 1024x768 screen.
#include "platform/x11/placement_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable failures.
void PrintTo(const TRootRect& R, std::ostream* Out) {
  *Out << R.Width << "x" << R.Height << "+" << R.X << "+" << R.Y;
}
void PrintTo(TPlacementPhase P, std::ostream* Out) {
  static const char* const Names[] = {"NotMapped", "Awaiting", "Correcting", "Placed", "Yielded", "Refused"};
  *Out << Names[static_cast<int>(P)];
}
void PrintTo(TPlacementAction A, std::ostream* Out) {
  static const char* const Names[] = {"Wait", "LookAgainSoon", "Ask"};
  *Out << Names[static_cast<int>(A)];
}

namespace {

using Phase = TPlacementPhase;
using Action = TPlacementAction;

constexpr TRootRect kScreen{0, 0, 1024, 768};
constexpr TPlacementGoal kGoal{false, 332, 168, 200, 224, {}};

// --- Looks ---------------------------------------------------------------------------

// The client alone on the root, no manager holding the screen.
TPlacementLook Alone(TRootRect Client) {
  TPlacementLook Look;
  Look.Client = Client;
  Look.Outer = Client;
  Look.Screen = kScreen;
  return Look;
}

// The client inside a manager's frame window at Outer; Published when the
// manager keeps _NET_FRAME_EXTENTS (then set to what it has published, or
// nothing yet).
TPlacementLook InFrame(TRootRect Client, TRootRect Outer, bool KeepsExtents,
                       std::optional<TFrameExtents> Published = std::nullopt) {
  TPlacementLook Look;
  Look.ManagerHoldsScreen = true;
  Look.ManagerKeepsExtents = KeepsExtents;
  Look.Client = Client;
  Look.Framed = true;
  Look.Outer = Outer;
  Look.Published = Published;
  Look.Screen = kScreen;
  return Look;
}

// The client framed by Frame with the frame's corner at X, Y.
TPlacementLook Framed(int X, int Y, int Width, int Height, TFrameExtents Frame, bool Published = true) {
  return InFrame({X + Frame.Left, Y + Frame.Top, Width, Height},
                 {X, Y, Width + Frame.Left + Frame.Right, Height + Frame.Top + Frame.Bottom}, Published,
                 Published ? std::optional(Frame) : std::nullopt);
}

// A frame window with an alpha channel (weston's): a 32-pixel invisible
// shadow round it, and Opaque read from its pixels.
TPlacementLook Shadowed(TRootRect Client, TFrameExtents Drawn, std::optional<TFrameExtents> Opaque) {
  const int Shadow = 32;
  TPlacementLook Look = InFrame(Client,
                                {Client.X - Drawn.Left - Shadow, Client.Y - Drawn.Top - Shadow,
                                 Client.Width + Drawn.Left + Drawn.Right + 2 * Shadow,
                                 Client.Height + Drawn.Top + Drawn.Bottom + 2 * Shadow},
                                false);
  Look.FrameHasAlpha = true;
  Look.Opaque = Opaque;
  return Look;
}

// --- Steps ------------------------------------------------------------------------------

struct TStep {
  enum TKind { Prepared, Mapped, Reparented, Look } Kind = Look;
  // Prepared: the frame the manager announced before mapping.
  TFrameExtents Announced;
  // Reparented: to the root, at X, Y.
  bool ToRoot = false;
  int X = 0, Y = 0;
  // Look:
  TPlacementLook Seen;
  bool Overdue = false;
  // What must follow.
  Action Does = Action::Wait;
  std::optional<TRootRect> Request;  // for Ask
  std::optional<bool> Moves;         // for Ask
  std::optional<Phase> Then;
  bool SizeSettled = false;
};

TStep Prepared(TFrameExtents Frame) {
  TStep Step;
  Step.Kind = TStep::Prepared;
  Step.Announced = Frame;
  return Step;
}
TStep Mapped(Phase Then) {
  TStep Step;
  Step.Kind = TStep::Mapped;
  Step.Then = Then;
  return Step;
}
TStep NewParent(Phase Then) {
  TStep Step;
  Step.Kind = TStep::Reparented;
  Step.Then = Then;
  return Step;
}
TStep GivenBack(int X, int Y) {
  TStep Step;
  Step.Kind = TStep::Reparented;
  Step.ToRoot = true;
  Step.X = X;
  Step.Y = Y;
  return Step;
}
TStep Sees(TPlacementLook Seen, Phase Then, bool SizeSettled = false) {
  TStep Step;
  Step.Seen = Seen;
  Step.Then = Then;
  Step.SizeSettled = SizeSettled;
  return Step;
}
TStep SeesLate(TPlacementLook Seen, Phase Then) {
  TStep Step = Sees(Seen, Then);
  Step.Overdue = true;
  return Step;
}
TStep LooksAgain(TPlacementLook Seen) {
  TStep Step;
  Step.Seen = Seen;
  Step.Does = Action::LookAgainSoon;
  return Step;
}
TStep Asks(TPlacementLook Seen, TRootRect Request, bool Moves, bool Overdue = false) {
  TStep Step = Sees(Seen, Phase::Correcting);
  Step.Overdue = Overdue;
  Step.Does = Action::Ask;
  Step.Request = Request;
  Step.Moves = Moves;
  return Step;
}

// The step's look also finds a request applied: the size is settled.
TStep Settling(TStep Step) {
  Step.SizeSettled = true;
  return Step;
}

struct TManagerCase {
  const char* Name;
  std::vector<TStep> Steps;
  TPlacementGoal Goal = kGoal;
};

std::string CaseName(const testing::TestParamInfo<TManagerCase>& Info) { return Info.param.Name; }

// The window as created for the goal with no frame known: the frame's
// corner and the whole goal's size.
constexpr TRootRect kCreated{332, 168, 200, 224};

const TFrameExtents kOpenbox{1, 1, 24, 1};
const TFrameExtents kKwin{0, 0, 41, 0};
const TFrameExtents kFluxbox{1, 1, 20, 4};
const TFrameExtents kFvwm{5, 5, 23, 5};
const TFrameExtents kAwesome{1, 1, 22, 1};
const TFrameExtents kTwm{2, 2, 23, 2};
const TFrameExtents kWeston{6, 6, 33, 6};

const std::vector<TManagerCase> kManagers = {
    // openbox, xfwm4, icewm, metacity, mutter and marco answer the frame
    // extents request before mapping: the window is mapped at its place
    // and size, and nothing is asked after.
    {"AnswersBeforeMapping",
     {Prepared(kOpenbox), Mapped(Phase::Correcting),
      Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true)}},
    // Loaded, a manager applies the size asked before mapping only after
    // the map (mutter, after the window's owner laid out): the first look
    // still shows the size the window was created at. That is the request
    // not applied yet, not a size of the user's; the look that shows it
    // applied places the window.
    {"AppliesTheSizeAskedBeforeMappingLate",
     {Prepared(kOpenbox), Mapped(Phase::Correcting),
      Sees(Framed(332, 168, 200, 224, kOpenbox), Phase::Correcting),
      Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true)}},
    // kwin publishes its frame only after mapping; right after reparenting
    // its frame window sits at 0,0 and 1x1 with nothing published yet, then
    // moves to the client with its extents: one resize, no move.
    {"PublishesAfterMappingFromAFrameAtTheOrigin",
     {Mapped(Phase::Awaiting), Sees(InFrame({0, 0, 200, 224}, {0, 0, 1, 1}, true), Phase::Awaiting),
      Asks(Framed(332, 168, 200, 224, kKwin), {332, 168, 200, 183}, false),
      Sees(Framed(332, 168, 200, 183, kKwin), Phase::Placed, true)}},
    // kwin without decorations, loaded: extents published (all zero) while
    // the frame is still at the origin. Not the place: looked at again.
    {"FramesAtTheOriginFirst",
     {Mapped(Phase::Awaiting), LooksAgain(InFrame({0, 0, 200, 224}, {0, 0, 1, 1}, true, TFrameExtents{})),
      Sees(Framed(332, 168, 200, 224, {}), Phase::Placed, true)}},
    // awesome publishes zeros first, then its real frame: each new value is
    // followed.
    {"PublishesZerosFirst",
     {Mapped(Phase::Awaiting), Sees(Framed(332, 168, 200, 224, {}), Phase::Placed, true),
      Asks(Framed(332, 168, 200, 224, kAwesome), {332, 168, 198, 201}, false),
      Sees(Framed(332, 168, 198, 201, kAwesome), Phase::Placed, true)}},
    // fluxbox lists the request and never answers; its frame is published
    // after mapping, and while it settles it shifts the client inside a
    // frame window that is already exactly client plus extents: the corner
    // tells the place.
    {"ShiftsTheClientInsideItsFrame",
     {Mapped(Phase::Awaiting),
      Asks(InFrame({340, 190, 200, 224}, {332, 168, 202, 248}, true, kFluxbox), {332, 168, 198, 200}, false),
      Sees(Framed(332, 168, 198, 200, kFluxbox), Phase::Placed, true)}},
    // fvwm and twm read a move of a mapped client as the client's corner:
    // the first request lands short by the frame; the next, asked from the
    // offset it gave, lands.
    // (Here the box, whose place depends on its frame.)
    {"ReadsAMoveAsTheClientsCorner",
     {Mapped(Phase::Awaiting), Asks(Framed(362, 324, 300, 120, kFvwm), {357, 310, 300, 120}, true),
      // The client put where the frame was asked.
      Settling(Asks(Framed(352, 287, 300, 120, kFvwm), {362, 333, 300, 120}, true)),
      Sees(Framed(357, 310, 300, 120, kFvwm), Phase::Placed, true)},
     {true, 0, 0, 300, 120, {}}},
    // twm publishes nothing: the frame is the window it reparented the
    // client into.
    {"TellsTheFrameOnlyByItsWindow",
     {Mapped(Phase::Awaiting), Asks(Framed(332, 168, 200, 224, kTwm, false), {332, 168, 196, 199}, false),
      Sees(Framed(332, 168, 196, 199, kTwm, false), Phase::Placed, true)}},
    // weston draws its frame inside a larger window with an invisible
    // shadow, and under load the title bar before the borders: nothing
    // opaque yet, then a part, tell nothing; two looks alike tell the frame.
    {"DrawsTitleBeforeBorders",
     {Mapped(Phase::Awaiting), LooksAgain(Shadowed({332, 168, 200, 224}, kWeston, std::nullopt)),
      LooksAgain(Shadowed({332, 168, 200, 224}, kWeston, TFrameExtents{0, 0, 33, 0})),
      LooksAgain(Shadowed({332, 168, 200, 224}, kWeston, kWeston)),
      Asks(Shadowed({332, 168, 200, 224}, kWeston, kWeston), {338, 201, 188, 185}, true)}},
    // i3 tiles: it sizes the window itself and never applies a request; a
    // size it gives of its own, waited out, is left as it is.
    {"TilesTheWindow",
     {Mapped(Phase::Awaiting),
      Asks(InFrame({2, 18, 1276, 984}, {0, 0, 1280, 1004}, false), {664, 336, 196, 204}, true),
      Sees(InFrame({2, 18, 1276, 984}, {0, 0, 1280, 1004}, false), Phase::Correcting),
      SeesLate(InFrame({2, 18, 1276, 480}, {0, 0, 1280, 500}, false), Phase::Yielded)}},
    // xfwm4 keeps frames off a monitor without an output (here: right of
    // x = 600): the move is applied but lands far off the goal. Asking again
    // would only land further on: the window stays.
    {"KeepsFramesRightOfALine",
     {Prepared(kOpenbox), Mapped(Phase::Correcting),
      Settling(Asks(Framed(600, 168, 198, 199, kOpenbox), {64, 168, 198, 199}, true)),
      Sees(Framed(430, 168, 198, 199, kOpenbox), Phase::Refused, true),
      Sees(Framed(440, 168, 198, 199, kOpenbox), Phase::Refused)}},
    // A request dropped (openbox busy taking over the screen, kwin loaded)
    // leaves the window as it was: asked again, a few times at most, then
    // the window stays; a user's move after that is theirs, never a frame to
    // correct for.
    {"DropsRequests",
     {Mapped(Phase::Awaiting), Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false),
      Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false, true),
      Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false, true),
      Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false, true),
      SeesLate(Framed(332, 168, 200, 224, kOpenbox), Phase::Refused),
      Sees(Framed(500, 300, 200, 224, kOpenbox), Phase::Refused)}},
    // Once placed, a move or a resize with the frame unchanged is the
    // user's: left where they put it, and not followed by the size.
    {"MovedByTheUser",
     {Prepared(kOpenbox), Mapped(Phase::Correcting), Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true),
      Sees(Framed(100, 100, 198, 199, kOpenbox), Phase::Yielded),
      Sees(Framed(100, 100, 400, 300, kOpenbox), Phase::Yielded)}},
    // A manager replaced by another (openbox --replace, kwin over openbox):
    // the new one reparents the client, and the window is placed afresh
    // for it even after the user had moved it under the old one.
    {"ReplacedByAnother",
     {Prepared(kOpenbox), Mapped(Phase::Correcting), Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true),
      Sees(Framed(100, 100, 198, 199, kOpenbox), Phase::Yielded),
      // The old one gives the window back where it showed, the new one
      // frames it there.
      GivenBack(101, 124), NewParent(Phase::Awaiting),
      Asks(Framed(101, 124, 198, 199, kKwin), {332, 168, 200, 183}, true),
      Sees(Framed(332, 168, 200, 183, kKwin), Phase::Placed, true)}},
    // openbox --replace under load: the old one gives the window back, a
    // correction for no frame is asked, and the new one frames the client
    // before applying it, then applies it. That size is the request's, not
    // the user's: corrected again for the new frame.
    {"ReplacedWhileARequestTravels",
     {Prepared(kFluxbox), Mapped(Phase::Correcting), Sees(Framed(332, 168, 198, 200, kFluxbox), Phase::Placed, true),
      GivenBack(332, 168), Asks([] {
        TPlacementLook Look = Alone({332, 168, 198, 200});
        Look.ManagerHoldsScreen = true;
        Look.ManagerKeepsExtents = true;
        Look.Published = TFrameExtents{};
        return Look;
      }(), {332, 168, 200, 224}, false),
      NewParent(Phase::Awaiting), Sees(Framed(332, 168, 198, 200, kFluxbox), Phase::Placed, true),
      Asks(Framed(332, 168, 200, 224, kFluxbox), {332, 168, 198, 200}, false),
      Sees(Framed(332, 168, 198, 200, kFluxbox), Phase::Placed, true)}},
    // A manager ended gives the window back to the root, moves it, and is
    // gone: with no manager the window is its own frame, and the server puts
    // it exactly where asked.
    {"Gone",
     {Prepared(kOpenbox), Mapped(Phase::Correcting), Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true),
      GivenBack(332, 168), Asks(Alone({333, 188, 198, 199}), {332, 168, 200, 224}, true),
      Sees(Alone({332, 168, 200, 224}), Phase::Placed, true)}},
    // A manager ended gives the window back, moves it where it showed
    // inside its frame, and still holds the screen at the first look: the
    // window is asked for the goal itself, not less the move it made.
    {"GivenBackByAManagerStillLeaving",
     {Prepared(kOpenbox), Mapped(Phase::Correcting), Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true),
      GivenBack(332, 168), Asks([] {
        TPlacementLook Look = Alone({333, 188, 198, 199});
        Look.ManagerHoldsScreen = true;
        Look.ManagerKeepsExtents = true;
        Look.Published = TFrameExtents{};
        return Look;
      }(), {332, 168, 200, 224}, true),
      Sees(Alone({332, 168, 200, 224}), Phase::Placed, true)}},
    // A manager started late frames a window that was its own frame.
    {"StartedLate",
     {Mapped(Phase::Awaiting), Sees(Alone(kCreated), Phase::Placed, true), NewParent(Phase::Awaiting),
      Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false),
      Sees(Framed(332, 168, 198, 199, kOpenbox), Phase::Placed, true)}},
    // A manager that takes the screen but has not framed the window yet, and
    // one that publishes extents for a frame it has not put round it yet:
    // nothing to trust, nothing asked.
    {"NotFramedYet",
     {Mapped(Phase::Awaiting),
      Sees([] {
        TPlacementLook Look = Alone(kCreated);
        Look.ManagerHoldsScreen = true;
        return Look;
      }(), Phase::Awaiting),
      Sees([] {
        TPlacementLook Look = Alone(kCreated);
        Look.ManagerHoldsScreen = true;
        Look.ManagerKeepsExtents = true;
        Look.Published = kOpenbox;
        return Look;
      }(), Phase::Awaiting),
      Asks(Framed(332, 168, 200, 224, kOpenbox), {332, 168, 198, 199}, false)}},
    // The error box: a fixed client centred with its frame on the screen.
    {"CentresTheBox",
     {Prepared(kOpenbox), Mapped(Phase::Correcting),
      Sees(Framed((1024 - 302) / 2, (768 - 145) / 2, 300, 120, kOpenbox), Phase::Placed, true)},
     {true, 0, 0, 300, 120, {}}},
};

class PlacementDecisions : public testing::TestWithParam<TManagerCase> {};

TEST_P(PlacementDecisions, FollowTheManager) {
  const TManagerCase& Case = GetParam();
  TPlacementState State;
  // Created where the goal is for no frame, as the window is.
  const TRootRect Created = [&] {
    const TRootRect Client = PlacementClientFor(Case.Goal, {}, kScreen);
    return Client;
  }();
  State.Asked = Created;
  int Number = 0;
  for (const TStep& Step : Case.Steps) {
    SCOPED_TRACE("step " + std::to_string(++Number));
    switch (Step.Kind) {
      case TStep::Prepared: {
        const TRootRect Client = PlacementClientFor(Case.Goal, Step.Announced, kScreen);
        const TRootRect Request{Client.X - Step.Announced.Left, Client.Y - Step.Announced.Top, Client.Width,
                                Client.Height};
        State = PlacementAskedBeforeMap(State, Created, Request, Step.Announced);
        break;
      }
      case TStep::Mapped:
        State = PlacementMapped(State);
        break;
      case TStep::Reparented:
        State = PlacementReparented(State, Step.ToRoot, Step.X, Step.Y);
        break;
      case TStep::Look: {
        const TPlacementDecision Decision = DecidePlacement(Case.Goal, State, Step.Seen, Step.Overdue);
        EXPECT_EQ(Decision.Action, Step.Does);
        if (Step.Request) {
          EXPECT_EQ(Decision.Request, *Step.Request);
        }
        if (Step.Moves) {
          EXPECT_EQ(Decision.Next.Moves, *Step.Moves);
        }
        EXPECT_EQ(Decision.SizeSettled, Step.SizeSettled);
        State = Decision.Next;
        break;
      }
    }
    if (Step.Then) {
      EXPECT_EQ(State.Phase, *Step.Then);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, PlacementDecisions, testing::ValuesIn(kManagers), CaseName);

// Everything the placement bounds stays bounded, whatever a manager does:
// a manager publishing a new frame at every look is followed a few times,
// then left; one whose frame is never drawn is looked at a few times, then
// only at events.
TEST(PlacementDecisions, AManagerThatNeverSettlesIsFollowedOnlySoFar) {
  TPlacementState State = PlacementMapped({});
  State.Asked = kCreated;
  int Asked = 0;
  for (int Look = 0; Look < 20; ++Look) {
    const TFrameExtents Frame{Look % 5, Look % 5, 20 + Look, Look % 5};
    const TPlacementDecision Decision = DecidePlacement(kGoal, State, Framed(332, 168, 200, 224, Frame), true);
    Asked += Decision.Action == Action::Ask;
    State = Decision.Next;
  }
  EXPECT_EQ(Asked, kMaxPlacementCorrections);
  EXPECT_EQ(State.Phase, Phase::Refused);

  State = PlacementMapped({});
  int Again = 0;
  for (int Look = 0; Look < 100; ++Look) {
    const TPlacementDecision Decision =
        DecidePlacement(kGoal, State, Shadowed({332, 168, 200, 224}, kWeston, std::nullopt), false);
    Again += Decision.Action == Action::LookAgainSoon;
    State = Decision.Next;
  }
  EXPECT_EQ(Again, kMaxUnsettledLooks);
}

// The goal, inside the frame and on the screen: the main window's frame is
// the goal's, the box's frame centred and kept on a screen smaller than it.
TEST(PlacementClientFor, PutsTheFrameAtTheGoal) {
  struct Row {
    TPlacementGoal Goal;
    TFrameExtents Frame;
    TRootRect Client;
  } Rows[] = {
      {kGoal, {}, {332, 168, 200, 224}},
      {kGoal, kOpenbox, {333, 192, 198, 199}},
      {{true, 0, 0, 300, 120, {}}, {}, {362, 324, 300, 120}},
      {{true, 0, 0, 300, 120, {}}, kOpenbox, {362, 335, 300, 120}},
      {{true, 0, 0, 300, 120, {1024, 0, 800, 600}}, {}, {1274, 240, 300, 120}},
      {{true, 0, 0, 2000, 1000, {}}, kOpenbox, {1, 24, 2000, 1000}},
      // A goal smaller than its frame keeps a client of one pixel.
      {{false, 0, 0, 1, 1, {}}, kOpenbox, {1, 24, 1, 1}},
  };
  for (const Row& R : Rows) EXPECT_EQ(PlacementClientFor(R.Goal, R.Frame, kScreen), R.Client);
}

}  // namespace
