// The one routine for a top-level window's identity; see identity.h.
#include "platform/x11/identity.h"

#include <X11/Xatom.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/properties.h"
#include "platform/x11/startup_notification.h"

namespace {

// Keeps one identity for the whole program and writes a given identity onto a window as
// properties. SetWindowIdentity works from its argument alone and does not read the shared value,
// so a caller that wants the program's identity passes ProgramIdentity() itself.
TWindowIdentity Program;

}  // namespace

void SetProgramIdentity(const TWindowIdentity& Identity) { Program = Identity; }

const TWindowIdentity& ProgramIdentity() { return Program; }

void SetWindowIdentity(Display* Dpy, Window W, const TWindowIdentity& Identity) {
  std::string Instance = Identity.Instance.empty() ? program_invocation_short_name : Identity.Instance;
  std::string Class = Identity.Class;
  // With both names empty and an executable called "editor", the instance is "editor" and the
  // class "Editor".
  if (Class.empty()) {
    Class = Instance;
    if (!Class.empty() && Class[0] >= 'a' && Class[0] <= 'z') Class[0] = static_cast<char>(Class[0] - 'a' + 'A');
  }
  SetClassHint(Dpy, W, Instance, Class);
  SetWMHints(Dpy, W, ApplicationLeader());

  // _NET_WM_PID is only meaningful with the machine it belongs to.
  char Host[256] = {};
  // The last byte is held back, so the zeroed buffer stays terminated even if a long name is cut.
  if (gethostname(Host, sizeof Host - 1) == 0) {
    XChangeProperty(Dpy, W, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Host), static_cast<int>(std::strlen(Host)));
    SetLongProperty(Dpy, W, AtomsOf(Dpy).NetWmPid, XA_CARDINAL, {static_cast<long>(getpid())});
  }

  // Xlib takes format 32 data as an array of long, whatever its width, so the count is in items,
  // not bytes.
  if (!Identity.Icon.empty())
    XChangeProperty(Dpy, W, AtomsOf(Dpy).NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Identity.Icon.data()),
                    static_cast<int>(Identity.Icon.size()));

  SetStartupId(Dpy, W);
}
