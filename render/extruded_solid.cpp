// The extruded-solid rule. Needs a current context and the colour set by the
// caller; sends only glBegin/glVertex3f/glEnd, allocates nothing and keeps no
// state between calls.
#include "render/extruded_solid.h"

#include <cstddef>

namespace {

void SendFace(const ExtrudedSolid& Solid, GLfloat Z, GLenum Mode) {
  for (const FacePiece& Piece : Solid.Pieces) {
    glBegin(Mode);
    for (const Point& P : Piece.Points) {
      glVertex3f(static_cast<GLfloat>(P.X), static_cast<GLfloat>(P.Y), Z);
    }
    glEnd();
  }
}

void SendWalls(const WallPath& Path, GLfloat T, GLenum Mode) {
  const std::size_t N = Path.Points.size();
  for (std::size_t I = 0; I < N; ++I) {
    const Point& A = Path.Points[I];
    // The last index pairs with the first: the closing wall comes last.
    const Point& B = Path.Points[I + 1 < N ? I + 1 : 0];
    const GLfloat AX = static_cast<GLfloat>(A.X), AY = static_cast<GLfloat>(A.Y);
    const GLfloat BX = static_cast<GLfloat>(B.X), BY = static_cast<GLfloat>(B.Y);
    glBegin(Mode);
    glVertex3f(AX, AY, 0.0f);
    glVertex3f(BX, BY, 0.0f);
    glVertex3f(BX, BY, T);
    glVertex3f(AX, AY, T);
    glEnd();
  }
}

}  // namespace

void DrawExtrudedSolid(const ExtrudedSolid& Solid, std::int32_t Thickness, GLenum Mode) {
  const GLfloat T = static_cast<GLfloat>(Thickness);
  SendFace(Solid, 0.0f, Mode);
  for (const WallPath& Path : Solid.Paths) SendWalls(Path, T, Mode);
  SendFace(Solid, T, Mode);
}
