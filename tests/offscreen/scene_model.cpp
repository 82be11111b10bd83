// SceneModel: the paint's primitives projected by the scene transform worked
// out by hand (not read back from GL), each polygon filled as a fan from its
// first vertex, tested at nine points around every pixel centre.
//
// Needs from the caller: see scene_model.h. Does not: use OpenGL.
#include "scene_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/emblem.h"
#include "render/lettering.h"
#include "render/scene.h"

namespace {

const double kCos10 = std::cos(10.0 * std::numbers::pi / 180.0);
const double kSin10 = std::sin(10.0 * std::numbers::pi / 180.0);

// The centre and eight points around it, a third of a pixel away.
constexpr double kReach = 1.0 / 3.0;
constexpr double kSampleDx[9] = {0, -kReach, 0, kReach, -kReach, kReach, -kReach, 0, kReach};
constexpr double kSampleDy[9] = {0, -kReach, -kReach, -kReach, 0, 0, kReach, kReach, kReach};
constexpr unsigned kAllSamples = (1u << 9) - 1;

double Cross(double Ax, double Ay, double Bx, double By, double Px, double Py) {
  return (Bx - Ax) * (Py - Ay) - (By - Ay) * (Px - Ax);
}

}  // namespace

ScreenPoint Project(double X, double Y, double Z, int Width, int Height) {
  return {X * Width / 200.0, -(Y * kCos10 - Z * kSin10) * Height / 200.0};
}

RgbImage::Pixel PixelOf(Shade S) {
  switch (S) {
    case Shade::White:
      return {255, 255, 255};
    case Shade::Red:
      return {255, 0, 0};
    case Shade::Black:
      return {0, 0, 0};
  }
  return {};
}

const char* NameOf(Shade S) {
  switch (S) {
    case Shade::White:
      return "white";
    case Shade::Red:
      return "red";
    case Shade::Black:
      return "black";
  }
  return "?";
}

SceneModel::SceneModel(int Width, int Height)
    : Width_(Width),
      Height_(Height),
      BlackSamples_(static_cast<std::size_t>(Width) * Height),
      RedSamples_(static_cast<std::size_t>(Width) * Height) {
  const double T = kSceneThickness;
  auto At = [&](double X, double Y, double Z) {
    const ScreenPoint P = Project(X, Y, Z, Width, Height);
    return Vertex{P.X, P.Y};
  };

  // Each cylinder as its two caps and the quadrilaterals of its side; the
  // side's small overlap at the seam changes nothing on screen.
  for (const CylinderRow& C : kCylinders) {
    auto Rim = [&](int I, double Z) {
      const double A = 2.0 * std::numbers::pi * I / C.Segments;
      return At(C.CenterX + C.Radius * std::cos(A), C.CenterY + C.Radius * std::sin(A), Z);
    };
    std::vector<Vertex> Bottom, Top;
    for (int I = 0; I < C.Segments; ++I) {
      Bottom.push_back(Rim(I, 0));
      Top.push_back(Rim(I, T));
      Fill({Rim(I, 0), Rim(I + 1, 0), Rim(I + 1, T), Rim(I, T)}, false);
    }
    Fill(Bottom, false);
    Fill(Top, false);
  }

  // Every solid as the extrusion rule sends it: its pieces at both depths
  // and one quadrilateral per wall-path edge.
  auto Solid = [&](const ExtrudedSolid& S) {
    for (double Z : {0.0, T}) {
      for (const FacePiece& Piece : S.Pieces) {
        std::vector<Vertex> Polygon;
        for (const Point& P : Piece.Points) Polygon.push_back(At(P.X, P.Y, Z));
        Fill(Polygon, true);
      }
    }
    for (const WallPath& Path : S.Paths) {
      const std::size_t N = Path.Points.size();
      for (std::size_t I = 0; I < N; ++I) {
        const Point& A = Path.Points[I];
        const Point& B = Path.Points[(I + 1) % N];
        Fill({At(A.X, A.Y, 0), At(B.X, B.Y, 0), At(B.X, B.Y, T), At(A.X, A.Y, T)}, true);
      }
    }
  };
  for (const ExtrudedSolid& S : RingSegments()) Solid(S);
  for (const Letter& L : Letters()) Solid(L.Placed);
}

void SceneModel::Fill(const std::vector<Vertex>& Polygon, bool Black) {
  std::vector<unsigned>& Samples = Black ? BlackSamples_ : RedSamples_;
  for (std::size_t K = 1; K + 1 < Polygon.size(); ++K) {
    const Vertex& A = Polygon[0];
    const Vertex& B = Polygon[K];
    const Vertex& C = Polygon[K + 1];
    const double Area = Cross(A.X, A.Y, B.X, B.Y, C.X, C.Y);
    if (std::abs(Area) < 1e-9) continue;  // a sliver OpenGL does not fill either
    const int X0 = std::max(0, static_cast<int>(std::floor(std::min({A.X, B.X, C.X}) - 1)));
    const int X1 = std::min(Width_ - 1, static_cast<int>(std::ceil(std::max({A.X, B.X, C.X}) + 1)));
    const int Y0 = std::max(0, static_cast<int>(std::floor(std::min({A.Y, B.Y, C.Y}) - 1)));
    const int Y1 = std::min(Height_ - 1, static_cast<int>(std::ceil(std::max({A.Y, B.Y, C.Y}) + 1)));
    const double Sign = Area > 0 ? 1.0 : -1.0;
    for (int Row = Y0; Row <= Y1; ++Row) {
      for (int Column = X0; Column <= X1; ++Column) {
        unsigned& Bits = Samples[static_cast<std::size_t>(Row) * Width_ + Column];
        for (int S = 0; S < 9; ++S) {
          const double Px = Column + 0.5 + kSampleDx[S];
          const double Py = Row + 0.5 + kSampleDy[S];
          if (Sign * Cross(A.X, A.Y, B.X, B.Y, Px, Py) >= 0 && Sign * Cross(B.X, B.Y, C.X, C.Y, Px, Py) >= 0 &&
              Sign * Cross(C.X, C.Y, A.X, A.Y, Px, Py) >= 0)
            Bits |= 1u << S;
        }
      }
    }
  }
}

std::optional<Shade> SceneModel::At(int Column, int Row) const {
  const std::size_t I = static_cast<std::size_t>(Row) * Width_ + Column;
  const unsigned Black = BlackSamples_[I];
  const unsigned Red = RedSamples_[I];
  if (Black == kAllSamples) return Shade::Black;
  if (Black != 0) return std::nullopt;
  if (Red == kAllSamples) return Shade::Red;
  if (Red != 0) return std::nullopt;
  return Shade::White;
}

bool SceneModel::Overlaps(int Column, int Row) const {
  const std::size_t I = static_cast<std::size_t>(Row) * Width_ + Column;
  return BlackSamples_[I] == kAllSamples && RedSamples_[I] == kAllSamples;
}
