"""The real program's start menu in a 1024 x 768 window: the logo, the three items and the high
score in the middle, the results panel in the top-left corner; the highlight follows the real
pointer; VERSION opens the version box, which Return closes; EXIT ends the program with status 0.

Run: python3 test_menu.py --exe build/mirdova --close-tool build/tests/x11_close
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

W, H = 1024, 768
# The anchor of the menu: W div 2 - 100, H div 2 - 160.
X, Y = 412, 224

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)  # the words of the normal items
VIOLET_WORD = (115, 109, 233)  # the words of the highlighted items, where no red blends in
NAVY = (0, 0, 128)  # the panel's title bar
BUTTON_FACE = (192, 192, 192)
BUTTON_SHADOW = (128, 128, 128)

ITEMS = ("START", "VERSION", "EXIT")
# Cell columns of each word (the words stand on cell rows 13 to 30).
WORD_COLUMNS = {"START": (61, 137), "VERSION": (48, 151), "EXIT": (76, 126)}


def teal(c):
    """A pixel of the normal items' stroke, about (4, 161, 152), lit lighter or darker."""
    return c[0] < 40 and c[1] > 100 and c[2] > 90


def red(c):
    """A pixel of the highlighted items' stroke, about (224, 6, 46)."""
    return c[0] > 150 and c[1] < 70 and c[2] < 100


def white_ink(c):
    """A pixel of a white text: grey, at least half bright (the edges of glyphs are blended)."""
    return min(c) > 128 and max(c) - min(c) < 8


def cell(item):
    """The rectangle (left, top, right, bottom; right and bottom excluded) of an item on screen."""
    top = Y + 200 + 40 * ITEMS.index(item)
    return X, top, X + 200, top + 40


def word_box(item):
    left, right = WORD_COLUMNS[item]
    top = cell(item)[1]
    return X + left, top + 13, X + right + 1, top + 31


def centre(item):
    left, top, right, bottom = cell(item)
    return (left + right) // 2, (top + bottom) // 2


def looks_normal(screen, item):
    """Yellow letters and the teal stroke, and nothing of the red one."""
    return (screen.count(lambda c: c == YELLOW, *word_box(item)) > 50 and
            screen.count(teal, *cell(item)) > 1000 and
            screen.count(red, *cell(item)) == 0)


def looks_highlighted(screen, item):
    """The red stroke and blue-violet letters, and not one yellow pixel."""
    return (screen.count(red, *cell(item)) > 1000 and
            screen.count(lambda c: c == VIOLET_WORD, *word_box(item)) > 50 and
            screen.count(lambda c: c == YELLOW, *cell(item)) == 0 and
            screen.count(teal, *cell(item)) == 0)


def highlighted_items(screen):
    return [item for item in ITEMS if looks_highlighted(screen, item)]


