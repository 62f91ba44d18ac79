"""The real program's --self-test, without a display: a line per kernel set of this processor,
exit 0, and the finding kept in the state folder for the program's version and processor
(DISPLAY names a display where no server runs, which would stop a program that tried it).

Run: python3 test_self_test.py --exe build/mirdova
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class SelfTestTest(unittest.TestCase):
    def setUp(self):
        self.state_home = tempfile.mkdtemp(prefix="mirdova_e2e_state.")
        self.addCleanup(shutil.rmtree, self.state_home, ignore_errors=True)

    def run_program(self, *arguments):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY", "MIRDOVA_KERNELS"):
            env.pop(name, None)
        env.update({"DISPLAY": ":259", "XDG_STATE_HOME": self.state_home})
        self.assertFalse(os.path.exists("/tmp/.X11-unix/X259"), "a server runs on :259")
        return subprocess.run([harness.EXE, *arguments], env=env, capture_output=True, text=True,
                              timeout=60, stdin=subprocess.DEVNULL)

    def test_every_set_agrees_and_the_finding_is_kept(self):
        result = self.run_program("--self-test")
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
        lines = result.stdout.splitlines()
        # The plain set first, then each other one this processor runs, in the table's order.
        known, _ = harness.kernel_sets()
        sets = [line.split(":")[0] for line in lines]
        self.assertEqual(sets[0], "baseline")
        self.assertEqual(sets, [name for name in known if name in sets])
        for line in lines:
            self.assertRegex(line, r"^[a-z0-9]+: [0-9]+ operations, 0 differences$")

        with open(os.path.join(self.state_home, "mirdova", "self_test.ini")) as f:
            kept = f.read().splitlines()
        self.assertEqual(kept[0], "[self-test]")
        self.assertEqual(len(kept), 2, kept)
        self.assertRegex(kept[1], r"^0\.0\.1 .+ \(" + re.escape(" ".join(sets)) +
                         r"\)=passed$")

        # Again: the same key, so the finding is replaced rather than added.
        self.assertEqual(self.run_program("--self-test").returncode, 0)
        with open(os.path.join(self.state_home, "mirdova", "self_test.ini")) as f:
            self.assertEqual(f.read().splitlines(), kept)

    def test_it_combines_with_no_other_command(self):
        result = self.run_program("--self-test", "--results")
        self.assertEqual((result.returncode, result.stdout), (2, ""))
        self.assertTrue(result.stderr.startswith("mirdova: --results and --self-test cannot be "
                                                 "combined\n"), result.stderr)


if __name__ == "__main__":
    harness.main()
