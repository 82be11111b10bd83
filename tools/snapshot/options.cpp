// quarvel-snapshot's command line: the options, their checks and --help.
//
// Every number is written the same way: decimal digits without a sign and
// without leading zeros ("0200" is refused like "0000001"), so one spelling
// means one value and nothing looks octal.
//
// Needs nothing. Does not: touch files or OpenGL.
#include <charconv>
#include <string_view>

#include "offscreen/egl_context.h"
#include "platform/text/escape.h"
#include "tools/snapshot/snapshot.h"

namespace {

// The same set is spelled out by hand in NeedsValue, in the --samples error and in the usage text,
// and its largest entry is the cap passed to ParseCount; a new count has to go into each of them.
constexpr int kSampleCounts[] = {1, 2, 4, 8, 16};

// Arguments that were not recognised or not accepted reach the error messages through here, so the
// escaping happens in one place.
std::string Quote(std::string_view Text) { return "'" + Escaped(Text) + "'"; }

// A whole number from 1 to Max, digits only, no leading zero.
bool ParseCount(std::string_view Text, int Max, int& Value) {
  // Nine digits at most, so the largest text, 999999999, still fits an int and the from_chars
  // below cannot overflow; its result is therefore not looked at.
  if (Text.empty() || Text.size() > 9 || Text[0] == '0') return false;
  // from_chars would accept a minus sign and stop quietly at the first other character, reading
  // "12a" as 12, so the whole text is checked first.
  for (char C : Text)
    if (C < '0' || C > '9') return false;
  int Parsed = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), Parsed);
  if (Parsed < 1 || Parsed > Max) return false;
  Value = Parsed;
  return true;
}

// Splits at the first 'x', so in "10x20x30" the height part is "20x30" and fails the digit check.
// Width may already be set when Height is refused: with "200x0" it becomes 200 and the result is
// false, so a caller must not use either after a failure.
bool ParseSize(std::string_view Text, int& Width, int& Height) {
  const std::size_t Cross = Text.find('x');
  if (Cross == std::string_view::npos) return false;
  return ParseCount(Text.substr(0, Cross), OffscreenContext::kMaxSide, Width) &&
         ParseCount(Text.substr(Cross + 1), OffscreenContext::kMaxSide, Height);
}

// Serves both --format and file extensions, so "PNG" works in either. Only ASCII letters are
// lowered, whatever the locale, and Format is left alone when the name is unknown.
bool FormatNamed(std::string_view Name, OutputFormat& Format) {
  std::string Lower(Name);
  for (char& C : Lower)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  if (Lower == "png") Format = OutputFormat::Png;
  else if (Lower == "svg") Format = OutputFormat::Svg;
  else if (Lower == "pdf") Format = OutputFormat::Pdf;
  else return false;
  return true;
}

// The format an output name asks for: its extension in any case, PNG when it
// has none (a leading dot alone, as in ".logo", is not an extension).
bool FormatOfName(const std::string& Path, OutputFormat& Format, std::string& Error) {
  // Only the part after the last slash counts: "out.d/logo" has no extension and becomes PNG,
  // despite the dot in its directory.
  const std::size_t Slash = Path.rfind('/');
  const std::string_view Name = std::string_view(Path).substr(Slash == std::string::npos ? 0 : Slash + 1);
  const std::size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos || Dot == 0) {
    Format = OutputFormat::Png;
    return true;
  }
  // A name ending in a dot, such as "logo.", gives an empty extension here, which matches no
  // format and ends in the error below.
  if (FormatNamed(Name.substr(Dot + 1), Format)) return true;
  Error = "cannot tell the format of " + Quote(Path) + " from its extension " + Quote(Name.substr(Dot)) +
          ": name it .png, .svg or .pdf, or give --format png|svg|pdf";
  return false;
}