def menu_drawn(screen):
    return all(looks_normal(screen, item) or looks_highlighted(screen, item) for item in ITEMS)


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.display = harness.Xvfb(W, H).start()
        self.addCleanup(self.display.stop)
        self.program = harness.Program(self.display).start()
        self.addCleanup(self.program.stop)
        self.program.find_window()

    def wait_for(self, predicate, what, timeout=15):
        return harness.wait_for_screen(self.display, predicate, timeout, what)

    def wait_for_menu(self):
        return self.wait_for(menu_drawn, "the menu")

    def test_logo_items_high_score_and_panel_stand_in_place(self):
        screen = self.wait_for_menu()
        self.assertEqual(highlighted_items(screen), [])  # the pointer has not moved yet
        for item in ITEMS:
            with self.subTest(item=item):
                self.assertTrue(looks_normal(screen, item))
                # The cells' outer rows and columns are black, so they join without seams.
                left, top, right, bottom = cell(item)
                self.assertEqual(screen.region_colours(left, top, right, top + 1), {BLACK})
                self.assertEqual(screen.region_colours(left, top, left + 1, bottom), {BLACK})

        # The logo: the sea-green and the violet strokes and the silver name, inside its square.
        logo = (X, Y, X + 200, Y + 200)
        self.assertGreater(screen.count(lambda c: c[1] > 150 and c[0] < 120 and c[2] > 90, *logo),
                           500)
        self.assertGreater(screen.count(lambda c: c[0] > 130 and c[2] > 150 and c[1] < 80, *logo),
                           500)
        self.assertGreater(screen.count(lambda c: min(c) > 170 and max(c) - min(c) < 30,
                                        X + 18, Y + 90, X + 183, Y + 111), 100)
        # Beside the block of logo and items, below the panel, the window is black.
        self.assertEqual(screen.region_colours(0, 201, X, H), {BLACK})
        self.assertEqual(screen.region_colours(X + 201, 0, W, H), {BLACK})
        self.assertEqual(screen.region_colours(201, 0, X + 201, Y), {BLACK})

        # "High Score" at (x, y + 320) and the number 0 at (x, y + 330), both white.
        self.assertGreater(screen.count(white_ink, X, Y + 320, X + 100, Y + 333), 100)
        self.assertGreater(screen.count(white_ink, X, Y + 338, X + 60, Y + 370), 50)
        # One digit, " 0 ": nothing white past the width of a few digits.
        self.assertEqual(screen.count(white_ink, X + 60, Y + 338, X + 200, Y + 370), 0)

        # The panel's frame: white top and left edges, shadowed right and bottom edges, the
        # button face between them, the title bar and the black area below it.
        for (x, y), colour in [((100, 0), WHITE), ((0, 100), WHITE),
                               ((200, 100), BUTTON_SHADOW), ((100, 200), BUTTON_SHADOW),
                               ((1, 100), BUTTON_FACE), ((199, 100), BUTTON_FACE),
                               ((100, 19), BUTTON_FACE), ((100, 199), BUTTON_FACE),
                               ((150, 10), NAVY), ((197, 3), NAVY), ((3, 17), NAVY),
                               ((150, 100), BLACK), ((197, 197), BLACK)]:
            with self.subTest(pixel=(x, y)):
                self.assertEqual(screen.pixel(x, y), colour)
        # "Your Result" in white on the title bar; the row labels and counts in the black area.
        self.assertGreater(screen.count(lambda c: c[0] > 160 and c[1] > 160, 4, 2, 100, 19), 40)
        self.assertGreater(screen.count(white_ink, 10, 50, 60, 140), 100)
        self.assertTrue(self.program.running(), self.program.stderr())

    def test_the_highlight_follows_the_pointer(self):
        self.wait_for_menu()
        # Each item's hit rectangle reaches one column past its drawing, to x + 200.
        for (x, y), expected in [(centre("START"), ["START"]),
                                 ((X + 200, Y + 205), ["START"]),
                                 ((X - 1, Y + 220), []),
                                 (centre("EXIT"), ["EXIT"]),
                                 ((X + 100, Y + 240), ["VERSION"]),  # a row of two: the lower
                                 ((100, 700), [])]:
            with self.subTest(pointer=(x, y)):
                self.display.move(x, y)
                screen = self.wait_for(
                    lambda s: menu_drawn(s) and highlighted_items(s) == expected,
                    f"the highlight on {expected} with the pointer at {(x, y)}")
                for item in ITEMS:
                    if item not in expected:
                        self.assertTrue(looks_normal(screen, item), item)

    def test_version_opens_a_box_that_return_closes(self):
        menu = self.wait_for_menu()
        self.assertIsNone(harness.MessageBoxOnScreen.find(menu))
        self.display.click(*centre("VERSION"))
        screen = self.wait_for(harness.MessageBoxOnScreen.find, "the version box")
        box = harness.MessageBoxOnScreen.find(screen)
        # A box in the middle of the window, with black text between its caption and OK, and no
        # icon.
        self.assertLess(abs((box.left + box.right) - W), 3)
        self.assertLess(abs((box.top + box.bottom) - H), 3)
        self.assertFalse(box.icon)
        self.assertGreater(screen.count(lambda c: max(c) < 80, box.left + 8, box.top + 30,
                                        box.right - 8, box.ok_top - 4), 30)
        # The box is modal: the menu under it is not drawn again while it is open.
        self.assertEqual(self.display.screenshot().data, screen.data)

        self.display.key("Return")
        screen = self.wait_for(
            lambda s: harness.MessageBoxOnScreen.find(s) is None and menu_drawn(s) and
            highlighted_items(s) == ["VERSION"], "the menu back, VERSION highlighted")
        self.assertEqual(screen.crop(X, Y, X + 200, Y + 200), menu.crop(X, Y, X + 200, Y + 200))
        self.assertTrue(self.program.running(), self.program.stderr())

    def test_exit_ends_it_with_status_0(self):
        self.wait_for_menu()
        self.display.click(*centre("EXIT"))
        self.assertEqual(self.program.wait(timeout=10), 0, self.program.stderr())


if __name__ == "__main__":
    harness.main()
