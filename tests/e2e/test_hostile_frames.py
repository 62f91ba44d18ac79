"""Hostile frame files: the real program on a small screen runs a measuring run with one of its
frames, anim005.bmp, replaced by something that is not a picture it can load. Each case must end
the program at the start of that frame's slice with one report naming the file and the reason,
on standard error and in the message box, exit status 1 once the box is dismissed, bounded
memory, and the stored high score untouched.

The cases run two at a time, each on its own Xvfb (a run keeps one processor busy).

Run: python3 test_hostile_frames.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import concurrent.futures
import os
import struct
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WIDTH, HEIGHT = 640, 480
FRAME = "anim005.bmp"
SEEDED = b"[HIGHSCORE]\n0=12345\n"
# Test 8's fifth slice starts after 143 whole slices: tests 1 to 7 and the first four of test 8,
# less test 1's first slice, which ends at the deadline of the menu wait in which START arrived.
SLICES_BEFORE = 143
EARLY_SLACK = 0.2  # the press reaches the program a little after xdotool returns
LATE_SLACK = 2.0  # for a busy machine; slices are timed by the clock, not by the work
EXIT_AFTER_DISMISS = 1.0
PEAK_MEMORY_LIMIT_KB = 256 * 1024


# ---- Windows bitmaps, well formed and not -------------------------------------------------------

def bmp(width, height, bits, data, palette=b"", compression=0, colours_used=0, offset=None):
    """A BMP file with a 40-byte info header; offset defaults to right after the palette."""
    if offset is None:
        offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data),
                       2835, 2835, colours_used, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def frame_160x120():
    """A well-formed 160 x 120 frame at 24 bits per pixel, mid grey."""
    return bmp(160, 120, 24, b"\x80" * (160 * 3) * 120)


def palette_index_outside():
    """8 bits per pixel with a palette of two colours, every pixel 200."""
    palette = b"\x00\x00\x00\x00" + b"\xff\xff\xff\x00"
    return bmp(160, 120, 8, bytes([200]) * 160 * 120, palette=palette, colours_used=2)


def rle_past_the_end():
    """RLE8 whose runs go far past the picture's 160 x 120 and whose last escape is cut off."""
    palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
    runs = b"\xff\x01" * 4096 + b"\x00"  # runs of 255 pixels of colour 1, then half an escape
    return bmp(160, 120, 8, runs, palette=palette, compression=1)


