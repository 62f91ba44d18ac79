"""The real program's window: full screen, black, named MIR-DOVA; it ends on a close request or
a termination signal with status 0, and stops at once with a clear message without a display.
Its message box (opened here with VERSION) closes on OK and on the usual keys.

Run: python3 test_window.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BLACK = (0, 0, 0)
NAVY = (0, 0, 128)  # the caption bar of a message box

# The VERSION item of the menu in a 1024 x 768 window: the middle of its 200 x 40 rectangle.
VERSION_ITEM = (512, 484)
OK_WIDTH = 75


def find_message_box(screen):
    """(caption row, (x, y) of the middle of OK) of the open message box, or None.

    The box stands in the middle of the window: its caption bar crosses the middle column, and
    its OK button is the first row below it with a black run exactly as wide as the button (its
    outline; no text makes such a run)."""
    middle = screen.width // 2
    captions = [y for y in range(screen.height) if screen.pixel(middle, y) == NAVY]
    if not captions:
        return None
    for y in range(captions[-1] + 1, screen.height):
        run_start = None
        for x in range(middle - 150, middle + 151):
            black = screen.pixel(x, y) == BLACK
            if black and run_start is None:
                run_start = x
            elif not black and run_start is not None:
                if x - run_start == OK_WIDTH:
                    return captions[0], (run_start + OK_WIDTH // 2, y + 11)
                run_start = None
    return None


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.display = harness.Xvfb(1024, 768).start()
        self.addCleanup(self.display.stop)

    def start_program(self):
        program = harness.Program(self.display).start()
        self.addCleanup(program.stop)
        program.find_window()
        return program

    def test_covers_the_screen_in_black_and_is_named(self):
        program = self.start_program()
        self.assertEqual(program.geometry(), (0, 0, 1024, 768))
        self.assertEqual(program.window_name(), "MIR-DOVA")
        # The menu sits in the middle and the results panel top-left; the lower corners of the
        # window stay black from the start on.
        screen = self.display.screenshot()
        self.assertEqual(screen.region_colours(0, 668, 100, 768), {BLACK})
        self.assertEqual(screen.region_colours(924, 668, 1024, 768), {BLACK})
        self.assertTrue(program.running(), program.stderr())

    def test_a_close_request_ends_it_with_status_0(self):
        if not harness.CLOSE_TOOL:
            self.skipTest("no --close-tool given")
        program = self.start_program()
        program.request_close()
        self.assertEqual(program.wait(timeout=5), 0, program.stderr())

    def test_sigterm_sigint_and_sighup_end_it_with_status_0(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                program = self.start_program()
                program.signal(number)
                self.assertEqual(program.wait(timeout=5), 0, program.stderr())

    def test_sigpipe_does_not_end_it(self):
        if not harness.CLOSE_TOOL:
            self.skipTest("no --close-tool given")
        program = self.start_program()
        program.signal(signal.SIGPIPE)
        # Still there and answering: the close request that follows ends it as EXIT does.
        harness.wait_for_screen(self.display, lambda s: s.pixel(*VERSION_ITEM) != BLACK, 10,
                                "the menu")
        self.assertTrue(program.running(), program.stderr())
        program.request_close()
        self.assertEqual(program.wait(timeout=5), 0, program.stderr())

    def wait_for_box_open(self):
        return harness.wait_until(lambda: find_message_box(self.display.screenshot()), 10,
                                  interval=0.1, what="the message box")

    def wait_for_box_closed(self, program):
        harness.wait_until(lambda: find_message_box(self.display.screenshot()) is None, 10,
                           interval=0.1, what="the message box to close")
        self.assertTrue(program.running(), program.stderr())

    def test_the_message_box_closes_on_ok_and_on_its_keys(self):
        program = self.start_program()
        # The menu is drawn 0.1 s after the start; a click before that meets no item.
        x, y = VERSION_ITEM
        harness.wait_until(
            lambda: self.display.screenshot().region_colours(x - 90, y - 15, x + 90, y + 15)
            != {BLACK}, 10, interval=0.1, what="the menu")
        closers = [("click on OK", None), ("Return", "Return"), ("keypad Enter", "KP_Enter"),
                   ("Space", "space"), ("Escape", "Escape")]
        for name, key in closers:
            with self.subTest(close=name):
                self.display.click(*VERSION_ITEM)
                _, ok = self.wait_for_box_open()
                if key is None:
                    self.display.click(*ok)
                else:
                    self.display.key(key)
                self.wait_for_box_closed(program)
        # Other keys and a click beside OK leave it open; a close request ends the program.
        self.display.click(*VERSION_ITEM)
        _, ok = self.wait_for_box_open()
        self.display.key("a")
        self.display.click(ok[0] + OK_WIDTH, ok[1])
        self.assertIsNotNone(find_message_box(self.display.screenshot()))
        if harness.CLOSE_TOOL:
            program.request_close()
            self.assertEqual(program.wait(timeout=5), 0, program.stderr())

    def test_an_error_is_shown_in_a_message_box_and_ends_it_with_status_1(self):
        program = harness.Program(self.display)
        self.addCleanup(program.stop)
        settings = os.path.join(program.config_home, "mirdova", "settings.ini")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write("[HIGHSCORE]\n0=abc\n")  # a stored high score that is not a number
        program.start()
        program.find_window()
        self.wait_for_box_open()
        self.display.key("Return")
        self.assertEqual(program.wait(timeout=5), 1)
        reports = [line for line in program.stderr().splitlines() if line.startswith("mirdova: ")]
        self.assertEqual(len(reports), 1, program.stderr())
        self.assertIn(f'"{settings}"', reports[0])


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_it_stops_at_once_saying_so(self):
        program = harness.Program(None).start()
        self.addCleanup(program.stop)
        status = program.wait(timeout=5)
        self.assertNotEqual(status, 0)
        # Libraries that SDL tries may print their own lines before the program's one.
        lines = program.stderr().splitlines()
        self.assertTrue(any(line.startswith("mirdova: no display: ") for line in lines), lines)


if __name__ == "__main__":
    harness.main()
