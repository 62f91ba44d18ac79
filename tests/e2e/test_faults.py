"""Faults of the environment around the real program: no display, a close request or a signal in
the middle of a run, the X server going away, small screens, and a window manager.

Run: python3 test_faults.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import concurrent.futures
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BLACK = (0, 0, 0)
YELLOW = (255, 255, 0)  # the words of the menu items in their normal look
SEEDED = b"[HIGHSCORE]\n0=12345\n"
RUN_TIMEOUT = 60  # a run lasts about 16 s


def free_display_number():
    """A display number with no X server, outside the range the harness starts servers on."""
    for number in range(199, 260):
        if not os.path.exists(f"/tmp/.X{number}-lock") and \
                not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise harness.HarnessError("no display number without a server between :199 and :259")


def start_program(test, display, settings=None):
    """The program on the display with its window up; its settings file seeded when given."""
    program = harness.Program(display)
    test.addCleanup(program.stop)
    if settings is not None:
        harness.write_settings(program.config_home, settings)
    program.start()
    program.find_window()
    return program


def wait_for_menu(display, width, height):
    point = harness.menu_item_centre(width, height, 1)
    return harness.wait_for_screen(display, lambda s: s.pixel(*point) != BLACK, 10, "the menu")


def press_start(display, width, height):
    wait_for_menu(display, width, height)
    display.click(*harness.menu_item_centre(width, height, 0))


def word_in_place(test, screen, anchor, band):
    """Checks that the word VERSION stands where the menu anchor puts it: its pure yellow pixels
    inside cell columns 48 to 151 and rows 13 to 30 of the item at y + 240, and spanning nearly
    all of that (the letters' edges are blended). band: the rows searched, (top, bottom)."""
    x, y = anchor
    box = yellow_box(screen, 0, band[0], screen.width, band[1])
    test.assertIsNotNone(box, "no yellow word")
    left, top, right, bottom = box
    test.assertGreaterEqual((left, top), (x + 48, y + 253))
    test.assertLessEqual((right, bottom), (x + 151, y + 270))
    test.assertGreaterEqual((right - left, bottom - top), (100, 15))


def yellow_box(screen, left, top, right, bottom):
    """(left, top, right, bottom), all inclusive, of the pure yellow pixels in the rectangle."""
    found = [(x, y) for x, y, colour in screen.pixels(left, top, right, bottom) if colour == YELLOW]
    if not found:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs), max(ys)


class NoDisplayTest(unittest.TestCase):
    """Stops at once with the program's own message; a missing DISPLAY alone is in
    test_window."""

    def test_a_display_that_cannot_be_reached_stops_it_at_once_saying_so(self):
        # Without XDG_RUNTIME_DIR libwayland would add a line of its own while SDL looks for a
        # display; the program's report is to be the only line.
        cases = [
            ("nothing set", {"XDG_RUNTIME_DIR": None}),
            ("DISPLAY naming no server", {"DISPLAY": f":{free_display_number()}"}),
            ("WAYLAND_DISPLAY naming no compositor",
             {"WAYLAND_DISPLAY": "mirdova-no-such-compositor"}),
        ]
        for name, env in cases:
            with self.subTest(case=name):
                program = harness.Program(None, env=env)
                self.addCleanup(program.stop)
                started = time.monotonic()
                program.start()
                status, ended = harness.wait_for_exit(program.process, 10)
                print(f"\n{name}: status {status} after {ended - started:.3f} s",
                      file=sys.stderr)
                self.assertNotEqual(status, 0)
                lines = program.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("mirdova: no display: "), lines)


