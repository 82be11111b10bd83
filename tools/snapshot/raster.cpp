// RenderPng: the paint rasterised by OpenGL, read back in strips of rows
// straight into the PNG stream (no whole-picture copy in memory).
//
// Smooth edges come from N samples per pixel: a multisampled framebuffer
// when Mesa offers that count for RGBA8 (llvmpipe offers only 4) and can
// hold it at that size, resolved into the context's own framebuffer;
// otherwise (found before anything is drawn) the picture is drawn N times
// as large (2 by 1, 2 by 2, 4 by 2 or 4 by 4 samples) and each block is
// averaged. One sample is OpenGL's aliased picture, byte for byte.
//
// Needs from the caller: see render_steps.h. Does not: change the paint, the
// transform or anything but the viewport and the framebuffer it draws into.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "offscreen/egl_context.h"
#include "render/scene.h"
#include "offscreen/png_writer.h"
#include "tools/snapshot/render_steps.h"
#include "tools/snapshot/view.h"

namespace {

// About this many bytes of framebuffer are read back at a time.
constexpr std::size_t kStripBytes = std::size_t{4} << 20;

bool MultisampleOffered(int Samples) {
  GLint Count = 0;
  glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &Count);
  if (Count <= 0) return false;
  std::vector<GLint> Counts(static_cast<std::size_t>(Count));
  glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, Count, Counts.data());
  return std::find(Counts.begin(), Counts.end(), Samples) != Counts.end();
}

// glCheckFramebufferStatus's answer by its name.
std::string StatusName(GLenum Status) {
  switch (Status) {
    case GL_FRAMEBUFFER_COMPLETE: return "GL_FRAMEBUFFER_COMPLETE";
    case GL_FRAMEBUFFER_UNDEFINED: return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default: return "framebuffer status " + std::to_string(Status);
  }
}

// Supersampling's grid: columns by rows of samples in each pixel.
void SampleGrid(int Samples, int& Across, int& Down) {
  Across = Samples >= 8 ? 4 : Samples >= 2 ? 2 : 1;
  Down = Samples / Across;
}

// Whether Mesa's limits allow a multisampled renderbuffer of this size and
// sample count; false with Why naming the limit. Any context answers.
bool WithinLimits(int Samples, int Width, int Height, std::string& Why) {
  GLint MaxSide = 0, MaxSamples = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &MaxSide);
  glGetIntegerv(GL_MAX_SAMPLES, &MaxSamples);
  if (Width > MaxSide || Height > MaxSide) {
    Why = "past the multisample renderbuffer's " + std::to_string(MaxSide) + " a side";
    return false;
  }
  if (Samples > MaxSamples) {
    Why = "past the " + std::to_string(MaxSamples) + " samples a renderbuffer may have";
    return false;
  }
  return true;
}

// A multisampled colour buffer drawn into instead of the context's own,
// resolved into it afterwards and released.
class MultisampleTarget {
 public:
  ~MultisampleTarget() { Release(); }

  // False with Why saying which limit stopped it: Mesa's renderbuffer side
  // or sample count, or the framebuffer it would not complete (too much
  // memory, for one), by its status.
  bool Create(int Samples, int Width, int Height, std::string& Why) {
    if (!WithinLimits(Samples, Width, Height, Why)) return false;
    Width_ = Width;
    Height_ = Height;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &Resolved_);
    glGenRenderbuffers(1, &Colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, Colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_RGBA8, Width, Height);
    glGenFramebuffers(1, &Framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour_);
    const GLenum Status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The paint reads the error flag once: nothing of ours may be left there.
    const GLenum Pending = glGetError();
    if (Status == GL_FRAMEBUFFER_COMPLETE && Pending == GL_NO_ERROR) return true;
    const std::size_t Megabytes = static_cast<std::size_t>(Width) * Height * 4 * Samples >> 20;
    Why = "Mesa does not complete a " + std::to_string(Samples) + "-sample framebuffer of " +
          std::to_string(Megabytes) + " MB (" + (Pending == GL_OUT_OF_MEMORY ? "out of memory" : StatusName(Status)) +
          ")";
    Release();
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }

  void Resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(Resolved_));
    glBlitFramebuffer(0, 0, Width_, Height_, 0, 0, Width_, Height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Release();
  }

 private:
  void Release() {
    if (Framebuffer_ == 0 && Colour_ == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(Resolved_));
    if (Framebuffer_ != 0) glDeleteFramebuffers(1, &Framebuffer_);
    if (Colour_ != 0) glDeleteRenderbuffers(1, &Colour_);
    Framebuffer_ = Colour_ = 0;
  }

  GLuint Framebuffer_ = 0;
  GLuint Colour_ = 0;
  GLint Resolved_ = 0;
  int Width_ = 0;
  int Height_ = 0;
};

// One output pixel from the average of its samples. The framebuffer holds
// the paint's colours over its clear colour (alpha 0 there, 1 where drawn),
// so an edge pixel is Coverage * Colour + (1 - Coverage) * Clear; for a
// transparent background the clear colour's share is taken back out, giving
// the drawn colour at alpha Coverage.
struct PixelRule {
  bool Alpha;
  int ClearRgb[3];

  std::uint8_t* Put(std::uint8_t* Out, const unsigned Sum[4], unsigned Count) const {
    unsigned Avg[4];
    for (int C = 0; C < 4; ++C) Avg[C] = (Sum[C] + Count / 2) / Count;
    if (!Alpha) {
      for (int C = 0; C < 3; ++C) *Out++ = static_cast<std::uint8_t>(Avg[C]);
      return Out;
    }
    const int A = static_cast<int>(Avg[3]);
    for (int C = 0; C < 3; ++C) {
      int V = static_cast<int>(Avg[C]);
      if (A > 0 && A < 255) V = std::clamp((255 * V - (255 - A) * ClearRgb[C] + A / 2) / A, 0, 255);
      *Out++ = static_cast<std::uint8_t>(V);
    }
    *Out++ = static_cast<std::uint8_t>(A);
    return Out;
  }
};

