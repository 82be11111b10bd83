/*
 * Imitates the window-system side of a main window. The Win32 and WGL functions here, apart from
 * SetLastError, append a Call to one static State, and those that can fail then ask Failing(),
 * which holds that newest entry against the injected failures. A match leaves its error code in
 * the state, where GetLastError() finds it. A Call also notes how long gl_recorder's log was at
 * that moment, which lets AllCallNames() merge the two logs. The form and canvas members record
 * nothing.
 */
#include "harness/fake_platform.h"

#include <algorithm>

#include "harness/gl_recorder.h"
#include "platform/framework/form.h"

// Fake records behind the handles: nothing looks inside them but this file.
struct TXWindow {
  TForm* Owner;
};
struct HDC__ {
  int Serial;
};
struct HGLRC__ {
  int Serial;
};

namespace fake_platform {
namespace {

struct Failure {
  std::string Name;
  DWORD Error;
  // Null matches the call on whatever device context. Otherwise the recorded DC must be this one,
  // so GetDC, recorded without a DC, cannot match.
  HDC OnlyOn;
};

struct State {
  std::vector<Call> Calls;
  std::vector<Failure> Failures;
  DWORD LastError = 0;
};

State& S() {
  static State state;
  return state;
}

HDC__ WindowDCRecord{1};
HDC__ CanvasDCRecord{2};
HGLRC__ ContextRecord{1};

void Record(Call C) {
  C.GlCallsBefore = gl_recorder::Calls().size();
  S().Calls.push_back(std::move(C));
}

// True when the latest recorded call must fail; then its error is left.
bool Failing() {
  // Needs a Record() just before it: the newest entry supplies the name and DC, and back() on an
  // empty list is undefined.
  const Call& Last = S().Calls.back();
  // The earliest matching FailOn() wins and stays in the list, so repeated calls go on failing
  // until Reset().
  for (const Failure& F : S().Failures) {
    if (F.Name == Last.Name && (F.OnlyOn == nullptr || F.OnlyOn == Last.DC)) {
      S().LastError = F.Error;
      return true;
    }
  }
  return false;
}

}  // namespace

void Reset() {
  S() = State{};
  // Both logs are cleared together because GlCallsBefore is a position in the recorder's list.
  gl_recorder::Reset();
}

const std::vector<Call>& Calls() { return S().Calls; }

std::vector<std::string> CallNames() {
  std::vector<std::string> Names;
  for (const Call& C : S().Calls) Names.push_back(C.Name);
  return Names;
}

std::vector<std::string> AllCallNames() {
  const std::vector<std::string> Gl = gl_recorder::CallNames();
  std::vector<std::string> Names;
  std::size_t NextGl = 0;
  // With glBegin, glEnd and glFlush recorded and a GetDC whose GlCallsBefore is 2, this loop gives
  // glBegin, glEnd, GetDC and the tail loop adds glFlush. The min keeps the index in range if the
  // recorder was reset on its own since.
  for (const Call& C : S().Calls) {
    while (NextGl < std::min(C.GlCallsBefore, Gl.size())) Names.push_back(Gl[NextGl++]);
    Names.push_back(C.Name);
  }
  while (NextGl < Gl.size()) Names.push_back(Gl[NextGl++]);
  return Names;
}

HDC WindowDC() { return &WindowDCRecord; }
HDC CanvasDC() { return &CanvasDCRecord; }
HGLRC Context() { return &ContextRecord; }

void FailOn(const std::string& Name, DWORD Error, HDC OnlyOn) {
  S().Failures.push_back(Failure{Name, Error, OnlyOn});
}

}  // namespace fake_platform

using fake_platform::Record;
using fake_platform::Failing;

HDC GetDC(HWND Window) {
  Record({.Name = "GetDC", .Window = Window});
  return Failing() ? nullptr : fake_platform::WindowDC();
}

int ReleaseDC(HWND Window, HDC DC) {
  Record({.Name = "ReleaseDC", .Window = Window, .DC = DC});
  return Failing() ? 0 : 1;
}

DWORD GetLastError() {
  Record({.Name = "GetLastError"});
  // Reading does not clear the code, so a second call returns it again.
  return fake_platform::S().LastError;
}

void SetLastError(DWORD Error) { fake_platform::S().LastError = Error; }

int ChoosePixelFormat(HDC DC, const PIXELFORMATDESCRIPTOR* Descriptor) {
  Record({.Name = "ChoosePixelFormat", .DC = DC, .Descriptor = *Descriptor});
  return Failing() ? 0 : fake_platform::kChosenFormat;
}

BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR* Descriptor) {
  Record({.Name = "SetPixelFormat", .DC = DC, .Format = Format, .Descriptor = *Descriptor});
  return Failing() ? FALSE : TRUE;
}

HGLRC wglCreateContext(HDC DC) {
  Record({.Name = "wglCreateContext", .DC = DC});
  return Failing() ? nullptr : fake_platform::Context();
}

BOOL wglMakeCurrent(HDC DC, HGLRC Context) {
  Record({.Name = "wglMakeCurrent", .DC = DC, .Context = Context});
  return Failing() ? FALSE : TRUE;
}

BOOL wglDeleteContext(HGLRC Context) {
  Record({.Name = "wglDeleteContext", .Context = Context});
  return Failing() ? FALSE : TRUE;
}

// The form and its canvas, without a window.

TForm::TForm() : Canvas(new TControlCanvas(*this)), CanvasOwner_(Canvas) {}

TForm::~TForm() { delete Window_; }

HWND TForm::Handle() {
  // Made on the first request and reused, so a form keeps one handle until its destructor deletes
  // it.
  if (Window_ == nullptr) Window_ = new TXWindow{this};
  return Window_;
}

bool TForm::HandleAllocated() const { return Window_ != nullptr; }

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Show() {}

void TForm::BeforeDestruction() {
  if (OnDestroy) OnDestroy(this);
}

TControlCanvas::~TControlCanvas() = default;

HDC TControlCanvas::Handle() {
  DC_ = fake_platform::CanvasDC();
  return DC_;
}

void TControlCanvas::ReleaseHandle() { DC_ = nullptr; }
