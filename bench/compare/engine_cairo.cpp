// cairo as an engine of the comparison: an RGB24 image surface, antialiasing off, operator
// SOURCE for opaque drawing; rectangles and arcs filled, pictures as surface sources.
#include <cairo.h>

#include <numbers>
#include <stdexcept>

#include "bench/compare/engine.hpp"
#include "raster/surface.hpp"

namespace {

constexpr double FullTurn = 2 * std::numbers::pi;

class CairoEngine final : public Engine {
public:
    CairoEngine(int w, int h, Picture& target, Sources& sources)
        : bounds_(Rect::Sized(0, 0, w, h)), bits_(target) {
        // The target wraps the shared picture's own memory, so cairo draws in place. Its byte
        // stride is Stride() pixels × 4, and the top byte of each pixel is ignored by RGB24.
        target_ = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(bits_.Row(0)), CAIRO_FORMAT_RGB24, w, h,
            static_cast<int>(bits_.Stride() * 4));
        logo_ = Wrap(CAIRO_FORMAT_RGB24, sources.Logo, LogoSize, LogoSize);
        // The sprite source holds 2 × SpriteHeight rows. The Sprite case reads the rows from
        // SpriteHeight down for the ADD pass and the rows from 0 for the MULTIPLY pass.
        sprite_ = Wrap(CAIRO_FORMAT_RGB24, sources.Sprite, SpriteWidth, 2 * SpriteHeight);
        sprite_alpha_ = Wrap(CAIRO_FORMAT_ARGB32, sources.SpriteAlpha, SpriteWidth, SpriteHeight);
        frame_ = Wrap(CAIRO_FORMAT_RGB24, sources.Frame, FrameWidth, FrameHeight);
        cr_ = cairo_create(target_);
        // cairo_create hands back a context in an error state rather than null, so the status is
        // the only way to see a failure.
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cairo: cannot create context");
        // Antialiasing off keeps the edges hard. SOURCE makes each fill replace the target's
        // pixels rather than blend with them; it is the operator every case assumes on entry.
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    }
    // The context is destroyed before the surfaces it draws on. Destroying the surfaces frees only
    // cairo's wrappers, not the pixel memory they were created over.
    ~CairoEngine() override {
        cairo_destroy(cr_);
        for (cairo_surface_t* surface : {target_, logo_, sprite_, sprite_alpha_, frame_})
            cairo_surface_destroy(surface);
    }
    // Copying is deleted because a copy would destroy the same cairo objects a second time.
    CairoEngine(const CairoEngine&) = delete;
    CairoEngine& operator=(const CairoEngine&) = delete;

