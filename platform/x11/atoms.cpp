// The atom table; see atoms.h. One table per connection, because atoms are
// the server's: a test's second server, or a connection opened at the
// address of a closed one, must not read the first one's numbers.
#include "platform/x11/atoms.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/x11/per_display.h"

namespace {

// Pairs an atom's name with the TAtoms member that receives its number. The pointer to member lets
// one loop in Intern fill the whole struct, with no separate assignment for each field.
struct TAtomName {
  const char* Name;
  Atom TAtoms::*Slot;
};

// The order of entries is free, because Intern uses the same index for name, number and slot. A
// TAtoms field with no entry here stays None, so a new field needs its line in this table too.
constexpr std::array kNames = {
    TAtomName{"WM_PROTOCOLS", &TAtoms::WmProtocols},
    TAtomName{"WM_DELETE_WINDOW", &TAtoms::WmDeleteWindow},
    TAtomName{"WM_STATE", &TAtoms::WmState},
    TAtomName{"WM_CLIENT_LEADER", &TAtoms::WmClientLeader},
    TAtomName{"_NET_SUPPORTED", &TAtoms::NetSupported},
    TAtomName{"_NET_SUPPORTING_WM_CHECK", &TAtoms::NetSupportingWmCheck},
    TAtomName{"_NET_FRAME_EXTENTS", &TAtoms::NetFrameExtents},
    TAtomName{"_NET_REQUEST_FRAME_EXTENTS", &TAtoms::NetRequestFrameExtents},
    TAtomName{"_NET_ACTIVE_WINDOW", &TAtoms::NetActiveWindow},
    TAtomName{"_NET_WM_PING", &TAtoms::NetWmPing},
    TAtomName{"_NET_WM_SYNC_REQUEST", &TAtoms::NetWmSyncRequest},
    TAtomName{"_NET_WM_SYNC_REQUEST_COUNTER", &TAtoms::NetWmSyncRequestCounter},
    TAtomName{"_NET_WM_NAME", &TAtoms::NetWmName},
    TAtomName{"_NET_WM_ICON_NAME", &TAtoms::NetWmIconName},
    TAtomName{"_NET_WM_ICON", &TAtoms::NetWmIcon},
    TAtomName{"_NET_WM_PID", &TAtoms::NetWmPid},
    TAtomName{"_NET_WM_WINDOW_TYPE", &TAtoms::NetWmWindowType},
    TAtomName{"_NET_WM_WINDOW_TYPE_NORMAL", &TAtoms::NetWmWindowTypeNormal},
    TAtomName{"_NET_WM_WINDOW_TYPE_DIALOG", &TAtoms::NetWmWindowTypeDialog},
    TAtomName{"_NET_WM_STATE", &TAtoms::NetWmState},
    TAtomName{"_NET_WM_STATE_MODAL", &TAtoms::NetWmStateModal},
    TAtomName{"_NET_STARTUP_ID", &TAtoms::NetStartupId},
    TAtomName{"_NET_STARTUP_INFO_BEGIN", &TAtoms::NetStartupInfoBegin},
    TAtomName{"_NET_STARTUP_INFO", &TAtoms::NetStartupInfo},
    TAtomName{"UTF8_STRING", &TAtoms::Utf8String},
    TAtomName{"_MOTIF_WM_HINTS", &TAtoms::MotifWmHints},
    TAtomName{"_QUARVEL_TIMESTAMP", &TAtoms::QuarvelTimestamp},
    TAtomName{"_QUARVEL_PLACEMENT_PENDING", &TAtoms::QuarvelPlacementPending},
    TAtomName{"_QUARVEL_PRESS", &TAtoms::QuarvelPress},
    TAtomName{"CLIPBOARD", &TAtoms::Clipboard},
    TAtomName{"CLIPBOARD_MANAGER", &TAtoms::ClipboardManager},
    TAtomName{"SAVE_TARGETS", &TAtoms::SaveTargets},
    TAtomName{"TARGETS", &TAtoms::Targets},
    TAtomName{"MULTIPLE", &TAtoms::Multiple},
    TAtomName{"ATOM_PAIR", &TAtoms::AtomPair},
    TAtomName{"TEXT", &TAtoms::Text},
    TAtomName{"TIMESTAMP", &TAtoms::Timestamp},
    TAtomName{"_QUARVEL_SELECTION", &TAtoms::QuarvelSelection},
    TAtomName{"_XSETTINGS_SETTINGS", &TAtoms::XSettingsSettings},
    TAtomName{"dialog-error", &TAtoms::DialogErrorBell},
};

// Each TAtoms sits behind its own unique_ptr, so when the vector grows or another display's entry
// is erased only the pointers move. References that AtomsOf has handed out stay good until their
// own display is forgotten.
std::vector<std::pair<Display*, std::unique_ptr<TAtoms>>>& Tables() {
  static std::vector<std::pair<Display*, std::unique_ptr<TAtoms>>> Known;
  return Known;
}

// Runs when the connection closes, registered by AtomsOf. It compares the pointer only and makes
// no X call. Erasing the entry frees the table, so a reference kept from AtomsOf dangles
// afterwards.
void Forget(Display* Dpy) {
  std::erase_if(Tables(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
}

std::unique_ptr<TAtoms> Intern(Display* Dpy) {
  std::array<char*, kNames.size()> Names;
  // XInternAtoms takes an array of plain char pointers but does not write to the names, so casting
  // away const from the literals is harmless.
  for (std::size_t I = 0; I < kNames.size(); ++I) Names[I] = const_cast<char*>(kNames[I].Name);
  std::array<Atom, kNames.size()> Values{};
  // False (only_if_exists) makes the server create a name it has not seen yet, instead of
  // returning None for it.
  XInternAtoms(Dpy, Names.data(), static_cast<int>(Names.size()), False, Values.data());
  auto Table = std::make_unique<TAtoms>();
  // Numbers come back in the order of the names: kNames[2] is WM_STATE, so Values[2] lands in
  // WmState.
  for (std::size_t I = 0; I < kNames.size(); ++I) (*Table).*kNames[I].Slot = Values[I];
  return Table;
}

}  // namespace

const TAtoms& AtomsOf(Display* Dpy) {
  auto& Known = Tables();
  const auto Found = std::find_if(Known.begin(), Known.end(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
  if (Found != Known.end()) return *Found->second;
  // Reached only when Dpy has no table yet, so later calls for the same connection neither
  // register again nor ask the server.
  WhenDisplayCloses(Dpy, Forget);
  Known.emplace_back(Dpy, Intern(Dpy));
  return *Known.back().second;
}
