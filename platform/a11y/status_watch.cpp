// The session bus's word on accessibility; see status_watch.h.
#include "platform/a11y/status_watch.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/event_loop.h"

namespace {

constexpr const char* BusName = "org.a11y.Bus";
constexpr const char* BusPath = "/org/a11y/bus";
constexpr const char* StatusInterface = "org.a11y.Status";
constexpr const char* Properties = "org.freedesktop.DBus.Properties";

// Whether a dictionary of properties (a{sv}) says on.
bool SaysOn(DBusMessageIter& Dictionary) {
  // One true flag is enough, and a false one doesn't undo it: IsEnabled false with
  // ScreenReaderEnabled true gives true. An empty dictionary gives false.
  bool On = false;
  DBusMessageIter Entry;
  dbus_message_iter_recurse(&Dictionary, &Entry);
  for (; dbus_message_iter_get_arg_type(&Entry) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&Entry)) {
    DBusMessageIter Pair;
    dbus_message_iter_recurse(&Entry, &Pair);
    // Each type is checked before its value is read, since dbus_message_iter_get_basic writes
    // whatever type is there into the variable. Entries of another shape are skipped.
    if (dbus_message_iter_get_arg_type(&Pair) != DBUS_TYPE_STRING) continue;
    const char* Name = nullptr;
    dbus_message_iter_get_basic(&Pair, &Name);
    dbus_message_iter_next(&Pair);
    if (dbus_message_iter_get_arg_type(&Pair) != DBUS_TYPE_VARIANT) continue;
    DBusMessageIter Value;
    dbus_message_iter_recurse(&Pair, &Value);
    if (dbus_message_iter_get_arg_type(&Value) != DBUS_TYPE_BOOLEAN) continue;
    dbus_bool_t Flag = FALSE;
    dbus_message_iter_get_basic(&Value, &Flag);
    if ((std::strcmp(Name, "IsEnabled") == 0 || std::strcmp(Name, "ScreenReaderEnabled") == 0) && Flag) On = true;
  }
  return On;
}

