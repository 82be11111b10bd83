/*
 * Turns an OpenGL error code into message text through GLU.
 */
#include "render/paint_error.h"

#include <GL/glu.h>

std::string PaintErrorMessage(GLenum Code) {
  std::string Message = "Error in Paint\r";
  // An unknown code yields null, which must not reach +=.
  if (const GLubyte* Text = gluErrorString(Code)) Message += reinterpret_cast<const char*>(Text);
  return Message;
}
