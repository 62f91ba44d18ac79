// The built-in pictures as the program carries them, the window icon and the sample frames.
#include "assets/pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/art/art.hpp"
#include "base/error.hpp"
#include "raster/colours.hpp"
#include "raster/rect.hpp"
#include "raster/surface.hpp"
#include "system/bmp.hpp"

namespace {

constexpr Pixel Black = colours::Black.ToPixel();
constexpr Pixel White = colours::White.ToPixel();
constexpr Pixel Yellow = colours::Yellow.ToPixel();
constexpr Pixel BlueViolet = Rgb{115, 109, 233}.ToPixel();  // the highlighted words

// Channels are read as 0xRRGGBB in the low 24 bits, so 0x3366CC gives red 0x33, green 0x66 and
// blue 0xCC. The icon tests read the top byte as alpha.
int Red(Pixel p) {
    return (p >> 16) & 0xFF;
}
int Green(Pixel p) {
    return (p >> 8) & 0xFF;
}
int Blue(Pixel p) {
    return p & 0xFF;
}

// The smallest rectangle that holds the pixels of the area for which is() holds, in the area's
// own coordinates; empty when it holds for none.
template <typename Predicate>
Rect BoundsOf(const Picture& p, const Rect& area, Predicate is) {
    // The bounds start empty. The first matching pixel replaces them, and each later one widens
    // them. With area Left 0 and matches at (3, 2) and (5, 4), the result is Left 3, Top 2, Right
    // 6, Bottom 5, because Right and Bottom lie one past the last pixel.
    Rect b;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if (!is(p.At(x, y))) continue;
            // Coordinates are made relative to the area, so bounds found in different cells or
            // columns of one picture can be compared directly.
            const Rect pixel = Rect::Sized(x - area.Left, y - area.Top, 1, 1);
            b = b.Empty() ? pixel
                          : Rect{std::min(b.Left, pixel.Left), std::min(b.Top, pixel.Top),
                                 std::max(b.Right, pixel.Right), std::max(b.Bottom, pixel.Bottom)};
        }
    }
    return b;
}

// Right and Bottom are exclusive, so one is taken off to print the last column and row. This
// matches the inclusive rectangles the tests expect.
std::string Describe(const Rect& r) {
    return "columns " + std::to_string(r.Left) + ".." + std::to_string(r.Right - 1) + ", rows " +
           std::to_string(r.Top) + ".." + std::to_string(r.Bottom - 1);
}

TEST(BuiltInPictures, HaveTheSizesTheProgramCopiesWith) {
    struct Case {
        const char* Name;
        Picture Shown;
        int Width, Height;
    };
    // The icon is drawn at the requested size, so two sizes are checked. The other three pictures
    // have fixed dimensions.
    const Case cases[] = {
        {"logo", LogoPicture(), 200, 200},           {"menu strip", MenuPicture(), 400, 120},
        {"sprite", SpritePicture(), 200, 80},        {"icon", IconPicture(32), 32, 32},
        {"icon at 256", IconPicture(256), 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Shown.Width(), c.Width);
        EXPECT_EQ(c.Shown.Height(), c.Height);
    }
}

// ---- The sprite ---------------------------------------------------------------------------

TEST(Sprite, MaskIsWhiteExactlyWhereThePictureAboveIsNotWhite) {
    const Picture sprite = SpritePicture();
    int letter_pixels = 0;
    // The sprite stacks two 200 by 40 halves: the picture in rows 0 to 39 and its mask in rows 40
    // to 79. Each picture pixel is paired with the mask pixel 40 rows below it.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Pixel image = sprite.At(x, y), mask = sprite.At(x, y + 40);
            // The mask is black where the picture is white and white everywhere else. Any other
            // value, such as grey, fails here.
            ASSERT_EQ(mask, image == White ? Black : White) << "at column " << x << ", row " << y;
            letter_pixels += image != White;
        }
    }
    EXPECT_GT(letter_pixels, 1500);  // the name is there, not a blank picture
}

TEST(Sprite, NameStandsInItsPlaceOnWhite) {
    const Picture sprite = SpritePicture();
    const Rect name =
        BoundsOf(sprite, Rect::Sized(0, 0, 200, 40), [](Pixel p) { return p != White; });
    EXPECT_EQ(name, Rect::Inclusive(27, 5, 169, 32)) << Describe(name);
}

