// Internal to platform/a11y: the ATK objects a screen reader reads through
// atk-bridge: the application, its top-level windows, and in them labels,
// images and push buttons. Each is an AtkObject of this module's own
// types, with the interfaces its kind needs (Component everywhere but the
// application; Window, Text, Image or Action), answering from a plain
// record (TNodeData) that the module fills.
//
// Needs from the caller: one thread; X requests made while answering (a
// node's place on the screen) go through the display of its window. Does
// not: know of forms or the error box.
#pragma once

#include <X11/Xlib.h>
#include <atk/atk.h>

#include <functional>
#include <string>
#include <vector>

enum class TNodeKind { Application, TopLevel, Label, Image, Button };

struct TNodeData {
  TNodeKind Kind = TNodeKind::Application;
  Display* Dpy = nullptr;  // of the window the node is in
  Window Win = None;
  // Where it is in that window; Whole: the window's whole client area,
  // whatever its size now.
  bool Whole = false;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::string Text;             // a label's text (UTF-8)
  std::function<void()> Press;  // a button's action
  std::vector<AtkObject*> Children;  // held references
  bool Modal = false;     // a window that keeps the others from input
  bool Active = false;    // a window with the keyboard
  bool Default = false;   // the button Return presses
  bool Focused = false;   // the control with the keyboard
  bool Defunct = false;   // its window has gone
};

// A new object of Kind with Role and Name under Parent (none: the
// application), its record Data; the caller holds the one reference.
AtkObject* NewAccessibleNode(TNodeData Data, AtkRole Role, const std::string& Name, AtkObject* Parent);
// The record of an object NewAccessibleNode made.
TNodeData& NodeData(AtkObject* Object);
