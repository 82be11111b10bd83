// The error box's text rule and geometry; see error_box_layout.h.
#include "platform/framework/error_box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/text/utf8.h"

std::vector<std::string> SplitMessageLines(std::string_view Message) {
  std::vector<std::string> Lines;
  std::string Current;
  for (std::size_t I = 0; I < Message.size(); ++I) {
    const char C = Message[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(std::move(Current));
      Current.clear();
      if (C == '\r' && I + 1 < Message.size() && Message[I + 1] == '\n') ++I;
    } else {
      Current.push_back(C);
    }
  }
  Lines.push_back(std::move(Current));
  return Lines;
}

std::vector<std::string> WrapLine(std::string_view Line, int MaxWidth,
                                  const TTextMeasure& Measure) {
  std::vector<std::string> Pieces;
  std::size_t Begin = 0;
  while (true) {
    const std::string_view Rest = Line.substr(Begin);
    if (Measure(Rest) <= MaxWidth) {
      Pieces.emplace_back(Rest);
      return Pieces;
    }
    // The longest run of whole characters from Begin that fits; widths need
    // not add up (kerning), so prefixes are measured as they are.
    const std::vector<std::size_t> Ends = CharacterEnds(Line, Begin);
    std::size_t Fits = 1;  // at least one character, however wide
    std::size_t Low = 1;
    std::size_t High = Ends.size();
    while (Low <= High) {
      const std::size_t Mid = (Low + High) / 2;
      if (Measure(Line.substr(Begin, Ends[Mid - 1] - Begin)) <= MaxWidth) {
        Fits = Mid;
        Low = Mid + 1;
      } else {
        High = Mid - 1;
      }
    }
    std::size_t FitEnd = Ends[Fits - 1];

    // Prefer the last blank inside the fitting run, or the one just after it,
    // provided something other than blanks comes before it.
    std::size_t Break = std::string_view::npos;
    for (std::size_t I = std::min(FitEnd, Line.size() - 1) + 1; I-- > Begin;) {
      if (Line[I] == ' ') {
        const std::string_view Before = Line.substr(Begin, I - Begin);
        if (Before.find_first_not_of(' ') != std::string_view::npos) Break = I;
        if (Break != std::string_view::npos) break;
      }
    }
    std::size_t Next = 0;
    if (Break != std::string_view::npos) {
      std::size_t PieceEnd = Break;
      while (PieceEnd > Begin && Line[PieceEnd - 1] == ' ') --PieceEnd;
      Pieces.emplace_back(Line.substr(Begin, PieceEnd - Begin));
      Next = Break;
    } else {
      Pieces.emplace_back(Line.substr(Begin, FitEnd - Begin));
      Next = FitEnd;
    }
    // The blanks at a break belong to neither piece.
    while (Next < Line.size() && Line[Next] == ' ') ++Next;
    if (Next >= Line.size()) return Pieces;
    Begin = Next;
  }
}

TErrorBoxMetrics ScaledErrorBoxMetrics(double Scale) {
  TErrorBoxMetrics Metrics;
  const auto Scaled = [Scale](int& Value) { Value = static_cast<int>(std::lround(Value * Scale)); };
  for (int* Value : {&Metrics.Margin, &Metrics.IconSize, &Metrics.IconTextGap, &Metrics.MaxTextWidth,
                     &Metrics.ButtonWidth, &Metrics.ButtonHeight, &Metrics.BottomMargin,
                     &Metrics.MinBoxWidth})
    Scaled(*Value);
  return Metrics;
}

TErrorBoxLayout LayOutErrorBox(std::string_view Message, const TTextMeasure& Measure,
                               int LineHeight, const TErrorBoxMetrics& Metrics) {
  TErrorBoxLayout Layout;
  Layout.LineHeight = std::max(LineHeight, 1);

  for (const std::string& Line : SplitMessageLines(ValidUtf8(Message))) {
    for (std::string& Piece : WrapLine(Line, Metrics.MaxTextWidth, Measure)) {
      Layout.Lines.push_back(std::move(Piece));
    }
  }

  // Everything but the text is fixed; the text gets what is left of the
  // height limit, and a message too long for that ends in "..." instead.
  const int Fixed = Metrics.Margin + Metrics.Margin + Metrics.ButtonHeight + Metrics.BottomMargin;
  const std::size_t MaxLines =
      static_cast<std::size_t>(std::max(1, (Metrics.MaxBoxHeight - Fixed) / Layout.LineHeight));
  if (Layout.Lines.size() > MaxLines) {
    Layout.Lines.resize(MaxLines);
    Layout.Lines.back() = "...";
  }

  int TextWidth = 0;
  for (const std::string& Line : Layout.Lines) TextWidth = std::max(TextWidth, Measure(Line));
  const int TextHeight = static_cast<int>(Layout.Lines.size()) * Layout.LineHeight;
  const int BodyHeight = std::max(Metrics.IconSize, TextHeight);

  Layout.Width = std::max({Metrics.MinBoxWidth,
                           Metrics.Margin + Metrics.IconSize + Metrics.IconTextGap + TextWidth +
                               Metrics.Margin,
                           Metrics.Margin + Metrics.ButtonWidth + Metrics.Margin});

  Layout.Icon = {Metrics.Margin, Metrics.Margin, Metrics.IconSize, Metrics.IconSize};
  Layout.Text = {Metrics.Margin + Metrics.IconSize + Metrics.IconTextGap,
                 Metrics.Margin + (BodyHeight - TextHeight) / 2, TextWidth, TextHeight};
  Layout.Button = {(Layout.Width - Metrics.ButtonWidth) / 2,
                   Metrics.Margin + BodyHeight + Metrics.Margin, Metrics.ButtonWidth,
                   Metrics.ButtonHeight};
  Layout.Height = Layout.Button.Bottom() + Metrics.BottomMargin;
  return Layout;
}
