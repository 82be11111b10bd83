// The Settings portal's appearance keys; see appearance.h.
#include "platform/desktop/appearance.h"

#include <dbus/dbus.h>
#include <poll.h>

#include <cstdlib>

namespace {

// A Read answer: the value, in one variant or (the portal's older Read)
// a variant in a variant.
std::optional<dbus_uint32_t> Uint32Of(DBusMessage* Reply) {
  DBusMessageIter Value;
  // A reply without arguments gives no value.
  if (!dbus_message_iter_init(Reply, &Value)) return std::nullopt;
  // Unwraps however many variants there are: a uint32 inside two variants takes two turns, a bare
  // one takes none.
  while (dbus_message_iter_get_arg_type(&Value) == DBUS_TYPE_VARIANT) {
    DBusMessageIter Inner;
    dbus_message_iter_recurse(&Value, &Inner);
    Value = Inner;
  }
  // Anything but a uint32 counts as no answer, rather than being read as a number.
  if (dbus_message_iter_get_arg_type(&Value) != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t Result = 0;
  dbus_message_iter_get_basic(&Value, &Result);
  return Result;
}

dbus_uint32_t AskRead(DBusConnection* Connection, const char* Key) {
  DBusMessage* Ask = dbus_message_new_method_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.freedesktop.portal.Settings", "Read");
  if (Ask == nullptr) return 0;
  const char* Namespace = "org.freedesktop.appearance";
  dbus_message_append_args(Ask, DBUS_TYPE_STRING, &Namespace, DBUS_TYPE_STRING, &Key, DBUS_TYPE_INVALID);
  // A portal that is not running is not started for this: that can take
  // seconds, and no running portal means no preference of its.
  dbus_message_set_auto_start(Ask, FALSE);
  dbus_uint32_t Serial = 0;
  dbus_connection_send(Connection, Ask, &Serial);
  dbus_message_unref(Ask);
  // The reply carries this serial, which is how PortalAppearance tells its two answers apart.
  return Serial;
}

}  // namespace

// Blocks the caller until both answers are in, the connection drops or Limit runs out. It uses a
// private connection and its own poll, so it needs no event loop.
std::optional<TAppearance> PortalAppearance(std::chrono::milliseconds Limit) {
  const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (Address == nullptr || *Address == '\0') return std::nullopt;
  DBusError Error;
  dbus_error_init(&Error);
  DBusConnection* Connection = dbus_connection_open_private(Address, &Error);
  dbus_error_free(&Error);
  if (Connection == nullptr) return std::nullopt;
  dbus_connection_set_exit_on_disconnect(Connection, FALSE);
  // Hello first, without waiting for its answer: the bus takes the calls
  // in order.
  DBusMessage* Hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (Hello != nullptr) {
    dbus_connection_send(Connection, Hello, nullptr);
    dbus_message_unref(Hello);
  }
  // Both questions are queued before any waiting, so they share one deadline instead of each
  // having its own.
  const dbus_uint32_t SchemeCall = AskRead(Connection, "color-scheme");
  const dbus_uint32_t ContrastCall = AskRead(Connection, "contrast");
  std::optional<dbus_uint32_t> Scheme, Contrast;
  bool SchemeDone = false, ContrastDone = false;
  using Clock = std::chrono::steady_clock;
  // A steady clock, so that setting the system time neither shortens nor prolongs the wait.
  const Clock::time_point GiveUp = Clock::now() + Limit;
  while (!(SchemeDone && ContrastDone) && dbus_connection_get_is_connected(Connection)) {
    // Popping a message passes its ownership to this loop, hence the unref at the end of each
    // turn.
    while (DBusMessage* Message = dbus_connection_pop_message(Connection)) {
      const dbus_uint32_t To = dbus_message_get_reply_serial(Message);
      // An error reply carries the serial too: it marks the question as done but leaves its value
      // empty, so a missing portal ends the wait early.
      const bool Answer = dbus_message_get_type(Message) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
      if (To == SchemeCall) {
        SchemeDone = true;
        if (Answer) Scheme = Uint32Of(Message);
      } else if (To == ContrastCall) {
        ContrastDone = true;
        if (Answer) Contrast = Uint32Of(Message);
      }
      dbus_message_unref(Message);
    }
    if (SchemeDone && ContrastDone) break;
    // Rounded up, because 0.4 ms cut down to 0 would give up before the deadline.
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(GiveUp - Clock::now()).count();
    int Fd = -1;
    if (Left <= 0 || !dbus_connection_get_unix_fd(Connection, &Fd)) break;
    pollfd Wait{Fd, static_cast<short>(POLLIN | (dbus_connection_has_messages_to_send(Connection) ? POLLOUT : 0)), 0};
    // The result isn't needed: after a timeout or an interrupting signal, the next turn works out
    // the remaining time again.
    poll(&Wait, 1, static_cast<int>(Left));
    // Does the pending input and output, including authentication, without blocking; the queued
    // calls go out from here.
    dbus_connection_read_write(Connection, 0);
  }
  dbus_connection_close(Connection);
  dbus_connection_unref(Connection);
  // One value is enough for a result, and the missing one counts as 0. A scheme of 1 with no
  // contrast gives true and false; a scheme of 2 gives false for the first.
  if (!Scheme && !Contrast) return std::nullopt;
  return TAppearance{Scheme.value_or(0) == 1, Contrast.value_or(0) == 1};
}
