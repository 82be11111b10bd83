// ChoosePixelFormat's rule on hand-made visual tables: which visuals may be
// chosen at all, and the order in which their differences from the request
// count. Each case names the visual it must choose.
#include "platform/wgl/pixel_format.h"

#include <gtest/gtest.h>

#include <X11/X.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// A table of visuals as plain values.
struct TVisualRow {
  // An id is what breaks a tie between equal visuals and what a case names as its answer; it is
  // not the row's position in the table.
  unsigned long Id = 0;
  int VisualClass = 4;  // TrueColor
  // One slot per attribute, indexed by the enumerator's value. The braces zero them, so an
  // attribute that no one sets, such as Level, Caveat or Aux, reads as 0.
  std::array<int, static_cast<int>(TVisualAttribute::Count)> Values{};
};

// Stands in for the X server: ChooseVisual sees it only through the TVisualSource interface, and
// it answers from memory while counting the attribute reads. Id and VisualClass are not counted,
// so Reads measures Read calls alone.
class TVisualTable : public TVisualSource {
 public:
  // The rows are taken by value, so the table owns its copy and the caller's vector stays intact
  // for turning the chosen index back into an id.
  explicit TVisualTable(std::vector<TVisualRow> Rows) : Rows_(std::move(Rows)) {}
  int Count() const override { return static_cast<int>(Rows_.size()); }
  unsigned long Id(int Visual) const override { return Rows_[Visual].Id; }
  int VisualClass(int Visual) const override { return Rows_[Visual].VisualClass; }
  // Not const, because it counts. The index is not checked: it must lie in 0 to Count() - 1.
  int Read(int Visual, TVisualAttribute Attribute) override {
    ++Reads;
    return Rows_[Visual].Values[static_cast<int>(Attribute)];
  }
  int Reads = 0;  // attributes asked for

 private:
  std::vector<TVisualRow> Rows_;
};

using A = TVisualAttribute;

// A single-buffered RGBA TrueColor GL visual of the main plane: 8 bits a
// colour, 24 depth, nothing else; Set changes attributes.
TVisualRow Visual(unsigned long Id, std::initializer_list<std::pair<A, int>> Set = {},
                  int Class = TrueColor) {
  TVisualRow Row;
  Row.Id = Id;
  Row.VisualClass = Class;
  auto& V = Row.Values;
  V[static_cast<int>(A::UseGL)] = 1;
  V[static_cast<int>(A::Rgba)] = 1;
  V[static_cast<int>(A::Red)] = V[static_cast<int>(A::Green)] = V[static_cast<int>(A::Blue)] = 8;
  // Stays 24 when a case changes the channels: a visual with 5, 6 and 5 bits still says 24 here,
  // so in those rows only the three channel sizes tell the colour depth, 16.
  V[static_cast<int>(A::BufferSize)] = 24;
  V[static_cast<int>(A::DepthBits)] = 24;
  // Applied after the defaults, so a case can also switch one off, as {A::UseGL, 0} does; if an
  // attribute is listed twice, the last value stays.
  for (const auto& [Attribute, Value] : Set) V[static_cast<int>(Attribute)] = Value;
  return Row;
}

// The program's own request: RGBA, 24 colour bits, 32 depth bits, single
// buffered, main plane.
PIXELFORMATDESCRIPTOR Request(std::initializer_list<std::pair<const char*, int>> Set = {}) {
  // Zeroing leaves the layer type at 0, the main plane, and asks for no alpha, stencil,
  // accumulation or aux buffers.
  PIXELFORMATDESCRIPTOR D{};
  D.nSize = sizeof D;
  D.nVersion = 1;
  D.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  D.iPixelType = PFD_TYPE_RGBA;
  D.cColorBits = 24;
  D.cDepthBits = 32;
  // Fields go by name so that a case states only what differs. A name that matches none of the
  // lines below changes nothing and raises no error, so a misspelt one leaves the default request.
  for (const auto& [Field, Value] : Set) {
    const std::string F = Field;
    // Flags are added to the two set above, while the other fields are replaced.
    if (F == "flags") D.dwFlags |= static_cast<DWORD>(Value);
    if (F == "type") D.iPixelType = static_cast<BYTE>(Value);
    // The descriptor's byte holds 0xFF as 255; the case that uses it expects a visual of level -1,
    // which is the same byte read as signed.
    if (F == "layer") D.iLayerType = static_cast<BYTE>(Value);
    if (F == "colour") D.cColorBits = static_cast<BYTE>(Value);
    if (F == "depth") D.cDepthBits = static_cast<BYTE>(Value);
    if (F == "alpha") D.cAlphaBits = static_cast<BYTE>(Value);
    if (F == "stencil") D.cStencilBits = static_cast<BYTE>(Value);
    if (F == "accum") D.cAccumBits = static_cast<BYTE>(Value);
    if (F == "aux") D.cAuxBuffers = static_cast<BYTE>(Value);
  }
  return D;
}