// Reads the Across*Width by Down*Height framebuffer from the top, strip by
// strip, and writes Height rows of Width pixels.
bool StreamRows(int Width, int Height, int Across, int Down, const PixelRule& Rule, PngStream& Png) {
  const int SourceWidth = Width * Across, SourceHeight = Height * Down;
  const std::size_t SourceRow = static_cast<std::size_t>(SourceWidth) * 4;
  const int StripRows = std::max(1, static_cast<int>(kStripBytes / SourceRow) / Down) * Down;
  std::vector<std::uint8_t> Strip(SourceRow * static_cast<std::size_t>(std::min(StripRows, SourceHeight)));
  std::vector<std::uint8_t> Row(static_cast<std::size_t>(Width) * (Rule.Alpha ? 4 : 3));
  const unsigned Count = static_cast<unsigned>(Across * Down);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int Top = 0; Top < SourceHeight; Top += StripRows) {
    const int Rows = std::min(StripRows, SourceHeight - Top);
    // OpenGL counts rows from the bottom: this strip's top row is its last.
    glReadPixels(0, SourceHeight - Top - Rows, SourceWidth, Rows, GL_RGBA, GL_UNSIGNED_BYTE, Strip.data());
    for (int R = 0; R < Rows / Down; ++R) {
      std::uint8_t* Out = Row.data();
      for (int X = 0; X < Width; ++X) {
        unsigned Sum[4] = {0, 0, 0, 0};
        for (int J = 0; J < Down; ++J) {
          const std::uint8_t* In = Strip.data() + static_cast<std::size_t>(Rows - 1 - (R * Down + J)) * SourceRow +
                                   static_cast<std::size_t>(X) * Across * 4;
          for (int I = 0; I < Across * 4; ++I) Sum[I % 4] += In[I];
        }
        Out = Rule.Put(Out, Sum, Count);
      }
      if (!Png.WriteRow(Row.data())) return false;
    }
  }
  return true;
}

}  // namespace

int RenderPng(const SnapshotOptions& Options, ScenePainter Paint, OutputFile& Out, std::string& Error) {
  const int Width = Options.Width, Height = Options.Height;
  // Multisampling where Mesa offers the count and can hold the buffer;
  // supersampling in its place otherwise, where the larger picture fits.
  std::string NoMultisample;
  int Across = 1, Down = 1;
  const auto SupersampleFits = [&] {
    SampleGrid(Options.Samples, Across, Down);
    if (Width * Across <= OffscreenContext::kMaxSide && Height * Down <= OffscreenContext::kMaxSide) return true;
    std::string Why = "with " + std::to_string(Options.Samples) + " samples";
    if (!NoMultisample.empty()) Why += " multisampled, " + NoMultisample + "; supersampled,";
    Error = TooLargeText(Options, Why + " drawn as a " + std::to_string(Width * Across) + "x" +
                                      std::to_string(Height * Down) + " picture, past the framebuffer's " +
                                      std::to_string(OffscreenContext::kMaxSide) + " a side");
    return false;
  };
  OffscreenContext Context;
  // The size and the sample count are held against Mesa's limits on a
  // one-pixel context first: an impossible pair is refused at once, not
  // after a full-size framebuffer (a gigabyte at 16384x16384) is made.
  bool Multisample = false;
  if (Options.Samples > 1) {
    if (!Context.Create(1, 1)) {
      Error = "cannot draw offscreen: " + Context.Error();
      return 1;
    }
    Multisample =
        MultisampleOffered(Options.Samples) && WithinLimits(Options.Samples, Width, Height, NoMultisample);
    if (!Multisample && !SupersampleFits()) return 2;
  }
  if (!Context.Create(Width * Across, Height * Down)) {
    Error = "cannot draw offscreen: " + Context.Error();
    return 1;
  }
  // Within the limits Mesa may still not complete the multisampled buffer
  // (too much memory): supersampling is tried in its place then.
  MultisampleTarget Target;
  if (Multisample && !Target.Create(Options.Samples, Width, Height, NoMultisample)) {
    Multisample = false;
    if (!SupersampleFits()) return 2;
    if (!Context.Create(Width * Across, Height * Down)) {
      Error = "cannot draw offscreen: " + Context.Error();
      return 1;
    }
  }
  LoadSceneTransform();
  if (!SetViewport(Options, Across, Down, Error)) return 2;

  const GLenum Code = Paint();
  if (Code != GL_NO_ERROR) {
    Error = PaintErrorText(Code);
    return 1;
  }
  if (Multisample) Target.Resolve();

  GLfloat Clear[4] = {1, 1, 1, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, Clear);
  PixelRule Rule{Options.Background == Backdrop::Transparent, {}};
  for (int C = 0; C < 3; ++C) Rule.ClearRgb[C] = static_cast<int>(std::lround(std::clamp(Clear[C], 0.0f, 1.0f) * 255));
  PngStream Png;
  auto ToOutput = [&Out](const void* Data, std::size_t Size) { return Out.Write(Data, Size); };
  if (!Png.Begin(ToOutput, Width, Height, Rule.Alpha) || !StreamRows(Width, Height, Across, Down, Rule, Png) ||
      !Png.End()) {
    Error = !Out.Error().empty() ? Out.Error() : Png.Error();
    return 1;
  }
  return 0;
}
