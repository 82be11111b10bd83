// One look at a top-level window; see placement_look.h.
#include "platform/x11/placement_look.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/x11/atoms.h"

namespace {

// An XCB reply, freed with free() as XCB wants; empty when the request
// failed (the window gone), its error freed too.
template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T, class Cookie, class Fetch>
TReply<T> Collect(xcb_connection_t* Connection, Cookie C, Fetch F) {
  xcb_generic_error_t* Error = nullptr;
  TReply<T> Reply(F(Connection, C, &Error), &std::free);
  std::free(Error);
  return Reply;
}

// Frames are a window or two deep; anything deeper is not a manager's.
constexpr int kMaxFrameDepth = 8;

struct TWalk {
  bool Exists = false;
  TRootRect Client;
  bool Framed = false;
  TRootRect Outer;
  xcb_window_t Top = XCB_NONE;
  std::optional<xcb_visualid_t> TopVisual;  // asked only for frames without extents
  int TopDepth = 0;
  bool HoldsScreen = false;
  std::optional<TFrameExtents> Published;
};

// The client's place and its frame window's, with whatever else this look
// asks for sent in the first round.
TWalk Walk(Display* Dpy, Window W, bool ReadExtents, bool ReadTopVisual) {
  xcb_connection_t* C = XGetXCBConnection(Dpy);
  const xcb_window_t Root = static_cast<xcb_window_t>(DefaultRootWindow(Dpy));
  const xcb_window_t Client = static_cast<xcb_window_t>(W);
  const auto TreeCookie = xcb_query_tree(C, Client);
  const auto GeometryCookie = xcb_get_geometry(C, Client);
  const auto PlaceCookie = xcb_translate_coordinates(C, Client, Root, 0, 0);
  const auto RootCookie = xcb_get_window_attributes(C, Root);
  xcb_get_property_cookie_t ExtentsCookie{};
  if (ReadExtents)
    ExtentsCookie = xcb_get_property(C, 0, Client, static_cast<xcb_atom_t>(AtomsOf(Dpy).NetFrameExtents),
                                     XCB_ATOM_CARDINAL, 0, 4);
  auto Tree = Collect<xcb_query_tree_reply_t>(C, TreeCookie, xcb_query_tree_reply);
  auto Geometry = Collect<xcb_get_geometry_reply_t>(C, GeometryCookie, xcb_get_geometry_reply);
  auto Place = Collect<xcb_translate_coordinates_reply_t>(C, PlaceCookie, xcb_translate_coordinates_reply);
  auto RootAttributes = Collect<xcb_get_window_attributes_reply_t>(C, RootCookie, xcb_get_window_attributes_reply);
  TReply<xcb_get_property_reply_t> Extents(nullptr, &std::free);
  if (ReadExtents) Extents = Collect<xcb_get_property_reply_t>(C, ExtentsCookie, xcb_get_property_reply);

  TWalk Seen;
  // Some client holds SubstructureRedirect on the root, which only one may.
  Seen.HoldsScreen = RootAttributes && (RootAttributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
  if (!Tree || !Geometry || !Place) return Seen;
  Seen.Exists = true;
  const int Border = Geometry->border_width;
  Seen.Client = {Place->dst_x - Border, Place->dst_y - Border, Geometry->width + 2 * Border,
                 Geometry->height + 2 * Border};
  Seen.Outer = Seen.Client;
  if (Extents && Extents->type == XCB_ATOM_CARDINAL && Extents->format == 32 &&
      xcb_get_property_value_length(Extents.get()) == 16) {
    const auto* Items = static_cast<const std::uint32_t*>(xcb_get_property_value(Extents.get()));
    const auto Sane = [](std::uint32_t V) { return static_cast<int>(std::min<std::uint32_t>(V, 1000)); };
    Seen.Published = TFrameExtents{Sane(Items[0]), Sane(Items[1]), Sane(Items[2]), Sane(Items[3])};
  }
  // Up the frame windows to the root's child, one round a level.
  xcb_window_t Parent = Tree->parent;
  for (int Level = 0; Parent != Root && Parent != XCB_NONE && Level < kMaxFrameDepth; ++Level) {
    const auto UpCookie = xcb_query_tree(C, Parent);
    const auto FrameCookie = xcb_get_geometry(C, Parent);
    xcb_get_window_attributes_cookie_t AttributesCookie{};
    if (ReadTopVisual) AttributesCookie = xcb_get_window_attributes(C, Parent);
    auto Up = Collect<xcb_query_tree_reply_t>(C, UpCookie, xcb_query_tree_reply);
    auto Frame = Collect<xcb_get_geometry_reply_t>(C, FrameCookie, xcb_get_geometry_reply);
    TReply<xcb_get_window_attributes_reply_t> Attributes(nullptr, &std::free);
    if (ReadTopVisual)
      Attributes = Collect<xcb_get_window_attributes_reply_t>(C, AttributesCookie, xcb_get_window_attributes_reply);
    if (!Up || !Frame) break;  // the frame went meanwhile: the next event looks again
    if (Up->parent == Root) {
      const int FrameBorder = Frame->border_width;
      Seen.Framed = true;
      Seen.Top = Parent;
      Seen.Outer = {Frame->x, Frame->y, Frame->width + 2 * FrameBorder, Frame->height + 2 * FrameBorder};
      Seen.TopDepth = Frame->depth;
      if (Attributes) Seen.TopVisual = Attributes->visual;
      break;
    }
    Parent = Up->parent;
  }
  return Seen;
}

// The alpha bits of a pixel of the visual at depth 32; 0 when it has none.
std::uint32_t AlphaMask(Display* Dpy, xcb_visualid_t Id, int VisualDepth) {
  if (VisualDepth != 32) return 0;
  XVisualInfo Template{};
  Template.visualid = Id;
  int Count = 0;
  // Xlib holds the screens' visuals since the connection opened: no request.
  XVisualInfo* Found = XGetVisualInfo(Dpy, VisualIDMask, &Template, &Count);
  if (Found == nullptr) return 0;
  const unsigned long Colour = Found[0].red_mask | Found[0].green_mask | Found[0].blue_mask;
  XFree(Found);
  return static_cast<std::uint32_t>(0xFFFFFFFFul & ~Colour);
}

// The 32-bit pixels of a row or column of a depth-32 window, in the server's
// byte order.
struct TPixels {
  TReply<xcb_get_image_reply_t> Reply{nullptr, &std::free};
  bool MostSignificantFirst = false;
  std::uint32_t At(int I) const {
    const std::uint8_t* P = xcb_get_image_data(Reply.get()) + 4 * I;
    return MostSignificantFirst ? std::uint32_t(P[0]) << 24 | P[1] << 16 | P[2] << 8 | P[3]
                                : std::uint32_t(P[3]) << 24 | P[2] << 16 | P[1] << 8 | P[0];
  }
  int Count() const { return Reply ? xcb_get_image_data_length(Reply.get()) / 4 : 0; }
};

// The frame a user sees round the client inside the frame window: from the
// client's edges out to the last opaque pixel, along the row and the column
// through the client's middle. Nothing while nothing of it is opaque.
std::optional<TFrameExtents> OpaqueFrame(Display* Dpy, const TWalk& Seen, std::uint32_t Alpha) {
  xcb_connection_t* C = XGetXCBConnection(Dpy);
  const int X = Seen.Client.X - Seen.Outer.X, Y = Seen.Client.Y - Seen.Outer.Y;
  const int Width = Seen.Client.Width, Height = Seen.Client.Height;
  const int OuterWidth = Seen.Outer.Width, OuterHeight = Seen.Outer.Height;
  if (Width <= 0 || Height <= 0 || OuterWidth <= 0 || OuterHeight <= 0) return std::nullopt;
  const auto RowCookie = xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Seen.Top, 0, static_cast<int16_t>(Y + Height / 2),
                                       static_cast<uint16_t>(OuterWidth), 1, ~0u);
  const auto ColumnCookie = xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Seen.Top, static_cast<int16_t>(X + Width / 2),
                                          0, 1, static_cast<uint16_t>(OuterHeight), ~0u);
  const bool Msb = xcb_get_setup(C)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  TPixels Row{Collect<xcb_get_image_reply_t>(C, RowCookie, xcb_get_image_reply), Msb};
  TPixels Column{Collect<xcb_get_image_reply_t>(C, ColumnCookie, xcb_get_image_reply), Msb};
  if (Row.Count() < OuterWidth || Column.Count() < OuterHeight) return std::nullopt;
  const auto Opaque = [Alpha](const TPixels& Line, int I) { return (Line.At(I) & Alpha) == Alpha; };
  int Left = 0, Right = OuterWidth - 1, Upper = 0, Lower = OuterHeight - 1;
  while (Left < X && !Opaque(Row, Left)) ++Left;
  while (Right >= X + Width && !Opaque(Row, Right)) --Right;
  while (Upper < Y && !Opaque(Column, Upper)) ++Upper;
  while (Lower >= Y + Height && !Opaque(Column, Lower)) --Lower;
  // A frame not drawn yet is transparent throughout, the client's own
  // pixels excepted.
  if (Left >= X && Upper >= Y) return std::nullopt;
  return TFrameExtents{X - Left, Right + 1 - X - Width, Y - Upper, Lower + 1 - Y - Height};
}

}  // namespace

