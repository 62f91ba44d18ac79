"""A whole measuring run of the real program in a 1024 x 768 window, with its settings in a
temporary folder: START runs the eight tests (the screen shows their drawing, the program keeps a
processor busy), the first run ends with the high-score box (with its information icon), during
which the program draws nothing and does not spin; Return closes it; the settings file holds the
total, the panel's total bar and the menu's high score show it, and a second start of the program
reads it back without writing it. The run is recorded once, with the stored total, and its
counts are printed on standard output.

The program loads anim001.bmp ... anim020.bmp from its own folder in test 8; the build writes them
beside it (target sample_frames).

Run: python3 test_run.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_menu import (H, W, X, Y, centre, highlighted_items, menu_drawn,  # noqa: E402
                       white_ink)

# Eight tests of 20 slices of 0.1 s: about 16 s, on a busy machine a little more.
RUN_TIMEOUT = 60

# Where the menu prints the high score, at (x, y + 330): its digits stand below the label.
NUMBER_REGION = (X, Y + 338, W, Y + 375)
# The panel's total bar: from x = 60 to 60 + Total / 10000, rows 182 to 188.
TOTAL_BAR_ROW = 185


def stored_high_score(path):
    """The text of key 0 in section [HIGHSCORE] of the settings file, or None."""
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif section == "HIGHSCORE" and line.startswith("0="):
                return line[2:]
    return None


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def number_extent(screen):
    """(first column, last column) of the white digits in the high score's place, or None."""
    columns = [x for x, _, c in screen.pixels(*NUMBER_REGION) if white_ink(c)]
    return (min(columns), max(columns)) if columns else None


