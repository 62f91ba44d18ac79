"""--report without a display: the real program writes the HTML page of a record of runs, and
Chromium (headless, from Debian) draws it; the screenshot shows the rates chart's bars, the newest
run's against the best run's in the ratio of their rates. The page holds no script, and the
record's hostile texts are shown escaped.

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

# The page's colours of the newest run's and the best run's bars.
NEWEST = (0x25, 0x63, 0xEB)
BEST = (0xF5, 0x9E, 0x0B)
# Chromium's window, and where the page's charts begin: the page is at most 1200 px wide and
# centred with 32 px on each side, so a chart of 1000 units is 1136 px wide from x = 72, and a
# bar starts at its unit 210.
WIDTH, HEIGHT = 1280, 2000
CHART_LEFT, CHART_SCALE = 72, 1136 / 1000
BAR_LEFT = round(CHART_LEFT + 210 * CHART_SCALE)

# Per test, the best run's rate; the newest run draws these shares of it.
BEST_RATES = [3.0e6, 6.0e5, 1.0e6, 2.0e5, 8.0e4, 5.0e4, 3.0e4, 2.0e4]
NEWEST_SHARES = [0.5, 0.9, 0.25, 0.75, 0.6, 1.0, 0.4, 0.8]


def record(number, rates, busy=False, processor="Some CPU @ 2.00GHz", mode="window"):
    """A format-2 record of eight tests of 20 slices of 0.1 s at 1024 x 768, the slices' counts
    varying by a few per cent around each rate."""
    slices = [[round(rate * 0.1 * (1 + 0.02 * ((s % 5) - 2))) for s in range(20)]
              for rate in rates]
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


def write_record(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    runs = [
        record(1, [rate * 0.7 for rate in BEST_RATES]),
        record(2, BEST_RATES),  # the best
        record(3, [rate * 0.3 for rate in BEST_RATES], busy=True, processor=HOSTILE),
        record(4, [rate * 0.8 for rate in BEST_RATES], mode=HOSTILE),
        record(5, [rate * share for rate, share in zip(BEST_RATES, NEWEST_SHARES)]),  # newest
    ]
    with open(path, "w", encoding="utf-8") as f:
        for run in runs:
            f.write(json.dumps(run) + "\n")


def screenshot(page, folder):
    """Chromium's picture of the page at 1280 x 2000, as a harness.Screenshot."""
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
    """The bars of the colour that start where the rates chart's bars start: (top row, bottom
    row, length in pixels to the bar's last pixel of the colour), top to bottom."""
    found = []
    for y in range(HEIGHT):
        if screen.pixel(BAR_LEFT + 2, y) != colour:
            continue
        right = max(x for x in range(BAR_LEFT, WIDTH) if screen.pixel(x, y) == colour)
        if found and found[-1][1] == y - 1:
            top, _, length = found[-1]
            found[-1] = (top, y, max(length, right - BAR_LEFT))
        else:
            found.append((y, y, right - BAR_LEFT))
    return found


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="mirdova_e2e_report.")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.state_home = os.path.join(self.folder, "state")
        self.runs = harness.runs_file(self.state_home)
        write_record(self.runs)

    def run_program(self, *arguments):
        env = harness._no_display_env()
        env["XDG_STATE_HOME"] = self.state_home
        return subprocess.run([harness.EXE, *arguments], env=env, capture_output=True, text=True,
                              timeout=30, stdin=subprocess.DEVNULL)

    def test_the_page_of_the_users_record_shows_the_bars_and_no_script(self):
        result = self.run_program("--report")
        page = os.path.join(self.state_home, "mirdova", "report.html")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, page + "\n", ""))
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertNotIn("<script", html.lower())
        self.assertNotIn("\u202e", html)
        self.assertNotIn("\x1b", html)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;\\u202E\\x1B[31m&quot;&#39;", html)
        self.assertIn('<tr class="busyrow">', html)

        screen = screenshot(page, self.folder)
        newest, best = bars(screen, NEWEST), bars(screen, BEST)
        # One bar of each per test, the newest above the best. The first group on the page is
        # the one of four runs in the window, whose best is run 2; the group of the hostile mode
        # follows further down.
        self.assertGreaterEqual(len(newest), 8, newest)
        self.assertGreaterEqual(len(best), 8, best)
        for k in range(8):
            (n_top, n_bottom, n_length), (b_top, _, b_length) = newest[k], best[k]
            self.assertLess(n_bottom, b_top)
            self.assertGreaterEqual(n_bottom - n_top + 1, 18)
            self.assertAlmostEqual(n_length / b_length, NEWEST_SHARES[k], delta=0.02,
                                   msg=f"test {k + 1}: {newest[k]} against {best[k]}")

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
