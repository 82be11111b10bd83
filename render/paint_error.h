// The message of a paint that left an OpenGL error: "Error in Paint", a
// carriage return, and OpenGL's text for the code (nothing for a code that
// has none). The window shows it in its error box, where the carriage return
// breaks the line; quarvel-snapshot prints it escaped on one line.
//
// Needs from the caller: gluErrorString linked in (GLU, or the recorder in
// tests). Does not: raise, print, or read the error flag.
#pragma once

#include <GL/gl.h>

#include <string>

std::string PaintErrorMessage(GLenum Code);
