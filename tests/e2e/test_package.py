"""The Debian package: built with cpack from the program's build folder, it holds the program,
the twenty sample frames under share/ with links to them beside the program, the relative link in
usr/bin, the desktop entry, the four icons, the manual page, the copyright and the changelog,
names its version and dependencies, and lintian finds nothing to say about it. Unpacked into a
folder of its own, the program started through the link finds its frames through the links
beside its real file, finishes a whole run and records it.

Run: python3 test_package.py --exe build/mirdova   (the build folder is the program's folder)
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

VERSION = "0.0.0.1"
PROGRAM_VERSION = "0.0.1"
FRAMES = [f"anim{n:03d}.bmp" for n in range(1, 21)]
ICON_SIZES = (32, 48, 128, 256)
EXPECTED_FILES = (
    {"./usr/lib/mirdova/mirdova", "./usr/share/applications/mirdova.desktop",
     "./usr/share/man/man1/mirdova.1.gz", "./usr/share/doc/mirdova/copyright",
     "./usr/share/doc/mirdova/changelog.gz"}
    | {f"./usr/share/mirdova/{name}" for name in FRAMES}
    | {f"./usr/share/icons/hicolor/{n}x{n}/apps/mirdova.png" for n in ICON_SIZES})
EXPECTED_LINKS = (
    {"./usr/bin/mirdova": "../lib/mirdova/mirdova"}
    | {f"./usr/lib/mirdova/{name}": f"../../share/mirdova/{name}" for name in FRAMES})

# A small screen keeps the run cheap. The menu's anchor is W div 2 - 100, H div 2 - 160; its
# items are 40 rows high from 200 rows below it: START, VERSION, EXIT.
W, H = 640, 480
START = (W // 2, H // 2 - 160 + 220)
EXIT = (W // 2, H // 2 - 160 + 300)
NAVY = (0, 0, 128)  # the caption bar of a message box
BLACK = (0, 0, 0)
OK_WIDTH = 75


def message_box_open(screen):
    """True when a message box stands in the middle of the screen: its caption bar crosses the
    middle column and, below it, a black run exactly as wide as the OK button (its outline)."""
    middle = screen.width // 2
    captions = [y for y in range(screen.height) if screen.pixel(middle, y) == NAVY]
    if not captions:
        return False
    for y in range(captions[-1] + 1, screen.height):
        run = 0
        for x in range(middle - 150, middle + 151):
            if screen.pixel(x, y) == BLACK:
                run += 1
            else:
                if run == OK_WIDTH:
                    return True
                run = 0
    return False


def run(command, timeout, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n"
                             f"{result.stdout}\n{result.stderr}")
    return result.stdout


def unfilter(raw, width, height, path):
    """The rows of 8-bit RGBA pixels of a PNG's decompressed image data, each row's filter
    (None, Sub, Up, Average or Paeth) undone."""
    stride, bpp = 4 * width, 4
    assert len(raw) == (stride + 1) * height, path
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 0xFF
            else:
                assert kind == 0, f"{path}: row {y} has filter type {kind}"
        rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(width)])
        previous = line
    return rows


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG, checking its signature, the
    CRC of every chunk and the zlib stream's checksum."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG file"
    offset, chunks = 8, []
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind}"
        chunks.append((kind, body))
        offset += 12 + length
    assert [k for k, _ in chunks][0] == b"IHDR" and chunks[-1][0] == b"IEND", path
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    return width, height, unfilter(raw, width, height, path)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = os.path.dirname(harness.EXE)
        cls.folder = tempfile.mkdtemp(prefix="mirdova_package.")
        try:
            # The package and cpack's working files go to the temporary folder; the build
            # folder only gives the configuration and the built files.
            run(["cpack", "-G", "DEB", "--config", os.path.join(cls.build, "CPackConfig.cmake"),
                 "-B", cls.folder], timeout=150, cwd=cls.build)
            arch = run(["dpkg", "--print-architecture"], timeout=10).strip()
            cls.deb = os.path.join(cls.folder, f"mirdova_{VERSION}_{arch}.deb")
            cls.root = os.path.join(cls.folder, "root")
            run(["dpkg-deb", "-x", cls.deb, cls.root], timeout=60)
        except BaseException:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_holds_the_program_frames_links_documents_and_icons_and_nothing_else(self):
        entries = {}
        for line in run(["dpkg-deb", "-c", self.deb], timeout=30).splitlines():
            # drwxr-xr-x root/root 0 2024-01-01 00:00 ./usr/  (a link ends "-> target")
            mode, _, _, _, _, rest = line.split(None, 5)
            path, _, target = rest.partition(" -> ")
            entries[path] = (mode, target)
        files = {path for path, (mode, _) in entries.items() if mode[0] == "-"}
        self.assertEqual(files, EXPECTED_FILES)
        links = {path: target for path, (mode, target) in entries.items() if mode[0] == "l"}
        self.assertEqual(links, EXPECTED_LINKS)
        self.assertEqual(entries["./usr/lib/mirdova/mirdova"][0], "-rwxr-xr-x")
        self.assertTrue(all(path.startswith("./usr/") for path in entries if path != "./"),
                        sorted(entries))

    def test_lintian_has_nothing_to_say(self):
        """No tag at all, with the pedantic and informational ones (hardening among them)."""
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: install the Debian package lintian (scripts/deps)")
        result = subprocess.run(["lintian", "--pedantic", "--display-info", self.deb],
                                capture_output=True, text=True, timeout=300)
        tags = [line for line in (result.stdout + result.stderr).splitlines()
                if re.match(r"^[EWIPX]: ", line)]
        self.assertEqual(tags, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_manual_page_and_the_changelog_name_this_version(self):
        with gzip.open(os.path.join(self.root, "usr/share/man/man1/mirdova.1.gz"), "rt") as f:
            manual = f.read()
        self.assertRegex(manual, rf'(?m)^\.TH MIRDOVA 1 \S+ "mirdova {re.escape(PROGRAM_VERSION)}"')
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                        "EXIT STATUS", "EXAMPLES"):
            self.assertRegex(manual, rf"(?m)^\.SH {section}$")
        with gzip.open(os.path.join(self.root, "usr/share/doc/mirdova/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"mirdova ({VERSION}) "))
        program = os.path.join(self.root, "usr/bin/mirdova")
        self.assertEqual(run([program, "--version"], timeout=10), f"mirdova {PROGRAM_VERSION}\n")

    def test_names_its_version_dependencies_and_file_version(self):
        fields = {}
        for name in ("Package", "Version", "Depends", "Recommends", "Description"):
            fields[name] = run(["dpkg-deb", "-f", self.deb, name], timeout=10).strip()
        self.assertEqual(fields["Package"], "mirdova")
        self.assertEqual(fields["Version"], VERSION)
        depends = [d.split()[0] for d in fields["Depends"].split(", ")]
        # The fonts by name, the libraries as dpkg-shlibdeps found them.
        for package in ("fonts-liberation2", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0",
                        "libfontconfig1", "libc6"):
            self.assertIn(package, depends)
        self.assertEqual(fields["Recommends"], "fonts-ipafont-gothic, man-db")
        self.assertIn("0.00.0001", fields["Description"])

    def test_icons_are_drawn_at_each_size(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                path = os.path.join(self.root, f"usr/share/icons/hicolor/{n}x{n}/apps/mirdova.png")
                width, height, rows = read_png(path)
                self.assertEqual((width, height), (n, n))
                # Compressed: a few flat colours and smooth edges take a small part of the
                # 4 bytes a pixel that stored blocks would.
                self.assertLess(os.path.getsize(path), n * n * 4 // 4, path)

                def at(u, v):  # the pixel at a point of the icon's 32-unit grid
                    return rows[int(v * n / 32)][int(u * n / 32)]
                self.assertEqual(at(0.5, 0.5), (0, 0, 0, 0))  # the transparent corner
                self.assertEqual(at(5, 8), (0, 0, 128, 255))  # the navy title bar
                self.assertEqual(at(4.5, 12.5), (255, 255, 255, 255))  # the white inside
                self.assertEqual(at(8, 18), (255, 0, 0, 255))  # the red disc's middle
                # Drawn at its size, not blown up from a smaller one: at 256 pixels a blown-up
                # 32-pixel icon is made of uniform 8 x 8 blocks, and the disc's edge is not.
                if n == 256:
                    blocks = {(x // 8, y // 8) for y in range(n) for x in range(n)
                              if rows[y][x] != rows[y // 8 * 8][x // 8 * 8]}
                    self.assertTrue(blocks)

    def test_the_program_started_through_the_link_finishes_a_whole_run(self):
        link = os.path.join(self.root, "usr/bin/mirdova")
        self.assertTrue(os.path.islink(link))
        display = harness.Xvfb(W, H).start()
        self.addCleanup(display.stop)
        program = harness.Program(display, exe=link).start()
        self.addCleanup(program.stop)
        program.find_window()
        # The menu is drawn 0.1 s after the start; a click before that meets no item.
        harness.wait_until(
            lambda: display.screenshot().region_colours(W // 2 - 90, START[1] - 15,
                                                        W // 2 + 90, START[1] + 15) != {BLACK},
            10, interval=0.1, what="the menu")
        display.click(*START)
        # Eight tests of 2 s each; then the result, or an error if a frame file is missing.
        harness.wait_until(lambda: message_box_open(display.screenshot()), 60, interval=0.5,
                           what="the message box at the end of the run")
        display.key("Return")
        settings, runs = harness.wait_for_stored_run(program.config_home, program.state_home,
                                                     program.running)
        self.assertTrue(program.running(), program.stderr())
        self.assertNotIn("anim001.bmp", program.stderr())
        lines = settings.decode().splitlines()
        self.assertEqual(lines[0], "[HIGHSCORE]")
        self.assertRegex(lines[1], r"^0=[1-9][0-9]*$")
        self.assertEqual([r["total"] for r in runs], [int(lines[1][2:])])
        display.click(*EXIT)
        self.assertEqual(program.wait(timeout=10), 0, program.stderr())


if __name__ == "__main__":
    harness.main()
