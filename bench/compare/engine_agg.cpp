// AntiGrain Geometry as an engine of the comparison: renderer_base's copy operations (which clip)
// for the solid shapes and the copy, and the stretch through AGG's image span pipeline (an
// affine scale, nearest-neighbour filter, one rectangle rasterised). The sprites have no
// bitwise operators in AGG and are left to the other engines.
#include <agg_image_accessors.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <vector>

#include "bench/compare/engine.hpp"
#include "bench/compare/rect_fills.hpp"
#include "raster/surface.hpp"

namespace {

// Our pixels, 0x00RRGGBB in memory order B, G, R, X, are AGG's bgra32.
using PixelFormat = agg::pixfmt_bgra32;
using Renderer = agg::renderer_base<PixelFormat>;

agg::rgba8 ColourOf(Pixel pixel) {
    return agg::rgba8((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, 0xFF);
}

class AggEngine final : public Engine {
public:
    AggEngine(int w, int h, Picture& target, Sources& sources)
        : bounds_(Rect::Sized(0, 0, w, h)),
          bits_(target),
          discs_(Discs()),
          frame_(sources.Frame),
          target_buffer_(reinterpret_cast<agg::int8u*>(bits_.Row(0)), w, h,
                         static_cast<int>(bits_.Stride() * sizeof(Pixel))),
          target_format_(target_buffer_),
          renderer_(target_format_),
          logo_buffer_(reinterpret_cast<agg::int8u*>(sources.Logo.data()), LogoSize, LogoSize,
                       LogoSize * static_cast<int>(sizeof(Pixel))) {
        // The frame opaque: the image pipeline blends by the source's alpha, and the frame's
        // pixels carry none.
        for (Pixel& p : frame_) p |= 0xFF000000u;
        frame_buffer_.attach(reinterpret_cast<agg::int8u*>(frame_.data()), FrameWidth, FrameHeight,
                             FrameWidth * static_cast<int>(sizeof(Pixel)));
        // The window's rectangle, and the scale from it to the frame.
        rasterizer_.move_to_d(0, 0);
        rasterizer_.line_to_d(w, 0);
        rasterizer_.line_to_d(w, h);
        rasterizer_.line_to_d(0, h);
        rasterizer_.close_polygon();
        to_frame_ = agg::trans_affine_scaling(double(w) / FrameWidth, double(h) / FrameHeight);
        to_frame_.invert();
    }

    const char* Name() const override { return "agg"; }
    bool Draws(Op op) const override { return op != Op::Sprite && op != Op::SpriteAlpha; }
    void Clear() override { bits_.Fill(colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
            case Op::HLine:
                for (int i = 0; i < count; ++i)
                    renderer_.copy_hline(0, s[i].Y, bounds_.Right - 1, ColourOf(s[i].Value));
                return;
            case Op::VLine:
                for (int i = 0; i < count; ++i)
                    renderer_.copy_vline(s[i].X, 0, bounds_.Bottom - 1, ColourOf(s[i].Value));
                return;
            case Op::Dot1:
                for (int i = 0; i < count; ++i)
                    renderer_.copy_pixel(s[i].X, s[i].Y, ColourOf(s[i].Value));
                return;
            case Op::Copy:
                for (int i = 0; i < count; ++i)
                    renderer_.copy_from(logo_buffer_, nullptr, s[i].X, s[i].Y);
                return;
            case Op::Stretch:
                for (int i = 0; i < count; ++i) Stretch();
                return;
            default:
                break;
        }
        const auto fill = [this](const Rect& r, Pixel pixel) {
            if (!r.Empty())
                renderer_.copy_bar(r.Left, r.Top, r.Right - 1, r.Bottom - 1, ColourOf(pixel));
        };
        const auto fill_disc = [this](const Disc& disc, int x, int y, Pixel pixel) {
            const agg::rgba8 colour = ColourOf(pixel);
            for (const Rect& row : disc)
                renderer_.copy_hline(row.Left + x, row.Top + y, row.Right - 1 + x, colour);
        };
        DrawSolidAsRects(op, s, count, bounds_, discs_, fill, fill_disc);
    }

private:
    using Accessor = agg::image_accessor_clone<PixelFormat>;
    using Interpolator = agg::span_interpolator_linear<>;
    using SpanGenerator = agg::span_image_filter_rgba_nn<Accessor, Interpolator>;

    void Stretch() {
        PixelFormat frame_format(frame_buffer_);
        Accessor accessor(frame_format);
        Interpolator interpolator(to_frame_);
        SpanGenerator generator(accessor, interpolator);
        agg::render_scanlines_aa(rasterizer_, scanline_, renderer_, allocator_, generator);
    }

    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    const DiscTables& discs_;
    std::vector<Pixel> frame_;
    agg::rendering_buffer target_buffer_;
    PixelFormat target_format_;
    Renderer renderer_;
    agg::rendering_buffer logo_buffer_, frame_buffer_;
    agg::rasterizer_scanline_aa<> rasterizer_;
    agg::scanline_p8 scanline_;
    agg::span_allocator<agg::rgba8> allocator_;
    agg::trans_affine to_frame_;
};

}  // namespace

std::unique_ptr<Engine> MakeAggEngine(Picture& target, Sources& sources) {
    return std::make_unique<AggEngine>(target.Width(), target.Height(), target, sources);
}
