// The clipboard's owner and its hand-off to a manager; see clipboard.h.
#include "platform/x11/clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/per_display.h"

namespace {

struct TClipboard {
  Window Owner = None;  // never mapped, made at the first copy
  std::string Text;     // UTF-8; empty when the clipboard is not ours
  Time Since = CurrentTime;
};

TClipboard Held;

void Notify(Display* Dpy, const XSelectionRequestEvent& Request, Atom Property) {
  XEvent Reply{};
  Reply.xselection.type = SelectionNotify;
  Reply.xselection.display = Dpy;
  Reply.xselection.requestor = Request.requestor;
  Reply.xselection.selection = Request.selection;
  Reply.xselection.target = Request.target;
  Reply.xselection.property = Property;
  Reply.xselection.time = Request.time;
  // A requestor gone meanwhile is no error of ours.
  TXErrorScope Errors(Dpy);
  XSendEvent(Dpy, Request.requestor, False, NoEventMask, &Reply);
  XSync(Dpy, False);
  Errors.Take();
}

bool ConvertMultiple(Display* Dpy, const XSelectionRequestEvent& Request, Atom Property);

// Writes what Target asks for into Property of the requestor; false for a
// target the text is not offered as.
bool Convert(Display* Dpy, const XSelectionRequestEvent& Request, Atom Target, Atom Property) {
  const TAtoms& Atoms = AtomsOf(Dpy);
  if (Target == Atoms.Multiple) return ConvertMultiple(Dpy, Request, Property);
  TXErrorScope Errors(Dpy);
  if (Target == Atoms.Targets) {
    const std::vector<Atom> Offered = {Atoms.Targets, Atoms.Multiple, Atoms.Timestamp, Atoms.Utf8String,
                                       XA_STRING, Atoms.Text};
    XChangeProperty(Dpy, Request.requestor, Property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Offered.data()), static_cast<int>(Offered.size()));
  } else if (Target == Atoms.Timestamp) {
    const long Since = static_cast<long>(Held.Since);
    XChangeProperty(Dpy, Request.requestor, Property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Since), 1);
  } else if (Target == Atoms.Utf8String || Target == XA_STRING || Target == Atoms.Text) {
    // TEXT lets the owner choose: STRING where Latin-1 holds the text.
    const bool Latin1 = Target == XA_STRING || (Target == Atoms.Text && FitsLatin1(Held.Text));
    const std::string Bytes = Latin1 ? Latin1Of(Held.Text) : Held.Text;
    // Small enough for one request: a message box's text always is.
    if (Bytes.size() + 64 > static_cast<std::size_t>(XMaxRequestSize(Dpy)) * 4) return false;
    XChangeProperty(Dpy, Request.requestor, Property, Latin1 ? XA_STRING : Atoms.Utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(Bytes.data()),
                    static_cast<int>(Bytes.size()));
  } else {
    return false;
  }
  XSync(Dpy, False);
  return Errors.Take() == 0;
}

// MULTIPLE (what a clipboard manager asks to save the text): the
// requestor's property lists target and property pairs; each is converted,
// and a pair that cannot be gets None for its property.
bool ConvertMultiple(Display* Dpy, const XSelectionRequestEvent& Request, Atom Property) {
  std::vector<Atom> Pairs;
  {
    TXErrorScope Errors(Dpy);
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(Dpy, Request.requestor, Property, 0, 1 << 16, False, AnyPropertyType, &Type, &Format,
                           &Items, &After, &Data) == Success &&
        Data != nullptr && Format == 32) {
      const auto* Atoms = reinterpret_cast<const Atom*>(Data);
      Pairs.assign(Atoms, Atoms + Items - Items % 2);
    }
    if (Data != nullptr) XFree(Data);
    if (Errors.Take() != 0 || Pairs.empty()) return false;
  }
  for (std::size_t I = 0; I < Pairs.size(); I += 2) {
    const bool Nested = Pairs[I] == AtomsOf(Dpy).Multiple;
    if (Nested || Pairs[I + 1] == None || !Convert(Dpy, Request, Pairs[I], Pairs[I + 1])) Pairs[I + 1] = None;
  }
  TXErrorScope Errors(Dpy);
  XChangeProperty(Dpy, Request.requestor, Property, AtomsOf(Dpy).AtomPair, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Pairs.data()), static_cast<int>(Pairs.size()));
  XSync(Dpy, False);
  return Errors.Take() == 0;
}