// Runs one private connection from the event loop: Prepare offers its socket to the wait, Dispatch
// moves the bytes and hands messages to Filter, and Filter only records that the answer was on.
// Dispatch then calls OnEnabled_, after libdbus has finished with the messages.
class TStatusWatch : public TWaitSource {
 public:
  TStatusWatch(DBusConnection* Connection, std::function<void()> OnEnabled)
      : Connection_(Connection), OnEnabled_(std::move(OnEnabled)) {
    // Keeps libdbus from ending the process when the connection drops.
    dbus_connection_set_exit_on_disconnect(Connection_, FALSE);
    dbus_connection_add_filter(Connection_, &TStatusWatch::Filter, this, nullptr);
    // Queued until the connection is authenticated; the bus takes them in
    // order, Hello first.
    Send(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"), false);
    DBusMessage* Match =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
    // arg0 narrows the match to changes of the status interface, so the bus doesn't wake the
    // program for other properties on that path.
    const char* Rule =
        "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
        "path='/org/a11y/bus',arg0='org.a11y.Status'";
    dbus_message_append_args(Match, DBUS_TYPE_STRING, &Rule, DBUS_TYPE_INVALID);
    Send(Match, false);
    // Asked after the match is in place, so a change made just after the answer still arrives as a
    // signal; the other order would leave a gap.
    DBusMessage* Ask = dbus_message_new_method_call(BusName, BusPath, Properties, "GetAll");
    dbus_message_append_args(Ask, DBUS_TYPE_STRING, &StatusInterface, DBUS_TYPE_INVALID);
    // Filter recognises the answer by this serial; 0 means the question was never sent.
    Asked_ = Send(Ask, true);
    AddWaitSource(*this);
  }
  ~TStatusWatch() override {
    // Taken out of the loop first, then the filter removed, because both hold a pointer to this
    // object. A private connection must be closed before its last reference is dropped.
    RemoveWaitSource(*this);
    dbus_connection_remove_filter(Connection_, &TStatusWatch::Filter, this);
    dbus_connection_close(Connection_);
    dbus_connection_unref(Connection_);
  }
  TStatusWatch(const TStatusWatch&) = delete;
  TStatusWatch& operator=(const TStatusWatch&) = delete;

  int Prepare(std::vector<pollfd>& Fds) override {
    int Fd = -1;
    if (!dbus_connection_get_unix_fd(Connection_, &Fd)) return -1;
    // Write readiness is asked for only while something is queued; an idle socket is nearly always
    // writable and would end every wait at once.
    const short Events = POLLIN | (dbus_connection_has_messages_to_send(Connection_) ? POLLOUT : 0);
    Fds.push_back(pollfd{Fd, Events, 0});
    // Messages already read from the socket no longer make it readable, so 0 asks for no waiting
    // while some are still to be dispatched.
    return dbus_connection_get_dispatch_status(Connection_) == DBUS_DISPATCH_DATA_REMAINS ? 0 : -1;
  }

  void Dispatch(const std::vector<pollfd>& Fds, std::size_t First) override {
    // A timeout of 0 reads and writes what it can without blocking the loop.
    if (First < Fds.size() && Fds[First].revents != 0) dbus_connection_read_write(Connection_, 0);
    while (dbus_connection_dispatch(Connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (!dbus_connection_get_is_connected(Connection_)) {
      // The bus has gone: nothing more will come.
      RemoveWaitSource(*this);
      return;
    }
    if (Enabled_ && !Told_) {
      // Set before the call, so that if OnEnabled_ runs the event loop itself, a nested Dispatch
      // doesn't call it again.
      Told_ = true;
      OnEnabled_();
    }
  }

 private:
  // Sends and lets go of Message; the serial when a reply is wanted.
  dbus_uint32_t Send(DBusMessage* Message, bool Reply) {
    // A message that could not be allocated is skipped and gives 0, which Filter never takes for a
    // real serial.
    if (Message == nullptr) return 0;
    if (!Reply) dbus_message_set_no_reply(Message, TRUE);
    dbus_uint32_t Serial = 0;
    dbus_connection_send(Connection_, Message, &Serial);
    // The connection keeps its own reference while the message is queued.
    dbus_message_unref(Message);
    return Reply ? Serial : 0;
  }

  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* Message, void* Data) {
    auto* Self = static_cast<TStatusWatch*>(Data);
    DBusMessageIter Args;
    const int Type = dbus_message_get_type(Message);
    // Without the test for 0, an unsent question could match a message that has no reply serial.
    if (Type == DBUS_MESSAGE_TYPE_METHOD_RETURN && Self->Asked_ != 0 &&
        dbus_message_get_reply_serial(Message) == Self->Asked_) {
      // GetAll's answer: a{sv}.
      if (dbus_message_iter_init(Message, &Args) && dbus_message_iter_get_arg_type(&Args) == DBUS_TYPE_ARRAY &&
          SaysOn(Args))
        Self->Enabled_ = true;
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (Type == DBUS_MESSAGE_TYPE_SIGNAL && dbus_message_is_signal(Message, Properties, "PropertiesChanged")) {
      // (s a{sv} as): the interface, what changed, what was dropped.
      const char* Interface = nullptr;
      if (dbus_message_iter_init(Message, &Args) && dbus_message_iter_get_arg_type(&Args) == DBUS_TYPE_STRING) {
        dbus_message_iter_get_basic(&Args, &Interface);
        // The order of the tests matters: dbus_message_iter_next moves Args from the interface
        // name to the dictionary of changes, which SaysOn then reads.
        if (std::strcmp(Interface, StatusInterface) == 0 && dbus_message_iter_next(&Args) &&
            dbus_message_iter_get_arg_type(&Args) == DBUS_TYPE_ARRAY && SaysOn(Args))
          Self->Enabled_ = true;
      }
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    // An error (no launcher on this bus: off) or anything else.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  DBusConnection* Connection_;
  std::function<void()> OnEnabled_;
  dbus_uint32_t Asked_ = 0;
  // Goes from false to true and never back; a later "off" is not recorded.
  bool Enabled_ = false;
  bool Told_ = false;
};

// The one watch, owned here; null while nothing is watched.
TStatusWatch* Watch = nullptr;

}  // namespace

bool WatchAccessibilityStatus(std::function<void()> OnEnabled) {
  // A watch that already exists keeps its first callback; the new one is dropped.
  if (Watch != nullptr) return true;
  const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (Address == nullptr || *Address == '\0') return false;
  DBusError Error;
  dbus_error_init(&Error);
  // Connects the socket and nothing more: authentication and every call
  // go on in the event loop's wait, so a bus that never answers costs
  // nothing.
  DBusConnection* Connection = dbus_connection_open_private(Address, &Error);
  dbus_error_free(&Error);
  if (Connection == nullptr) return false;
  Watch = new TStatusWatch(Connection, std::move(OnEnabled));
  return true;
}

void StopWatchingAccessibilityStatus() {
  delete Watch;
  // Cleared so that a later WatchAccessibilityStatus can start afresh; with no watch, both lines
  // do nothing.
  Watch = nullptr;
}