class ResourceShortageTest(unittest.TestCase):
    """With the display up but too few file descriptors left, the start-up failure names the
    descriptors and their limit, not a missing display."""

    def test_too_few_file_descriptors_are_named_as_the_cause(self):
        with harness.Xvfb(320, 240) as display:
            # 4: the display cannot start; 5: it does, and the fonts cannot be found.
            for limit, failed in ((4, "cannot start the display"), (5, "font face")):
                with self.subTest(limit=limit):
                    folder = tempfile.mkdtemp(prefix="mirdova_e2e.")
                    env = display.env()
                    env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
                    env["XDG_STATE_HOME"] = os.path.join(folder, "state")
                    with open(os.path.join(folder, "stderr.txt"), "w+b") as stderr:
                        process = subprocess.Popen(
                            [harness.EXE], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=stderr,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                                  (limit, limit)))
                        self.addCleanup(harness._kill, process)
                        status, _ = harness.wait_for_exit(process, 10)
                        stderr.seek(0)
                        report = stderr.read().decode("utf-8", "replace")
                    self.assertEqual(status, 1, report)
                    self.assertNotIn("no display", report)
                    self.assertRegex(report, r"(?m)^mirdova: [^\n]*" + re.escape(failed) +
                                     r"[^\n]*file descriptors? left: it may have " +
                                     str(limit) + r" open at once \(ulimit -n\)")


class KernelChoiceTest(unittest.TestCase):
    """MIRDOVA_KERNELS: a word that names no set, or a set this processor lacks, stops the
    program at start with a report that names the value and the sets it has; a set it has
    (in any case) runs."""

    def test_a_kernel_set_the_processor_lacks_or_no_set_at_all_is_refused_at_start(self):
        # The sets of the table (--help) and those this processor runs (--self-test); every
        # machine lacks some, those of another processor family at least.
        known, here = harness.kernel_sets()
        listed = ", ".join(known[:-1]) + " or " + known[-1]
        cases = [("avx9", f"names no drawing kernel set ({listed}); this CPU has")]
        cases += [(name, "asks for a drawing kernel set that this CPU lacks; it has")
                  for name in known if name not in here]
        self.assertGreater(len(cases), 1, "no set of the table is missing here")
        for value, why in cases:
            with self.subTest(value=value):
                program = harness.Program(None, env={"MIRDOVA_KERNELS": value})
                self.addCleanup(program.stop)
                program.start()
                status, _ = harness.wait_for_exit(program.process, 10)
                self.assertEqual(status, 1)
                self.assertIn(f'mirdova: MIRDOVA_KERNELS="{value}" {why} {", ".join(here)}\n',
                              program.stderr())

    def test_a_set_the_processor_has_runs(self):
        with harness.Xvfb(640, 480) as display:
            program = harness.Program(display, env={"MIRDOVA_KERNELS": "Baseline"})
            try:
                program.start()
                program.find_window()
                harness.wait_for_screen(display, lambda s: yellow_box(s, 0, 0, 640, 480) is not None,
                                        15, "the menu")
                self.assertTrue(program.running(), program.stderr())
            finally:
                program.stop()