// A pure white speck inside a letter would be a hole in the mask, where the screen shows
// through the letter. The only white areas the name encloses are its letters' counters (of
// R, D and O), a dozen pixels and more each.
TEST(Sprite, NoPixelOfTheLettersIsWhite) {
    const Picture sprite = SpritePicture();
    // Each pixel's entry holds the index of the pixel that started its white region, or -1 while
    // it is unvisited.
    std::vector<int> region(200 * 40, -1);
    std::vector<int> enclosed_sizes;
    for (int start = 0; start < 200 * 40; ++start) {
        // Only white pixels not yet in a region start a new breadth-first fill.
        if (region[start] >= 0 || sprite.At(start % 200, start / 200) != White) continue;
        std::deque<int> queue{start};
        // A pixel is marked when it is queued, not when it is taken out. This keeps it from being
        // queued twice by two neighbours.
        region[start] = start;
        int size = 0;
        bool border = false;
        while (!queue.empty()) {
            const int i = queue.front(), x = i % 200, y = i / 200;
            queue.pop_front();
            ++size;
            // A region that reaches any edge of the 200 by 40 half is open background. Only
            // regions that touch no edge count as enclosed.
            border = border || x == 0 || y == 0 || x == 199 || y == 39;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= 200 || ny >= 40) continue;
                const int j = ny * 200 + nx;
                if (region[j] < 0 && sprite.At(nx, ny) == White) {
                    region[j] = start;
                    queue.push_back(j);
                }
            }
        }
        if (!border) enclosed_sizes.push_back(size);
    }
    // A small enclosed white region would be a speck inside a letter. Letter counters are expected
    // to be 12 pixels or more, so anything smaller fails.
    for (int size : enclosed_sizes) EXPECT_GE(size, 12);
}

TEST(Sprite, RainbowRunsFromBlueAtTheTopToRedAtTheBottom) {
    const Picture sprite = SpritePicture();
    // The strongly coloured pixels of a row (the fill, not the black outline or its grey edge).
    auto row_mean = [&](int y) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int x = 0; x < 200; ++x) {
            const Pixel p = sprite.At(x, y);
            const int hi = std::max({Red(p), Green(p), Blue(p)}),
                      lo = std::min({Red(p), Green(p), Blue(p)});
            // A channel spread under 150 marks the black outline, its grey edge and the white
            // background, and these are skipped. Only the strongly coloured fill is averaged.
            if (hi - lo < 150) continue;
            r += Red(p), g += Green(p), b += Blue(p), ++n;
        }
        EXPECT_GT(n, 20) << "row " << y;
        // Dividing by max(n, 1) keeps an empty row from dividing by zero. The EXPECT_GT above has
        // already failed in that case.
        return std::array<long, 3>{r / std::max(n, 1L), g / std::max(n, 1L), b / std::max(n, 1L)};
    };
    // Rows 8, 19 and 29 sample the top, middle and bottom of the name, whose letters span rows 5
    // to 32.
    const auto top = row_mean(8), middle = row_mean(19), bottom = row_mean(29);
    EXPECT_GT(top[2], 200);  // blue
    EXPECT_LT(top[0], 40);
    EXPECT_GT(middle[1], 200);  // green
    EXPECT_LT(middle[0], 150);
    EXPECT_GT(bottom[0], 200);  // red
    EXPECT_LT(bottom[1], 120);
    EXPECT_LT(bottom[2], 40);
}

