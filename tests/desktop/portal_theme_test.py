#!/usr/bin/python3
"""The error box under the Settings portal's appearance: a dark scheme
gives the dark face, higher contrast the black one, no preference (or no
portal) the classic light grey. The portal is the test's own
(fake_portal.py), on a session bus of the test's own; the box's colour is
read from the server (ImageMagick's import), and each picture is kept beside the test.

    portal_theme_test.py QUARVEL_EXE [CASE...]
"""
import os
import subprocess
import sys
import unittest

from screen_reader_test import HANG_GUARD, TITLE, Server, in_private_session, pump_until  # noqa: F401

HERE = os.path.dirname(os.path.abspath(__file__))
QUARVEL = sys.argv[1] if len(sys.argv) > 1 else "quarvel"


def face_of(server, window):
    """The colour at (2, 2) of the window, as "srgb(r,g,b)", and its picture (PNG)."""
    picture = subprocess.run(["import", "-silent", "-window", window, "png:-"], env=server.env(),
                             capture_output=True, timeout=HANG_GUARD).stdout
    return subprocess.run(["convert", "png:-", "-format", "%[pixel:p{2,2}]", "info:"], input=picture,
                          capture_output=True, timeout=HANG_GUARD).stdout.decode().strip(), picture


class PortalTheme(unittest.TestCase):
    def run_case(self, name, portal, face):
        started = []
        try:
            if portal is not None:
                fake = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_portal.py")] +
                                        [str(n) for n in portal], stdout=subprocess.PIPE, text=True)
                started.append(fake)
                self.assertEqual(fake.stdout.readline().strip(), "ready")
            server = Server(glx=False)
            started.append(server.process)
            program = subprocess.Popen([QUARVEL], env=server.env(), stderr=subprocess.DEVNULL)
            started.append(program)
            box = server.window(TITLE)
            self.assertIsNotNone(box, "no box")
            seen, picture = face_of(server, box)
            with open("portal_theme_" + name + ".png", "wb") as kept:
                kept.write(picture)
            self.assertEqual(seen, face)
        finally:
            for process in reversed(started):
                process.terminate()
                process.wait(HANG_GUARD)
                if process.stdout:
                    process.stdout.close()

    def test_dark_scheme(self):
        self.run_case("dark", (1, 0), "srgb(32,32,32)")

    def test_higher_contrast(self):
        self.run_case("high_contrast", (0, 1), "srgb(0,0,0)")

    def test_higher_contrast_and_dark(self):
        self.run_case("high_contrast_dark", (1, 1), "srgb(0,0,0)")

    def test_light_scheme(self):
        self.run_case("light", (2, 0), "srgb(240,240,240)")

    def test_no_portal(self):
        self.run_case("no_portal", None, "srgb(240,240,240)")


if __name__ == "__main__":
    if os.environ.get("QUARVEL_A11Y_SESSION") != "1":
        sys.exit(in_private_session())
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
