// quarvel-snapshot's work: its command line, and one headless paint of the
// scene written as a PNG file.
//
// Needs from the caller: nothing else alive that uses EGL (RunSnapshot makes
// and destroys its own OffscreenContext).
// Does not: print anything on success, or retry anything.
#pragma once

#include <GL/gl.h>

#include <ostream>
#include <span>
#include <string>

struct SnapshotOptions {
  // The window's client area under no window manager: its outer size.
  int Width = 200;
  int Height = 224;
  std::string Output = "quarvel.png";
  bool Help = false;
};

// Reads the arguments after the program name. False, with Error set to one
// line, for an unknown option, a missing or malformed value, or a size
// outside 1..OffscreenContext::kMaxSide.
bool ParseSnapshotArgs(std::span<const char* const> Args, SnapshotOptions& Options, std::string& Error);

// The --help text, several lines ending in a newline.
std::string SnapshotUsage();

// One paint of the picture on the current context; returns the GL error code
// read at its end (PaintScene in the tool, something that fails in tests).
using ScenePainter = GLenum (*)();

// Renders Options.Width by Options.Height offscreen with the window's
// transform, paints once with Paint and writes the PNG. Returns the exit
// status: 0 on success, 1 after writing one line to Err (no usable EGL, a
// paint error, which writes no file, or a file that cannot be written).
int RunSnapshot(const SnapshotOptions& Options, ScenePainter Paint, std::ostream& Err);