// One row of the rule table: a request, the visuals on offer in the order they are numbered, and
// the answer.
struct RuleCase {
  const char* Rule;
  PIXELFORMATDESCRIPTOR Descriptor;
  std::vector<TVisualRow> Visuals;
  long Chosen;  // visual id; -1 for none
};

class PixelFormatRule : public testing::TestWithParam<RuleCase> {};

TEST_P(PixelFormatRule, ChoosesTheClosestVisualThatFits) {
  const RuleCase& C = GetParam();
  TVisualTable Table(C.Visuals);
  const int Index = ChooseVisual(C.Descriptor, Table);
  // ChooseVisual returns a position in the table, negative for none; it is turned into an id here,
  // so index 1 of {0x21, 0x22} compares as 0x22. The rule's text is printed on failure.
  EXPECT_EQ(Index < 0 ? -1L : static_cast<long>(C.Visuals[Index].Id), C.Chosen) << C.Rule;
}

// Wherever several visuals are offered, the first is a wrong answer, so taking the first that fits
// fails. Except in the tie case, the expected visual also has a higher id than its rivals, so the
// id cannot decide too early. Worked example: for 16 colour bits, 8+8+8 is 8 away and 5+6+5 is
// exact, so 0x22 wins although its depth is 0 and the other's is 32.
const RuleCase kRules[] = {
    {"nothing to choose from", Request(), {}, -1},
    {"a double-buffered visual for a single-buffered request is out",
     Request(), {Visual(0x21, {{A::DoubleBuffer, 1}})}, -1},
    {"DONTCARE lets either buffering do",
     Request({{"flags", static_cast<int>(PFD_DOUBLEBUFFER_DONTCARE)}}),
     {Visual(0x21, {{A::DoubleBuffer, 1}})}, 0x21},
    {"double buffering asked for",
     Request({{"flags", static_cast<int>(PFD_DOUBLEBUFFER)}}),
     {Visual(0x21), Visual(0x22, {{A::DoubleBuffer, 1}})}, 0x22},
    {"a visual without GL is out", Request(), {Visual(0x21, {{A::UseGL, 0}}), Visual(0x22)}, 0x22},
    {"colour index for an RGBA request is out", Request(),
     {Visual(0x21, {{A::Rgba, 0}}, PseudoColor)}, -1},
    {"colour index asked for: a PseudoColor visual",
     Request({{"type", 1}, {"colour", 8}}),
     {Visual(0x21), Visual(0x22, {{A::Rgba, 0}, {A::BufferSize, 8}}, PseudoColor)}, 0x22},
    {"RGBA wants TrueColor, not DirectColor", Request(),
     {Visual(0x21, {}, DirectColor), Visual(0x22, {{A::DepthBits, 16}})}, 0x22},
    {"stereo must match", Request(), {Visual(0x21, {{A::Stereo, 1}}), Visual(0x22)}, 0x22},
    {"STEREO_DONTCARE lets a stereo visual do",
     Request({{"flags", static_cast<int>(PFD_STEREO_DONTCARE)}}), {Visual(0x21, {{A::Stereo, 1}})},
     0x21},
    {"an overlay is not the main plane", Request(), {Visual(0x21, {{A::Level, 1}})}, -1},
    {"the underlay layer type is a signed byte", Request({{"layer", 0xFF}}),
     {Visual(0x21), Visual(0x22, {{A::Level, -1}})}, 0x22},
    {"no caveat beats a slow visual, even with better colour", Request(),
     {Visual(0x21, {{A::Caveat, 1}}), Visual(0x22, {{A::Red, 5}, {A::Green, 6}, {A::Blue, 5}})},
     0x22},
    {"slow beats non-conformant", Request(),
     {Visual(0x21, {{A::Caveat, 2}}), Visual(0x22, {{A::Caveat, 1}})}, 0x22},
    {"colour bits nearest the request, before the depth buffer", Request({{"colour", 16}}),
     {Visual(0x21, {{A::DepthBits, 32}}), Visual(0x22, {{A::Red, 5}, {A::Green, 6}, {A::Blue, 5}, {A::DepthBits, 0}})},
     0x22},
    {"no colour bits asked: colour does not count", Request({{"colour", 0}}),
     {Visual(0x21, {{A::DepthBits, 16}}), Visual(0x22, {{A::Red, 5}, {A::Green, 6}, {A::Blue, 5}})},
     0x22},
    {"the largest depth buffer up to the request", Request(),
     {Visual(0x21, {{A::DepthBits, 16}}), Visual(0x22, {{A::DepthBits, 24}}), Visual(0x23, {{A::DepthBits, 0}})},
     0x22},
    {"exactly the depth asked for", Request({{"depth", 16}}),
     {Visual(0x21), Visual(0x22, {{A::DepthBits, 16}})}, 0x22},
    {"none small enough: the smallest larger one", Request({{"depth", 8}}),
     {Visual(0x21, {{A::DepthBits, 32}}), Visual(0x22, {{A::DepthBits, 16}})}, 0x22},
    {"any depth up to the request beats a larger one", Request({{"depth", 16}}),
     {Visual(0x21, {{A::DepthBits, 24}}), Visual(0x22, {{A::DepthBits, 0}})}, 0x22},
    {"alpha nearest the request, before stencil", Request({{"alpha", 8}}),
     {Visual(0x21, {{A::Stencil, 8}}), Visual(0x22, {{A::Alpha, 8}})}, 0x22},
    {"no alpha asked: the visual without", Request(),
     {Visual(0x21, {{A::Alpha, 8}}), Visual(0x22)}, 0x22},
    {"stencil nearest, before accumulation", Request({{"stencil", 8}}),
     {Visual(0x21, {{A::AccumRed, 16}}), Visual(0x22, {{A::Stencil, 8}})}, 0x22},
    {"accumulation bits summed over the four channels", Request({{"accum", 64}}),
     {Visual(0x21, {{A::AccumRed, 16}, {A::AccumGreen, 16}, {A::AccumBlue, 16}}),
      Visual(0x22, {{A::AccumRed, 16}, {A::AccumGreen, 16}, {A::AccumBlue, 16}, {A::AccumAlpha, 16}})},
     0x22},
    {"aux buffers nearest, last of the sizes", Request({{"aux", 2}}),
     {Visual(0x21, {{A::Aux, 0}}), Visual(0x22, {{A::Aux, 1}})}, 0x22},
    {"equal in all: the lowest visual id, wherever it stands", Request(),
     {Visual(0x35), Visual(0x23), Visual(0x2A)}, 0x23},
    {"a closer visual after a farther one with a lower id", Request(),
     {Visual(0x21, {{A::DepthBits, 16}}), Visual(0x40, {{A::DepthBits, 24}})}, 0x40},
};

