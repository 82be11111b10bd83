// The replay loop: one switch per recorded call, straight into the GL. It is
// kept as bare as the stream allows, since it stands for the cost of the GL
// calls alone.
#include <GL/gl.h>

#include "bench/paint_stream.h"

unsigned ReplayPaintStream(const std::vector<GlOp>& Stream) {
  GLenum Code = GL_NO_ERROR;
  for (const GlOp& Op : Stream) {
    switch (Op.Code) {
      case GlOpCode::ClearColor: glClearColor(Op.A[0], Op.A[1], Op.A[2], Op.A[3]); break;
      case GlOpCode::Clear: glClear(static_cast<GLbitfield>(Op.A[0])); break;
      case GlOpCode::Color3f: glColor3f(Op.A[0], Op.A[1], Op.A[2]); break;
      case GlOpCode::Begin: glBegin(static_cast<GLenum>(Op.A[0])); break;
      case GlOpCode::Vertex3f: glVertex3f(Op.A[0], Op.A[1], Op.A[2]); break;
      case GlOpCode::End: glEnd(); break;
      case GlOpCode::GetError: Code = glGetError(); break;
    }
  }
  return Code;
}
