// The drawing of the built-in pictures, the window icon and the sample animation frames.
//
// The logo and the menu strip letter their words with the sans-serif face (platform/text.hpp),
// so they are drawn at build time by tools/make_pictures and built into the program as pixel
// data; the sprite, the icon and the frames need no fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.hpp"

namespace art {

// The layout the program's code relies on.
constexpr int LogoSize = 200;
constexpr int MenuCellWidth = 200;
constexpr int MenuCellHeight = 40;
constexpr int MenuItems = 3;  // START, VERSION, EXIT
constexpr int SpriteWidth = 200;
constexpr int SpriteHalfHeight = 40;
constexpr Pixel Black = 0x000000;
constexpr Pixel White = 0xFFFFFF;
constexpr Pixel WordYellow = 0xFFFF00;  // the words of the normal menu items

// Where the word of each menu item stands in its cell, in cell pixels, bounds inclusive;
// the same in the normal and the highlighted look.
struct WordPlace {
    const char* word;
    int left, right, top, bottom;
};
constexpr WordPlace MenuWords[MenuItems] = {
    {"START", 61, 137, 13, 30},
    {"VERSION", 48, 151, 13, 30},
    {"EXIT", 76, 126, 13, 30},
};

// 200 x 200: two blurred brush strokes crossing like an X on black, the name in silver.
Picture DrawLogo();
// 400 x 120: three rows of 200 x 40 cells, normal items left, highlighted items right.
Picture DrawMenuStrip();
// 200 x 80: the name in rainbow block letters on white above its mask.
Picture DrawSprite();
// Rewrites the lower half of a sprite as the mask of its upper half: white exactly where the
// pixel 40 rows up is not pure white, black elsewhere.
void MakeSpriteMask(Picture& sprite);

// The window icon at size x size pixels, 0xAARRGGBB, alpha 0 where transparent. Drawn from
// geometry on a 32-unit grid scaled to the size, so every size is sharp.
Picture DrawIcon(int size);

// Sample animation frames for test 8: 160 x 120, a ball bouncing over a landscape with the
// frame number in the corner. number is 1 to FrameCount; consecutive frames differ.
constexpr int FrameWidth = 160;
constexpr int FrameHeight = 120;
constexpr int FrameCount = 20;
Picture DrawAnimationFrame(int number);

// The picture as a Windows bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER, 24 bits per pixel,
// uncompressed, rows bottom-up and padded to 4 bytes.
std::vector<std::uint8_t> EncodeBitmap24(const Picture& picture);

}  // namespace art
