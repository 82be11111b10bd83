// Quarvel Logo: one window showing the Quarvel emblem and name, drawn with
// OpenGL on every expose until the window is closed.
#include "app/main_form.h"
#include "platform/framework/application.h"
#include "platform/framework/fpu.h"

// Before any other start-up code runs, so that nothing ever traps.
[[gnu::constructor(101)]] static void MaskFloatingPointExceptions() {
  SetProgramFloatingPointMode();
}

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
