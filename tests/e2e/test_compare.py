"""--compare of whole series of --bench runs, without a display. Two series of one build on one
machine are never called faster or slower where their runs were quiet; a series whose program was
stopped 20 ms of every 100 ms is called slower than a plain one, or not comparable when the runs'
verdict sees the pauses, and never faster.

Run: python3 test_compare.py --exe build/mirdova
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402



class CompareSeriesTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="mirdova_e2e_compare.")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.env = harness._no_display_env()
        self.env["XDG_STATE_HOME"] = os.path.join(self.home, "state")
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")

    def series(self, runs, pause=False):
        """Runs a --bench series at a small size and returns its name and whether every run was
        quiet; with pause, the program is stopped for 20 ms of every 100 ms while it runs."""
        bench = subprocess.Popen([harness.EXE, "--bench", "--size", "96x72", "--repeat", str(runs)],
                                 env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL, text=True)
        self.addCleanup(bench.kill)
        done = threading.Event()

        def pauser():
            # A load, not a clock: the pauses are what the series measures under.
            while not done.wait(0.08):
                try:
                    os.kill(bench.pid, signal.SIGSTOP)
                    time.sleep(0.02)
                    os.kill(bench.pid, signal.SIGCONT)
                except ProcessLookupError:
                    return

        thread = threading.Thread(target=pauser) if pause else None
        if thread:
            thread.start()
        try:
            out, err = bench.communicate(timeout=60 * runs)
        finally:
            done.set()
            if thread:
                thread.join()
            if bench.poll() is None:
                os.kill(bench.pid, signal.SIGCONT)
        self.assertEqual(bench.returncode, 0, err)
        name = re.search(r"\(series ([0-9a-f]+)\)", out)
        self.assertIsNotNone(name, out)
        verdicts = re.findall(r"(?m)^conditions: (\w+)", out)
        self.assertEqual(len(verdicts), runs, out)
        return name.group(1), all(v == "quiet" for v in verdicts), out

    def compare(self, a, b):
        result = subprocess.run([harness.EXE, "--compare", f"series:{a}", f"series:{b}"],
                                env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {}
        for line in result.stdout.splitlines():
            head = line.split(" ", 1)[0]
            if head.isdigit() and int(head) in harness.program_tests():
                rows[int(head)] = line
        self.assertEqual(sorted(rows), list(harness.program_tests()), result.stdout)
        return rows, result.stdout

    def test_a_series_against_another_and_against_a_paused_one(self):
        first, first_quiet, _ = self.series(3)
        second, second_quiet, _ = self.series(3)
        rows, out = self.compare(first, second)
        for k, row in rows.items():
            if first_quiet and second_quiet:
                self.assertFalse(row.endswith(("faster", "slower")), out)
                self.assertTrue(row.endswith("within noise"), out)
            else:
                self.assertTrue(row.endswith("not comparable"), out)

        paused, paused_quiet, printed = self.series(3, pause=True)
        # Stopped a fifth of the time, the runs had the processor about 80 % of theirs.
        self.assertFalse(paused_quiet, printed)
        self.assertIn("this run had the processor", printed)
        rows, out = self.compare(first, paused)
        for k, row in rows.items():
            self.assertTrue(row.endswith(("slower", "not comparable")), out)
            self.assertFalse(row.endswith("faster"), out)


if __name__ == "__main__":
    harness.main()
