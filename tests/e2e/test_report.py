"""--report without a display: the real program writes the HTML page of two records of runs (one
from each of two machines), and Chromium (headless, from Debian) draws it on a screen 400 pixels
wide; the screenshot shows each test's two bars, the median runs of the two machines, in the ratio
of their rates. The page holds no script, and the record's hostile texts are shown escaped.

Run: python3 test_report.py --exe build/mirdova
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# The page's colours of the first and the second record's bars.
FIRST = (0x25, 0x63, 0xEB)
SECOND = (0xD9, 0x77, 0x06)
# Chromium's window: a phone's width.
WIDTH, HEIGHT = 400, 3000

# Per test, the first machine's rate; the second draws these shares of it.
RATES = [3.0e6, 6.0e5, 1.0e6, 2.0e5, 8.0e4, 5.0e4, 3.0e4, 2.0e4]
SHARES = [0.5, 0.9, 0.4, 0.75, 0.6, 1.0, 0.45, 0.8]


def record(number, rates, busy=False, processor="Some CPU @ 2.00GHz", mode="window"):
    """A format-2 record of eight tests of 20 slices of 0.1 s at 1024 x 768, each slice counting
    the rate's share."""
    slices = [[round(rate * 0.1) for _ in range(20)] for rate in rates]
    counts = [sum(test) for test in slices]
    causes = ["busy: other programs used 93 % of a CPU during the run"] if busy else []
    return {"format": 2, "time": f"2026-01-{number:02d}T10:00:00+00:00", "version": "0.0.1",
            "mode": mode, "counts": counts, "total": sum(counts), "width": 1024, "height": 768,
            "video_driver": "x11", "processor": processor, "logical_processors": 2,
            "kernel": "6.1.0", "drawing_kernels": "avx2", "clock": "tsc", "seconds": 16.5,
            "slices": slices, "slice_seconds": [[0.1] * 20 for _ in rates],
            "test_seconds": [2.0] * 8, "rates": rates,
            "spread": [0.02 if k != 2 else None for k in range(8)],
            "conditions": {"verdict": "busy" if busy else "quiet", "causes": causes,
                           "others_cpu": 0.93 if busy else 0.01},
            "machine": {"processor": processor, "cores": 2, "threads": 2,
                        "memory_bytes": 8 << 30, "distribution": "Debian GNU/Linux 12"},
            "self_test": "passed"}


HOSTILE = "<script>alert(1)</script>\u202e\x1b[31m\"'"


def write_records(first, second):
    """The first machine's record: three quiet runs, a busy one and one of a hostile mode; the
    second machine's: three quiet runs."""
    os.makedirs(os.path.dirname(first), exist_ok=True)
    runs = [record(1, RATES), record(2, RATES),
            record(3, [rate * 0.3 for rate in RATES], busy=True, processor=HOSTILE),
            record(4, [rate * 0.8 for rate in RATES], mode=HOSTILE), record(5, RATES)]
    with open(first, "w", encoding="utf-8") as f:
        for run in runs:
            f.write(json.dumps(run) + "\n")
    with open(second, "w", encoding="utf-8") as f:
        for number in range(1, 4):
            run = record(number, [rate * share for rate, share in zip(RATES, SHARES)],
                         processor="Another CPU")
            f.write(json.dumps(run) + "\n")


def screenshot(page, folder):
    """Chromium's picture of the page at WIDTH x HEIGHT, as a harness.Screenshot."""
    png = os.path.join(folder, "page.png")
    profile = tempfile.mkdtemp(prefix="chromium.", dir=folder)
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--force-color-profile=srgb", "--hide-scrollbars", f"--user-data-dir={profile}",
               f"--screenshot={png}", f"--window-size={WIDTH},{HEIGHT}", f"file://{page}"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    result = subprocess.run(command, capture_output=True, text=True, timeout=120,
                            stdin=subprocess.DEVNULL, env=harness._no_display_env())
    if not os.path.exists(png):
        raise harness.HarnessError(f"chromium made no screenshot: {result.stderr[-2000:]}")
    rgb = os.path.join(folder, "page.rgb")
    subprocess.run(["convert", png, "-depth", "8", f"rgb:{rgb}"], check=True, timeout=60)
    with open(rgb, "rb") as f:
        data = f.read()
    if len(data) != WIDTH * HEIGHT * 3:
        raise harness.HarnessError(f"the screenshot is not {WIDTH} x {HEIGHT}")
    if os.environ.get("MIRDOVA_KEEP_REPORT_PNG"):
        shutil.copy(png, os.environ["MIRDOVA_KEEP_REPORT_PNG"])
    return harness.Screenshot(WIDTH, HEIGHT, data)


