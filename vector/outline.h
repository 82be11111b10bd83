// MergeRuns: each run of one colour from a captured paint as one outline, so
// an anti-aliasing renderer that fills it shows no seams where the paint's
// triangles meet, clipped to the page.
//
// Needs from the caller: a CapturedPaint (feedback.h) taken with the viewport
// of a PageWidth by PageHeight window. Does not: drop what a later run
// covers (painter's order does that when the outlines are filled in order),
// or know about files.
#pragma once

#include <vector>

#include "vector/feedback.h"

struct PagePoint {
  double X;
  double Y;  // down from the top edge of the page, as image files count
};

// One colour's outline: closed paths, outer ones and holes with opposite
// turning, to be filled with the non-zero winding rule.
struct ColourOutline {
  Rgba Colour;
  std::vector<std::vector<PagePoint>> Paths;
};

std::vector<ColourOutline> MergeRuns(const CapturedPaint& Captured, int PageWidth, int PageHeight);
