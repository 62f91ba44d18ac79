"""Hostile frame files: the real program on a small screen runs a measuring run with one of its
frames, anim005.bmp, replaced by something that is not a picture it can load. Each case must end
the program where that frame is loaded, after frames 1 to 4 were loaded in their slices and
before any later one, with one report naming the file and the reason, on standard error and in
the message box; exit status 1 once the box is dismissed, bounded memory, the stored high score
untouched and no run recorded.

The cases run two at a time, each on its own Xvfb (a run keeps one processor busy).

Run: python3 test_hostile_frames.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import concurrent.futures
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WIDTH, HEIGHT = 640, 480
FRAME = "anim005.bmp"
SEEDED = b"[HIGHSCORE]\n0=12345\n"
# Waits that only keep a fault from hanging the test: the report comes about 14 s after START.
REPORT_TIMEOUT = 120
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
    ("0 bits per pixel", write(bytes(DEPTH_0)), r"bits per pixel: 0\b"),
    ("7 bits per pixel", write(bytes(DEPTH_7)), r"bits per pixel: 7\b"),
    ("a palette index outside the palette", write(palette_index_outside()), r"(?i)palette"),
    ("an RLE stream that runs past the end", write(rle_past_the_end()),
     r"truncated pixel data: the RLE8 data ends without its end-of-bitmap escape"),
    ("a PNG picture under the name", write(png_1x1()), r"not a BMP file"),
    ("a directory of that name", make_directory, r"is a directory"),
    ("a FIFO of that name", make_fifo, r"not a regular file"),
    ("no file at all", nothing, r"No such file or directory"),
]


# ---- One case --------------------------------------------------------------------------------

def run_case(put_frame):
    """Runs the program with the frame put in place by put_frame, up to its end; what it saw:
    status, stderr, stdout, opened (the frame files opened, in order), peak_kb, box (whether the
    box was shown), settings, runs (the recorded runs), folder, and error, a failure of the
    harness itself."""
    seen = {"status": None, "stderr": "", "stdout": "", "opened": [], "peak_kb": None,
            "box": False, "settings": None, "runs": None, "folder": None, "error": None}
    display = harness.Xvfb(WIDTH, HEIGHT)
    program = None
    opens = None
    try:
        display.start()
        program = harness.Program(display)
        program.exe = harness.install_program(program.folder)
        seen["folder"] = os.path.realpath(program.folder)
        frame = os.path.join(program.folder, FRAME)
        os.remove(frame)
        put_frame(frame)
        settings = harness.write_settings(program.config_home, SEEDED)
        opens = harness.FileOpens(program.folder)
        program.start()
        program.find_window()
        start = harness.menu_item_centre(WIDTH, HEIGHT, 0)
        harness.wait_for_screen(display, lambda s: s.pixel(*start) != (0, 0, 0), 10, "the menu")
        display.click(*start)

        def reported():
            return "mirdova: " in program.stderr() or not program.running()
        harness.wait_until(reported, REPORT_TIMEOUT, interval=0.05, what="the report")
        if program.running():
            harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, 10,
                                    "the message box", interval=0.1)
            seen["box"] = True
            seen["peak_kb"] = harness.peak_memory_kb(program.process.pid)
            display.key("Return")
            seen["status"], _ = harness.wait_for_exit(program.process, 10)
        else:
            seen["status"] = program.process.returncode
        seen["opened"] = [name for name in opens.read() if name in harness.FRAME_NAMES]
        seen["stderr"] = program.stderr()
        seen["stdout"] = program.stdout()
        seen["settings"] = harness.read_bytes(settings)
        seen["runs"] = harness.read_runs(program.state_home)
    except Exception as error:  # reported by the test, with what was seen so far
        seen["error"] = f"{type(error).__name__}: {error}"
        if program is not None:
            seen["stderr"] = program.stderr()
    finally:
        if opens is not None:
            opens.close()
        if program is not None:
            program.stop()
        display.stop()
    return seen


def figure(value, form="{:.2f}"):
    return "-" if value is None else form.format(value)


def frames_reached(opened):
    """The frame files in the order the program first opened them."""
    return list(dict.fromkeys(opened))


class HostileFramesTest(unittest.TestCase):
    def test_each_hostile_frame_ends_the_program_where_it_is_loaded_with_a_report(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda case: run_case(case[1]), CASES))

        table = [f"{'case':40} {'status':>6} {'last frame opened':>18} {'peak MiB':>9}"]
        for (name, _, _), seen in zip(CASES, results):
            peak = None if seen["peak_kb"] is None else seen["peak_kb"] / 1024
            reached = frames_reached(seen["opened"])
            table.append(f"{name:40} {figure(seen['status'], '{}'):>6} "
                         f"{(reached[-1] if reached else '-'):>18} {figure(peak, '{:.1f}'):>9}")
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
                # Frames 1 to 4 were loaded in their slices, and the run ended at the fifth
                # (which a missing file never opens): no later frame was touched.
                reached = frames_reached(seen["opened"])
                self.assertEqual(reached[:4], harness.FRAME_NAMES[:4], seen["opened"])
                self.assertIn(reached[4:], ([], [FRAME]), seen["opened"])
                self.assertLess(seen["peak_kb"], PEAK_MEMORY_LIMIT_KB)
                self.assertEqual(seen["settings"], SEEDED)
                self.assertEqual(seen["runs"], [])  # a run that did not finish is not recorded
                self.assertNotIn("Total:", seen["stdout"])


if __name__ == "__main__":
    harness.main()