def bars(screen, colour):
    """The bars of the colour: runs of at least 8 rows in which the colour reaches at least 40
    pixels from where it begins at the left, as (top row, bottom row, length to its last pixel),
    top to bottom. The legend's swatches and the records' badges are shorter, lines thinner."""
    found = []
    for y in range(HEIGHT):
        xs = [x for x in range(WIDTH // 2) if screen.pixel(x, y) == colour]
        if not xs:
            continue
        left = xs[0]
        right = max(x for x in range(left, WIDTH) if screen.pixel(x, y) == colour)
        if right - left < 40:
            continue
        if found and found[-1][1] == y - 1:
            top, _, length = found[-1]
            found[-1] = (top, y, max(length, right - left))
        else:
            found.append((y, y, right - left))
    return [bar for bar in found if bar[1] - bar[0] + 1 >= 8]


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="mirdova_e2e_report.")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.state_home = os.path.join(self.folder, "state")
        self.runs = harness.runs_file(self.state_home)
        self.other = os.path.join(self.folder, "other.jsonl")
        write_records(self.runs, self.other)

    def run_program(self, *arguments):
        env = harness._no_display_env()
        env["XDG_STATE_HOME"] = self.state_home
        return subprocess.run([harness.EXE, *arguments], env=env, capture_output=True, text=True,
                              timeout=30, stdin=subprocess.DEVNULL)

    def test_two_machines_side_by_side_on_a_narrow_screen(self):
        page = os.path.join(self.folder, "two.html")
        result = self.run_program("--report", page, "--from", self.runs, "--from", self.other)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, page + "\n", ""))
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertNotIn("<script", html.lower())
        self.assertNotIn("\u202e", html)
        self.assertNotIn("\x1b", html)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;\\u202E\\x1B[31m&quot;&#39;", html)
        self.assertIn('<tr class="busyrow">', html)
        # The second machine against the first, test by test: 0.5 slower, test 6 alike.
        self.assertIn("<h3>B against A</h3>", html)
        self.assertEqual(html.count("</td><td>slower</td></tr>"), 7, html)

        screen = screenshot(page, self.folder)
        first, second = bars(screen, FIRST), bars(screen, SECOND)
        # Per test the first machine's bar above the second's; the hostile mode's setting (the
        # first record's alone) follows further down with bars of the first colour only.
        self.assertGreaterEqual(len(first), 8, first)
        self.assertEqual(len(second), 8, second)
        for k in range(8):
            (a_top, a_bottom, a_length), (b_top, _, b_length) = first[k], second[k]
            self.assertLess(a_bottom, b_top)
            self.assertGreaterEqual(a_bottom - a_top + 1, 11)
            self.assertAlmostEqual(b_length / a_length, SHARES[k], delta=0.03,
                                   msg=f"test {k + 1}: {first[k]} against {second[k]}")

    def test_the_page_of_the_users_own_record(self):
        result = self.run_program("--report")
        page = os.path.join(self.state_home, "mirdova", "report.html")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, page + "\n", ""))
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertIn("5 runs from 1 record", html)
        self.assertNotIn("against A", html)

    def test_a_named_record_and_page_and_the_failures(self):
        page = os.path.join(self.folder, "out.html")
        result = self.run_program("--report", page, "--from", self.runs)
        self.assertEqual((result.returncode, result.stdout), (0, page + "\n"), result.stderr)
        self.assertTrue(os.path.getsize(page) > 0)

        missing = os.path.join(self.folder, "none.jsonl")
        result = self.run_program("--report", page, "--from", missing)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr, f'mirdova: cannot read the record of runs "{missing}": '
                         "No such file or directory\n")

        result = self.run_program("--report", os.path.join(self.folder, "no", "out.html"))
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith("mirdova: cannot write the report"),
                        result.stderr)

        result = self.run_program("--report", "a.html", "b.html")
        self.assertEqual(result.returncode, 2)
        self.assertTrue(result.stderr.startswith("mirdova: unexpected argument 'b.html'\n"),
                        result.stderr)


if __name__ == "__main__":
    harness.main()