def png_1x1():
    """A valid 1 x 1 PNG picture."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


def write(data):
    def put(path):
        with open(path, "wb") as f:
            f.write(data)
    return put


def make_directory(path):
    os.mkdir(path)


def make_fifo(path):
    os.mkfifo(path)


def nothing(path):
    pass


VALID = frame_160x120()
HUGE = bytearray(VALID)
HUGE[18:26] = struct.pack("<ii", 65536, 65536)
OFFSET_IN_HEADER = bytearray(VALID)
OFFSET_IN_HEADER[10:14] = struct.pack("<I", 14)
DEPTH_0 = bytearray(VALID)
DEPTH_0[28:30] = struct.pack("<H", 0)
DEPTH_7 = bytearray(VALID)
DEPTH_7[28:30] = struct.pack("<H", 7)

# (case, how anim005.bmp is put in place, what the report's reason must say)
CASES = [
    ("an empty file", write(b""), r"empty file"),
    ("a truncated header", write(VALID[:30]), r"truncated header"),
    ("truncated pixel data", write(VALID[:len(VALID) - 160 * 3 * 60]), r"truncated pixel data"),
    ("a header of 65536 x 65536 pixels", write(bytes(HUGE)), r"65536 x 65536"),
    ("a pixel-data offset inside the header", write(bytes(OFFSET_IN_HEADER)),
     r"offset 14 lies inside the headers"),
    ("0 bits per pixel", write(bytes(DEPTH_0)), r"bits per pixel: 0\b"),
    ("7 bits per pixel", write(bytes(DEPTH_7)), r"bits per pixel: 7\b"),
    ("a palette index outside the palette", write(palette_index_outside()), r"(?i)palette"),
    ("an RLE stream that runs past the end", write(rle_past_the_end()), r"compression 1\b"),
    ("a PNG picture under the name", write(png_1x1()), r"not a BMP file"),
    ("a directory of that name", make_directory, r"is a directory"),
    ("a FIFO of that name", make_fifo, r"not a regular file"),
    ("no file at all", nothing, r"No such file or directory"),
]


# ---- How long the slices take --------------------------------------------------------------------

def seconds_since_midnight():
    now = time.localtime()
    return now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec + (time.time() % 1)


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def next_single(value):
    """The next single-precision value above a positive one."""
    return struct.unpack("<f", struct.pack("<I", struct.unpack("<I", struct.pack("<f", value))[0]
                                            + 1))[0]


def slices_seconds(start, count):
    """The real seconds that count slices of 0.1 s take from start seconds after midnight.

    The program's clock is single precision, so far into the day a slice lasts visibly longer
    than 0.1 s (up to 0.109 s late in the evening): the deadline is the closing reading plus
    0.1, rounded, and the slice ends at the first reading above it, the next representable
    value, which the clock shows from half way between the two on. At midnight the clock goes
    back to 0, which ends the slice at once."""
    elapsed, now = 0.0, start
    for _ in range(count):
        deadline = single(single(now) + 0.1)
        end = (deadline + next_single(deadline)) / 2
        if end >= 86400:
            elapsed, now = elapsed + 86400 - now, 0.0
            continue
        elapsed, now = elapsed + end - now, end
    return elapsed


# ---- One case --------------------------------------------------------------------------------

def run_case(put_frame):
    """Runs the program with the frame put in place by put_frame, up to its end; what it saw:
    status, stderr, report_after (s from the press of START to the report), expected (s from
    the press to the start of the frame's slice), exit_after (s from dismissing the box to the
    end), peak_kb, box (whether the box was shown), settings, folder, and error, a failure of
    the harness itself."""
    seen = {"status": None, "stderr": "", "report_after": None, "expected": None,
            "exit_after": None,
            "peak_kb": None, "box": False, "settings": None, "folder": None, "error": None}
    display = harness.Xvfb(WIDTH, HEIGHT)
    program = None
    try:
        display.start()
        program = harness.Program(display)
        program.exe = harness.install_program(program.folder)
        seen["folder"] = os.path.realpath(program.folder)
        frame = os.path.join(program.folder, FRAME)
        os.remove(frame)
        put_frame(frame)
        settings = harness.write_settings(program.config_home, SEEDED)
        program.start()
        program.find_window()
        start = harness.menu_item_centre(WIDTH, HEIGHT, 0)
        harness.wait_for_screen(display, lambda s: s.pixel(*start) != (0, 0, 0), 10, "the menu")
        display.click(*start)
        pressed = time.monotonic()
        seen["expected"] = slices_seconds(seconds_since_midnight(), SLICES_BEFORE)

        def reported():
            return "mirdova: " in program.stderr() or not program.running()
        harness.wait_until(reported, seen["expected"] + LATE_SLACK + 10, interval=0.02,
                           what="the report")
        seen["report_after"] = time.monotonic() - pressed
        if program.running():
            harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, 10,
                                    "the message box", interval=0.1)
            seen["box"] = True
            seen["peak_kb"] = harness.peak_memory_kb(program.process.pid)
            display.key("Return")
            dismissed = time.monotonic()
            seen["status"], ended = harness.wait_for_exit(program.process, 10)
            seen["exit_after"] = ended - dismissed
        else:
            seen["status"] = program.process.returncode
        seen["stderr"] = program.stderr()
        seen["settings"] = harness.read_bytes(settings)
    except Exception as error:  # reported by the test, with what was seen so far
        seen["error"] = f"{type(error).__name__}: {error}"
        if program is not None:
            seen["stderr"] = program.stderr()
    finally:
        if program is not None:
            program.stop()
        display.stop()
    return seen


def figure(value, form="{:.2f}"):
    return "-" if value is None else form.format(value)


class HostileFramesTest(unittest.TestCase):
    def test_each_hostile_frame_ends_the_program_at_its_slice_with_a_report(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda case: run_case(case[1]), CASES))

        table = [f"{'case':40} {'status':>6} {'report s':>9} {'slice s':>8} {'exit s':>7} "
                 f"{'peak MiB':>9}"]
        for (name, _, _), seen in zip(CASES, results):
            peak = None if seen["peak_kb"] is None else seen["peak_kb"] / 1024
            table.append(f"{name:40} {figure(seen['status'], '{}'):>6} "
                         f"{figure(seen['report_after']):>9} {figure(seen['expected']):>8} "
                         f"{figure(seen['exit_after'], '{:.3f}'):>7} "
                         f"{figure(peak, '{:.1f}'):>9}")
        print("\n" + "\n".join(table), file=sys.stderr)

        for (name, _, reason), seen in zip(CASES, results):
            with self.subTest(case=name):
                self.assertIsNone(seen["error"], seen["stderr"])
                reports = [line for line in seen["stderr"].splitlines()
                           if line.startswith("mirdova: ")]
                self.assertEqual(len(reports), 1, seen["stderr"])
                path = os.path.join(seen["folder"], FRAME)
                self.assertIn(f'"{path}"', reports[0])
                self.assertRegex(reports[0].partition(f'"{path}"')[2], reason)
                self.assertTrue(seen["box"], "no message box was shown")
                self.assertEqual(seen["status"], 1, seen["stderr"])
                # Frames 1 to 4 were shown in their slices, and the end came at the fifth.
                self.assertGreaterEqual(seen["report_after"], seen["expected"] - EARLY_SLACK)
                self.assertLessEqual(seen["report_after"], seen["expected"] + LATE_SLACK)
                self.assertLessEqual(seen["exit_after"], EXIT_AFTER_DISMISS)
                self.assertLess(seen["peak_kb"], PEAK_MEMORY_LIMIT_KB)
                self.assertEqual(seen["settings"], SEEDED)


if __name__ == "__main__":
    harness.main()
