"""The manual page as a reference: each environment variable under ENVIRONMENT once, every
MIRDOVA_ variable that the program reads among them, and under EXIT STATUS every status the
program ends with.

Run: python3 test_man_page.py
"""

import os
import re
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM_FOLDERS = ["app", "base", "measure", "menu", "raster", "record", "report", "results", "system",
                   "text", "window"]


def sections(page):
    """{section name: its roff lines}."""
    found, name = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def entry_names(lines):
    """The words of each .TP entry's tag line, as the page shows them."""
    names = []
    for i, line in enumerate(lines[:-1]):
        if line == ".TP":
            tag = re.sub(r'^\.[BI]R? ', "", lines[i + 1]).replace("\\-", "-")
            names += re.findall(r"[A-Za-z0-9_-]+", tag.replace('"', " "))
    return names


class ManPageTest(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SOURCE, "packaging", "mirdova.1")) as f:
            self.sections = sections(f.read())

    def test_each_variable_has_one_entry_and_the_programs_own_are_there(self):
        names = entry_names(self.sections["ENVIRONMENT"])
        self.assertEqual([n for n in names if names.count(n) > 1], [])
        read = set()
        for folder in PROGRAM_FOLDERS:
            for root, _, files in os.walk(os.path.join(SOURCE, folder)):
                for name in files:
                    with open(os.path.join(root, name), errors="replace") as f:
                        read.update(re.findall(r'getenv\("(MIRDOVA_[A-Z_]+)"\)', f.read()))
        self.assertTrue(read)
        self.assertLessEqual(read, set(names))

    def test_every_exit_status_is_listed(self):
        # 0, 1, 2; 130 and 143 of --bench stopped by SIGINT and SIGTERM.
        listed = entry_names(self.sections["EXIT STATUS"])
        self.assertEqual([n for n in listed if n.isdigit()], ["0", "1", "2", "130", "143"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