TEST(Sprite, MaskThenPictureLeavesTheBackgroundAroundTheLetters) {
    Picture sprite = SpritePicture();
    // The background is neither black nor white, so a pixel wrongly ORed to white or ANDed to
    // black would differ from it.
    constexpr Pixel Background = 0x3366CC;
    Picture screen(240, 60, Background);
    constexpr int X = 20, Y = 10;
    // The mask goes down first with OR, then the picture with AND. In the other order, the white
    // silhouette would end up over the drawn letters.
    BitBlt(&screen, X, Y, 200, 40, &sprite, 0, 40, SRCPAINT);
    BitBlt(&screen, X, Y, 200, 40, &sprite, 0, 0, SRCAND);
    int letter_pixels = 0, background = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 240; ++x) {
            const bool inside = x >= X && x < X + 200 && y >= Y && y < Y + 40;
            const bool letter = inside && sprite.At(x - X, y - Y + 40) == White;
            // Under the silhouette white OR anything is white, and white AND the picture is
            // the picture; elsewhere the screen is ANDed with the picture's white.
            const Pixel expected = letter ? sprite.At(x - X, y - Y) : Background;
            ASSERT_EQ(screen.At(x, y), expected) << "at " << x << ", " << y;
            letter_pixels += letter;
            background += inside && !letter;
        }
    }
    EXPECT_GT(letter_pixels, 1500);
    // About 8,000 pixels lie inside the copied area. This requires more than half of them to stay
    // background.
    EXPECT_GT(background, 4000);
}

// ---- The menu strip -----------------------------------------------------------------------

struct Cell {
    // Column 0 holds the normal look and column 1 the highlighted one. Items are stacked 40 rows
    // apart, so column 1, item 2 starts at (200, 80).
    int Column, Item;
    int x0() const { return Column * 200; }
    int y0() const { return Item * 40; }
};

TEST(MenuStrip, EveryCellHasABlackBorderAndBlackBeyondItsStroke) {
    const Picture menu = MenuPicture();
    // The stroke's extent in the cell: normal look, then highlighted.
    const Rect strokes[2] = {Rect::Inclusive(7, 7, 182, 35), Rect::Inclusive(6, 5, 183, 37)};
    for (int column = 0; column < 2; ++column) {
        for (int item = 0; item < 3; ++item) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", item " << item);
            const Cell cell{column, item};
            const Rect& stroke = strokes[column];
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 200; ++x) {
                    const bool border = x == 0 || y == 0 || x == 199 || y == 39;
                    // The one-pixel cell border and everything outside the stroke's extent must be
                    // pure black.
                    if (border || !stroke.Contains(x, y)) {
                        ASSERT_EQ(menu.At(cell.x0() + x, cell.y0() + y), Black) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(MenuStrip, YellowWordsStandInTheirPlaceInEveryNormalCell) {
    const Picture menu = MenuPicture();
    struct Place {
        const char* Word;
        Rect Box;
    };
    const Place places[3] = {
        {"START", Rect::Inclusive(61, 13, 137, 30)},
        {"VERSION", Rect::Inclusive(48, 13, 151, 30)},
        {"EXIT", Rect::Inclusive(76, 13, 126, 30)},
    };
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(places[item].Word);
        const Rect& box = places[item].Box;
        int yellow = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Only column 0, the normal look, is scanned. Coordinates stay relative to the
                // cell when checked against the box.
                if (menu.At(x, item * 40 + y) != Yellow) continue;
                ++yellow;
                EXPECT_TRUE(box.Contains(x, y)) << x << ", " << y;
            }
        }
        EXPECT_GT(yellow, 150);
        // The word's ink (yellow blended into the teal at its edges) lies in its box and fills
        // it, but for a faint edge pixel.
        const Rect ink =
            BoundsOf(menu, Rect::Sized(0, item * 40, 200, 40), [](Pixel p) { return Red(p) > 60; });
        // Each edge of the ink may sit at most one pixel inside the box, and never outside it.
        EXPECT_GE(ink.Left, box.Left);
        EXPECT_LE(ink.Left, box.Left + 1);
        EXPECT_LE(ink.Right, box.Right);
        EXPECT_GE(ink.Right, box.Right - 1);
        EXPECT_GE(ink.Top, box.Top);
        EXPECT_LE(ink.Top, box.Top + 1);
        EXPECT_LE(ink.Bottom, box.Bottom);
        EXPECT_GE(ink.Bottom, box.Bottom - 1);
    }
}