void Answer(Display* Dpy, const XSelectionRequestEvent& Request) {
  // ICCCM: a request from before we owned it, or for what we no longer
  // hold, is refused; an obsolete requestor naming no property gets the
  // target's name as the property.
  const bool Ours = !Held.Text.empty() && Request.selection == AtomsOf(Dpy).Clipboard &&
                    (Request.time == CurrentTime || Request.time >= Held.Since);
  const Atom Property = Request.property != None ? Request.property : Request.target;
  Notify(Dpy, Request, Ours && Convert(Dpy, Request, Request.target, Property) ? Property : None);
}

// The owner went with its connection; a later connection starts afresh.
void Forget(Display*) { Held = TClipboard{}; }

bool TakeOwnersEvents(Display* Dpy, XEvent& Event) {
  if (Held.Owner == None || Event.xany.window != Held.Owner) return false;
  if (Event.type == SelectionRequest) Answer(Dpy, Event.xselectionrequest);
  if (Event.type == SelectionClear && Event.xselectionclear.selection == AtomsOf(Dpy).Clipboard) Held.Text.clear();
  return true;
}

}  // namespace

bool SetClipboardText(Display* Dpy, const std::string& Text, Time When) {
  const TAtoms& Atoms = AtomsOf(Dpy);
  if (Held.Owner == None) {
    Held.Owner = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(Dpy, Held.Owner, PropertyChangeMask);
    AddEventFilter(TakeOwnersEvents);
    WhenDisplayCloses(Dpy, Forget);
  }
  XSetSelectionOwner(Dpy, Atoms.Clipboard, Held.Owner, When);
  if (XGetSelectionOwner(Dpy, Atoms.Clipboard) != Held.Owner) return false;
  Held.Text = ValidUtf8(Text);
  Held.Since = When;
  return true;
}

std::string HeldClipboardText() { return Held.Text; }

void SaveClipboard(Display* Dpy) {
  const TAtoms& Atoms = AtomsOf(Dpy);
  if (Held.Owner == None || Held.Text.empty() || XGetSelectionOwner(Dpy, Atoms.Clipboard) != Held.Owner ||
      XGetSelectionOwner(Dpy, Atoms.ClipboardManager) == None) {
    return;
  }
  // The targets worth keeping, as the manager's protocol lets us name them.
  const std::vector<Atom> Keep = {Atoms.Utf8String, XA_STRING, Atoms.Text};
  XChangeProperty(Dpy, Held.Owner, Atoms.QuarvelSelection, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Keep.data()), static_cast<int>(Keep.size()));
  XConvertSelection(Dpy, Atoms.ClipboardManager, Atoms.SaveTargets, Atoms.QuarvelSelection, Held.Owner,
                    Held.Since);
  XFlush(Dpy);
  // The manager answers once it has read every target from us; a manager
  // that hangs must not keep the program from ending.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point GiveUp = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    while (XPending(Dpy) > 0) {
      XEvent Event;
      XNextEvent(Dpy, &Event);
      if (Event.type == SelectionNotify && Event.xselection.requestor == Held.Owner &&
          Event.xselection.selection == Atoms.ClipboardManager)
        return;
      // The program is ending: every other event is dropped.
      TakeOwnersEvents(Dpy, Event);
    }
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(GiveUp - Clock::now()).count();
    if (Left <= 0) return;
    pollfd Connection{ConnectionNumber(Dpy), POLLIN, 0};
    poll(&Connection, 1, static_cast<int>(Left));
  }
}
