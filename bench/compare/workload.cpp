// The operations of the comparison, their random shapes and the source pictures.
#include "bench/compare/workload.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/sample_frame.hpp"
#include "raster/surface.hpp"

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

int PenWidthOf(Op op) {
    return op == Op::Dot1 ? 1 : op == Op::Dot5 ? 5 : 20;
}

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

Rect Shape::BoxArea() const {
    return Rect::Inclusive(std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2));
}

namespace {

int Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

std::vector<Shape> MakeShapes(Op op, int W, int H, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Shape> shapes(ShapesPerOp);
    for (Shape& s : shapes) {
        s.colour = static_cast<std::uint32_t>(Round(unit(engine) * 16777215));
        s.pixel = PixelOf(s.colour);
        switch (op) {
            case Op::HLine:
                s.y = Round(unit(engine) * H);
                break;
            case Op::VLine:
                s.x = Round(unit(engine) * W);
                break;
            case Op::Dot1:
            case Op::Dot5:
            case Op::Dot20:
                s.y = Round(unit(engine) * H);
                s.x = Round(unit(engine) * W);
                break;
            case Op::Box:
                s.y = Round(unit(engine) * H);
                s.x = Round(unit(engine) * W);
                s.y2 = Round(unit(engine) * H);
                s.x2 = Round(unit(engine) * W);
                break;
            case Op::Circle:
                s.y = Round(unit(engine) * H);
                s.x = Round(unit(engine) * W);
                s.radius = Round(unit(engine) * 100);
                break;
            case Op::Copy:
                s.y = Round(unit(engine) * H - 100);
                s.x = Round(unit(engine) * W - 100);
                break;
            case Op::Sprite:
            case Op::SpriteAlpha:
                s.y = Round(unit(engine) * H - 40);
                s.x = Round(unit(engine) * W - 100);
                break;
            case Op::Stretch:
                break;
        }
    }
    return shapes;
}

Sources::Sources()
    : logo(LogoSize * LogoSize),
      sprite(SpriteWidth * 2 * SpriteHeight),
      spriteAlpha(SpriteWidth * SpriteHeight),
      frame(FrameWidth * FrameHeight) {
    const Pixel white = colours::White.ToPixel(), black = colours::Black.ToPixel();
    for (int y = 0; y < LogoSize; ++y)
        for (int x = 0; x < LogoSize; ++x)
            logo[y * LogoSize + x] = static_cast<Pixel>((x * 0x010203 + y * 0x030201) & 0xFFFFFF);
    for (int y = 0; y < SpriteHeight; ++y)
        for (int x = 0; x < SpriteWidth; ++x) {
            const bool letter = ((x / 8) % 3 != 0) && ((y / 5) % 4 != 0) && x > 4 && x < 196;
            const Pixel image = letter ? 0xFF2040u + static_cast<Pixel>(x) * 0x100u : white;
            sprite[y * SpriteWidth + x] = image;
            sprite[(y + SpriteHeight) * SpriteWidth + x] = letter ? white : black;
            spriteAlpha[y * SpriteWidth + x] = letter ? 0xFF000000u | image : 0;
        }
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) frame[y * FrameWidth + x] = SampleFramePixel(x, y);
}