TEST(MenuStrip, HighlightedWordCoversTheSamePixelsAsTheNormalOne) {
    const Picture menu = MenuPicture();
    // Word pixels: mostly yellow over teal in the normal look, mostly blue-violet over red in
    // the highlighted one (the teal has almost no red, the red stroke little blue).
    auto normal_word = [](Pixel p) { return Red(p) > 128; };
    auto highlighted_word = [](Pixel p) { return Blue(p) > 140; };
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(testing::Message() << "item " << item);
        int normal = 0, different = 0, violet = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                const bool a = normal_word(menu.At(x, item * 40 + y));
                const bool b = highlighted_word(menu.At(200 + x, item * 40 + y));
                normal += a;
                different += a != b;
                violet += menu.At(200 + x, item * 40 + y) == BlueViolet;
            }
        }
        EXPECT_GT(normal, 200);
        // At most 2% of word pixels may disagree. For example, 500 normal pixels allow up to 10
        // differences.
        EXPECT_LE(different, normal / 50);
        EXPECT_GT(violet, 150);
        // Both bounds are in cell coordinates, so equal rectangles mean the words sit in the same
        // place in both looks.
        EXPECT_EQ(BoundsOf(menu, Rect::Sized(0, item * 40, 200, 40), normal_word),
                  BoundsOf(menu, Rect::Sized(200, item * 40, 200, 40), highlighted_word));
    }
}

TEST(MenuStrip, StrokesAreTealAndRed) {
    const Picture menu = MenuPicture();
    for (int item = 0; item < 3; ++item) {
        // Left of the words, in the middle of the stroke.
        const Pixel teal = menu.At(30, item * 40 + 21), red = menu.At(230, item * 40 + 21);
        EXPECT_LT(Red(teal), 30);
        EXPECT_GT(Green(teal), 120);
        EXPECT_GT(Blue(teal), 110);
        EXPECT_GT(Red(red), 170);
        EXPECT_LT(Green(red), 40);
        EXPECT_LT(Blue(red), 80);
    }
}

// ---- The logo -----------------------------------------------------------------------------

TEST(Logo, BackgroundIsBlackAtTheCornersAndAlongTheBorder) {
    const Picture logo = LogoPicture();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // This covers a two-pixel frame around the logo plus a 12 by 12 square at each corner.
            const bool border = x < 2 || y < 2 || x >= 198 || y >= 198;
            const bool corner = (x < 12 || x >= 188) && (y < 12 || y >= 188);
            if (border || corner) {
                ASSERT_EQ(logo.At(x, y), Black) << x << ", " << y;
            }
        }
    }
}

TEST(Logo, SilverNameAcrossTheMiddle) {
    const Picture logo = LogoPicture();
    auto silver = [](Pixel p) {
        const int lo = std::min({Red(p), Green(p), Blue(p)}),
                  hi = std::max({Red(p), Green(p), Blue(p)});
        // Silver means every channel is 170 or more, with at most 30 between the highest and
        // lowest channel.
        return lo >= 170 && hi - lo <= 30;
    };
    const Rect name = BoundsOf(logo, Rect::Sized(0, 0, 200, 200), silver);
    ASSERT_FALSE(name.Empty());
    // The intersection equals the name only if the name lies wholly within rows 90 to 110 and
    // columns 18 to 182.
    EXPECT_EQ(name.Intersect(Rect::Inclusive(18, 90, 182, 110)), name) << Describe(name);
    // It spans the width: M at the left, A at the right.
    EXPECT_LE(name.Left, 22);
    EXPECT_GE(name.Right - 1, 178);
    // The letters' thin dark edge sets them off from the strokes behind them: where a stroke
    // crosses the name, no silver pixel touches a coloured one.
    auto coloured = [](Pixel p) {
        return std::max({Red(p), Green(p), Blue(p)}) - std::min({Red(p), Green(p), Blue(p)}) > 80;
    };
    int touches = 0, coloured_near_name = 0;
    // The scan covers the band plus one pixel on every side. Neighbour reads then stay within
    // columns 16 to 184 and rows 88 to 112, inside the picture.
    for (int y = 89; y <= 111; ++y) {
        for (int x = 17; x <= 183; ++x) {
            if (!coloured(logo.At(x, y))) continue;
            ++coloured_near_name;
            touches += silver(logo.At(x - 1, y)) || silver(logo.At(x + 1, y)) ||
                       silver(logo.At(x, y - 1)) || silver(logo.At(x, y + 1));
        }
    }
    // This requires strokes to actually cross near the name, so that zero touches is not trivially
    // true.
    EXPECT_GT(coloured_near_name, 300);
    EXPECT_EQ(touches, 0);
}

