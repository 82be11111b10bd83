// Internal to platform/: the one X error handler. Every X protocol error is
// recorded here instead of ending the process, as Xlib's default does.
#pragma once

#include <X11/Xlib.h>

// Installs the handler (once per process).
void InstallXErrorHandler();

// Runs XSync and returns the code of the first X error since the last call
// (0 when none), forgetting it.
unsigned char TakeXError(Display* Dpy);

// Like TakeXError, but leaves the error recorded for the next TakeXError: for
// code that must know whether its requests failed while its caller reports
// the error.
unsigned char PeekXError(Display* Dpy);
