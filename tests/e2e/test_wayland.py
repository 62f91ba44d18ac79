"""The real program under Wayland: weston with its x11 backend on a private Xvfb, the program
with SDL_VIDEODRIVER=wayland and no DISPLAY. Its window covers weston's output, the menu answers
the pointer, a whole run completes, its total is stored and the run is recorded with the wayland
driver.

(Weston's headless backend would need no Xvfb, but SDL 2.26 crashes inside SDL_Init on it.)

Run: python3 test_wayland.py --exe build/mirdova
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

W, H = 640, 480
X, Y = W // 2 - 100, H // 2 - 160  # the menu's anchor
YELLOW = (255, 255, 0)  # the words of the menu items in their normal look
BLACK = (0, 0, 0)
RUN_TIMEOUT = 120  # a run lasts about 16 s; the rest keeps a fault from hanging the test


def red(colour):
    """The highlighted item's brush stroke."""
    return colour[0] > 150 and colour[1] < 70 and colour[2] < 100


def cell(item):
    """(left, top, right, bottom) of menu item 0 to 2 on the screen, right and bottom excluded."""
    return X, Y + 200 + 40 * item, X + 200, Y + 240 + 40 * item


class Weston:
    """weston on the display, its x11 backend drawing its one output over the whole screen,
    listening on a socket of its own in a private runtime folder."""

    def __init__(self, display):
        self.display = display
        self.runtime = tempfile.mkdtemp(prefix="mirdova_e2e_wayland.")  # mode 0700
        self.socket = f"mirdova-e2e-{display.number}"
        self.process = None

    def start(self):
        env = self.display.env()
        env["XDG_RUNTIME_DIR"] = self.runtime
        try:
            self.process = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--width={W}", f"--height={H}",
                 "--use-pixman", f"--socket={self.socket}", "--idle-time=0", "--no-config",
                 f"--log={os.path.join(self.runtime, 'weston.log')}"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            raise harness.HarnessError("weston is not installed (Debian package weston)")

        def listening():
            if self.process.poll() is not None:
                raise harness.HarnessError(f"weston ended with status {self.process.returncode}:"
                                           f" {self.log()}")
            return os.path.exists(os.path.join(self.runtime, self.socket))
        harness.wait_until(listening, 20, interval=0.05, what="weston's socket")
        return self

    def client_env(self):
        """The settings of a Wayland client of this weston, with no X display."""
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                "SDL_VIDEODRIVER": "wayland"}

    def log(self):
        return (harness.read_bytes(os.path.join(self.runtime, "weston.log")) or b"").decode(
            "utf-8", "replace")

    def stop(self):
        harness._kill(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandTest(unittest.TestCase):
    def test_a_whole_run_under_weston(self):
        display = harness.Xvfb(W, H).start()
        self.addCleanup(display.stop)
        weston = Weston(display)
        self.addCleanup(weston.stop)  # before the display's stop: cleanups run in reverse
        weston.start()
        program = harness.Program(None, env=weston.client_env())
        self.addCleanup(program.stop)
        program.start()

        # The menu in the middle of the output, in the program's black all around: no part of
        # weston's panel or background shows.
        display.move(W - 1, H - 1)  # weston draws the pointer; keep it off the menu
        menu = harness.wait_for_screen(
            display, lambda s: s.count(lambda c: c == YELLOW, *cell(1)) > 50, 30,
            f"the menu (program: {program.stderr()!r})")
        self.assertTrue(program.running(), program.stderr())
        for left, top, right, bottom in [(201, 0, W, 40), (0, 201, X, H), (X + 200, 201, W, H - 20)]:
            self.assertEqual(menu.region_colours(left, top, right, bottom), {BLACK},
                             (left, top, right, bottom))

        # The pointer's highlight, then START.
        start = ((cell(0)[0] + cell(0)[2]) // 2, (cell(0)[1] + cell(0)[3]) // 2)
        display.move(*start)
        harness.wait_for_screen(display, lambda s: s.count(red, *cell(0)) > 1000, 10,
                                "START highlighted")
        display.click(*start)
        display.move(W - 1, H - 1)
        harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, RUN_TIMEOUT,
                                "the box at the end of the run", interval=0.2)
        display.key("Return")

        settings, runs = harness.wait_for_stored_run(program.config_home, program.state_home,
                                                     program.running)
        self.assertTrue(program.running(), program.stderr())
        stored = settings.decode()
        self.assertRegex(stored, r"^\[HIGHSCORE\]\n0=[1-9][0-9]*\n$")
        self.assertEqual([(r["total"], r["width"], r["height"], r["video_driver"]) for r in runs],
                         [(int(stored.split("=")[1]), W, H, "wayland")])

        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=10), 0, program.stderr())
        # Nothing of the libraries under SDL (libdecor's plugins among them) on standard error.
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    harness.main()