class EndDuringRunTest(unittest.TestCase):
    """A close request, SIGTERM or SIGHUP during a run ends the program as EXIT does: status 0,
    nothing stored, recorded or printed (the run did not finish); SIGQUIT (Ctrl+\\) ends it by
    its own action. While the box that reports the finished run is open, the same dismisses the
    box: the total is stored and the run recorded, then the program ends (by SIGQUIT's action for
    SIGQUIT)."""

    WIDTH, HEIGHT = 640, 480

    def one_case(self, when, how, settings):
        """Runs one case; (status, seconds from the request to the end, settings bytes after,
        standard error, standard output, the recorded runs)."""
        with harness.Xvfb(self.WIDTH, self.HEIGHT) as display:
            program = harness.Program(display)
            try:
                if settings is not None:
                    harness.write_settings(program.config_home, settings)
                program.start()
                # SIGQUIT's action dumps core where the limit allows: not here.
                resource.prlimit(program.process.pid, resource.RLIMIT_CORE, (0, 0))
                program.find_window()
                press_start(display, self.WIDTH, self.HEIGHT)
                if when == "test 1":
                    time.sleep(1.0)  # test 1 runs for 2 s from the press
                else:  # the box that reports the finished run
                    harness.wait_for_screen(display, harness.MessageBoxOnScreen.find,
                                            RUN_TIMEOUT, "the end of the run", interval=0.2)
                if not program.running():
                    raise harness.HarnessError(f"the program ended early: {program.stderr()}")
                sent = time.monotonic()
                if how == "close request":
                    program.request_close()
                else:
                    program.signal(how)
                status, ended = harness.wait_for_exit(program.process, 10)
                return (status, ended - sent,
                        harness.read_bytes(harness.settings_file(program.config_home)),
                        program.stderr(), program.stdout(), harness.read_runs(program.state_home))
            finally:
                program.stop()

    def test_a_close_request_or_signal_ends_it_at_once_storing_only_a_finished_run(self):
        if not harness.CLOSE_TOOL:
            self.skipTest("no --close-tool given")
        stored = re.compile(rb"^; mine\n\[HIGHSCORE\]\n0=[1-9][0-9]*\n$")
        box = "the box of the finished run"
        # (when, how, the settings file before, what it holds after, the exit status)
        cases = [
            ("test 1", "close request", SEEDED, SEEDED, 0),
            ("test 1", signal.SIGTERM, None, None, 0),
            ("test 1", signal.SIGHUP, SEEDED, SEEDED, 0),
            ("test 1", signal.SIGQUIT, SEEDED, SEEDED, -signal.SIGQUIT),
            (box, "close request", b"; mine\n" + SEEDED, stored, 0),
            (box, signal.SIGTERM, b"; mine\n" + SEEDED, stored, 0),
            (box, signal.SIGHUP, b"; mine\n" + SEEDED, stored, 0),
            (box, signal.SIGQUIT, b"; mine\n" + SEEDED, stored, -signal.SIGQUIT),
        ]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            futures = [pool.submit(self.one_case, *case[:3]) for case in cases]
            for (when, how, _, expected, end_status), future in zip(cases, futures):
                name = f"{getattr(how, 'name', how)} during {when}"
                with self.subTest(case=name):
                    status, seconds, after, stderr, stdout, runs = future.result()
                    print(f"\n{name}: status {status} after {seconds:.3f} s, file {after!r}",
                          file=sys.stderr)
                    self.assertEqual(status, end_status, stderr)
                    if isinstance(expected, re.Pattern):
                        self.assertRegex(after, expected)
                    else:
                        self.assertEqual(after, expected)  # unchanged, or still not there
                    if when == "test 1":
                        self.assertEqual(runs, [])
                        self.assertNotIn("Total:", stdout)
                    else:  # recorded exactly when stored
                        self.assertEqual([run["total"] for run in runs],
                                         [int(after.split(b"=")[-1])])


