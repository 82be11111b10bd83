/*
 * Looks at windows that belong to other programs and may vanish between two requests, so the
 * lookups run under an IgnoreXErrors guard and turn a failed request into an empty result.
 * FindWindows walks the tree down from the root and compares names through TextProperty;
 * WaitForWindow repeats that walk until a match is viewable. AnnounceWindowManager, at the end,
 * goes the other way: it writes the root properties by which programs recognize a window manager.
 */
#include "harness/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace xtest {

namespace {

// Either property is enough, since a program may set only one of them. The match is exact and byte
// for byte.
bool HasName(Display* Dpy, Window W, const std::string& Name) {
  for (const char* Property : {"_NET_WM_NAME", "WM_NAME"}) {
    auto Text = TextProperty(Dpy, W, Property);
    if (Text && *Text == Name) return true;
  }
  return false;
}

// Adds W before its descendants, so an outer window comes ahead of an inner one with the same
// name. It relies on the guard its caller FindWindows holds.
void CollectNamed(Display* Dpy, Window W, const std::string& Name, std::vector<Window>& Found) {
  if (HasName(Dpy, W, Name)) Found.push_back(W);
  Window Root = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned Count = 0;
  // A window that went away since its parent was listed ends only this branch; its siblings are
  // still visited.
  if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) return;
  for (unsigned I = 0; I < Count; ++I) CollectNamed(Dpy, Children[I], Name, Found);
  if (Children) XFree(Children);
}

}  // namespace

Atom AtomOf(Display* Dpy, const char* Name) { return XInternAtom(Dpy, Name, False); }

std::vector<Window> FindWindows(Display* Dpy, const std::string& Name) {
  IgnoreXErrors Guard(Dpy);
  std::vector<Window> Found;
  CollectNamed(Dpy, DefaultRootWindow(Dpy), Name, Found);
  return Found;
}

// Returns the first match that is shown, or 0 when Timeout runs out. Windows with the right name
// that are not viewable are passed over, and the tree is searched afresh on each try.
Window WaitForWindow(Display* Dpy, const std::string& Name, Milliseconds Timeout) {
  Window Result = 0;
  WaitUntil(
      [&] {
        for (Window W : FindWindows(Dpy, Name))
          if (IsShown(Dpy, W)) {
            Result = W;
            return true;
          }
        return false;
      },
      Timeout);
  return Result;
}

bool IsShown(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XWindowAttributes Attributes;
  // IsViewable requires every ancestor to be mapped as well: a mapped window inside an unmapped
  // frame does not count as shown.
  return XGetWindowAttributes(Dpy, W, &Attributes) && Attributes.map_state == IsViewable;
}

// Climbs until the parent is the root. A client inside a manager's frame gives the frame, an
// unframed one gives itself, and the root, whose parent is 0, gives the root.
Window TopLevelOf(Display* Dpy, Window Client) {
  IgnoreXErrors Guard(Dpy);
  Window W = Client;
  for (;;) {
    Window Root = 0, Parent = 0;
    Window* Children = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) return W;
    if (Children) XFree(Children);
    if (Parent == Root || Parent == 0) return W;
    W = Parent;
  }
}

Rect RootGeometry(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XWindowAttributes Attributes;
  // A window that is gone gives an empty Rect, not an error.
  if (!XGetWindowAttributes(Dpy, W, &Attributes)) return {};
  int X = 0, Y = 0;
  Window Child = 0;
  // The outer corner: translate the window's origin, then step out over its border.
  XTranslateCoordinates(Dpy, W, Attributes.root, 0, 0, &X, &Y, &Child);
  const int Border = Attributes.border_width;
  // The server's width and height leave the border out. With an origin at 105,125, a border of 5
  // and a size of 200x100, the result is 100,120 and 210x110.
  return {X - Border, Y - Border, Attributes.width + 2 * Border, Attributes.height + 2 * Border};
}

