// Quarvel Logo: one window showing the Quarvel emblem and name, drawn with
// OpenGL on every expose until the window is closed.
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <span>

#include "app/identity.h"
#include "app/main_form.h"
#include "platform/framework/application.h"
#include "platform/framework/fpu.h"
#include "platform/process/standard_streams.h"
#include "platform/text/escape.h"

// Before any other start-up code of ours runs: nothing ever traps, and no
// file or connection of ours takes the number of a closed standard stream.
[[gnu::constructor(101)]] static void PrepareTheProcess() {
  OpenMissingStandardStreams();
  // Started with an empty argv[0] (execve allows it), every message would
  // begin with a bare ": ".
  if (*program_invocation_short_name == '\0') program_invocation_short_name = const_cast<char*>("quarvel");
  SetProgramFloatingPointMode();
}

int main(int argc, char** argv) {
  // The two answers a user expects of any program; they need no display.
  // Every other argument is ignored: the program takes none.
  const TCommandLineRequest Request = CommandLineRequest({argv + 1, static_cast<std::size_t>(argc - 1)});
  if (Request != TCommandLineRequest::ShowWindow) {
    const bool Help = Request == TCommandLineRequest::Help;
    if (const int Code = WriteToStandardOutput(Help ? ProgramUsage() : ProgramVersion())) {
      const std::string What = Help ? "help text" : "version";
      std::fputs(MessageLine(program_invocation_short_name, "cannot write the " + What + ": " + std::strerror(Code))
                     .c_str(),
                 stderr);
      return 1;
    }
    return 0;
  }
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