class RunTest(unittest.TestCase):
    def setUp(self):
        folder = os.path.dirname(harness.EXE)
        missing = [f"anim{n:03d}.bmp" for n in range(1, 21)
                   if not os.path.isfile(os.path.join(folder, f"anim{n:03d}.bmp"))]
        if missing:
            self.fail(f"{', '.join(missing)} missing beside {harness.EXE}: build the target "
                      "sample_frames")
        self.display = harness.Xvfb(W, H).start()
        self.addCleanup(self.display.stop)
        self.config_home = tempfile.mkdtemp(prefix="mirdova_e2e_config.")
        self.addCleanup(shutil.rmtree, self.config_home, ignore_errors=True)
        self.settings = os.path.join(self.config_home, "mirdova", "settings.ini")
        self.state_home = os.path.join(self.config_home, "state")

    def start_program(self):
        program = harness.Program(self.display, config_home=self.config_home,
                                  state_home=self.state_home).start()
        self.addCleanup(program.stop)
        program.find_window()
        return program

    def wait_for(self, predicate, what, timeout=15):
        return harness.wait_for_screen(self.display, predicate, timeout, what)

    def wait_for_result_box(self):
        """The screenshot of the box at the end of the run, once two in a row show it alike
        (while the box is open the program draws nothing; test 8's frames change all the
        time)."""
        previous = [None]

        def shown(screen):
            box = harness.MessageBoxOnScreen.find(screen)
            same = previous[0] is not None and previous[0].data == screen.data
            previous[0] = screen
            return box is not None and same
        return self.wait_for(shown, "the box at the end of the run", timeout=RUN_TIMEOUT)

    def check_slices(self, run):
        """A record of format 2: each test's twenty slices add up to its count, each lasted
        about a slice, and the rates are the counts over the real seconds of the measured slices
        (all but test 1's first, which the menu's last pass began)."""
        self.assertEqual(run["format"], 2)
        self.assertEqual(run["mode"], "window")
        self.assertEqual([len(s) for s in run["slices"]], [20] * len(harness.program_tests()))
        self.assertEqual([sum(s) for s in run["slices"]], run["counts"])
        for k, seconds in enumerate(run["slice_seconds"]):
            # Each slice has a length (the first of test 1 may be nearly empty); what the lengths
            # are on a scripted clock is the slice protocol's unit test.
            for n, length in enumerate(seconds):
                self.assertGreater(length, 0, (k, n, seconds))
            first = 1 if k == 0 else 0
            measured = sum(seconds[first:])
            self.assertAlmostEqual(run["test_seconds"][k], measured, places=5)
            self.assertAlmostEqual(
                run["rates"][k] / (sum(run["slices"][k][first:]) / measured), 1, places=3)
        self.assertIsNone(run["spread"][2])  # test 3's pen grows from slice to slice
        self.assertGreater(run["seconds"], sum(map(sum, run["slice_seconds"])) - 0.01)

    def test_a_run_beside_two_spinning_programs_is_recorded_busy(self):
        spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                    for _ in range(2)]
        for spinner in spinners:
            self.addCleanup(spinner.wait)
            self.addCleanup(spinner.kill)
        program = self.start_program()
        self.wait_for(menu_drawn, "the menu")
        self.display.click(*centre("START"))
        self.wait_for_result_box()
        self.display.key("Return")
        _, runs = harness.wait_for_stored_run(self.config_home, self.state_home, program.running)
        self.assertEqual(len(runs), 1, runs)
        conditions = runs[0]["conditions"]
        self.assertEqual(conditions["verdict"], "busy", conditions)
        self.assertGreater(conditions["others_cpu"], 0.5, conditions)
        self.check_slices(runs[0])
        # Other programs are named among the causes, after any the run itself lost to them.
        self.assertRegex(program.stdout(), r"(?m)^conditions: busy: ([^;]+; )*other programs used "
                                           r"\d+ % of a CPU during the run(; [^;]+)*; scores are "
                                           r"not comparable")

    def test_a_run_reports_stores_and_shows_its_total(self):
        program = self.start_program()
        menu = self.wait_for(menu_drawn, "the menu")
        # " 0 ": one digit of about 13 pixels at 20 points, after a blank of about 7.
        first, last = number_extent(menu)
        self.assertTrue(X + 4 <= first <= X + 12, first)
        self.assertLess(abs(last - first + 1 - 13), 4)
        self.assertFalse(os.path.exists(self.settings))  # reading creates nothing

        self.display.click(*centre("START"))
        # The tests draw over the whole window, where the menu left black or its block.
        self.wait_for(lambda s: s.crop(0, 210, W, H) != menu.crop(0, 210, W, H) and
                      not menu_drawn(s), "the drawing of the tests")
        # The program never sleeps during a run: runnable at (almost) every look.
        states = program.scheduler_states()
        self.assertGreaterEqual(states.count("R"), 10, states)
        self.assertFalse(os.path.exists(self.settings))  # written only at the end of the run
        self.assertEqual(harness.read_runs(self.state_home), [])

        # First run, no stored value: the high-score message, with the information icon.
        screen = self.wait_for_result_box()
        box = harness.MessageBoxOnScreen.find(screen)
        self.assertTrue(box.icon)
        self.assertFalse(os.path.exists(self.settings))  # stored when the box is closed
        # The box waits for the user without spinning: asleep at (almost) every look, where
        # during the run it was runnable at (almost) every one.
        states = program.scheduler_states()
        self.assertGreaterEqual(states.count("S"), 18, states)
        self.assertEqual(self.display.screenshot().data, screen.data)

        self.display.key("Return")
        # Back to the menu; the pointer is still over START, so START is highlighted.
        after = self.wait_for(lambda s: harness.MessageBoxOnScreen.find(s) is None and
                              menu_drawn(s) and highlighted_items(s) == ["START"],
                              "the menu after the run")
        text = harness.wait_until(lambda: os.path.exists(self.settings) and
                                  stored_high_score(self.settings), 5,
                                  what="the stored high score")
        self.assertRegex(text, r"^[0-9]+$")  # plain digits: no blanks, no sign, no grouping
        total = int(text)
        self.assertGreater(total, 0)

        # The panel's total bar reaches 60 + total / 10000 (the window's edge at most).
        bar_end = min(int(60 + total / 10000) - 1, W)
        for x in range(61, bar_end):
            self.assertEqual(after.pixel(x, TOTAL_BAR_ROW), (255, 255, 255), x)
        # The menu's high score: the digits of the total after one blank, 14.8 pixels apart at
        # 20 points; the first one after the blank (about 7 pixels) and its glyph's own side
        # bearing, which differs from digit to digit (a 7 starts further right than a 0).
        first, last = number_extent(after)
        self.assertTrue(X + 4 <= first <= X + 16, (first, text))
        self.assertGreaterEqual(last - first + 1, 12 * len(text))
        self.assertLessEqual(last - first + 1, 16 * len(text))
        self.assertTrue(program.running(), program.stderr())

        # The run is recorded once, with the total that was stored, and its counts are printed.
        _, runs = harness.wait_for_stored_run(self.config_home, self.state_home, program.running)
        self.assertEqual(len(runs), 1, runs)
        run = runs[0]
        self.assertEqual(run["total"], total)
        self.assertEqual(len(run["counts"]), len(harness.program_tests()))
        self.assertEqual(sum(run["counts"]), total)
        self.assertEqual((run["width"], run["height"], run["video_driver"], run["version"]),
                         (W, H, "x11", "0.0.1"))
        # The best set this processor runs, by default.
        self.assertEqual(run["drawing_kernels"], harness.kernel_sets()[1][-1])
        # The processor's counter where it has one of fixed rate (by its name, one of the words
        # MIRDOVA_CLOCK takes), else the kernel's clock.
        self.assertIn(run["clock"], [name for name in harness.clock_names()
                                     if name not in ("counter", "system")] + ["clock_gettime"])
        # Its value on a scripted clock is the main loop's unit test; here, that it is a number.
        self.assertIsInstance(run["seconds"], float)
        self.assertRegex(run["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
        printed = program.stdout()
        self.assertRegex(printed, rf"(?m)^Total: +{total}$")
        for test, count in enumerate(run["counts"], 1):
            self.assertRegex(printed, rf"(?m)^Test\({test}\): +{count} +[0-9.]+[kMG]?/s +spread ")
        self.assertRegex(printed, r"(?m)^conditions: (quiet|busy: )")
        self.check_slices(run)
        self.assertIn(run["conditions"]["verdict"], ("quiet", "busy"))
        # The run's own share of a processor and its slices that overran are measured.
        self.assertGreater(run["conditions"]["own_cpu"], 0)
        self.assertIsInstance(run["conditions"]["overruns"], int)
        self.assertEqual(run["conditions"]["clock"]["source"], run["clock"])
        self.assertGreater(run["machine"]["threads"], 0)
        self.assertEqual(run["machine"]["display"]["driver"], "x11")
        self.assertFalse(run["machine"]["display"]["xwayland"])

        # EXIT ends it; a second start reads the value back: the same number in the menu, and
        # the file is left as it was.
        stored = read_bytes(self.settings)
        stamp = os.stat(self.settings).st_mtime_ns
        self.display.click(*centre("EXIT"))
        self.assertEqual(program.wait(timeout=10), 0, program.stderr())

        again = self.start_program()
        self.display.move(100, 700)  # no item under the pointer
        # (Only the very first frame may print in another colour: no panel precedes it.)
        self.wait_for(lambda s: menu_drawn(s) and highlighted_items(s) == [] and
                      s.crop(*NUMBER_REGION) == after.crop(*NUMBER_REGION),
                      "the menu of the second start with the same high score")
        if harness.CLOSE_TOOL:
            again.request_close()
            self.assertEqual(again.wait(timeout=10), 0, again.stderr())
        self.assertEqual(read_bytes(self.settings), stored)
        self.assertEqual(os.stat(self.settings).st_mtime_ns, stamp)
        self.assertEqual(harness.read_runs(self.state_home), runs)  # a start records nothing


if __name__ == "__main__":
    harness.main()
