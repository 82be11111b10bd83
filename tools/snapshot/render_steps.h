// The two ways quarvel-snapshot turns one paint into bytes: a rasterised PNG
// and a vector SVG or PDF. RunSnapshot (snapshot.cpp) opens the output and
// commits it; these make their own OffscreenContext and write into it.
//
// Needs from the caller: an open OutputFile, checked options. Does not:
// commit or abandon the output, or print; each returns the exit status and,
// when it is not 0, one line in Error.
#pragma once

#include <string>

#include "tools/snapshot/output_file.h"
#include "tools/snapshot/snapshot.h"

int RenderPng(const SnapshotOptions& Options, ScenePainter Paint, OutputFile& Out, std::string& Error);
int RenderVector(const SnapshotOptions& Options, ScenePainter Paint, OutputFile& Out, std::string& Error);

// The window's paint message for Code, its carriage return escaped for one line.
std::string PaintErrorText(GLenum Code);

// The one line for a size the framebuffer or the viewport cannot hold.
std::string TooLargeText(const SnapshotOptions& Options, const std::string& Why);