class ServerLostTest(unittest.TestCase):
    """The X server going away under the program, or another program destroying its window: it
    ends with a report of its own naming the display and a non-zero status, and the stored score
    stays."""

    WIDTH, HEIGHT = 640, 480

    def test_the_program_ends_with_a_report_when_the_x_server_goes_away(self):
        for when in ("the menu", "a run", "a message box"):
            with self.subTest(when=when):
                with harness.Xvfb(self.WIDTH, self.HEIGHT) as display:
                    program = start_program(self, display, SEEDED)
                    wait_for_menu(display, self.WIDTH, self.HEIGHT)
                    if when == "a run":
                        press_start(display, self.WIDTH, self.HEIGHT)
                        time.sleep(1.0)
                    elif when == "a message box":
                        display.click(*harness.menu_item_centre(self.WIDTH, self.HEIGHT, 1))
                        harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, 10,
                                                "the version box")
                    lost = time.monotonic()
                    display.process.kill()
                    status, ended = harness.wait_for_exit(program.process, 10)
                    stderr = program.stderr()
                    print(f"\nserver lost in {when}: status {status} after {ended - lost:.3f} s: "
                          f"{stderr.strip()!r}", file=sys.stderr)
                    self.assertNotEqual(status, 0)
                    self.assertLess(status, 128, "ended by a signal")
                    self.assertRegex(stderr, r'^mirdova: lost the connection to the display "' +
                                     re.escape(display.name) + r'"[^\n]*\n$')
                    self.assertEqual(
                        harness.read_bytes(harness.settings_file(program.config_home)), SEEDED)

    def test_a_finished_run_is_stored_and_recorded_when_the_server_goes_away_at_its_box(self):
        with harness.Xvfb(self.WIDTH, self.HEIGHT) as display:
            program = start_program(self, display, b"; mine\n" + SEEDED)
            press_start(display, self.WIDTH, self.HEIGHT)
            harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, RUN_TIMEOUT,
                                    "the end of the run", interval=0.2)
            self.assertTrue(program.running(), program.stderr())
            self.assertEqual(harness.read_runs(program.state_home), [])  # not before the box
            display.process.kill()
            status, _ = harness.wait_for_exit(program.process, 10)
            stderr = program.stderr()
            self.assertEqual(status, 1, stderr)
            self.assertRegex(stderr, r'^mirdova: lost the connection to the display "' +
                             re.escape(display.name) + r'"[^\n]*\n$')
            after = harness.read_bytes(harness.settings_file(program.config_home))
            self.assertRegex(after, rb"^; mine\n\[HIGHSCORE\]\n0=[1-9][0-9]*\n$")
            runs = harness.read_runs(program.state_home)
            self.assertEqual([run["total"] for run in runs], [int(after.split(b"=")[-1])])
            self.assertIn("Total:", program.stdout())

    def test_a_window_destroyed_by_another_program_ends_it_with_a_report(self):
        with harness.Xvfb(self.WIDTH, self.HEIGHT) as display:
            program = start_program(self, display, SEEDED)
            wait_for_menu(display, self.WIDTH, self.HEIGHT)
            # XDestroyWindow. The next request on the window is refused as BadWindow, or as
            # BadDrawable when it is the present's image going to the window.
            display.xdotool("windowclose", program.window)
            status, _ = harness.wait_for_exit(program.process, 10)
            stderr = program.stderr()
            self.assertEqual(status, 1, stderr)
            self.assertRegex(stderr, r'^mirdova: the X server of the display "' +
                             re.escape(display.name) + r'" refused a request of the program: '
                             r'(BadWindow|BadDrawable)[^\n]*\n$')
            self.assertEqual(harness.read_bytes(harness.settings_file(program.config_home)),
                             SEEDED)


