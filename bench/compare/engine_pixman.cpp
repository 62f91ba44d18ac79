// pixman as an engine of the comparison: solid fills with pixman_fill (which does not clip, so
// the rectangles are clipped here), pictures with pixman_image_composite32 (which clips to
// source and target).
#include <pixman.h>

#include <stdexcept>

#include "bench/compare/engine.hpp"
#include "bench/compare/rect_fills.hpp"
#include "raster/surface.hpp"

namespace {

// Wraps the shared Picture as a pixman image without copying it, so every engine draws into the
// same pixels. Solid operations go through DrawSolidAsRects into Fill, which clips before calling
// pixman_fill. Picture operations go through Composite.
class PixmanEngine final : public Engine {
public:
    PixmanEngine(int w, int h, Picture& target, Sources& sources)
        : bounds_(Rect::Sized(0, 0, w, h)), bits_(target), discs_(Discs()) {
        // pixman_image_create_bits wants the row stride in bytes, and Stride() counts 32-bit
        // pixels, hence the factor of 4. pixman_fill in Fill takes the same stride in 32-bit units
        // instead.
        target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, bits_.Row(0),
                                           static_cast<int>(bits_.Stride() * 4));
        logo_ = Wrap(PIXMAN_x8r8g8b8, sources.Logo, LogoSize, LogoSize);
        // The sprite is wrapped at twice its height so that the mask rows below the image can be
        // reached through Composite's source_y.
        sprite_ = Wrap(PIXMAN_x8r8g8b8, sources.Sprite, SpriteWidth, 2 * SpriteHeight);
        sprite_alpha_ = Wrap(PIXMAN_a8r8g8b8, sources.SpriteAlpha, SpriteWidth, SpriteHeight);
        frame_ = Wrap(PIXMAN_x8r8g8b8, sources.Frame, FrameWidth, FrameHeight);
        if (!target_ || !logo_ || !sprite_ || !sprite_alpha_ || !frame_)
            throw std::runtime_error("pixman: cannot create images");
        // pixman's transform maps target coordinates to source coordinates. For a 640-wide target,
        // 160/640 gives 0.25, so target column 400 samples frame column 100. The nearest filter
        // keeps the scaling unsmoothed.
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(FrameWidth) / w),
                                    pixman_double_to_fixed(double(FrameHeight) / h));
        pixman_image_set_transform(frame_, &scale);
        pixman_image_set_filter(frame_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    // The images only borrow their pixels, so releasing them leaves the Picture and the Sources
    // intact.
    ~PixmanEngine() override {
        for (pixman_image_t* image : {target_, logo_, sprite_, sprite_alpha_, frame_})
            if (image) pixman_image_unref(image);
    }
    PixmanEngine(const PixmanEngine&) = delete;
    PixmanEngine& operator=(const PixmanEngine&) = delete;

    const char* Name() const override { return "pixman"; }
    void Clear() override { bits_.Fill(colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        const auto fill = [this](const Rect& r, Pixel pixel) { Fill(r, pixel); };
        const auto fill_disc = [this](const Disc& disc, int x, int y, Pixel pixel) {
            FillDisc(disc, x, y, pixel);
        };
        if (DrawSolidAsRects(op, s, count, bounds_, discs_, fill, fill_disc)) return;
        switch (op) {
            case Op::Copy:
                for (int i = 0; i < count; ++i) Composite(PIXMAN_OP_SRC, logo_, 0, s[i].LogoArea());
                break;
            case Op::Sprite:
                for (int i = 0; i < count; ++i) {
                    // Saturating ADD of the white-on-black mask turns letter pixels white and
                    // leaves the others as they are. MULTIPLY by the image then gives the letter
                    // colour on white and keeps the destination under white image pixels.
                    Composite(PIXMAN_OP_ADD, sprite_, SpriteHeight, s[i].SpriteArea());
                    Composite(PIXMAN_OP_MULTIPLY, sprite_, 0, s[i].SpriteArea());
                }
                break;
            case Op::SpriteAlpha:
                for (int i = 0; i < count; ++i)
                    Composite(PIXMAN_OP_OVER, sprite_alpha_, 0, s[i].SpriteArea());
                break;
            case Op::Stretch:
                // The whole frame is scaled through the transform set in the constructor onto the
                // full bounds.
                for (int i = 0; i < count; ++i) Composite(PIXMAN_OP_SRC, frame_, 0, bounds_);
                break;
            default:
                break;  // drawn as rectangles above
        }
    }

private:
    // The vectors' buffers are used in place with a byte stride of w * 4. They must outlive the
    // engine and must not be resized while it exists.
    static pixman_image_t* Wrap(pixman_format_code_t format, std::vector<Pixel>& pixels, int w,
                                int h) {
        return pixman_image_create_bits(format, w, h, pixels.data(), w * 4);
    }
    void Fill(const Rect& area, Pixel pixel) {
        // For example, on 640 x 480 bounds a rectangle at Left -3 and 10 wide comes out at Left 0
        // and 7 wide. A rectangle wholly outside is empty and skipped.
        const Rect r = area.Intersect(bounds_);
        if (!r.Empty())
            pixman_fill(bits_.Row(0), static_cast<int>(bits_.Stride()), 32, r.Left, r.Top,
                        r.Width(), r.Height(), pixel);
    }
    void FillDisc(const Disc& disc, int x, int y, Pixel pixel) {
        for (const Rect& row : disc) Fill(Moved(row, x, y), pixel);
    }
    // The source from its row sourceY onto the target's area.
    void Composite(pixman_op_t op, pixman_image_t* source, int source_y, const Rect& area) {
        // With no mask, the source is read from (0, source_y); for the sprite's mask that is row
        // SpriteHeight (40). The result is written at the area's corner, and pixman clips it to
        // both images.
        pixman_image_composite32(op, source, nullptr, target_, 0, source_y, 0, 0, area.Left,
                                 area.Top, area.Width(), area.Height());
    }
    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    const DiscTables& discs_;
    pixman_image_t* target_ = nullptr;
    pixman_image_t *logo_ = nullptr, *sprite_ = nullptr, *sprite_alpha_ = nullptr,
                   *frame_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> MakePixmanEngine(Picture& target, Sources& sources) {
    return std::make_unique<PixmanEngine>(target.Width(), target.Height(), target, sources);
}
