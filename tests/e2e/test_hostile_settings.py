"""Hostile settings files: the real program starts with a settings file that holds something it
cannot take. Each case must open the report's message box (in bounded time and memory), print one
short report line with the file's name and no byte that a terminal takes as a command, end with
status 1 once the box is dismissed, and leave the file as it was.

The cases run two at a time, each on its own Xvfb.

Run: python3 test_hostile_settings.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import concurrent.futures
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WIDTH, HEIGHT = 640, 480
MIB = 1 << 20
BOX_TIMEOUT = 30  # a hang shows as no box; the box comes within a second on a quiet machine
PEAK_MEMORY_LIMIT_KB = 128 * 1024
REPORT_LIMIT = 600  # characters of the report line

NOT_A_NUMBER = r"is \"{}…\" \({} bytes\), which cannot be read as a number \(not a number: "


def value_file(value):
    return b"[HIGHSCORE]\n0=" + value + b"\n"


def sparse_file(size):
    """A file of that many bytes that takes no room on the disk: zeros but for its first line."""
    def put(path):
        with open(path, "wb") as f:
            f.write(b"[HIGHSCORE]\n0=1\n")
            f.truncate(size)
    return put


def contents(data):
    def put(path):
        with open(path, "wb") as f:
            f.write(data)
    return put


LONG_WORD = b"a" * (MIB - 100)
WORDS = b"word " * 40000
# Drawn in the face of its Japanese characters, whose Latin ones are wider than the usual face's.
MIXED = "ハイ \x1b[31m word " * 20000
MIXED_QUOTED = re.escape(MIXED[:40].replace("\x1b", "\\x1B"))

# (case, how the settings file is made, what the report must say after the file's name)
CASES = [
    ("a value of one word just below 1 MiB", contents(value_file(LONG_WORD)),
     NOT_A_NUMBER.format("a" * 40, len(LONG_WORD))),
    ("a value of 40,000 words", contents(value_file(WORDS)),
     NOT_A_NUMBER.format(re.escape(WORDS[:40].decode()), len(WORDS.strip()))),
    ("a long value with Japanese in it", contents(value_file(MIXED.encode())),
     NOT_A_NUMBER.format(MIXED_QUOTED, len(MIXED.strip().encode()))),
    ("escape sequences for the terminal", contents(value_file(b"\x1b]0;title\x07\x1b[31mred")),
     r'is "\\x1B\]0;title\\x07\\x1B\[31mred", which cannot be read as a number'),
    ("a file of 200 MB", sparse_file(200_000_000),
     r": it has 200000000 bytes, more than the 1048576 \(1 MiB\) that a settings file may have"),
]


def run_case(put_settings):
    seen = {"status": None, "stderr": "", "box_after": None, "peak_kb": None, "path": None,
            "before": None, "after": None, "error": None}
    display = harness.Xvfb(WIDTH, HEIGHT)
    program = None
    try:
        display.start()
        program = harness.Program(display)
        path = harness.settings_file(program.config_home)
        os.makedirs(os.path.dirname(path))
        put_settings(path)
        seen["path"] = path
        with open(path, "rb") as f:
            seen["before"] = f.read()
        started = time.monotonic()
        program.start()
        harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, BOX_TIMEOUT,
                                "the report's message box", interval=0.1)
        seen["box_after"] = time.monotonic() - started
        seen["peak_kb"] = harness.peak_memory_kb(program.process.pid)
        display.key("Return")
        seen["status"], _ = harness.wait_for_exit(program.process, 10)
        seen["stderr"] = program.stderr()
        with open(path, "rb") as f:
            seen["after"] = f.read()
    except Exception as error:  # reported by the test, with what was seen so far
        seen["error"] = f"{type(error).__name__}: {error}"
        if program is not None:
            seen["stderr"] = program.stderr()[:2000]
    finally:
        if program is not None:
            program.stop()
        display.stop()
    return seen


class HostileSettingsTest(unittest.TestCase):
    def test_each_hostile_settings_file_is_reported_briefly_and_left_alone(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda case: run_case(case[1]), CASES))
        for (name, _, _), seen in zip(CASES, results):
            box = "-" if seen["box_after"] is None else f"{seen['box_after']:.2f}"
            peak = "-" if seen["peak_kb"] is None else f"{seen['peak_kb'] / 1024:.1f}"
            print(f"\n{name:40} box after {box:>6} s, peak {peak:>6} MiB", file=sys.stderr)

        for (name, _, reason), seen in zip(CASES, results):
            with self.subTest(case=name):
                self.assertIsNone(seen["error"], seen["stderr"])
                self.assertEqual(seen["status"], 1, seen["stderr"])
                lines = seen["stderr"].split("\n")
                self.assertEqual(lines[1:], [""], "one line")
                report = lines[0]
                self.assertTrue(report.startswith("mirdova: "), report)
                self.assertLessEqual(len(report), REPORT_LIMIT)
                self.assertFalse(any(ord(c) < 0x20 or ord(c) == 0x7F for c in report), report)
                self.assertIn(f'"{seen["path"]}"', report)
                self.assertRegex(report.partition(f'"{seen["path"]}"')[2], reason)
                self.assertLess(seen["peak_kb"], PEAK_MEMORY_LIMIT_KB)
                self.assertTrue(seen["after"] == seen["before"], "the file changed")


if __name__ == "__main__":
    harness.main()