class SmallScreenTest(unittest.TestCase):
    """The menu keeps its place in the middle also where it does not fit, and a whole run
    completes on a small screen."""

    SIZES = [(320, 240), (640, 480)]

    def menu_screen(self, width, height):
        with harness.Xvfb(width, height) as display:
            program = start_program(self, display)
            display.move(width - 1, height - 1)  # over no item: no highlight
            wait_for_menu(display, width, height)
            screen = display.screenshot()
            program.stop()
            return screen

    def test_the_menu_stands_in_the_middle_with_the_top_of_the_logo_cut_off(self):
        small, large = (self.menu_screen(*size) for size in self.SIZES)
        # Anchors: x = W div 2 - 100 and y = H div 2 - 160, so (60, -40) and (220, 80).
        word_in_place(self, small, (60, -40), (201, 240))
        word_in_place(self, large, (220, 80), (320, 360))
        # The small window shows the same menu moved by (-160, -120): the logo's top 40 rows
        # and the items below VERSION fall outside it. The results panel covers the top-left
        # 201 x 201 pixels of both.
        for left, top, right, bottom in [(201, 0, 260, 240), (60, 201, 201, 240)]:
            self.assertEqual(small.crop(left, top, right, bottom),
                             large.crop(left + 160, top + 120, right + 160, bottom + 120))
        self.assertEqual(small.region_colours(260, 0, 320, 240), {BLACK})
        self.assertEqual(small.region_colours(0, 201, 60, 240), {BLACK})

    def whole_run(self, width, height):
        """A run on a screen of that size; (status after a close request, stored text)."""
        with harness.Xvfb(width, height) as display:
            program = harness.Program(display)
            try:
                program.start()
                program.find_window()
                press_start(display, width, height)
                harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, RUN_TIMEOUT,
                                        "the end of the run", interval=0.2)
                display.key("Return")
                settings = harness.settings_file(program.config_home)
                harness.wait_until(lambda: harness.read_bytes(settings), 10,
                                   what="the stored total")
                wait_for_menu(display, width, height)
                running = program.running()
                program.request_close()
                status, _ = harness.wait_for_exit(program.process, 10)
                return (running, status, harness.read_bytes(settings), program.stderr(),
                        harness.read_runs(program.state_home))
            finally:
                program.stop()

    def test_a_whole_run_completes_on_small_screens(self):
        if not harness.CLOSE_TOOL:
            self.skipTest("no --close-tool given")
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            futures = [pool.submit(self.whole_run, *size) for size in self.SIZES]
            for size, future in zip(self.SIZES, futures):
                with self.subTest(size=size):
                    running, status, stored, stderr, runs = future.result()
                    self.assertTrue(running, stderr)
                    self.assertEqual(status, 0, stderr)
                    self.assertRegex(stored.decode(), r"^\[HIGHSCORE\]\n0=[1-9][0-9]*\n$")
                    self.assertNotIn("mirdova: ", stderr)
                    # One record, of this screen's size, with the stored total.
                    self.assertEqual([(r["width"], r["height"], r["total"]) for r in runs],
                                     [(*size, int(stored.decode().split("=")[1]))])


class WindowManagerTest(unittest.TestCase):
    """Under a window manager (openbox) the window covers the screen, and the manager's close
    ends the program as EXIT does."""

    WIDTH, HEIGHT = 640, 480

    def start_window_manager(self, display):
        home = tempfile.mkdtemp(prefix="mirdova_e2e_wm.")
        env = display.env()
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_CACHE_HOME": os.path.join(home, "cache")})
        try:
            manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            self.skipTest("openbox is not installed")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", home]))
        self.addCleanup(harness._kill, manager)

        def managing():
            if manager.poll() is not None:
                raise harness.HarnessError(f"openbox ended with status {manager.returncode}")
            return subprocess.run(["wmctrl", "-m"], env=display.env(), capture_output=True,
                                  timeout=10).returncode == 0
        harness.wait_until(managing, 10, interval=0.05, what="openbox")

    def test_the_window_covers_the_screen_and_the_managers_close_ends_it(self):
        closers = [("wmctrl -c", ["wmctrl", "-c", "MIR-DOVA"]),
                   ("Alt+F4", ["xdotool", "key", "alt+F4"])]
        for name, command in closers:
            with self.subTest(close=name):
                with harness.Xvfb(self.WIDTH, self.HEIGHT) as display:
                    self.start_window_manager(display)
                    program = start_program(self, display)
                    wait_for_menu(display, self.WIDTH, self.HEIGHT)
                    self.assertEqual(program.geometry(), (0, 0, self.WIDTH, self.HEIGHT))
                    self.assertLessEqual({"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR"},
                                         program.window_states())
                    # The menu stands where it does without a manager: the window's pixels
                    # start at the screen's corner.
                    display.move(self.WIDTH - 1, self.HEIGHT - 1)
                    screen = harness.wait_for_screen(
                        display, lambda s: yellow_box(s, 0, 320, 640, 360) is not None, 10,
                        "the menu without highlight")
                    word_in_place(self, screen, (220, 80), (320, 360))
                    display.run(*command)
                    self.assertEqual(program.wait(timeout=5), 0, program.stderr())


if __name__ == "__main__":
    harness.main()
