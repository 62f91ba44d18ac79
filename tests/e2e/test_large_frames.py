"""Frame files at the documented limits: the real program runs a whole run with its fifth frame,
anim005.bmp, replaced by a picture of 16384 x 4096 pixels (64 Mi pixels, the most it takes),
stored at 32 bits per pixel (256 MiB) or at 1 bit per pixel (8 MiB). The run must reach its
end with the result box, and the program's peak resident memory must stay below the decoded
picture's size (256 MiB) plus 64 MiB: the loader decodes into the picture, without copies of
the file or of the picture.

The two cases run side by side, each on its own Xvfb; the frames are written into the test's
own folders and removed with them.

Run: python3 test_large_frames.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import concurrent.futures
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WIDTH, HEIGHT = 640, 480
FRAME = "anim005.bmp"
FRAME_WIDTH, FRAME_HEIGHT = 16384, 4096
DECODED_KB = FRAME_WIDTH * FRAME_HEIGHT * 4 // 1024
PEAK_MEMORY_LIMIT_KB = DECODED_KB + 64 * 1024
RUN_TIMEOUT = 90


def write_frame(path, bits):
    """A 16384 x 4096 BMP of that depth: stripes, written a block of rows at a time."""
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00" if bits == 1 else b""
    row_bytes = (FRAME_WIDTH * bits + 31) // 32 * 4
    size = row_bytes * FRAME_HEIGHT
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, FRAME_WIDTH, FRAME_HEIGHT, 1, bits, 0, size, 2835,
                       2835, len(palette) // 4, 0)
    block = bytes([0x5A, 0xC3, 0x0F, 0x00]) * (row_bytes // 4) * 256
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + size, 0, 0, offset) + info + palette)
        for _ in range(FRAME_HEIGHT // 256):
            f.write(block)


def run_with_frame(bits):
    """(peak KiB at the end of the run, status after the box and a close request, stderr)."""
    with harness.Xvfb(WIDTH, HEIGHT) as display:
        program = harness.Program(display)
        try:
            program.exe = harness.install_program(program.folder)
            frame = os.path.join(program.folder, FRAME)
            os.remove(frame)
            write_frame(frame, bits)
            program.start()
            program.find_window()
            start = harness.menu_item_centre(WIDTH, HEIGHT, 0)
            harness.wait_for_screen(display, lambda s: s.pixel(*start) != (0, 0, 0), 10,
                                    "the menu")
            display.click(*start)
            harness.wait_for_screen(display, harness.MessageBoxOnScreen.find, RUN_TIMEOUT,
                                    "the end of the run", interval=0.2)
            peak = harness.peak_memory_kb(program.process.pid)
            display.key("Return")
            harness.wait_for_screen(display, lambda s: s.pixel(*start) != (0, 0, 0) and
                                    harness.MessageBoxOnScreen.find(s) is None, 10, "the menu")
            program.request_close()
            status, _ = harness.wait_for_exit(program.process, 10)
            return peak, status, program.stderr()
        finally:
            program.stop()


class LargeFramesTest(unittest.TestCase):
    def test_a_frame_at_the_limits_costs_its_picture_and_little_more(self):
        if not harness.CLOSE_TOOL:
            self.skipTest("no --close-tool given")
        depths = (32, 1)
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(run_with_frame, depths))
        for bits, (peak, status, stderr) in zip(depths, results):
            with self.subTest(bits=bits):
                print(f"\n{bits} bits per pixel: peak {peak / 1024:.1f} MiB", file=sys.stderr)
                self.assertEqual(status, 0, stderr)
                self.assertNotIn("mirdova: ", stderr)
                self.assertLess(peak, PEAK_MEMORY_LIMIT_KB)


if __name__ == "__main__":
    harness.main()
