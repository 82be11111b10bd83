// Quarvel Logo: one window showing the Quarvel emblem and name, drawn with
// OpenGL on every expose until the window is closed.
#include <errno.h>

#include "app/main_form.h"
#include "platform/framework/application.h"
#include "platform/framework/fpu.h"
#include "platform/process/standard_streams.h"

// Before any other start-up code of ours runs: nothing ever traps, and no
// file or connection of ours takes the number of a closed standard stream.
[[gnu::constructor(101)]] static void PrepareTheProcess() {
  OpenMissingStandardStreams();
  // Started with an empty argv[0] (execve allows it), every message would
  // begin with a bare ": ".
  if (*program_invocation_short_name == '\0') program_invocation_short_name = const_cast<char*>("quarvel");
  SetProgramFloatingPointMode();
}

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
