// quarvel-snapshot's command line and its one paint: the window's transform
// and paint sequence on an offscreen context, then the PNG.
//
// Needs from the caller: see snapshot.h. Does not: flush or swap (reading the
// pixels back finishes the drawing), or print anything but one error line.
#include "tools/snapshot/snapshot.h"

#include <GL/glu.h>

#include <charconv>
#include <string_view>

#include "offscreen/egl_context.h"
#include "render/scene.h"
#include "offscreen/png_writer.h"

namespace {

constexpr const char* kProgram = "quarvel-snapshot";

// A whole number from 1 to the largest side, digits only.
bool ParseSide(std::string_view Text, int& Side) {
  if (Text.empty() || Text.size() > 6) return false;
  for (char C : Text)
    if (C < '0' || C > '9') return false;
  int Value = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Value < 1 || Value > OffscreenContext::kMaxSide) return false;
  Side = Value;
  return true;
}

bool ParseSize(std::string_view Text, SnapshotOptions& Options) {
  const std::size_t Cross = Text.find('x');
  if (Cross == std::string_view::npos) return false;
  int Width = 0;
  int Height = 0;
  if (!ParseSide(Text.substr(0, Cross), Width) || !ParseSide(Text.substr(Cross + 1), Height)) return false;
  Options.Width = Width;
  Options.Height = Height;
  return true;
}

}  // namespace

bool ParseSnapshotArgs(std::span<const char* const> Args, SnapshotOptions& Options, std::string& Error) {
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string_view Arg = Args[I];
    if (Arg == "--help" || Arg == "-h") {
      Options.Help = true;
    } else if (Arg == "--size" || Arg == "-o") {
      if (I + 1 == Args.size()) {
        Error = std::string(Arg) + (Arg == "-o" ? " needs a file name" : " needs a size WIDTHxHEIGHT");
        return false;
      }
      const std::string_view Value = Args[++I];
      if (Arg == "-o") {
        if (Value.empty()) {
          Error = "-o needs a file name";
          return false;
        }
        Options.Output = Value;
      } else if (!ParseSize(Value, Options)) {
        Error = "bad size '" + std::string(Value) + "': expected WIDTHxHEIGHT, each a whole number from 1 to " +
                std::to_string(OffscreenContext::kMaxSide);
        return false;
      }
    } else if (Arg.starts_with("-")) {
      Error = "unknown option '" + std::string(Arg) + "' (see --help)";
      return false;
    } else {
      Error = "unexpected argument '" + std::string(Arg) + "' (see --help)";
      return false;
    }
  }
  return true;
}

std::string SnapshotUsage() {
  SnapshotOptions Defaults;
  return std::string("Usage: ") + kProgram + " [--size WIDTHxHEIGHT] [-o FILE]\n" +
         "Draws the Quarvel logo without a display (EGL, Mesa surfaceless) and writes it as a PNG.\n"
         "  --size WIDTHxHEIGHT  picture size in pixels, each 1 to " + std::to_string(OffscreenContext::kMaxSide) +
         " (default " + std::to_string(Defaults.Width) + "x" + std::to_string(Defaults.Height) +
         ", the window's client area without a window manager)\n"
         "  -o FILE              output file (default " + Defaults.Output + " in the current directory)\n"
         "  --help               show this text\n";
}

int RunSnapshot(const SnapshotOptions& Options, ScenePainter Paint, std::ostream& Err) {
  OffscreenContext Context;
  if (!Context.Create(Options.Width, Options.Height)) {
    Err << kProgram << ": no usable offscreen OpenGL: " << Context.Error() << "\n";
    return 1;
  }
  LoadSceneTransform();
  const GLenum Code = Paint();
  if (Code != GL_NO_ERROR) {
    const GLubyte* Text = gluErrorString(Code);
    Err << kProgram << ": Error in Paint";
    if (Text != nullptr) Err << ": " << reinterpret_cast<const char*>(Text);
    Err << "\n";
    return 1;
  }
  const RgbImage Image = Context.ReadPixels();
  std::string Error;
  if (!WritePng(Options.Output, Image, Error)) {
    Err << kProgram << ": " << Error << "\n";
    return 1;
  }
  return 0;
}