TEST(Logo, GreenAndVioletStrokesCrossBehindTheName) {
    const Picture logo = LogoPicture();
    auto green = [](Pixel p) { return Green(p) > 150 && Green(p) > Red(p) + 60; };
    auto violet = [](Pixel p) { return Red(p) > 120 && Blue(p) > 140 && Green(p) < 80; };
    // Upper-left and lower-middle arms of the green stroke; the violet blobs upper right and
    // lower left.
    EXPECT_FALSE(BoundsOf(logo, Rect::Sized(20, 6, 56, 85), green).Empty());
    EXPECT_FALSE(BoundsOf(logo, Rect::Sized(70, 120, 71, 46), green).Empty());
    EXPECT_FALSE(BoundsOf(logo, Rect::Sized(120, 32, 78, 74), violet).Empty());
    EXPECT_FALSE(BoundsOf(logo, Rect::Sized(13, 115, 53, 55), violet).Empty());
    // The upper-right region must hold violet but no green. This places the strokes apart, not
    // just somewhere in the picture.
    EXPECT_TRUE(BoundsOf(logo, Rect::Sized(120, 32, 78, 74), green).Empty());
}

// ---- The icon -----------------------------------------------------------------------------

TEST(Icon, At32PixelsHasTransparentEdgesAndTheClassicColours) {
    const Picture icon = IconPicture(32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // At 32 pixels, rows 0 to 3, rows 28 to 31 and the outer columns have alpha 0. Every
            // other pixel is fully opaque.
            const bool transparent = y < 4 || y >= 28 || x == 0 || x == 31;
            ASSERT_EQ(icon.At(x, y) >> 24, transparent ? 0u : 0xFFu) << x << ", " << y;
        }
    }
    struct Spot {
        const char* What;
        int X, Y;
        Pixel Colour;
    };
    // Colours are written with alpha in the top byte, followed by red, green and blue.
    const Spot spots[] = {
        {"outer edge", 1, 15, 0xFF808080},    {"frame", 2, 15, 0xFFC0C0C0},
        {"title bar", 10, 7, 0xFF000080},     {"inside", 5, 12, 0xFFFFFFFF},
        {"red disc", 8, 18, 0xFFFF0000},      {"blue triangle", 15, 20, 0xFF0000FF},
        {"olive square", 23, 18, 0xFF808000},
    };
    for (const Spot& s : spots) EXPECT_EQ(icon.At(s.X, s.Y), s.Colour) << s.What;
}

TEST(Icon, IsDrawnAtEachSizeFromTheSameGeometry) {
    for (int size : {48, 128, 256}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const Picture icon = IconPicture(size);
        ASSERT_EQ(icon.Width(), size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // The top and bottom eighth and the outermost column on each side.
                if (y < size / 8 || y >= size - size / 8 || x == 0 || x == size - 1) {
                    ASSERT_EQ(icon.At(x, y) >> 24, 0u) << x << ", " << y;
                }
            }
        }
        const auto at = [&](double u, double v) {
            // Points are given in 32-pixel coordinates and scaled, so at(12, 8) at size 48 reads
            // pixel (18, 12).
            return icon.At(int(u * size / 32), int(v * size / 32));
        };
        EXPECT_EQ(at(12, 8), 0xFF000080u);    // title bar
        EXPECT_EQ(at(4.5, 24), 0xFFFFFFFFu);  // inside
        EXPECT_EQ(at(8, 18.5), 0xFFFF0000u);  // disc
        EXPECT_EQ(at(23.5, 18.5), 0xFF808000u);
    }
    // Drawn, not enlarged: at 256 the disc's edge is smooth, with blends of red and white.
    const Picture big = IconPicture(256);
    int blends = 0;
    for (int x = 0; x < 128; ++x) {
        const Pixel p = big.At(x, 148);
        // Row 148 at 256 is row 18.5 in 32-pixel units, which crosses the disc. Full red with
        // green strictly between 0 and 255 is a blend of red and white.
        blends += Red(p) == 255 && Green(p) > 0 && Green(p) < 255;
    }
    EXPECT_GE(blends, 2);
}

