// quarvel-snapshot's work: its command line, and one headless paint of the
// scene written as a PNG, SVG or PDF file.
//
// Needs from the caller: nothing else alive that uses EGL (RunSnapshot makes
// and destroys its own OffscreenContext).
// Does not: print anything on success, or retry anything.
#pragma once

#include <GL/gl.h>

#include <ostream>
#include <span>
#include <string>

enum class OutputFormat { Png, Svg, Pdf };
enum class Backdrop { White, Transparent };
// Logo: the window's picture. Emblem: the ring and its cylinders alone,
// framed square, for icons.
enum class Framing { Logo, Emblem };

struct SnapshotOptions {
  // The window's client area under no window manager: its outer size.
  int Width = 200;
  int Height = 224;
  std::string Output = "quarvel.png";  // "-" is standard output
  OutputFormat Format = OutputFormat::Png;
  int Samples = 1;
  Backdrop Background = Backdrop::White;
  Framing View = Framing::Logo;
  bool Help = false;
  bool Version = false;
};

// The side of the emblem view when no --size is given.
inline constexpr int kEmblemSide = 256;
// The largest PDF page side in points (one point per pixel here) that PDF
// readers are required to handle.
inline constexpr int kPdfMaxSide = 14400;

// Reads the arguments after the program name. False, with Error set to one
// line (rejected text with control characters escaped), for an unknown
// option, a missing or malformed value, a size the format or the framebuffer
// cannot hold, or an output name whose format cannot be told.
bool ParseSnapshotArgs(std::span<const char* const> Args, SnapshotOptions& Options, std::string& Error);

// The --help text, several lines ending in a newline.
std::string SnapshotUsage();

// The --version text, one line.
std::string SnapshotVersion();

// One paint of the picture on the current context; returns the GL error code
// read at its end (PaintScene in the tool, something that fails in tests).
using ScenePainter = GLenum (*)();

// Opens the output, renders Options.Width by Options.Height with the
// window's transform, paints once with Paint and writes the file. Returns the
// exit status: 0 on success; 2 after one line to Err when the size cannot be
// drawn with the samples or the view asked for; 1 after one line to Err for
// everything else (no usable EGL, a paint error, which leaves no file, a
// file that cannot be written, memory that runs out).
int RunSnapshot(const SnapshotOptions& Options, ScenePainter Paint, std::ostream& Err);
