"""End-to-end harness: a private Xvfb display, the real program on it, and the means to look
at the screen, move and click the pointer, press keys and ask the window to close.

Every wait is bounded, and whatever the harness starts is killed by its process id at the end.
A test script calls main(), which reads --exe and --close-tool and runs its unittest cases.
"""

import argparse
import ctypes
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

# Filled from the command line by main().
EXE = None
CLOSE_TOOL = None

FIRST_DISPLAY = 90
LAST_DISPLAY = 140


class HarnessError(Exception):
    pass


def wait_until(predicate, timeout, interval=0.02, what="a condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def _kill(process, timeout=5):
    """Ends a process we started: SIGTERM, then SIGKILL; always reaps it."""
    if process is None or process.poll() is not None:
        return
    try:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=timeout)


def _display_in_use(number):
    """Whether a live server holds this display number. A server that was killed (as the tests
    of a lost server do) leaves its lock file and socket behind; the next server on that
    number replaces both."""
    try:
        with open(f"/tmp/.X{number}-lock") as lock:
            pid = int(lock.read().strip())
    except FileNotFoundError:
        return False
    except (OSError, ValueError):
        return True
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


class Xvfb:
    """A virtual X server on the first free display number from :90 on."""

    def __init__(self, width=1024, height=768, depth=24):
        self.width, self.height, self.depth = width, height, depth
        self.process = None
        self.number = None

    @property
    def name(self):
        return f":{self.number}"

    def start(self):
        for number in range(FIRST_DISPLAY, LAST_DISPLAY + 1):
            if _display_in_use(number):
                continue
            if self._try(number):
                return self
        raise HarnessError(f"no free display between :{FIRST_DISPLAY} and :{LAST_DISPLAY}")

    def _try(self, number):
        # The server writes its display number to the pipe once it accepts connections.
        read_end, write_end = os.pipe()
        try:
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                 "-nolisten", "tcp", "-noreset", "-displayfd", str(write_end)],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            os.close(read_end)
            os.close(write_end)
            raise HarnessError("Xvfb is not installed (Debian package xvfb)")
        os.close(write_end)
        ready = b""
        deadline = time.monotonic() + 15
        try:
            os.set_blocking(read_end, False)
            while not ready.endswith(b"\n") and time.monotonic() < deadline:
                if process.poll() is not None:
                    break  # lost a race for this number, or the server failed
                try:
                    chunk = os.read(read_end, 64)
                except BlockingIOError:
                    time.sleep(0.01)
                    continue
                if not chunk:
                    break
                ready += chunk
        finally:
            os.close(read_end)
        if ready.strip() == str(number).encode() and process.poll() is None and \
                os.path.exists(f"/tmp/.X11-unix/X{number}"):
            self.process, self.number = process, number
            return True
        _kill(process)
        return False

    def stop(self):
        _kill(self.process)
        self.process = None

    def env(self):
        """The environment of a client of this display and of nothing else."""
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
            env.pop(name, None)
        env["DISPLAY"] = self.name
        return env

    def run(self, *command, timeout=10):
        """Runs an X client (xdotool, import ...) on this display; its standard output."""
        result = subprocess.run(command, env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise HarnessError(f"{' '.join(command)} failed ({result.returncode}): "
                               f"{result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def key(self, name):
        self.xdotool("key", name)

    def screenshot(self):
        return Screenshot.take(self)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class Screenshot:
    """The whole screen as 8-bit RGB."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def take(cls, display):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "screen.rgb")
            display.run("import", "-window", "root", "-depth", "8", f"rgb:{path}", timeout=20)
            with open(path, "rb") as f:
                data = f.read()
        if len(data) != display.width * display.height * 3:
            raise HarnessError(f"screenshot has {len(data)} bytes, expected "
                               f"{display.width * display.height * 3}")
        return cls(display.width, display.height, data)

    def pixel(self, x, y):
        """(r, g, b) at x, y."""
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region_colours(self, left, top, right, bottom):
        """The set of colours in the rectangle, right and bottom excluded."""
        colours = set()
        for y in range(top, bottom):
            row = self.data[(y * self.width + left) * 3:(y * self.width + right) * 3]
            colours.update(zip(row[0::3], row[1::3], row[2::3]))
        return colours


    def crop(self, left, top, right, bottom):
        """The bytes of the rectangle, right and bottom excluded, row after row."""
        return b"".join(self.data[(y * self.width + left) * 3:(y * self.width + right) * 3]
                        for y in range(top, bottom))

    def pixels(self, left, top, right, bottom):
        """(x, y, (r, g, b)) of every pixel of the rectangle, right and bottom excluded."""
        for y in range(top, bottom):
            for x in range(left, right):
                yield x, y, self.pixel(x, y)

    def count(self, test, left, top, right, bottom):
        """How many pixels of the rectangle have a colour for which test is true."""
        return sum(1 for _, _, colour in self.pixels(left, top, right, bottom) if test(colour))

    def save(self, path):
        """Writes the screenshot as a binary PPM (for a look at a failure)."""
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)
        return path


def wait_for_screen(display, predicate, timeout, what, interval=0.05):
    """Takes screenshots until predicate(screenshot) is true; returns that screenshot.

    On a timeout the last screenshot is kept as a PPM file, whose name the error gives."""
    last = [None]

    def check():
        last[0] = display.screenshot()
        return predicate(last[0])
    try:
        wait_until(check, timeout, interval=interval, what=what)
    except HarnessError as error:
        if last[0] is None:
            raise
        folder = tempfile.mkdtemp(prefix="mirdova_e2e_failure.")
        path = last[0].save(os.path.join(folder, "last_screen.ppm"))
        raise HarnessError(f"{error}; the last screenshot is {path}") from None
    return last[0]


# The message box that the program draws over its window: the classic dialog's colours.
NAVY = (0, 0, 128)  # its caption bar
BOX_BLACK = (0, 0, 0)
ICON_BLUE = (32, 96, 208)  # the information icon's disc
OK_WIDTH = 75
OK_HEIGHT = 23


class MessageBoxOnScreen:
    """An open message box found on a screenshot: its outline, its OK button and its icon."""

    def __init__(self, left, top, right, bottom, ok_left, ok_top, icon):
        self.left, self.top, self.right, self.bottom = left, top, right, bottom  # inclusive
        self.ok_left, self.ok_top = ok_left, ok_top
        self.icon = icon

    @property
    def ok_centre(self):
        return self.ok_left + OK_WIDTH // 2, self.ok_top + OK_HEIGHT // 2

    @classmethod
    def find(cls, screen):
        """The box standing in the middle of the screen, or None.

        Its caption bar crosses the middle column; the box's edges lie three pixels outside the
        bar; its OK button is the first row below the bar with a black run exactly as wide as
        the button (the button's outline; no text makes such a run). On a small screen the
        results panel's title bar, navy as well, crosses the middle column above the box."""
        middle = screen.width // 2
        bars = []  # [first, last] of each run of navy rows in the middle column
        for y in range(screen.height):
            if screen.pixel(middle, y) == NAVY:
                if bars and bars[-1][1] == y - 1:
                    bars[-1][1] = y
                else:
                    bars.append([y, y])
        for first, last in reversed(bars):  # the box is drawn over everything else
            box = cls._below_caption(screen, middle, first, last)
            if box is not None:
                return box
        return None

    @classmethod
    def _below_caption(cls, screen, middle, first, last):
        """The box whose caption bar covers rows first to last of the middle column, or None."""
        left = middle
        while left > 0 and screen.pixel(left - 1, first) == NAVY:
            left -= 1
        right = middle
        while right + 1 < screen.width and screen.pixel(right + 1, first) == NAVY:
            right += 1
        box_left, box_right, box_top = left - 3, right + 3, first - 3
        if box_left < 0 or box_right >= screen.width or box_top < 0:
            return None
        for y in range(last + 1, screen.height):
            run_start = None
            for x in range(box_left, box_right + 2):
                black = x <= box_right and screen.pixel(x, y) == BOX_BLACK
                if black and run_start is None:
                    run_start = x
                elif not black and run_start is not None:
                    if x - run_start == OK_WIDTH and run_start > box_left:
                        icon = screen.count(lambda c: c == ICON_BLUE, box_left, last + 1,
                                            box_right + 1, y) > 0
                        return cls(box_left, box_top, box_right, y + OK_HEIGHT + 11, run_start,
                                   y, icon)
                    run_start = None
        return None


class Program:
    """The real program on a display, with its own settings folder, record of runs and working
    folder; its standard output and error go to files."""

    def __init__(self, display, exe=None, env=None, config_home=None, state_home=None):
        self.display = display
        self.exe = exe or EXE
        self.folder = tempfile.mkdtemp(prefix="mirdova_e2e.")
        self.config_home = config_home or os.path.join(self.folder, "config")
        self.state_home = state_home or os.path.join(self.folder, "state")
        self.extra_env = env or {}
        self.process = None
        self.window = None
        self._stdout = None
        self._stderr = None

    def start(self):
        env = self.display.env() if self.display else _no_display_env()
        env["XDG_CONFIG_HOME"] = self.config_home
        env["XDG_STATE_HOME"] = self.state_home
        for name, value in self.extra_env.items():  # None: unset
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self._stdout = open(os.path.join(self.folder, "stdout.txt"), "w+b")
        self._stderr = open(os.path.join(self.folder, "stderr.txt"), "w+b")
        self.process = subprocess.Popen([self.exe], cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self._stdout,
                                        stderr=self._stderr)
        return self

    @property
    def runs_file(self):
        """The record of finished runs under this program's XDG_STATE_HOME."""
        return runs_file(self.state_home)

    def find_window(self, timeout=30):
        """The id of the program's window, once it is visible (a busy machine may take long to
        start it: the limit only keeps a broken start from hanging the test)."""
        def search():
            if self.process.poll() is not None:
                raise HarnessError(f"the program ended with status {self.process.returncode}: "
                                   f"{self.stderr()}")
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^MIR-DOVA$"],
                                    env=self.display.env(), capture_output=True, text=True,
                                    timeout=10)
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.window = wait_until(search, timeout, interval=0.05, what="the program's window")
        return self.window

    def geometry(self):
        """(x, y, width, height) of the window."""
        values = {}
        for line in self.display.xdotool("getwindowgeometry", "--shell", self.window).split():
            name, _, value = line.partition("=")
            values[name] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def window_states(self):
        """The window's _NET_WM_STATE atoms, as the window manager keeps them."""
        text = self.display.run("xprop", "-id", str(self.window), "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", text))

    def window_name(self):
        return self.display.xdotool("getwindowname", self.window).strip()

    def request_close(self, close_tool=None):
        """The window manager's close request (WM_DELETE_WINDOW), as its close button sends."""
        tool = close_tool or CLOSE_TOOL
        if not tool:
            raise HarnessError("no --close-tool given")
        self.display.run(tool, self.window)

    def signal(self, number):
        self.process.send_signal(number)

    def wait(self, timeout):
        """The exit status, waiting at most timeout seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the program did not end within {timeout} s")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def _stat(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            # The command name in parentheses may hold blanks; the fields follow the last ")".
            return f.read().rpartition(")")[2].split()

    def scheduler_state(self):
        """The kernel's one-letter state of the program: R running or runnable, S sleeping..."""
        return self._stat()[0]

    def scheduler_states(self, looks=20, interval=0.05):
        """The program's scheduler state at each of a number of looks, interval seconds apart."""
        states = []
        for _ in range(looks):
            states.append(self.scheduler_state())
            time.sleep(interval)
        return states

    def stdout(self):
        return _read_text(self._stdout)

    def stderr(self):
        return _read_text(self._stderr)

    def stop(self):
        _kill(self.process)
        for output in (self._stdout, self._stderr):
            if output is not None:
                output.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def _read_text(output):
    """What the program wrote to that file so far."""
    if output is None:
        return ""
    with open(output.name, "rb") as f:
        return f.read().decode("utf-8", "replace")


def _no_display_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
        env.pop(name, None)
    return env


# ---- What the program knows of itself ---------------------------------------------------------

def _names(text):
    """The words of "a, b, c or d"."""
    return [name for name in re.split(r", | or ", text.strip()) if name]


def kernel_sets():
    """The drawing kernel sets of the program's table, in its order (from --help), and those it
    runs on this processor (the lines of --self-test), so that no test spells out a list that
    another processor or a new set would change."""
    help_text = subprocess.run([EXE, "--help"], capture_output=True, text=True, timeout=60,
                               env=_no_display_env(), stdin=subprocess.DEVNULL).stdout
    line = next(line for line in help_text.splitlines() if line.lstrip().startswith("--kernels SET"))
    known = _names(line.split(": ", 1)[1])
    with tempfile.TemporaryDirectory(prefix="mirdova_e2e_sets.") as state:
        env = dict(_no_display_env(), XDG_STATE_HOME=state)
        env.pop("MIRDOVA_KERNELS", None)
        self_test = subprocess.run([EXE, "--self-test"], capture_output=True, text=True,
                                   timeout=300, env=env, stdin=subprocess.DEVNULL)
    here = [line.split(":")[0] for line in self_test.stdout.splitlines()]
    if not known or not here:
        raise HarnessError(f"no kernel sets in --help or --self-test: {help_text!r}, "
                           f"{self_test.stdout!r}")
    return known, here


def clock_names():
    """The words MIRDOVA_CLOCK takes, as the program lists them when given another."""
    with tempfile.TemporaryDirectory(prefix="mirdova_e2e_clock.") as state:
        env = dict(_no_display_env(), MIRDOVA_CLOCK="no-such-clock", XDG_STATE_HOME=state)
        result = subprocess.run([EXE, "--bench", "--size", "64x48"], capture_output=True,
                                text=True, timeout=60, env=env, stdin=subprocess.DEVNULL)
    match = re.search(r"names no clock \(([^)]*)\)", result.stderr)
    if not match:
        raise HarnessError(f"MIRDOVA_CLOCK's words not in {result.stderr!r}")
    return _names(match.group(1))


# ---- A program of its own, its settings file, its memory and its end --------------------------

FRAME_NAMES = [f"anim{n:03d}.bmp" for n in range(1, 21)]


def program_tests(exe=None):
    """The numbers of the program's drawing tests, 1 to N, as its CSV head of --results has a
    column count1 ... countN for each."""
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([exe or EXE, "--results", os.path.join(folder, "none.jsonl"),
                                 "--format", "csv"], capture_output=True, text=True,
                                env=_no_display_env(), timeout=30)
    head = result.stdout.splitlines()[0].split(",")
    counts = [int(name[5:]) for name in head if name.startswith("count") and name[5:].isdigit()]
    if not counts or counts != list(range(1, len(counts) + 1)):
        raise RuntimeError(f"no tests in the CSV head: {result.stdout!r} {result.stderr!r}")
    return range(1, len(counts) + 1)


def install_program(folder, exe=None):
    """Copies the program and the frame files beside it into folder, and returns the copy's
    path. The program looks for its frames beside its own file, so a test can replace one of
    them in folder, and FileOpens on folder sees the program open them."""
    source = exe or EXE
    target = os.path.join(folder, os.path.basename(source))
    shutil.copy2(source, target)
    for name in FRAME_NAMES:
        shutil.copy2(os.path.join(os.path.dirname(source), name), os.path.join(folder, name))
    return target


class FileOpens:
    """The names of the entries of one folder that any process opens, in the order opened
    (inotify's IN_OPEN), from the moment this is made until close()."""

    IN_OPEN = 0x20
    IN_NONBLOCK = os.O_NONBLOCK
    IN_CLOEXEC = os.O_CLOEXEC

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
        if self.fd < 0:
            raise HarnessError(f"inotify_init1: {os.strerror(ctypes.get_errno())}")
        if libc.inotify_add_watch(self.fd, os.fsencode(folder), self.IN_OPEN) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise HarnessError(f"inotify_add_watch {folder}: {os.strerror(error)}")
        self.names = []

    def read(self):
        """Every name opened so far."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.names
            offset = 0
            while offset < len(data):  # struct inotify_event: wd, mask, cookie, len, name
                _, _, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
                self.names.append(os.fsdecode(name))
                offset += 16 + length

    def close(self):
        os.close(self.fd)


def settings_file(config_home):
    """Where the program keeps its settings under XDG_CONFIG_HOME = config_home."""
    return os.path.join(config_home, "mirdova", "settings.ini")


def runs_file(state_home):
    """Where the program records its finished runs under XDG_STATE_HOME = state_home."""
    return os.path.join(state_home, "mirdova", "runs.jsonl")


def read_runs(state_home):
    """The recorded runs as a list of dicts (one a line), or [] when there is no record."""
    data = read_bytes(runs_file(state_home))
    if data is None:
        return []
    return [json.loads(line) for line in data.decode("utf-8").splitlines()]


def wait_for_stored_run(config_home, state_home, running, runs=1, timeout=10):
    """(the settings file's bytes, the recorded runs) once a finished run is stored in both.

    The high score is written first and the run's record just after it, so a test that saw only
    the settings file could still read the record before it holds the run. Stops waiting when
    running() says the program ended; returns what there is then."""
    def stored():
        settings = read_bytes(settings_file(config_home))
        recorded = read_runs(state_home)
        if settings is not None and len(recorded) >= runs:
            return settings, recorded
        return None if running() else (settings, recorded)
    return wait_until(stored, timeout, interval=0.05, what="the stored and recorded run")


def write_settings(config_home, data):
    """Seeds the settings file with the bytes given; returns its path."""
    path = settings_file(config_home)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read_bytes(path):
    """The file's bytes, or None when there is no such file."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def peak_memory_kb(pid):
    """The peak resident memory of a running process so far (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise HarnessError(f"no VmHWM in /proc/{pid}/status")


def wait_for_exit(process, timeout):
    """(exit status, time.monotonic() when the process ended), waiting at most timeout seconds.

    Waits on a pidfd, so the time is that of the end itself, not of the next poll."""
    try:
        fd = os.pidfd_open(process.pid)
    except ProcessLookupError:  # already reaped
        return process.wait(), time.monotonic()
    try:
        ready, _, _ = select.select([fd], [], [], timeout)
        ended = time.monotonic()
    finally:
        os.close(fd)
    if not ready:
        raise HarnessError(f"the program did not end within {timeout} s")
    return process.wait(timeout=5), ended


def menu_item_centre(width, height, item):
    """The middle of menu item 0 (START), 1 (VERSION) or 2 (EXIT) in a window of that size."""
    return width // 2, height // 2 - 160 + 200 + 40 * item + 20


def main():
    """Reads the harness's options and runs the calling script's unittest cases."""
    global EXE, CLOSE_TOOL
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the program to test")
    parser.add_argument("--close-tool", help="x11_close, which sends a close request")
    options, rest = parser.parse_known_args()
    EXE = os.path.abspath(options.exe)
    CLOSE_TOOL = os.path.abspath(options.close_tool) if options.close_tool else None
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