// No name generator is given, so the tests are numbered by position: a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rules, PixelFormatRule, testing::ValuesIn(kRules));

// The rule asks for a visual's sizes only once it is known to be of the
// right kind, and stops reading a visual that has lost.
TEST(PixelFormatRuleReads, OnlyWhatDecides) {
  std::vector<TVisualRow> Visuals;
  // Ids 0x21 to 0x30, sixteen rows at indices 0 to 15. They differ from a fitting visual in
  // buffering alone, so one read each is enough only if DoubleBuffer is the first attribute asked
  // for.
  for (unsigned long Id = 0x21; Id < 0x31; ++Id) Visuals.push_back(Visual(Id, {{A::DoubleBuffer, 1}}));
  // Last, at index 16, so the rejected rows are all met before it and no earlier candidate can cut
  // its reads short.
  Visuals.push_back(Visual(0x40));
  TVisualTable Table(Visuals);
  // An index, not the id 0x40.
  EXPECT_EQ(ChooseVisual(Request(), Table), 16);
  // Each double-buffered visual: one read. The one that fits: its kind (5),
  // caveat, three colours, depth, alpha, stencil, four accumulation, aux.
  EXPECT_EQ(Table.Reads, 16 + 5 + 1 + 3 + 1 + 1 + 1 + 4 + 1);
}

}  // namespace
