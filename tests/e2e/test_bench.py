"""mirdova --bench: whole runs without a display into a picture that is never shown. Two runs at a
small size print each run's table and the summary, and append two records of mode "offscreen";
the high score is left alone. MIRDOVA_CLOCK chooses the clock as for the window. A run that could
not be recorded ends it with status 1. SIGINT and SIGTERM end a bench between two slices with 130
and 143, recording nothing of the unfinished run. Bad arguments are usage errors.

Run: python3 test_bench.py --exe build/mirdova
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class BenchTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="mirdova_e2e_bench.")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
            self.env.pop(name, None)
        # No display at all: the bench needs none.
        self.env.update({"DISPLAY": ":259", "XDG_STATE_HOME": os.path.join(self.home, "state"),
                         "XDG_CONFIG_HOME": os.path.join(self.home, "config")})
        self.runs = harness.runs_file(self.env["XDG_STATE_HOME"])

    def records(self):
        if not os.path.exists(self.runs):
            return []
        with open(self.runs) as f:
            return [json.loads(line) for line in f if line.strip()]

    def test_two_runs_at_a_small_size(self):
        result = subprocess.run([harness.EXE, "--bench", "--size", "160x120", "--repeat", "2"],
                                env=self.env, capture_output=True, text=True, timeout=170,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")  # no progress line where standard error is no terminal
        out = result.stdout
        self.assertEqual(out.count("at 160 x 120 (offscreen):"), 2, out)
        self.assertRegex(out, rf"(?m)^Test\({len(harness.program_tests())}\): +\d+ +[0-9.]+[kMG]?/s +spread ")
        self.assertRegex(out, r"(?m)^conditions: (quiet|busy)")
        self.assertIn("160x120: 2 runs off the screen", out)
        records = self.records()
        self.assertEqual([r["mode"] for r in records], ["offscreen", "offscreen"])
        for record in records:
            self.assertEqual((record["width"], record["height"]), (160, 120))
            self.assertEqual([sum(s) for s in record["slices"]], record["counts"])
            self.assertIsNone(record["video_driver"])
        self.assertFalse(os.path.exists(os.path.join(self.home, "config")))  # no high score

        listed = subprocess.run([harness.EXE, "--results"], env=self.env, capture_output=True,
                                text=True, timeout=20)
        self.assertIn("160x120", listed.stdout)

    def test_a_signal_ends_it_recording_nothing(self):
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig):
                bench = subprocess.Popen([harness.EXE, "--bench", "--size", "64x48"], env=self.env,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         stdin=subprocess.DEVNULL, text=True)
                # Wait until it is measuring (it has printed its first line), then stop it.
                first = bench.stdout.readline()
                self.assertTrue(first.startswith("mirdova --bench: 1 run"), first)
                time.sleep(1)
                bench.send_signal(sig)
                try:
                    self.assertEqual(bench.wait(timeout=20), status)
                finally:
                    bench.kill()
                    bench.communicate()
                self.assertEqual(self.records(), [])

    def bench(self, *arguments, env=None):
        return subprocess.run([harness.EXE, "--bench", "--size", "64x48", *arguments],
                              env=env or self.env, capture_output=True, text=True, timeout=170,
                              stdin=subprocess.DEVNULL)

    def test_it_counts_on_the_clock_that_mirdova_clock_names(self):
        result = self.bench(env=dict(self.env, MIRDOVA_CLOCK="system"))
        self.assertEqual(result.returncode, 0, result.stderr)
        [record] = self.records()
        self.assertEqual(record["clock"], "clock_gettime")
        self.assertEqual(record["conditions"]["clock"]["source"], "clock_gettime")

        result = self.bench(env=dict(self.env, MIRDOVA_CLOCK="bogus"))
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr,
                         'mirdova: MIRDOVA_CLOCK="bogus" names no clock (counter, tsc, cntvct or '
                         'system)\n')
        self.assertEqual(len(self.records()), 1)

    def test_a_run_that_could_not_be_recorded_ends_it_with_status_1(self):
        # A file where the state folder should be: no user, root included, can record there.
        blocked = os.path.join(self.home, "state")
        with open(blocked, "w") as f:
            f.write("not a folder")
        result = self.bench()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("at 64 x 48 (offscreen):", result.stdout)  # the run's table still
        self.assertEqual(result.stderr.splitlines(),
                         [f'mirdova: cannot record the run in "{self.runs}": cannot create the '
                          f'folder "{blocked}/mirdova": Not a directory'])

    def test_bad_arguments_are_usage_errors(self):
        for arguments, named in [(["--repeat", "0"], "--repeat takes"),
                                 (["--repeat", "21"], "--repeat takes"),
                                 (["--size", "100"], "--size takes"),
                                 (["--size", "0x10"], "--size takes"),
                                 (["--frames"], "unknown option '--frames'")]:
            result = subprocess.run([harness.EXE, "--bench", *arguments], env=self.env,
                                    capture_output=True, text=True, timeout=20)
            self.assertEqual(result.returncode, 2, (arguments, result.stderr))
            self.assertTrue(result.stderr.startswith("mirdova: " + named), result.stderr)
        result = subprocess.run([harness.EXE, "--bench", "--kernels", "avx9"], env=self.env,
                                capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("names no drawing kernel set", result.stderr)


if __name__ == "__main__":
    harness.main()
