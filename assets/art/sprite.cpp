// The sprite: the name MIR-DOVA in blocky capitals on white, filled with a vertical rainbow and
// outlined in black (upper half), above its mask (lower half). The letters are our own
// geometry, so the sprite needs no font.
#include <cmath>

#include "assets/art/art.hpp"
#include "assets/art/raster.hpp"

namespace art {

using pictures::SpriteHalfHeight;
using pictures::SpriteWidth;

namespace {

// A block letter on a grid 24 units high, y down: the union of its solid polygons less its
// holes. kern moves it toward the letter before it (V and A fit into each other).
struct BlockLetter {
    double Width;
    std::vector<Polygon> Solid;
    std::vector<Polygon> Holes;
    double Kern = 0;
};

const std::vector<BlockLetter>& NameLetters() {
    static const std::vector<BlockLetter> letters = {
        // M
        {23,
         {{{0, 24},
           {0, 0},
           {6.5, 0},
           {11.5, 9},
           {16.5, 0},
           {23, 0},
           {23, 24},
           {18, 24},
           {18, 11},
           {13, 19},
           {10, 19},
           {5, 11},
           {5, 24}}},
         {}},
        // I
        {5.5, {{{0, 0}, {5.5, 0}, {5.5, 24}, {0, 24}}}, {}},
        // R
        {18,
         {{{0, 24},
           {0, 0},
           {13, 0},
           {18, 4.5},
           {18, 10},
           {15.5, 12.5},
           {18, 15},
           {18, 24},
           {13, 24},
           {13, 17},
           {12, 16},
           {5, 16},
           {5, 24}}},
         {{{5, 4.5}, {11.5, 4.5}, {13, 6}, {13, 10}, {11.5, 11.5}, {5, 11.5}}}},
        // -
        {8, {{{0, 9.5}, {8, 9.5}, {8, 14.5}, {0, 14.5}}}, {}},
        // D
        {18,
         {{{0, 0}, {12, 0}, {18, 6}, {18, 18}, {12, 24}, {0, 24}}},
         {{{5, 5}, {10.5, 5}, {13, 7.5}, {13, 16.5}, {10.5, 19}, {5, 19}}}},
        // O
        {19,
         {{{5.5, 0}, {13.5, 0}, {19, 5.5}, {19, 18.5}, {13.5, 24}, {5.5, 24}, {0, 18.5}, {0, 5.5}}},
         {{{7.5, 5},
           {11.5, 5},
           {14, 7.5},
           {14, 16.5},
           {11.5, 19},
           {7.5, 19},
           {5, 16.5},
           {5, 7.5}}}},
        // V
        {21, {{{0, 0}, {6, 0}, {10.5, 15.5}, {15, 0}, {21, 0}, {14, 24}, {7, 24}}}, {}},
        // A
        {21,
         {{{7, 0}, {14, 0}, {21, 24}, {15, 24}, {14, 19.8}, {7, 19.8}, {6, 24}, {0, 24}}},
         {{{8, 15.3}, {13, 15.3}, {10.5, 5.8}}},
         3.5},
    };
    return letters;
}

// The letters' fill; the black outline adds OutlineWidth around it, so the whole name covers
// columns 27..169 and rows 5..32.
constexpr RealRect NameFill = {28.5, 6.5, 168.5, 31.5};
constexpr double OutlineWidth = 1.5;
constexpr double LetterGap = 2.5;  // between the fills; the outlines of neighbours merge
constexpr double PocketWidth = 1.2;

// The rainbow from blue at the top through cyan, green, yellow and orange to red at the bottom.
RealRgb Rainbow(double y) {
    const double u = std::clamp((y - NameFill.Top) / (NameFill.Bottom - NameFill.Top), 0.0, 1.0);
    const double hue = 240 * (1 - u) / 60;  // in sextants
    const int sextant = std::min(3, static_cast<int>(hue));
    const float f = static_cast<float>(hue - sextant);
    constexpr float V = 250;  // kept off pure white and off full brightness on every channel
    switch (sextant) {
        case 0:
            return {V, V * f, 0};  // red to yellow
        case 1:
            return {V * (1 - f), V, 0};  // yellow to green
        case 2:
            return {0, V, V * f};  // green to cyan
        default:
            return {0, V * (1 - f), V};  // cyan to blue
    }
}

}  // namespace

Picture DrawSprite() {
    const std::vector<BlockLetter>& letters = NameLetters();
    double units = 0;
    for (const BlockLetter& l : letters) units += l.Width - l.Kern;
    const double scale_x =
        (NameFill.Right - NameFill.Left - LetterGap * (letters.size() - 1)) / units;
    const double scale_y = (NameFill.Bottom - NameFill.Top) / 24.0;

    Mask fill(SpriteWidth, SpriteHalfHeight);
    double left = NameFill.Left;
    for (const BlockLetter& l : letters) {
        left -= l.Kern * scale_x;
        auto place = [&](const Polygon& shape) {
            Polygon placed;
            for (Point p : shape)
                placed.push_back({left + p.X * scale_x, NameFill.Top + p.Y * scale_y});
            return placed;
        };
        for (const Polygon& shape : l.Solid) fill.FillPolygon(place(shape), true);
        for (const Polygon& shape : l.Holes) fill.FillPolygon(place(shape), false);
        left += l.Width * scale_x + LetterGap;
    }
    const Field inside = fill.Coverage();
    // The outline, closed over the narrow pockets where two letters almost touch, so no
    // speck of white is left between them.
    const Field silhouette = fill.Grown(OutlineWidth + PocketWidth).Shrunk(PocketWidth).Coverage();

    Canvas canvas(SpriteWidth, pictures::SpriteHeight, ToReal(colours::White));
    for (int y = 0; y < SpriteHalfHeight; ++y) {
        const RealRgb paint = Rainbow(y + 0.5);
        for (int x = 0; x < SpriteWidth; ++x) {
            const float s = silhouette.At(x, y), f = inside.At(x, y);
            if (s <= 0) continue;
            // Any pixel the silhouette touches must not come out pure white, or the mask
            // would leave a hole: keep its channels below 254.5 before rounding.
            const float w = 255 * (1 - s);
            RealRgb c{w + paint.R * f, w + paint.G * f, w + paint.B * f};
            const float top = std::max({c.R, c.G, c.B});
            if (top > 254) c = Scale(c, 254 / top);
            canvas.At(x, y) = c;
        }
    }
    Picture sprite = canvas.ToPicture();
    MakeSpriteMask(sprite);
    return sprite;
}

void MakeSpriteMask(Picture& sprite) {
    constexpr Pixel White = colours::White.ToPixel();
    constexpr Pixel Black = colours::Black.ToPixel();
    for (int y = 0; y < SpriteHalfHeight; ++y) {
        const Pixel* image = sprite.Row(pictures::SpriteImageTop + y);
        Pixel* mask = sprite.Row(pictures::SpriteMaskTop + y);
        for (int x = 0; x < sprite.Width(); ++x) mask[x] = image[x] == White ? Black : White;
    }
}

}  // namespace art