    const char* Name() const override { return "cairo"; }
    void Clear() override {
        // With SOURCE in force, painting black overwrites every pixel of the target.
        SetColour(colours::Black.ToPixel());
        cairo_paint(cr_);
    }
    std::vector<Pixel> Pixels() override {
        // The flush makes drawing still pending in cairo reach the shared memory before it is
        // read.
        cairo_surface_flush(target_);
        return PixelsOf(bits_);
    }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
            case Op::HLine:
                for (int i = 0; i < count; ++i)
                    FillRect(Rect::Sized(0, s[i].Y, bounds_.Right, 1), s[i].Value);
                break;
            case Op::VLine:
                for (int i = 0; i < count; ++i)
                    FillRect(Rect::Sized(s[i].X, 0, 1, bounds_.Bottom), s[i].Value);
                break;
            case Op::Dot1:
            case Op::Dot5:
            case Op::Dot20: {
                // A disc of diameter n about the pixel's centre (odd n) or its corner (even n).
                const int n = PenWidthOf(op);
                // With n = 5, the centre is (X + 0.5, Y + 0.5) and the radius 2.5, which covers X
                // − 2 to X + 2. With n = 20, the centre is (X, Y) and the radius 10, which covers
                // X − 10 to X + 9.
                const double c = (n % 2) ? 0.5 : 0.0;
                for (int i = 0; i < count; ++i)
                    FillDisc(s[i].X + c, s[i].Y + c, n / 2.0, s[i].Value);
                break;
            }
            case Op::Box:
                for (int i = 0; i < count; ++i) FillRect(s[i].BoxArea(), s[i].Value);
                break;
            case Op::Circle:
                for (int i = 0; i < count; ++i) {
                    const double cx = s[i].X + 0.5, cy = s[i].Y + 0.5;
                    // A white disc of radius + 0.5, then the shape's colour at radius − 0.5,
                    // leaves a one-pixel white ring. At radius 0 the inner disc is skipped, since
                    // its radius would be −0.5, and only a white pixel remains.
                    FillDisc(cx, cy, s[i].Radius + 0.5, colours::White.ToPixel());
                    if (s[i].Radius > 0) FillDisc(cx, cy, s[i].Radius - 0.5, s[i].Value);
                }
                break;
            case Op::Copy:
                for (int i = 0; i < count; ++i) Paint(logo_, 0, s[i].LogoArea());
                break;
            case Op::Sprite:
                for (int i = 0; i < count; ++i) {
                    // ADD of the lower half, then MULTIPLY of the upper half, are cairo's closest
                    // blends to OR and AND. The operator goes back to SOURCE after the loop for
                    // the cases that follow.
                    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
                    Paint(sprite_, SpriteHeight, s[i].SpriteArea());
                    cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY);
                    Paint(sprite_, 0, s[i].SpriteArea());
                }
                cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
                break;
            case Op::SpriteAlpha:
                cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
                for (int i = 0; i < count; ++i) Paint(sprite_alpha_, 0, s[i].SpriteArea());
                cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
                break;
            case Op::Stretch:
                for (int i = 0; i < count; ++i) {
                    // save and restore undo the scale on each pass so that it does not compound.
                    // The rectangle, given in frame units, is scaled to cover the whole target,
                    // sampled nearest-neighbour.
                    cairo_save(cr_);
                    cairo_scale(cr_, double(bounds_.Right) / FrameWidth,
                                double(bounds_.Bottom) / FrameHeight);
                    cairo_set_source_surface(cr_, frame_, 0, 0);
                    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
                    cairo_rectangle(cr_, 0, 0, FrameWidth, FrameHeight);
                    cairo_fill(cr_);
                    cairo_restore(cr_);
                }
                break;
        }
    }

private:
    // The stride w × 4 assumes packed rows. The vector's memory must outlive the surface.
    static cairo_surface_t* Wrap(cairo_format_t format, std::vector<Pixel>& pixels, int w, int h) {
        return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                   format, w, h, w * 4);
    }
    void SetColour(Pixel pixel) {
        // Each 0x00RRGGBB channel is scaled to 0..1; for example, 0x00FF8000 gives (1.0, about
        // 0.502, 0.0).
        cairo_set_source_rgb(cr_, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                             (pixel & 0xFF) / 255.0);
    }
    void FillRect(const Rect& r, Pixel pixel) {
        SetColour(pixel);
        cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
        cairo_fill(cr_);
    }
    void FillDisc(double cx, double cy, double radius, Pixel pixel) {
        SetColour(pixel);
        cairo_arc(cr_, cx, cy, radius, 0, FullTurn);
        cairo_fill(cr_);
    }
    // The source from its row sourceY onto the target's area, with the current operator.
    void Paint(cairo_surface_t* source, int source_y, const Rect& area) {
        // Offsetting the source by −source_y puts its row source_y at area.Top. The rectangle then
        // limits the drawing to area's height, so only that many source rows are used.
        cairo_set_source_surface(cr_, source, area.Left, area.Top - source_y);
        cairo_rectangle(cr_, area.Left, area.Top, area.Width(), area.Height());
        cairo_fill(cr_);
    }
    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    cairo_surface_t* target_ = nullptr;
    cairo_surface_t *logo_ = nullptr, *sprite_ = nullptr, *sprite_alpha_ = nullptr,
                    *frame_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> MakeCairoEngine(Picture& target, Sources& sources) {
    return std::make_unique<CairoEngine>(target.Width(), target.Height(), target, sources);
}
