"""The real program's options, without a display: --help, --version and --results print and
exit 0 without starting SDL's video (DISPLAY names a display where no server runs, which would
stop a program that tried it); an unknown option exits 2 naming it.

Run: python3 test_command_line.py --exe build/mirdova
"""

import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def record(time, total, width, height):
    return json.dumps({"time": time, "version": "0.0.1", "counts": [total, 0, 0, 0, 0, 0, 0, 0],
                       "total": total, "width": width, "height": height,
                       "video_driver": "x11", "processor": "Some CPU", "logical_processors": 2,
                       "kernel": "6.1.0", "drawing_kernels": "avx2", "clock": "clock_gettime",
                       "seconds": 16.5})


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.state_home = tempfile.mkdtemp(prefix="mirdova_e2e_state.")
        self.addCleanup(shutil.rmtree, self.state_home, ignore_errors=True)

    def run_program(self, *arguments):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
            env.pop(name, None)
        env.update({"DISPLAY": ":259", "XDG_STATE_HOME": self.state_home})
        self.assertFalse(os.path.exists("/tmp/.X11-unix/X259"), "a server runs on :259")
        return subprocess.run([harness.EXE, *arguments], env=env, capture_output=True, text=True,
                              timeout=20, stdin=subprocess.DEVNULL)

    def test_help_version_and_a_usage_error(self):
        result = self.run_program("--help")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertTrue(result.stdout.startswith("Usage: mirdova "), result.stdout)

        result = self.run_program("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, "mirdova 0.0.1\n", ""))

        for arguments, named in [(["--fullscreen"], "unknown option '--fullscreen'"),
                                 (["now"], "unexpected argument 'now'")]:
            result = self.run_program(*arguments)
            self.assertEqual((result.returncode, result.stdout), (2, ""))
            self.assertTrue(result.stderr.startswith(f"mirdova: {named}\nUsage: mirdova "),
                            result.stderr)

    def test_results_print_the_record_skipping_a_damaged_line(self):
        path = harness.runs_file(self.state_home)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write(record("2025-05-20T10:00:00+02:00", 900, 1024, 768) + "\n")
            f.write(record("2025-05-20T11:00:00+02:00", 950, 1024, 768)[:50] + "\n")
            f.write(record("2025-05-20T12:00:00+02:00", 800, 1024, 768) + "\n")
        result = self.run_program("--results")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.splitlines(), [f'mirdova: "{path}" line 2 skipped: '
                                                      "not JSON"])
        rows = result.stdout.splitlines()
        self.assertEqual(len(rows), 4, result.stdout)  # a title, the heads, two runs
        self.assertRegex(rows[2], r"^1  2025-05-20T10:00:00\+02:00 +1024x768 +900 +\* ")
        self.assertRegex(rows[3], r"^2  2025-05-20T12:00:00\+02:00 +1024x768 +800 +- ")

        result = self.run_program("--results", path, "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(result.stdout.splitlines()), 3, result.stdout)
        result = self.run_program("--results", "--format=json")
        self.assertEqual([r["total"] for r in json.loads(result.stdout)], [900, 800])

    def test_csv_cells_a_spreadsheet_would_obey_stay_texts(self):
        """Texts of a record (another machine's, perhaps) that start like a formula are led by an
        apostrophe in the CSV; numbers stay numbers."""
        hostile = {"processor": "=HYPERLINK(\"http://x\",\"click\")",
                   "kernel": "+1+cmd|' /C calc'!A0", "mode": "-2+3", "video_driver": "@SUM(A1)",
                   "drawing_kernels": "\tavx2", "clock": "\r=1"}
        line = json.loads(record("2025-05-20T10:00:00+02:00", 900, 1024, 768))
        line.update(hostile)
        path = os.path.join(self.state_home, "hostile.jsonl")
        with open(path, "w") as f:
            f.write(json.dumps(line) + "\n")
        result = self.run_program("--results", path, "--format", "csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout)))
        self.assertEqual(len(rows), 1, result.stdout)
        row = rows[0]
        for field in ("processor", "kernel", "mode", "video_driver"):
            self.assertEqual(row[field], "'" + hostile[field], row)
        # Control characters are escaped as they are everywhere; the cell still starts inert.
        self.assertEqual(row["drawing_kernels"], "'\\x09avx2")
        self.assertEqual(row["clock"], "'\\x0D=1")
        self.assertEqual((row["total"], row["width"], row["count1"]), ("900", "1024", "900"))
        for cell in row.values():
            self.assertFalse(cell[:1] in ("=", "+", "-", "@", "\t", "\r"), row)

    def test_compare_two_crafted_groups_of_runs(self):
        """Runs 4 to 6 draw test 4 twice as fast as runs 1 to 3: test 4 is faster by 2, the others
        within noise. A run at another size on one side makes every test not comparable."""
        tests = harness.program_tests()

        def crafted(factor, width, scatter):
            slices = [[round((1000 + 20 * ((n * 7) % 5)) * scatter) for n in range(20)]
                      for _ in tests]
            slices[3] = [int(c * factor) for c in slices[3]]
            counts = [sum(s) for s in slices]
            return json.dumps({"format": 2, "time": "t", "version": "0.0.1", "counts": counts,
                               "total": sum(counts), "width": width, "height": 480,
                               "mode": "offscreen", "slices": slices,
                               "slice_seconds": [[0.1015625] * 20] * len(tests),
                               "conditions": {"verdict": "quiet"}})
        path = os.path.join(self.state_home, "other.jsonl")
        with open(path, "w") as f:
            for scatter in (1.0, 1.02, 0.99):
                f.write(crafted(1, 640, scatter) + "\n")
            for scatter in (0.99, 1.0, 1.02):
                f.write(crafted(2, 640, scatter) + "\n")
            f.write(crafted(2, 800, 1.0) + "\n")
        result = self.run_program("--compare", path + ":1-3", path + ":4-6")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        for k in tests:
            line = next(l for l in lines if l.startswith(f"{k} "))
            self.assertRegex(line, r" 2\.000 .* faster$" if k == 4 else r" 1\.000 .* within noise$")
        self.assertFalse([l for l in lines if l.startswith("not comparable")], lines)

        result = self.run_program("--compare", path + ":1-3", path + ":5-7")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("not comparable: B mixes screen sizes (640x480, 800x480)",
                      result.stdout.splitlines())
        rows = [l for l in result.stdout.splitlines()
                if l.split(" ", 1)[0] in {str(k) for k in tests}]
        self.assertEqual(len(rows), len(tests), result.stdout)
        for row in rows:
            self.assertTrue(row.endswith("not comparable"), row)

        for arguments, status in [(["--compare", "0"], 2), (["--compare", path + ":9"], 1),
                                  (["--compare", "99999999999999999999"], 2),
                                  (["--compare", "/nonexistent/runs.jsonl"], 1)]:
            result = self.run_program(*arguments)
            self.assertEqual(result.returncode, status, (arguments, result.stderr))
            self.assertTrue(result.stderr.startswith("mirdova: "), result.stderr)


if __name__ == "__main__":
    harness.main()