// Doubles as the list of options that take a value: nullptr tells ParseSnapshotArgs that the
// argument is no such option. An option added here also needs a branch there, or its value would
// be swallowed without effect.
const char* NeedsValue(std::string_view Option) {
  if (Option == "-o") return "a file name, or - for standard output";
  if (Option == "--size") return "a size WIDTHxHEIGHT";
  if (Option == "--format") return "png, svg or pdf";
  if (Option == "--samples") return "1, 2, 4, 8 or 16";
  if (Option == "--background") return "white or transparent";
  if (Option == "--view") return "logo or emblem";
  return nullptr;
}

}  // namespace

// Reads left to right and stops at the first error, so Options may be partly filled when the
// result is false. A repeated option overrides the earlier one. Checks that depend on several
// options wait until the loop is over.
bool ParseSnapshotArgs(std::span<const char* const> Args, SnapshotOptions& Options, std::string& Error) {
  bool SizeGiven = false;
  bool FormatGiven = false;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string_view Arg = Args[I];
    // The loop goes on after --help, so a bad argument later on the line is still an error.
    if (Arg == "--help" || Arg == "-h") {
      Options.Help = true;
      continue;
    }
    if (Arg == "--version") {
      Options.Version = true;
      continue;
    }
    const char* Wanted = NeedsValue(Arg);
    if (Wanted == nullptr) {
      Error = (Arg.starts_with("-") ? "unknown option " : "unexpected argument ") + Quote(Arg) + " (see --help)";
      return false;
    }
    if (I + 1 == Args.size()) {
      Error = std::string(Arg) + " needs " + Wanted;
      return false;
    }
    // The next argument is the value whatever it looks like: "-o -" relies on this, and "-o
    // --help" names a file "--help".
    const std::string_view Value = Args[++I];
    if (Arg == "-o") {
      // An empty name would otherwise pass FormatOfName as one without an extension and be taken
      // for PNG.
      if (Value.empty()) {
        Error = std::string("-o needs ") + Wanted;
        return false;
      }
      Options.Output = Value;
    } else if (Arg == "--size") {
      if (!ParseSize(Value, Options.Width, Options.Height)) {
        Error = "bad size " + Quote(Value) + ": expected WIDTHxHEIGHT, each a whole number from 1 to " +
                std::to_string(OffscreenContext::kMaxSide) + " without leading zeros";
        return false;
      }
      SizeGiven = true;
    } else if (Arg == "--format") {
      if (!FormatNamed(Value, Options.Format)) {
        Error = "unknown format " + Quote(Value) + ": expected png, svg or pdf";
        return false;
      }
      FormatGiven = true;
    } else if (Arg == "--samples") {
      int Samples = 0;
      bool Listed = false;
      // The range check alone would let 3 through, hence the search in the list. When ParseCount
      // fails, Listed stays false.
      if (ParseCount(Value, 16, Samples))
        for (int Count : kSampleCounts) Listed = Listed || Count == Samples;
      if (!Listed) {
        Error = "bad --samples " + Quote(Value) + ": expected 1, 2, 4, 8 or 16";
        return false;
      }
      Options.Samples = Samples;
    } else if (Arg == "--background") {
      if (Value == "white") Options.Background = Backdrop::White;
      else if (Value == "transparent") Options.Background = Backdrop::Transparent;
      else {
        Error = "unknown background " + Quote(Value) + ": expected white or transparent";
        return false;
      }
    } else if (Arg == "--view") {
      if (Value == "logo") Options.View = Framing::Logo;
      else if (Value == "emblem") Options.View = Framing::Emblem;
      else {
        Error = "unknown view " + Quote(Value) + ": expected logo or emblem";
        return false;
      }
    }
  }
  // Comes before the checks on name and size, so "--help -o x.gif" still shows the help.
  if (Options.Help || Options.Version) return true;
  // Decided after the loop so that the order of -o and --format does not matter, and a given
  // format wins: "-o logo.png --format svg" makes an SVG. Without -o, the default output name
  // decides.
  if (!FormatGiven) {
    if (Options.Output == "-") Options.Format = OutputFormat::Png;
    else if (!FormatOfName(Options.Output, Options.Format, Error)) return false;
  }
  // SizeGiven is needed because a size typed by the user may equal the default, and --view may
  // come before or after --size.
  if (!SizeGiven && Options.View == Framing::Emblem) Options.Width = Options.Height = kEmblemSide;
  // Has to follow both steps above, since only then are the format and the size final.
  if (Options.Format == OutputFormat::Pdf && (Options.Width > kPdfMaxSide || Options.Height > kPdfMaxSide)) {
    Error = "size " + std::to_string(Options.Width) + "x" + std::to_string(Options.Height) +
            " is too large for a PDF page: at most " + std::to_string(kPdfMaxSide) + " points a side";
    return false;
  }
  return true;
}

