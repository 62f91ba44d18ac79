// The back image's surface: its making and clearing, and its text blended from glyph coverage
// (the text library renders the glyphs: text/surface_text.cpp). Its shapes, block transfers
// and stretch have files of their own beside this one.
#include "raster/surface.hpp"

#include <cstdint>
#include <string>

#include "raster/drawing.hpp"
#include "raster/text_mask.hpp"

Surface::Surface(int width, int height) : image_(width, height) {}

Surface::~Surface() = default;

void Surface::ClearSurface() {
    image_.Fill(colours::Black.ToPixel());
}

void Surface::BlendText(const TextMask& mask) {
    int x, y;
    if (!ToPixel(TextX, x) || !ToPixel(TextY, y)) return;
    // The part of the mask that lands on the image, in the mask's coordinates.
    const WideRect inside = WideRect::Sized(0, 0, mask.Width, mask.Height)
                                .Intersect(WideRect::Sized(-std::int64_t{x}, -std::int64_t{y},
                                                           image_.Width(), image_.Height()));
    if (inside.Empty()) return;
    const Pixel ink = PixelOf(InkColor);
    const unsigned ink_r = (ink >> 16) & 0xFF;
    const unsigned ink_g = (ink >> 8) & 0xFF;
    const unsigned ink_b = ink & 0xFF;
    for (std::int64_t my = inside.Top; my < inside.Bottom; ++my) {
        const std::uint8_t* coverage = mask.Coverage.data() + my * mask.Width;
        Pixel* row = image_.Row(static_cast<int>(y + my)) + (x + inside.Left);
        for (std::int64_t mx = inside.Left; mx < inside.Right; ++mx, ++row) {
            const unsigned a = coverage[mx];
            if (a == 0) continue;
            if (a == 255) {
                *row = ink;
                continue;
            }
            const Pixel d = *row;
            const unsigned r = (ink_r * a + ((d >> 16) & 0xFF) * (255 - a) + 127) / 255;
            const unsigned g = (ink_g * a + ((d >> 8) & 0xFF) * (255 - a) + 127) / 255;
            const unsigned b = (ink_b * a + (d & 0xFF) * (255 - a) + 127) / 255;
            *row = (r << 16) | (g << 8) | b;
        }
    }
}
