// Our surface as an engine of the comparison: the calls the tests make, with one kernel set.
#include <cstring>
#include <string>
#include <utility>

#include "bench/compare/engine.hpp"
#include "raster/surface.hpp"

namespace {

// Draws through the shared Surface's own calls and BitBlt. The logo, sprite and frame are held as
// Pictures filled once in the constructor.
class OursEngine final : public Engine {
public:
    OursEngine(Surface& target, const Sources& sources, raster::Isa isa, std::string name)
        : surface_(target),
          logo_(LogoSize, LogoSize),
          sprite_(SpriteWidth, 2 * SpriteHeight),
          frame_(FrameWidth, FrameHeight),
          isa_(isa),
          name_(std::move(name)) {
        // Each source vector is packed, while each Picture's rows may be padded, so Load copies
        // row by row.
        Load(logo_, sources.Logo);
        Load(sprite_, sources.Sprite);
        Load(frame_, sources.Frame);
    }
    const char* Name() const override { return name_.c_str(); }
    bool HasRasterOps() const override { return true; }
    void Clear() override { surface_.ClearSurface(); }
    std::vector<Pixel> Pixels() override { return PixelsOf(surface_.Image()); }
    void Run(Op op, const Shape* s, int count) override {
        // The kernel set is selected at every Run, not once, so engines built with different Isa
        // values can take turns on the one surface.
        raster::UseIsa(isa_);
        // White ink with a solid brush gives each circle a white outline around its BrushColor
        // fill, matching the white ring the other engines draw.
        surface_.InkColor = colours::White.Colorref();
        surface_.BrushSolid = true;
        const double w = SurfaceWidth(surface_), h = SurfaceHeight(surface_);
        HDC target = DeviceContext(surface_);
        switch (op) {
            case Op::HLine:
                for (int i = 0; i < count; ++i)
                    surface_.DrawLine(0, s[i].Y, w, s[i].Y, s[i].Colour);
                break;
            case Op::VLine:
                for (int i = 0; i < count; ++i)
                    surface_.DrawLine(s[i].X, 0, s[i].X, h, s[i].Colour);
                break;
            case Op::Dot1:
            case Op::Dot5:
            case Op::Dot20:
                // The pen width is raised only for the dots and restored to 1 afterwards, because
                // the line and circle cases leave it untouched.
                surface_.PenWidth = PenWidthOf(op);
                for (int i = 0; i < count; ++i) surface_.DrawPoint(s[i].X, s[i].Y, s[i].Colour);
                surface_.PenWidth = 1;
                break;
            case Op::Box:
                for (int i = 0; i < count; ++i)
                    surface_.FillBox(s[i].X, s[i].Y, s[i].X2, s[i].Y2, s[i].Colour);
                break;
            case Op::Circle:
                for (int i = 0; i < count; ++i) {
                    // The fill colour goes through BrushColor because DrawCircle takes no colour
                    // argument.
                    surface_.BrushColor = s[i].Colour;
                    surface_.DrawCircle(s[i].X, s[i].Y, s[i].Radius);
                }
                break;
            case Op::Copy:
                for (int i = 0; i < count; ++i)
                    BitBlt(target, s[i].X, s[i].Y, LogoSize, LogoSize, &logo_, 0, 0, SRCCOPY);
                break;
            case Op::Sprite:
            case Op::SpriteAlpha:
                for (int i = 0; i < count; ++i) {
                    // SRCPAINT ORs in the lower half (rows from SpriteHeight), then SRCAND ANDs in
                    // the upper half. SpriteAlpha takes the same path, since this engine has the
                    // raster operations.
                    BitBlt(target, s[i].X, s[i].Y, SpriteWidth, SpriteHeight, &sprite_, 0,
                           SpriteHeight, SRCPAINT);
                    BitBlt(target, s[i].X, s[i].Y, SpriteWidth, SpriteHeight, &sprite_, 0, 0,
                           SRCAND);
                }
                break;
            case Op::Stretch:
                for (int i = 0; i < count; ++i)
                    surface_.StretchPicture(frame_, 0, 0, w, h, 0, 0, FrameWidth, FrameHeight,
                                            SRCCOPY);
                break;
        }
    }

private:
    // pixels must hold at least width × Height() packed entries, or the last rows read past its
    // end.
    static void Load(Picture& picture, const std::vector<Pixel>& pixels) {
        const int width = picture.Width();
        for (int y = 0; y < picture.Height(); ++y)
            std::memcpy(picture.Row(y), &pixels[static_cast<std::size_t>(y) * width],
                        width * sizeof(Pixel));
    }
    Surface& surface_;  // the target that every engine shares
    Picture logo_, sprite_, frame_;
    raster::Isa isa_;
    std::string name_;
};

}  // namespace

std::unique_ptr<Engine> MakeOursEngine(Surface& target, const Sources& sources, raster::Isa isa,
                                       std::string name) {
    return std::make_unique<OursEngine>(target, sources, isa, std::move(name));
}
