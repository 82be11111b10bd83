#!/usr/bin/python3
"""The program as a screen reader reads it (python3-pyatspi, as Orca does),
and the accessibility bus while no assistive technology is on.

    screen_reader_test.py QUARVEL_EXE [CASE...]
runs itself again inside dbus-run-session, with a runtime folder of its own
(where the accessibility bus puts its socket), so that runs side by side do
not meet. Each case starts its own Xvfb (-displayfd) and ends everything it
started by its process id. The session bus's accessibility launcher (at-spi2-core's
org.a11y.Bus) is turned on or off with org.a11y.Status's IsEnabled."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

QUARVEL = sys.argv[1] if len(sys.argv) > 1 else "quarvel"
HANG_GUARD = 30  # seconds; a guard against hanging, not a speed goal
TITLE = os.path.basename(QUARVEL)  # the box's caption: the program's file name


def session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION)


def set_status(enabled):
    session_bus().call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", enabled))),
        None, Gio.DBusCallFlags.NONE, -1, None)


def a11y_address():
    reply = session_bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    None, None, Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def pump_until(predicate, guard=HANG_GUARD):
    """Serves GLib (the reader's events) until predicate() holds; its last value."""
    end = time.monotonic() + guard
    context = GLib.MainContext.default()
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        while context.iteration(False):
            pass
        time.sleep(0.02)


class Server:
    """Xvfb on a display number it picks itself."""

    def __init__(self, glx):
        read, write = os.pipe()
        args = ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1024x768x24"]
        if not glx:
            args += ["-extension", "GLX"]
        self.process = subprocess.Popen(args, pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def env(self, **extra):
        return dict(os.environ, DISPLAY=self.display, **extra)

    def run(self, *args):
        return subprocess.run(list(args), env=self.env(), timeout=HANG_GUARD, capture_output=True, text=True)

    def window(self, name):
        """The window of that name, once it is mapped; None if it never is."""
        found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$")
        lines = found.stdout.split()
        return lines[0] if found.returncode == 0 and lines else None

    def end(self):
        self.process.terminate()
        self.process.wait()


class Program:
    def __init__(self, server, env=None):
        self.process = subprocess.Popen([QUARVEL], env=env or server.env(), stderr=subprocess.PIPE, text=True)

    def alive(self):
        return self.process.poll() is None

    def end(self):
        if self.alive():
            self.process.terminate()
        self.process.wait(HANG_GUARD)


def our_application(pid):
    """The program's node on the bus, found as a reader finds applications."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass  # an application leaving as we look
    return None


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def states(node):
    return {s for s in Atspi.StateType.__enum_values__.values() if node.get_state_set().contains(s)}


def child_by_role(node, role):
    for child in children(node):
        if child.get_role() == role:
            return child
    return None


class ScreenReader(unittest.TestCase):
    def setUp(self):
        self.started = []

    def tearDown(self):
        for thing in reversed(self.started):
            thing.end()

    def start_server(self, glx):
        server = Server(glx)
        self.started.append(server)
        return server

    def start_program(self, server, env=None):
        program = Program(server, env)
        self.started.append(program)
        return program

    def test_box_read_and_dismissed_by_its_action(self):
        set_status(True)
        heard = []
        listener = Atspi.EventListener.new(lambda event: heard.append((event.type, event.source)))
        listener.register("window:activate")
        listener.register("object:state-changed:focused")
        server = self.start_server(glx=False)
        program = self.start_program(server)
        pid = program.process.pid

        alert = pump_until(lambda: (lambda app: app and child_by_role(app, Atspi.Role.ALERT))(our_application(pid)))
        self.assertIsNotNone(alert, "no alert on the accessibility bus")
        app = our_application(pid)
        self.assertEqual(app.get_name(), TITLE)
        self.assertEqual(alert.get_name(), TITLE)
        self.assertIn(Atspi.StateType.MODAL, states(alert))

        label = child_by_role(alert, Atspi.Role.LABEL)
        self.assertIsNotNone(label)
        # The Text interface, which Atspi's accessible carries itself.
        self.assertEqual(label.get_text(0, -1), "ChoosePixelFormat failed 2000.")
        self.assertEqual(label.get_character_count(), len("ChoosePixelFormat failed 2000."))
        icon = child_by_role(alert, Atspi.Role.IMAGE)
        self.assertIsNotNone(icon)
        self.assertTrue(icon.get_image_description())

        button = child_by_role(alert, Atspi.Role.PUSH_BUTTON)
        self.assertIsNotNone(button)
        self.assertEqual(button.get_name(), "OK")
        # Focused once the box has the keyboard (no manager: it takes it).
        self.assertTrue(pump_until(lambda: Atspi.StateType.FOCUSED in states(button)))
        self.assertIn(Atspi.StateType.IS_DEFAULT, states(button))
        # The button's place is inside the box's.
        box = alert.get_extents(Atspi.CoordType.SCREEN)
        place = button.get_extents(Atspi.CoordType.SCREEN)
        self.assertTrue(box.x <= place.x and place.x + place.width <= box.x + box.width, (box, place))
        self.assertTrue(box.y <= place.y and place.y + place.height <= box.y + box.height, (box, place))

        # A reader hears the box activated and its button focused.
        self.assertTrue(pump_until(lambda: any(t == "window:activate" and s.get_name() == TITLE for t, s in heard)),
                        heard)
        self.assertTrue(pump_until(lambda: any(t.startswith("object:state-changed:focused") and s.get_name() == "OK"
                                               for t, s in heard)), heard)

        self.assertEqual(button.get_n_actions(), 1)
        self.assertTrue(button.do_action(0))
        # The box goes, the program goes on: its main window is there.
        frame = pump_until(lambda: (lambda a: a and child_by_role(a, Atspi.Role.FRAME))(our_application(pid)))
        self.assertIsNotNone(frame, "the main window did not come after the box")
        self.assertIsNone(child_by_role(our_application(pid), Atspi.Role.ALERT))
        self.assertTrue(program.alive())
        self.assertIsNotNone(server.window("Logo Quarvel"))

    def test_main_window_is_a_frame_with_its_picture(self):
        set_status(True)
        server = self.start_server(glx=True)
        program = self.start_program(server)
        frame = pump_until(
            lambda: (lambda app: app and child_by_role(app, Atspi.Role.FRAME))(our_application(program.process.pid)))
        self.assertIsNotNone(frame, "no frame on the accessibility bus")
        self.assertEqual(frame.get_name(), "Logo Quarvel")
        self.assertIsNone(child_by_role(our_application(program.process.pid), Atspi.Role.ALERT))
        image = child_by_role(frame, Atspi.Role.IMAGE)
        self.assertIsNotNone(image)
        self.assertEqual(image.get_name(), "Quarvel logo")
        self.assertEqual(image.get_image_description(), "Quarvel logo")
        shown = frame.get_extents(Atspi.CoordType.SCREEN)
        self.assertGreater(shown.width, 0)

    def test_appears_when_turned_on_while_running(self):
        set_status(False)
        server = self.start_server(glx=True)
        program = self.start_program(server)
        self.assertIsNotNone(server.window("Logo Quarvel"))
        self.assertIsNone(our_application(program.process.pid))
        set_status(True)
        frame = pump_until(
            lambda: (lambda app: app and child_by_role(app, Atspi.Role.FRAME))(our_application(program.process.pid)))
        self.assertIsNotNone(frame, "turned on, the program did not appear")
        self.assertEqual(frame.get_name(), "Logo Quarvel")


class BusOff(unittest.TestCase):
    """No reader: the accessibility bus never hears of the program. Atspi is
    not used here: it would connect to that bus itself."""

    def test_off_no_connection_to_the_accessibility_bus(self):
        set_status(False)
        address = a11y_address()
        # A monitor of the bus hears every connection arrive (the bus's
        # NameOwnerChanged for each new unique name).
        monitor = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        arrived = []

        def note(connection, message, incoming):
            if message.get_member() == "NameOwnerChanged":
                name, old, new = message.get_body().unpack()
                if name.startswith(":") and not old and new:
                    arrived.append(name)
            return message

        monitor.add_filter(note)
        monitor.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                          "BecomeMonitor", GLib.Variant("(asu)", (["type='signal',member='NameOwnerChanged'"], 0)),
                          None, Gio.DBusCallFlags.NONE, -1, None)
        # A caller of our own proves the monitor hears arrivals.
        probe = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        probe_name = probe.get_unique_name()
        probe.close_sync(None)
        self.assertTrue(pump_until(lambda: probe_name in arrived), "the monitor hears no arrival")
        server = Server(glx=False)
        try:
            program = Program(server)
            self.assertIsNotNone(server.window(TITLE), "no box")
            subprocess.run(["xdotool", "key", "Return"], env=server.env(), timeout=HANG_GUARD)
            main = server.window("Logo Quarvel")
            self.assertIsNotNone(main)
            subprocess.run(["xdotool", "windowclose", main], env=server.env(), timeout=HANG_GUARD)
            self.assertEqual(program.process.wait(HANG_GUARD), 0, program.process.stderr.read())
        finally:
            server.end()
        # Whatever the bus sent the monitor before the program ended has come.
        pump_until(lambda: False, guard=1)
        self.assertEqual([name for name in arrived if name != probe_name], [])



class DeadOrSilentBus(unittest.TestCase):
    """A session bus that is gone, or that accepts and never answers: the
    box comes and goes as always and the program ends as always."""

    def run_with_bus(self, address):
        server = Server(glx=False)
        try:
            program = Program(server, server.env(DBUS_SESSION_BUS_ADDRESS=address))
            self.assertIsNotNone(server.window(TITLE), "no box")
            subprocess.run(["xdotool", "key", "Return"], env=server.env(), timeout=HANG_GUARD)
            main = server.window("Logo Quarvel")
            self.assertIsNotNone(main, "the box was not dismissed")
            subprocess.run(["xdotool", "windowclose", main], env=server.env(), timeout=HANG_GUARD)
            self.assertEqual(program.process.wait(HANG_GUARD), 0, program.process.stderr.read())
        finally:
            server.end()

    def test_dead_bus(self):
        with tempfile.TemporaryDirectory() as folder:
            self.run_with_bus("unix:path=" + os.path.join(folder, "gone"))

    def test_silent_bus(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "silent")
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(path)
            listener.listen(8)
            try:
                self.run_with_bus("unix:path=" + path)
            finally:
                listener.close()


def in_private_session():
    """Runs this script again on a session bus of its own; its status."""
    runtime = tempfile.mkdtemp(prefix="quarvel-a11y-")
    try:
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QUARVEL_A11Y_SESSION="1")
        return subprocess.run(["dbus-run-session", "--", "/usr/bin/python3"] + sys.argv, env=env).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("QUARVEL_A11Y_SESSION") != "1":
        sys.exit(in_private_session())
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