TPlacementLook LookAtWindow(Display* Dpy, Window W, bool ManagerKeepsExtents) {
  const TWalk Seen = Walk(Dpy, W, ManagerKeepsExtents, !ManagerKeepsExtents);
  TPlacementLook Look;
  Look.Exists = Seen.Exists;
  Look.ManagerHoldsScreen = Seen.HoldsScreen;
  Look.ManagerKeepsExtents = ManagerKeepsExtents;
  Look.Client = Seen.Client;
  Look.Framed = Seen.Framed;
  Look.Outer = Seen.Outer;
  Look.Published = Seen.Published;
  const int ScreenNumber = DefaultScreen(Dpy);
  Look.Screen = {0, 0, DisplayWidth(Dpy, ScreenNumber), DisplayHeight(Dpy, ScreenNumber)};
  if (Seen.Framed && Seen.TopVisual) {
    const std::uint32_t Alpha = AlphaMask(Dpy, *Seen.TopVisual, Seen.TopDepth);
    Look.FrameHasAlpha = Alpha != 0;
    if (Look.FrameHasAlpha) Look.Opaque = OpaqueFrame(Dpy, Seen, Alpha);
  }
  return Look;
}

bool OuterFrameOf(Display* Dpy, Window W, TRootRect& Frame) {
  const TWalk Seen = Walk(Dpy, W, false, false);
  if (!Seen.Exists) return false;
  Frame = Seen.Outer;
  return true;
}
