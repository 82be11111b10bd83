// quarvel-snapshot's one run: open the output first (an unwritable target
// fails before anything is drawn), render in the chosen format, and commit.
//
// Needs from the caller: see snapshot.h. Does not: print anything but one
// error line.
#include "tools/snapshot/snapshot.h"

#include <new>

#include "platform/text/escape.h"
#include "render/paint_error.h"
#include "tools/snapshot/output_file.h"
#include "tools/snapshot/render_steps.h"

namespace {

constexpr const char* kProgram = "quarvel-snapshot";

}  // namespace

std::string PaintErrorText(GLenum Code) { return Escaped(PaintErrorMessage(Code)); }

std::string TooLargeText(const SnapshotOptions& Options, const std::string& Why) {
  return "size " + std::to_string(Options.Width) + "x" + std::to_string(Options.Height) + " is too large: " + Why;
}

int RunSnapshot(const SnapshotOptions& Options, ScenePainter Paint, std::ostream& Err) {
  try {
    OutputFile Out;
    std::string Error;
    if (!Out.Open(Options.Output, Error)) {
      Err << kProgram << ": " << Error << "\n";
      return 1;
    }
    const int Status = Options.Format == OutputFormat::Png ? RenderPng(Options, Paint, Out, Error)
                                                           : RenderVector(Options, Paint, Out, Error);
    if (Status != 0) {
      Out.Abandon();
      Err << kProgram << ": " << Error << "\n";
      return Status;
    }
    if (!Out.Commit()) {
      Err << kProgram << ": " << Out.Error() << "\n";
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    // The output was abandoned on the way out of the try block.
    Err << kProgram << ": out of memory making the " << Options.Width << "x" << Options.Height << " picture\n";
    return 1;
  }
}
