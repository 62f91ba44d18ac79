"""The scripts a user runs first. scripts/deps, for a user who is not root, asks nothing of sudo
that would prompt for a password where no one can answer it, says in one line why it cannot
install and what to run as root, in the name of the command that the user ran; scripts/run hands
its arguments to the program, in the folder it was started from.

sudo, id, dpkg-query, cmake and the program are stand-ins on PATH that say what a machine would
say and note what they are asked; nothing is installed or built.

Run: python3 test_scripts.py
"""

import fcntl
import os
import shutil
import subprocess
import tempfile
import termios
import textwrap
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGES = ["pkg-a", "pkg-b"]
AS_ROOT = "as root, run: apt-get update && apt-get install -y --no-install-recommends pkg-a pkg-b"

# The answers of sudo -n to a user in the sudoers who needs a password, and to one not in them.
PASSWORD_REQUIRED = "sudo: a password is required"
NOT_ALLOWED = "Sorry, user me may not run sudo on host."


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/bash\n" + textwrap.dedent(body))
    os.chmod(path, 0o755)


class Machine:
    """A folder of stand-ins that PATH holds alone (with the few tools the scripts use): a user
    1000 in the given groups, none of the packages installed, and, unless sudo is None, a sudo
    whose 'sudo -n true' and 'sudo -n -l' answer as given and which notes every command it runs
    in sudo.log instead of running it."""

    def __init__(self, test, groups, sudo):
        self.folder = tempfile.mkdtemp(prefix="mirdova_scripts.")
        test.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.bin = os.path.join(self.folder, "bin")
        os.mkdir(self.bin)
        for tool in ("bash", "grep", "tr", "cat", "dirname", "nproc"):
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))
        write_tool(self.bin, "dpkg-query", "exit 1\n")
        write_tool(self.bin, "id", f"""\
            case "$1" in
              -u) echo 1000 ;;
              -nG) echo "{groups}" ;;
              *) exit 1 ;;
            esac
            """)
        self.log = os.path.join(self.folder, "sudo.log")
        if sudo is not None:
            allowed, listed = sudo
            write_tool(self.bin, "sudo", f"""\
                if [ "$1" = -n ]; then
                  if [ "$2" = true ] && {'true' if allowed else 'false'}; then exit 0; fi
                  if [ "$2" = true ]; then echo "{PASSWORD_REQUIRED}" >&2; exit 1; fi
                  echo "{listed}" >&2
                  exit 1
                fi
                echo "$*" >>"{self.log}"
                """)

    def env(self):
        return {"PATH": self.bin, "HOME": self.folder, "LANG": "C.UTF-8"}

    def sudo_log(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


def run_without_terminal(command, env, cwd=None):
    """Runs the command in a session of its own, with no controlling terminal."""
    return subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=30,
                          stdin=subprocess.DEVNULL, start_new_session=True)


def run_in_terminal(command, env):
    """Runs the command with a pseudo-terminal as its controlling terminal (and standard input,
    where nothing is typed); its output as text."""
    main, secondary = os.openpty()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    try:
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=30,
                                stdin=secondary, start_new_session=True, preexec_fn=take_terminal)
    finally:
        os.close(main)
        os.close(secondary)
    return result


class DepsTest(unittest.TestCase):
    def deps(self, machine, terminal):
        command = [os.path.join(SOURCE, "scripts", "deps"), "--for", "scripts/run", *PACKAGES]
        return (run_in_terminal if terminal else run_without_terminal)(command, machine.env())

    def test_a_user_who_cannot_install_is_told_why_in_the_name_of_the_command_run(self):
        no_terminal = ("scripts/run: Debian packages are missing and sudo would ask for this "
                       "user's password, but scripts/run runs in no terminal to ask it in: run "
                       "scripts/run in a terminal, or " + AS_ROOT)
        not_let_in = ("scripts/run: Debian packages are missing and sudo does not let this user "
                      "install them; " + AS_ROOT)
        cases = [  # (case, groups, sudo's answers, a terminal, the line it says)
            ("no sudo", "me", None, True,
             "scripts/run: Debian packages are missing and this user has no sudo to install "
             "them; " + AS_ROOT),
            ("in the sudoers, no terminal", "me sudo", (False, PASSWORD_REQUIRED), False,
             no_terminal),
            ("not in the sudoers", "me sudo", (False, NOT_ALLOWED), True, not_let_in),
            ("in no group sudo lets in", "me", (False, PASSWORD_REQUIRED), True, not_let_in),
        ]
        for name, groups, sudo, terminal, said in cases:
            with self.subTest(case=name):
                machine = Machine(self, groups, sudo)
                result = self.deps(machine, terminal)
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                self.assertEqual(result.stderr, said + "\n")
                self.assertEqual(machine.sudo_log(), [])  # nothing run, no password asked

    def test_a_user_whom_sudo_lets_in_installs_through_it(self):
        install = ("env DEBIAN_FRONTEND=noninteractive apt-get install -y "
                   "--no-install-recommends pkg-a pkg-b -qq")
        cases = [  # (case, sudo's answers, a terminal)
            ("without a password", (True, ""), False),
            ("with a password asked on the terminal", (False, PASSWORD_REQUIRED), True),
        ]
        for name, sudo, terminal in cases:
            with self.subTest(case=name):
                machine = Machine(self, "me sudo", sudo)
                result = self.deps(machine, terminal)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(machine.sudo_log(), ["apt-get update -qq", install])


class RunTest(unittest.TestCase):
    def test_it_hands_its_arguments_to_the_program_in_the_folder_it_was_started_from(self):
        machine = Machine(self, "me", None)
        tree = os.path.join(machine.folder, "tree")
        os.makedirs(os.path.join(tree, "scripts"))
        os.makedirs(os.path.join(tree, "build"))
        shutil.copy2(os.path.join(SOURCE, "scripts", "run"), os.path.join(tree, "scripts"))
        write_tool(os.path.join(tree, "scripts"), "deps", "exit 0\n")
        write_tool(machine.bin, "cmake", "exit 0\n")
        noted = os.path.join(machine.folder, "program.txt")
        write_tool(os.path.join(tree, "build"), "mirdova", f"""\
            {{ pwd; for argument in "$@"; do echo "[$argument]"; done; }} >"{noted}"
            """)
        where = os.path.join(machine.folder, "elsewhere")
        os.mkdir(where)

        result = run_without_terminal([os.path.join(tree, "scripts", "run"), "--compare",
                                       "other runs.jsonl", "3"], machine.env(), cwd=where)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(noted) as f:
            self.assertEqual(f.read().splitlines(), [where, "[--compare]", "[other runs.jsonl]",
                                                     "[3]"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
