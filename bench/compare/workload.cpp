// The operations of the comparison, their random shapes and the source pictures.
#include "bench/compare/workload.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/sample_frame.hpp"
#include "raster/surface.hpp"

// The final "?" covers values outside the enumerators.
const char* OpName(Op op) {
    switch (op) {
        case Op::HLine:
            return "hline";
        case Op::VLine:
            return "vline";
        case Op::Dot1:
            return "dot1";
        case Op::Dot5:
            return "dot5";
        case Op::Dot20:
            return "dot20";
        case Op::Box:
            return "box";
        case Op::Circle:
            return "circle";
        case Op::Copy:
            return "copy";
        case Op::Sprite:
            return "sprite";
        case Op::Stretch:
            return "stretch";
        case Op::SpriteAlpha:
            return "sprite_alpha";
    }
    return "?";
}

// Any operation other than Dot1 or Dot5 yields 20, so the result is meaningful only for the dot
// operations.
int PenWidthOf(Op op) {
    return op == Op::Dot1 ? 1 : op == Op::Dot5 ? 5 : 20;
}

// For example, dots run 32 at a time, while the full-window stretch runs alone.
int BatchOf(Op op) {
    switch (op) {
        case Op::Dot1:
        case Op::Dot5:
        case Op::Dot20:
            return 32;
        case Op::Stretch:
            return 1;
        default:
            return 4;
    }
}

// The corners may come in any order. With X = 50 and X2 = 10, the box spans columns 10 to 50
// inclusive, 41 pixels wide.
Rect Shape::BoxArea() const {
    return Rect::Inclusive(std::min(X, X2), std::min(Y, Y2), std::max(X, X2), std::max(Y, Y2));
}

namespace {

int Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// The same seed always gives the same shapes. The order of the draws (Y before X, then Y2 and X2,
// then the radius) fixes which random number lands in which field.
std::vector<Shape> MakeShapes(Op op, int w, int h, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Shape> shapes(ShapesPerOp);
    for (Shape& s : shapes) {
        s.Colour = static_cast<std::uint32_t>(Round(unit(engine) * 16777215));
        s.Value = PixelOf(s.Colour);
        switch (op) {
            case Op::HLine:
                // Rounding can reach h itself, a row just outside the window, which the engines
                // clip.
                s.Y = Round(unit(engine) * h);
                break;
            case Op::VLine:
                s.X = Round(unit(engine) * w);
                break;
            case Op::Dot1:
            case Op::Dot5:
            case Op::Dot20:
                s.Y = Round(unit(engine) * h);
                s.X = Round(unit(engine) * w);
                break;
            case Op::Box:
                s.Y = Round(unit(engine) * h);
                s.X = Round(unit(engine) * w);
                s.Y2 = Round(unit(engine) * h);
                s.X2 = Round(unit(engine) * w);
                break;
            case Op::Circle:
                s.Y = Round(unit(engine) * h);
                s.X = Round(unit(engine) * w);
                s.Radius = Round(unit(engine) * 100);
                break;
            case Op::Copy:
                // Corners run from -100 to h - 100 and w - 100, so the logo may hang over the top
                // or left edge.
                s.Y = Round(unit(engine) * h - 100);
                s.X = Round(unit(engine) * w - 100);
                break;
            case Op::Sprite:
            case Op::SpriteAlpha:
                s.Y = Round(unit(engine) * h - 40);
                s.X = Round(unit(engine) * w - 100);
                break;
            case Op::Stretch:
                break;
        }
    }
    return shapes;
}

Sources::Sources()
    : Logo(LogoSize * LogoSize),
      Sprite(SpriteWidth * 2 * SpriteHeight),
      SpriteAlpha(SpriteWidth * SpriteHeight),
      Frame(FrameWidth * FrameHeight) {
    const Pixel white = colours::White.ToPixel(), black = colours::Black.ToPixel();
    for (int y = 0; y < LogoSize; ++y)
        for (int x = 0; x < LogoSize; ++x)
            Logo[y * LogoSize + x] = static_cast<Pixel>((x * 0x010203 + y * 0x030201) & 0xFFFFFF);
    for (int y = 0; y < SpriteHeight; ++y)
        for (int x = 0; x < SpriteWidth; ++x) {
            // Letter pixels lie in the 8-pixel column groups whose index is not a multiple of 3
            // and the 5-pixel row groups whose index is not a multiple of 4, for x from 5 to 195.
            const bool letter = ((x / 8) % 3 != 0) && ((y / 5) % 4 != 0) && x > 4 && x < 196;
            // The green byte grows with x: x = 10 gives 0xFF2A40, and x = 195 gives 0xFFE340
            // without carrying into red.
            const Pixel image = letter ? 0xFF2040u + static_cast<Pixel>(x) * 0x100u : white;
            Sprite[y * SpriteWidth + x] = image;
            Sprite[(y + SpriteHeight) * SpriteWidth + x] = letter ? white : black;
            // Non-letter pixels are all zero, which is transparent in premultiplied form.
            SpriteAlpha[y * SpriteWidth + x] = letter ? 0xFF000000u | image : 0;
        }
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) Frame[y * FrameWidth + x] = SampleFramePixel(x, y);
}