// Sizes and the output name come from a default SnapshotOptions and the shared constants, so they
// follow changes there; the lists of formats, sample counts and views are plain text to be kept in
// step by hand.
std::string SnapshotUsage() {
  const SnapshotOptions Defaults;
  const std::string Max = std::to_string(OffscreenContext::kMaxSide);
  return "Usage: quarvel-snapshot [OPTION]...\n"
         "Draws the Quarvel logo without a display (EGL, Mesa surfaceless) and writes it\n"
         "as a PNG picture, or as an SVG or PDF drawing of exactly what OpenGL draws.\n"
         "\n"
         "  -o FILE              output file (default " + Defaults.Output + " in the current directory);\n"
         "                       - writes to standard output. The extension, in any\n"
         "                       case, picks the format: .png, .svg or .pdf; no extension\n"
         "                       is PNG. An existing regular file is replaced only once\n"
         "                       the new one is complete; devices, pipes and /dev/stdout\n"
         "                       are written straight into.\n"
         "  --format png|svg|pdf the format, whatever the extension (PNG for -o - unless given)\n"
         "  --size WIDTHxHEIGHT  size in pixels, each 1 to " + Max + ", digits without leading\n"
         "                       zeros (default " + std::to_string(Defaults.Width) + "x" +
         std::to_string(Defaults.Height) + ", the window's client area; " + std::to_string(kEmblemSide) + "x" +
         std::to_string(kEmblemSide) + " with\n"
         "                       --view emblem). SVG pages are in pixels; PDF pages use one\n"
         "                       point (1/72 inch) per pixel, at most " + std::to_string(kPdfMaxSide) + " a side.\n"
         "  --samples 1|2|4|8|16 samples per pixel for PNG (default 1: OpenGL's exact aliased\n"
         "                       picture); more gives smooth edges, interiors unchanged\n"
         "  --background white|transparent\n"
         "                       white (default), or none: an RGBA PNG whose background has\n"
         "                       alpha 0, an SVG or PDF with nothing behind the logo\n"
         "  --view logo|emblem   logo (default): the whole picture as the window shows it;\n"
         "                       emblem: the ring and its cylinders alone, framed square\n"
         "                       with a small margin (for icons)\n"
         "  -h, --help           show this text\n"
         "  --version            show the version\n"
         "\n"
         "Examples:\n"
         "  quarvel-snapshot -o logo.svg\n"
         "  quarvel-snapshot --size 1000x1120 -o logo.pdf\n"
         "  quarvel-snapshot --size 800x896 --samples 16 --background transparent -o logo.png\n"
         "  quarvel-snapshot --view emblem --size 32x32 --samples 16 -o icon-32.png\n"
         "  quarvel-snapshot --format svg -o - > logo.svg\n"
         "\n"
         "Exit status: 0 written; 1 the picture could not be made or written (nothing\n"
         "is left behind, and an existing file is untouched); 2 a bad argument.\n";
}

std::string SnapshotVersion() { return std::string("quarvel-snapshot ") + QUARVEL_VERSION + "\n"; }
