// MergeRuns with Clipper (libpolyclipping): the union of each run's triangles
// on integer coordinates, then the intersection with the page.
//
// Clipper rather than Boost.Geometry or GEOS: its union is robust on
// integer coordinates, which is exact here after one scaling (the triangles
// of a run share corners bit for bit, so shared edges cancel exactly); it
// unions a whole run of hundreds of triangles in one sweep; and its API is
// one small header and one shared library.
//
// Needs from the caller: see outline.h. Does not: simplify beyond removing
// what is far below a pixel.
#include "vector/outline.h"

#include <clipper.hpp>

#include <cmath>

namespace {

// 1/1024 pixel: finer than any renderer resolves, and 16384 pixels times
// this stays far inside Clipper's 62-bit range.
constexpr double kScale = 1024.0;

ClipperLib::cInt ToGrid(double V) { return static_cast<ClipperLib::cInt>(std::llround(V * kScale)); }

}  // namespace

std::vector<ColourOutline> MergeRuns(const CapturedPaint& Captured, int PageWidth, int PageHeight) {
  using namespace ClipperLib;
  const Path Page{{0, 0}, {ToGrid(PageWidth), 0}, {ToGrid(PageWidth), ToGrid(PageHeight)}, {0, ToGrid(PageHeight)}};
  std::vector<ColourOutline> Outlines;
  for (const ColourRun& Run : Captured.Runs) {
    Paths Triangles;
    Triangles.reserve(Run.Triangles.size());
    for (const auto& T : Run.Triangles) {
      Path P;
      for (const WindowPoint& C : T) P.push_back({ToGrid(C.X), ToGrid(PageHeight - C.Y)});
      // Front and back faces come with opposite turning; under the non-zero
      // rule two overlapping triangles of opposite turning would cancel.
      if (!Orientation(P)) ReversePath(P);
      Triangles.push_back(std::move(P));
    }
    Paths Union;
    Clipper Merge;
    Merge.AddPaths(Triangles, ptSubject, true);
    Merge.Execute(ctUnion, Union, pftNonZero, pftNonZero);
    Paths OnPage;
    Clipper Clip;
    Clip.AddPaths(Union, ptSubject, true);
    Clip.AddPath(Page, ptClip, true);
    Clip.Execute(ctIntersection, OnPage, pftNonZero, pftNonZero);
    // Rounding can leave slivers and specks far below a pixel where edges
    // cross; they would only add bytes.
    CleanPolygons(OnPage);
    ColourOutline Outline{Run.Colour, {}};
    for (const Path& P : OnPage) {
      if (P.size() < 3 || std::fabs(Area(P)) < kScale * kScale / 1e4) continue;
      std::vector<PagePoint> Points;
      Points.reserve(P.size());
      for (const IntPoint& Q : P) Points.push_back({Q.X / kScale, Q.Y / kScale});
      Outline.Paths.push_back(std::move(Points));
    }
    if (!Outline.Paths.empty()) Outlines.push_back(std::move(Outline));
  }
  return Outlines;
}