// ---- Sample frames ------------------------------------------------------------------------

std::uint32_t Le32(const std::vector<std::uint8_t>& b, int at) {
    // The top byte is widened to unsigned before the shift. This keeps a byte of 128 or more from
    // being shifted into the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
int Le16(const std::vector<std::uint8_t>& b, int at) {
    return b[at] | b[at + 1] << 8;
}

TEST(SampleFrames, AreUncompressed24BitBitmapsOf160By120) {
    const std::vector<std::uint8_t> file = art::EncodeBitmap24(art::DrawAnimationFrame(1));
    // The header is 54 bytes: 14 for the file header and 40 for the info header. A row is 160 × 3
    // = 480 bytes, already a multiple of four, so the pixel data is 480 × 120 = 57,600 bytes.
    ASSERT_EQ(file.size(), 54u + 160 * 3 * 120);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), 57654u);  // file size
    EXPECT_EQ(Le32(file, 10), 54u);    // pixel data offset
    EXPECT_EQ(Le32(file, 14), 40u);    // BITMAPINFOHEADER
    EXPECT_EQ(Le32(file, 18), 160u);
    EXPECT_EQ(Le32(file, 22), 120u);  // positive: bottom-up
    EXPECT_EQ(Le16(file, 26), 1);     // planes
    EXPECT_EQ(Le16(file, 28), 24);    // bits per pixel
    EXPECT_EQ(Le32(file, 30), 0u);    // BI_RGB
    EXPECT_EQ(Le32(file, 34), 57600u);
}

TEST(SampleFrames, RowsAreBottomUpBlueGreenRedAndPaddedToFourBytes) {
    // A row of three pixels is 9 bytes. Padding to a multiple of four brings it to 12, which
    // exercises the padding.
    Picture p(3, 2);
    p.At(0, 0) = 0x102030;
    p.At(1, 0) = 0x405060;
    p.At(2, 0) = 0x708090;
    p.At(0, 1) = 0xA0B0C0;
    p.At(1, 1) = 0xD0E0F0;
    p.At(2, 1) = 0x010203;
    const std::vector<std::uint8_t> file = art::EncodeBitmap24(p);
    // The file is 54 header bytes plus two padded rows of 12, giving 78.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(Le32(file, 2), 78u);
    EXPECT_EQ(Le32(file, 34), 24u);
    const std::vector<std::uint8_t> pixels(file.begin() + 54, file.end());
    // The bottom row comes first, and each pixel is stored blue, green, red, followed by three
    // zero pad bytes.
    const std::vector<std::uint8_t> expected = {
        0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x03, 0x02, 0x01, 0, 0, 0,  // row 1 first
        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0, 0, 0,
    };
    EXPECT_EQ(pixels, expected);
}

TEST(SampleFrames, LoadAsThePictureDrawnAndMoveFromFrameToFrame) {
    const std::filesystem::path dir = testing::TempDir();
    Picture previous;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const Picture drawn = art::DrawAnimationFrame(n);
        const std::vector<std::uint8_t> bytes = art::EncodeBitmap24(drawn);
        // Every frame reuses one file name, which is removed at the end of each pass.
        const std::filesystem::path file = dir / "pictures_test_frame.bmp";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Picture loaded;
        // The loaded picture must equal the drawn one pixel for pixel, so the encoder and the
        // loader must agree on row order, byte order and padding.
        LoadBmpFile(file.string(), loaded);
        ASSERT_EQ(loaded.Width(), 160);
        ASSERT_EQ(loaded.Height(), 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(loaded.At(x, y), drawn.At(x, y)) << x << ", " << y;
        if (n > 1) {
            int changed = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) changed += drawn.At(x, y) != previous.At(x, y);
            // Consecutive frames must differ in more than 300 of their 19,200 pixels.
            EXPECT_GT(changed, 300);
        }
        previous = drawn;
        std::filesystem::remove(file);
    }
    // Only frames 1 to 20 exist, and numbers just outside that range raise RunError.
    EXPECT_THROW(art::DrawAnimationFrame(0), RunError);
    EXPECT_THROW(art::DrawAnimationFrame(21), RunError);
}

}  // namespace
