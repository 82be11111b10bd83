// RenderVector: one paint captured through feedback mode (vector/), each
// colour's run merged into one outline, written with cairo's SVG or PDF
// surface into the output stream. The page is the picture's size: SVG in
// pixels, PDF one point per pixel.
//
// Needs from the caller: see render_steps.h. Does not: rasterise anything
// (the context's framebuffer is one pixel; feedback mode draws nothing), or
// write what a later run covers any differently from the paint: outlines
// are filled in the paint's order, each over the ones before.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <memory>

#include "offscreen/egl_context.h"
#include "render/scene.h"
#include "tools/snapshot/render_steps.h"
#include "tools/snapshot/view.h"
#include "vector/feedback.h"
#include "vector/outline.h"

namespace {

cairo_status_t WriteToOutput(void* Closure, const unsigned char* Data, unsigned int Length) {
  return static_cast<OutputFile*>(Closure)->Write(Data, Length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
struct CairoDeleter {
  void operator()(cairo_t* C) const { cairo_destroy(C); }
};

}  // namespace

int RenderVector(const SnapshotOptions& Options, ScenePainter Paint, OutputFile& Out, std::string& Error) {
  const int Width = Options.Width, Height = Options.Height;
  CapturedPaint Captured;
  {
    OffscreenContext Context;
    if (!Context.Create(1, 1)) {
      Error = "cannot draw offscreen: " + Context.Error();
      return 1;
    }
    LoadSceneTransform();
    // The window's viewport for a page of this size; the framebuffer behind
    // it does not matter, as feedback mode draws nothing.
    if (!SetViewport(Options, 1, 1, Error)) return 2;
    if (!CapturePaint(Paint, Captured, Error)) return 1;
  }
  if (Captured.PaintError != GL_NO_ERROR) {
    Error = PaintErrorText(Captured.PaintError);
    return 1;
  }
  const std::vector<ColourOutline> Outlines = MergeRuns(Captured, Width, Height);

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> Surface(
      Options.Format == OutputFormat::Svg
          ? cairo_svg_surface_create_for_stream(WriteToOutput, &Out, Width, Height)
          : cairo_pdf_surface_create_for_stream(WriteToOutput, &Out, Width, Height));
  if (Options.Format == OutputFormat::Svg) cairo_svg_surface_set_document_unit(Surface.get(), CAIRO_SVG_UNIT_PX);
  else cairo_pdf_surface_set_metadata(Surface.get(), CAIRO_PDF_METADATA_TITLE, "Quarvel logo");
  {
    std::unique_ptr<cairo_t, CairoDeleter> Cr(cairo_create(Surface.get()));
    if (Options.Background == Backdrop::White) {
      // The paint's clear colour, opaque as the window shows it.
      cairo_set_source_rgb(Cr.get(), Captured.Clear[0], Captured.Clear[1], Captured.Clear[2]);
      cairo_paint(Cr.get());
    }
    cairo_set_fill_rule(Cr.get(), CAIRO_FILL_RULE_WINDING);
    for (const ColourOutline& Outline : Outlines) {
      cairo_new_path(Cr.get());
      for (const auto& Path : Outline.Paths) {
        cairo_move_to(Cr.get(), Path[0].X, Path[0].Y);
        for (std::size_t I = 1; I < Path.size(); ++I) cairo_line_to(Cr.get(), Path[I].X, Path[I].Y);
        cairo_close_path(Cr.get());
      }
      cairo_set_source_rgba(Cr.get(), Outline.Colour[0], Outline.Colour[1], Outline.Colour[2], Outline.Colour[3]);
      cairo_fill(Cr.get());
    }
  }
  cairo_surface_finish(Surface.get());
  const cairo_status_t Status = cairo_surface_status(Surface.get());
  if (Status != CAIRO_STATUS_SUCCESS) {
    Error = !Out.Error().empty() ? Out.Error() : std::string("cairo: ") + cairo_status_to_string(Status);
    return 1;
  }
  return 0;
}
