// The drawing of the built-in pictures, the window icon and the sample animation frames.
//
// The logo and the menu strip letter their words with the sans-serif face (text/text.hpp),
// so they are drawn at build time by tools/make_pictures and built into the program as pixel
// data; the sprite, the icon and the frames need no fonts.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/art/picture_layout.hpp"
#include "raster/rect.hpp"
#include "raster/surface.hpp"

namespace art {

// Where the word of each menu item stands in its cell, in cell pixels; the same in the normal
// and the highlighted look.
struct WordPlace {
    const char* Word;
    Rect Place;
};
constexpr WordPlace MenuWords[pictures::MenuItems] = {
    {"START", Rect::Inclusive(61, 13, 137, 30)},
    {"VERSION", Rect::Inclusive(48, 13, 151, 30)},
    {"EXIT", Rect::Inclusive(76, 13, 126, 30)},
};

// The logo, LogoSize square: two blurred brush strokes crossing like an X on black, the name
// in silver.
Picture DrawLogo();
// The menu strip: MenuItems rows of two cells, the normal item left and the highlighted one
// right.
Picture DrawMenuStrip();
// The sprite: the name in rainbow block letters on white above its mask.
Picture DrawSprite();
// Rewrites the lower half of a sprite as the mask of its upper half: white exactly where the
// pixel of the image above it (pictures::SpriteMaskTop rows up) is not pure white, black
// elsewhere.
void MakeSpriteMask(Picture& sprite);

// The window icon at size x size pixels, 0xAARRGGBB, alpha 0 where transparent. Drawn from
// geometry on a 32-unit grid scaled to the size, so every size is sharp.
Picture DrawIcon(int size);

// Sample animation frames for test 8, as large as the part of a frame that the test draws: a
// ball bouncing over a landscape with the frame number in the corner. number is 1 to
// FrameCount; consecutive frames differ.
constexpr int FrameWidth = pictures::FrameUsedWidth;
constexpr int FrameHeight = pictures::FrameUsedHeight;
constexpr int FrameCount = 20;
Picture DrawAnimationFrame(int number);

// The picture as a Windows bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER, 24 bits per pixel,
// uncompressed, rows bottom-up and padded to 4 bytes.
std::vector<std::uint8_t> EncodeBitmap24(const Picture& picture);

}  // namespace art
