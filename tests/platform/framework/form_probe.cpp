// A bare form on the real platform layer, for the window tests: the main
// window's placement and size, caption "Form Probe", no drawing of its own,
// and a log of its events (one line each, to the file FORM_PROBE_LOG names):
//   "create <hidden|visible>"   OnCreate, after asking for the window
//   "paint"                     OnPaint
//   "destroy <hidden|visible> <exists|gone>"   OnDestroy
// FORM_PROBE_VISUAL=glx makes OnCreate create the window with a GLX visual,
// as setting a pixel format does. FORM_PROBE_FAIL=create|paint|destroy makes
// that handler raise after logging (a paint only the first time);
// FORM_PROBE_FAIL=every-paint makes every paint raise the same error,
// FORM_PROBE_FAIL=numbered-paint the first two paints each a new one
// ("... failed 1", "... failed 2").
// FORM_PROBE_X_ERRORS=1 makes OnCreate issue, outside any error scope,
// two MapWindow and one UnmapWindow requests for a window no one has.
//
// Needs from the caller: a display. Does not: use OpenGL beyond choosing a
// visual.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/framework/application.h"
#include "platform/framework/exception.h"
#include "platform/framework/form.h"
#include "platform/x11/window.h"

namespace {

std::string Setting(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr ? Value : "";
}

void Log(const std::string& Line) {
  const std::string Path = Setting("FORM_PROBE_LOG");
  if (Path.empty()) return;
  if (FILE* File = std::fopen(Path.c_str(), "a")) {
    std::fprintf(File, "%s\n", Line.c_str());
    std::fclose(File);
  }
}

class TProbeForm : public TForm {
 public:
  TProbeForm() {
    Left = 332;
    Top = 168;
    Width = 200;
    Height = 224;
    Caption = "Form Probe";
    OnCreate = [this](TObject*) { FormCreate(); };
    OnPaint = [this](TObject*) { FormPaint(); };
    OnDestroy = [this](TObject*) { FormDestroy(); };
  }

 private:
  // "hidden"/"visible" and "exists"/"gone", as the server sees the window.
  std::string WindowState() {
    XWindowAttributes Attributes;
    HWND Window = Handle();
    if (Window->Id == 0 || !XGetWindowAttributes(Window->Dpy, Window->Id, &Attributes))
      return "hidden gone";
    return std::string(Attributes.map_state == IsUnmapped ? "hidden" : "visible") + " exists";
  }

  void FormCreate() {
    HWND Window = Handle();
    if (Setting("FORM_PROBE_VISUAL") == "glx") {
      int Attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
      XVisualInfo* Info = glXChooseVisual(Window->Dpy, DefaultScreen(Window->Dpy), Attributes);
      if (Info == nullptr || !RealizeFormWindow(Window, Info->visual, Info->depth))
        throw Exception("no GLX visual");
      XFree(Info);
    }
    const std::string State = WindowState();
    Log("create " + State.substr(0, State.find(' ')));
    if (Setting("FORM_PROBE_X_ERRORS") == "1") {
      // Requests of the program's own that fail, with nobody asking.
      constexpr ::Window NoWindow = 0x1fffff0;
      XMapWindow(Window->Dpy, NoWindow);
      XMapWindow(Window->Dpy, NoWindow);
      XUnmapWindow(Window->Dpy, NoWindow);
      XFlush(Window->Dpy);
    }
    if (Setting("FORM_PROBE_FAIL") == "create") throw Exception("Probe create failed 42");
  }

  void FormPaint() {
    Log("paint");
    if (Setting("FORM_PROBE_FAIL") == "every-paint") throw Exception("Probe paint failed 43");
    if (Setting("FORM_PROBE_FAIL") == "numbered-paint" && Paints_ < 2)
      throw Exception("Probe paint failed " + std::to_string(++Paints_));
    if (Setting("FORM_PROBE_FAIL") == "paint" && !PaintFailed_) {
      PaintFailed_ = true;
      throw Exception("Probe paint failed 42");
    }
  }

  void FormDestroy() {
    Log("destroy " + WindowState());
    if (Setting("FORM_PROBE_FAIL") == "destroy") throw Exception("Probe destroy failed 42");
  }

  bool PaintFailed_ = false;
  int Paints_ = 0;
};

TProbeForm* ProbeForm = nullptr;

}  // namespace

int main() {
  Application->Initialize();
  Application->CreateForm(ProbeForm);
  Application->Run();
  return 0;
}