std::optional<std::string> TextProperty(Display* Dpy, Window W, const char* Name) {
  IgnoreXErrors Guard(Dpy);
  XTextProperty Property{};
  if (!XGetTextProperty(Dpy, W, &Property, AtomOf(Dpy, Name)) || !Property.value)
    return std::nullopt;
  std::optional<std::string> Result;
  const Atom Utf8 = AtomOf(Dpy, "UTF8_STRING");
  if (Property.encoding == XA_STRING || Property.encoding == Utf8) {
    // Taken byte for byte: the test wants to see exactly what was stored.
    Result = std::string(reinterpret_cast<const char*>(Property.value), Property.nitems);
  } else {
    char** List = nullptr;
    int Count = 0;
    // A positive result counts characters that could not be converted and still comes with a list,
    // so only negative ones are failures. Of several strings the first is kept.
    if (Xutf8TextPropertyToTextList(Dpy, &Property, &List, &Count) >= Success && Count > 0)
      Result = List[0];
    if (List) XFreeStringList(List);
  }
  XFree(Property.value);
  return Result;
}

std::vector<long> LongProperty(Display* Dpy, Window W, const char* Name) {
  IgnoreXErrors Guard(Dpy);
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<long> Result;
  // Reads up to 4 MiB and, with False, leaves the property in place for its other readers.
  if (XGetWindowProperty(Dpy, W, AtomOf(Dpy, Name), 0, 1 << 20, False, AnyPropertyType, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Data && Format == 32) {
    // Xlib stores format 32 items as longs even where long has 64 bits, so the data must be walked
    // as long and not as a 32-bit type.
    const long* Items = reinterpret_cast<const long*>(Data);
    Result.assign(Items, Items + Count);
  }
  if (Data) XFree(Data);
  return Result;
}

std::optional<std::pair<std::string, std::string>> ClassHint(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XClassHint Hint{};
  if (!XGetClassHint(Dpy, W, &Hint)) return std::nullopt;
  // The instance name comes first, then the class. Both are copied before Xlib's strings are
  // freed, and a missing one becomes "".
  std::pair<std::string, std::string> Result(Hint.res_name ? Hint.res_name : "",
                                             Hint.res_class ? Hint.res_class : "");
  if (Hint.res_name) XFree(Hint.res_name);
  if (Hint.res_class) XFree(Hint.res_class);
  return Result;
}

// The first item of WM_STATE is the state: 0 withdrawn, 1 normal, 3 iconic. A window without the
// property gives nothing, which differs from 0.
std::optional<long> WmState(Display* Dpy, Window W) {
  auto State = LongProperty(Dpy, W, "WM_STATE");
  if (State.empty()) return std::nullopt;
  return State[0];
}

}  // namespace xtest

namespace xtest {

Window AnnounceWindowManager(Display* Dpy, const std::vector<const char*>& Supported) {
  const Window Root = DefaultRootWindow(Dpy);
  // Only one client at a time may select SubstructureRedirect on a root, so this needs a screen
  // that no manager holds.
  XSelectInput(Dpy, Root, SubstructureRedirectMask | SubstructureNotifyMask);
  const Window Check = XCreateSimpleWindow(Dpy, Root, -10, -10, 1, 1, 0, 0, 0);
  const long CheckId = static_cast<long>(Check);
  // The root names the check window and the check window names itself; by that second step
  // programs tell a live manager from a property left behind by one that ended.
  for (Window W : {Root, Check})
    XChangeProperty(Dpy, W, AtomOf(Dpy, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&CheckId), 1);
  std::vector<long> Atoms;
  for (const char* Name : Supported) Atoms.push_back(static_cast<long>(AtomOf(Dpy, Name)));
  XChangeProperty(Dpy, Root, AtomOf(Dpy, "_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Atoms.data()), static_cast<int>(Atoms.size()));
  // Everything is on the server when this returns, so a program started next finds the
  // announcement complete.
  XSync(Dpy, False);
  return Check;
}

}  // namespace xtest
