// Internal to platform/: what our top-level windows tell the window manager
// and ask of it, each rule in one place: reading 32-bit properties, whether
// a window manager runs and what it offers, the frame-extents request and
// its wait, the title in both encodings, the hints, and a colour's pixel.
//
// Needs from the caller: an open Display, one thread. Does not: create
// windows or handle their events (top_level.h does).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/geometry.h"

// The 32-bit items of a property, or nothing when it is unset, of another
// type, or the window is gone (the BadWindow is the answer, not a fault).
std::vector<long> LongProperty(Display* Dpy, Window W, Atom Property, Atom Type);
void SetLongProperty(Display* Dpy, Window W, Atom Property, Atom Type, const std::vector<long>& Items);

// Whether an EWMH window manager runs: its check window names itself (a
// stale id left by one that has gone does not). Read once per manager.
bool WindowManagerRuns(Display* Dpy);
// Whether a running EWMH window manager lists Feature in _NET_SUPPORTED.
// Read once per manager.
bool WindowManagerSupports(Display* Dpy, Atom Feature);
// Starts reading what the manager offers, where that is not known yet: the
// answers travel while the caller does other work, and are taken at the
// first question.
void AskWindowManager(Display* Dpy);
// A manager came or went (one of our windows has a new parent): the next
// question reads afresh.
void WindowManagerChanged(Display* Dpy);
// Whether any window manager, EWMH or not (twm), manages the screen: some
// client holds SubstructureRedirect on the root, which only one may.
bool WindowManagerHoldsScreen(Display* Dpy);

// The frame the window manager has put, or will put, round W
// (_NET_FRAME_EXTENTS, each side kept within 0..1000); nothing when unset.
std::optional<TFrameExtents> FrameExtentsOf(Display* Dpy, Window W);
// Asks the window manager how large a frame it will put round W, as it is
// now hinted, before W is mapped, and waits for the answer: long enough for
// a busy machine or a slow link (a second, or twenty round trips where
// those are longer). Asked only of a manager that lists
// _NET_REQUEST_FRAME_EXTENTS; nothing without one, or when it does not
// answer in time.
std::optional<TFrameExtents> RequestFrameExtents(Display* Dpy, Window W);

// The caption as WM_NAME, WM_ICON_NAME, _NET_WM_NAME and _NET_WM_ICON_NAME.
// The last two are UTF-8; WM_NAME and WM_ICON_NAME are Latin-1 (STRING) by
// their definition, and UTF8_STRING, which window managers read as well,
// when the caption has a character Latin-1 cannot hold. Controls and
// ill-formed bytes (a caption made from a file name can hold any) are shown
// escaped, as on stderr: a newline would split the title bar's line.
void SetTitle(Display* Dpy, Window W, const std::string& Caption);

// Position and size as the window manager reads them: the frame's outer
// corner at X, Y (north-west gravity), the client size given; Fixed forbids
// resizing. Position and size count as the user's (USPosition, USSize),
// which managers keep to, unless ChosenByProgram says the program chose
// them (PPosition, PSize), as for a dialog it centres itself.
struct TSizeHints {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Fixed = false;
  bool ChosenByProgram = false;
};
void SetSizeHints(Display* Dpy, Window W, const TSizeHints& Size);
// Takes the keyboard when the manager gives it, starts in the normal state,
// and belongs to the group Leader leads (WM_HINTS' window group and
// WM_CLIENT_LEADER), so that managers treat the program's windows as one
// application's.
void SetWMHints(Display* Dpy, Window W, Window Leader);
// A modal dialog of TransientFor's: transient for it, of the dialog type,
// in the modal state, and offering only move and close, with title and
// border (Motif hints; a manager may still draw buttons of its own).
void SetModalDialog(Display* Dpy, Window W, Window TransientFor);
// WM_CLASS.
void SetClassHint(Display* Dpy, Window W, const std::string& Instance, const std::string& Class);

// The pixel value of Rgb (0xRRGGBB) in the visual: computed from the masks
// on a TrueColor visual (each channel rounded to its width), allocated from
// Cmap on any other, where Allocated then says the caller must free it;
// the nearest colour the colormap holds when it has no free cell.
unsigned long PixelOf(Display* Dpy, Visual* Vis, Colormap Cmap, std::uint32_t Rgb,
                      bool* Allocated = nullptr);
