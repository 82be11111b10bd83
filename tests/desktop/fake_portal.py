#!/usr/bin/python3
"""A Settings portal of the test's own on the session bus: owns
org.freedesktop.portal.Desktop and answers Settings.Read (and ReadOne) for
org.freedesktop.appearance's color-scheme and contrast with the numbers
given, as xdg-desktop-portal does (Read: a variant in a variant).

    fake_portal.py COLOR_SCHEME CONTRAST
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

values = {"color-scheme": int(sys.argv[1]), "contrast": int(sys.argv[2])}


def call(connection, sender, path, interface, method, args, invocation):
    namespace, key = args.unpack()
    if namespace != "org.freedesktop.appearance" or key not in values:
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        return
    value = GLib.Variant("u", values[key])
    if method == "Read":
        value = GLib.Variant("v", value)
    invocation.return_value(GLib.Variant("(v)", (value,)))


def acquired(connection, name):
    print("ready", flush=True)


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
bus.register_object("/org/freedesktop/portal/desktop", info, call, lambda *a: GLib.Variant("u", 2), None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
