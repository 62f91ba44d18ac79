// Times our drawing surface against pixman, cairo and SDL2 software surfaces doing the same
// operations on the same precomputed random shapes, interleaved round by round, and sets the
// figures beside the rates that the machine's memset and memcpy bandwidth give (the stretch's:
// the copying of a cached row into every row of the window).
//
//   compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes 1920x1080,1024x768] [--ops hline,box]
//
// Writes DIR/compare.csv (size,op,engine,ops_per_s,ratio_to_best_library),
// DIR/rates.csv (size,op,rate_ops_per_s) and DIR/bandwidth.csv (size,kind,bytes_per_s; kinds
// memset, memcpy and rowcopy).
//
// Our engine is timed with the drawing kernels chosen at start ("ours": the CPU's best, or what
// MIRDOVA_KERNELS names) and once more with each set this CPU has ("ours_baseline",
// "ours_avx2", "ours_avx512"). Every engine draws into a target of the window's size made as
// our window's back image is (the same row stride, alignment and pages), so that a column walk
// meets the same cache for all of them. Where a library has no bitwise OR or AND the sprite
// uses its closest operator; the table names it.
#include <SDL.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/raster.hpp"
#include "platform/services.hpp"
#include "platform/surface.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// ---- The operations and their random shapes ------------------------------------------------

// SpriteAlpha is the sprite again, drawn by the libraries the way they draw a sprite best: one
// OVER of a picture with an alpha channel (ours still makes its two bitwise copies).
enum class Op { HLine, VLine, Dot1, Dot5, Dot20, Box, Circle, Copy, Sprite, Stretch, SpriteAlpha };
constexpr std::array<Op, 11> AllOps = {Op::HLine,  Op::VLine,  Op::Dot1,    Op::Dot5,
                                       Op::Dot20,  Op::Box,    Op::Circle,  Op::Copy,
                                       Op::Sprite, Op::Stretch, Op::SpriteAlpha};

const char* OpName(Op op) {
    switch (op) {
    case Op::HLine: return "hline";
    case Op::VLine: return "vline";
    case Op::Dot1: return "dot1";
    case Op::Dot5: return "dot5";
    case Op::Dot20: return "dot20";
    case Op::Box: return "box";
    case Op::Circle: return "circle";
    case Op::Copy: return "copy";
    case Op::Sprite: return "sprite";
    case Op::Stretch: return "stretch";
    case Op::SpriteAlpha: return "sprite_alpha";
    }
    return "?";
}

int PenWidthOf(Op op) { return op == Op::Dot1 ? 1 : op == Op::Dot5 ? 5 : 20; }

// How many operations run between two readings of the timer: cheap ones in larger groups so
// that the timer does not weigh on them.
int BatchOf(Op op) {
    switch (op) {
    case Op::Dot1: case Op::Dot5: case Op::Dot20: return 32;
    case Op::Stretch: return 1;
    default: return 4;
    }
}

// One operation's random values, drawn by the rules of the tests: a colour is r x 16777215,
// a row r x H, a column r x W, a radius r x 100, the logo's corner r x H - 100 and r x W - 100,
// the sprite's r x H - 40 and r x W - 100, each rounded to the nearest whole number with halves
// to even.
struct Shape {
    int x = 0, y = 0, x2 = 0, y2 = 0, radius = 0;
    std::uint32_t colour = 0;  // COLORREF: red in the low byte
    std::uint32_t pixel = 0;   // the same colour as a 0x00RRGGBB pixel
};

constexpr int ShapesPerOp = 4096;

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

std::vector<Shape> MakeShapes(Op op, int W, int H, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Shape> shapes(ShapesPerOp);
    for (Shape& s : shapes) {
        s.colour = static_cast<std::uint32_t>(Round(unit(engine) * 16777215));
        s.pixel = ((s.colour & 0xFF) << 16) | (s.colour & 0xFF00) | ((s.colour >> 16) & 0xFF);
        switch (op) {
        case Op::HLine: s.y = Round(unit(engine) * H); break;
        case Op::VLine: s.x = Round(unit(engine) * W); break;
        case Op::Dot1: case Op::Dot5: case Op::Dot20:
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
        case Op::Sprite: case Op::SpriteAlpha:
            s.y = Round(unit(engine) * H - 40);
            s.x = Round(unit(engine) * W - 100);
            break;
        case Op::Stretch: break;
        }
    }
    return shapes;
}

// ---- Discs as row spans, for the libraries that fill rectangles -----------------------------

// A disc as one span per row: row dy (from the top) covers columns [x0, x1) relative to the
// shape's x, rows relative to its y.
struct Span { int dy, x0, x1; };
using Disc = std::vector<Span>;

// A dot of pen width n: the pixels whose centres lie within n/2 of the dot's centre, which is
// the pixel centre (x + 1/2, y + 1/2) for odd n and the pixel corner (x, y) for even n.
Disc DotDisc(int n) {
    Disc disc;
    const double c = (n % 2) ? 0.5 : 0.0;
    const double r2 = n * n / 4.0;
    for (int py = -n; py <= n; ++py) {
        int x0 = 0, x1 = 0;
        bool any = false;
        for (int px = -n; px <= n; ++px) {
            const double dx = px + 0.5 - c, dy = py + 0.5 - c;
            if (dx * dx + dy * dy <= r2) {
                if (!any) x0 = px;
                x1 = px + 1;
                any = true;
            }
        }
        if (any) disc.push_back({py, x0, x1});
    }
    return disc;
}

// A circle of radius r: the pixels whose centres lie within r + 1/2 of the centre pixel's.
Disc CircleDisc(int r) {
    Disc disc;
    if (r < 0) return disc;
    const double reach = (r + 0.5) * (r + 0.5);
    for (int dy = -r; dy <= r; ++dy) {
        const int half = static_cast<int>(std::floor(std::sqrt(reach - double(dy) * dy)));
        disc.push_back({dy, -half, half + 1});
    }
    return disc;
}

struct DiscTables {
    std::array<Disc, 21> dots;     // by pen width
    std::array<Disc, 101> circles; // by radius
    DiscTables() {
        for (int n = 1; n <= 20; ++n) dots[n] = DotDisc(n);
        for (int r = 0; r <= 100; ++r) circles[r] = CircleDisc(r);
    }
};

const DiscTables& Discs() {
    static const DiscTables tables;
    return tables;
}

// ---- Source pictures, the same pixels for every engine --------------------------------------

struct Sources {
    std::vector<std::uint32_t> logo;    // 200 x 200
    std::vector<std::uint32_t> sprite;  // 200 x 80: image on white above, mask white on black below
    std::vector<std::uint32_t> spriteAlpha;  // 200 x 40: the image's letters opaque, the rest transparent
    std::vector<std::uint32_t> frame;   // 160 x 120
    Sources() : logo(200 * 200), sprite(200 * 80), spriteAlpha(200 * 40), frame(160 * 120) {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                logo[y * 200 + x] = static_cast<std::uint32_t>((x * 0x010203 + y * 0x030201) & 0xFFFFFF);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool letter = ((x / 8) % 3 != 0) && ((y / 5) % 4 != 0) && x > 4 && x < 196;
                sprite[y * 200 + x] = letter ? 0xFF2040u + static_cast<std::uint32_t>(x) * 0x100u : 0xFFFFFF;
                sprite[(y + 40) * 200 + x] = letter ? 0xFFFFFF : 0x000000;
                spriteAlpha[y * 200 + x] = letter ? 0xFF000000u | sprite[y * 200 + x] : 0;
            }
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                frame[y * 160 + x] = static_cast<std::uint32_t>((x * 1601 + y * 0x0100A0) & 0xFFFFFF);
    }
};

// ---- The engines -----------------------------------------------------------------------------

class Engine {
public:
    virtual ~Engine() = default;
    virtual const char* Name() const = 0;
    // The operator or call that stands for the sprite's OR and AND.
    virtual const char* SpriteOps() const = 0;
    virtual void Clear() = 0;
    // Draws shapes[first .. first + count) with the operation.
    virtual void Run(Op op, const Shape* shapes, int count) = 0;
    // The target's pixels row by row, width x height, for the agreement check.
    virtual std::vector<std::uint32_t> Pixels() = 0;
};

// The pixels of a picture row by row, without its rows' padding.
std::vector<std::uint32_t> PixelsOf(const Picture& p) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(p.Width()) * p.Height());
    for (int y = 0; y < p.Height(); ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * p.Width()], p.Row(y), p.Width() * 4u);
    return out;
}

class OursEngine final : public Engine {
public:
    // Draws with the kernel set given, under the name given.
    OursEngine(int W, int H, const Sources& src, raster::Isa isa, std::string name)
        : surface_(W, H), logo_(200, 200), sprite_(200, 80), frame_(160, 120), isa_(isa),
          name_(std::move(name)) {
        Load(logo_, src.logo, 200);
        Load(sprite_, src.sprite, 200);
        Load(frame_, src.frame, 160);
        surface_.InkColor = 0xFFFFFF;
        surface_.BrushSolid = true;
    }
    const char* Name() const override { return name_.c_str(); }
    const char* SpriteOps() const override { return "BitBlt SRCPAINT, SRCAND"; }
    void Clear() override { surface_.ClearSurface(); }
    std::vector<std::uint32_t> Pixels() override { return PixelsOf(surface_.Image()); }
    void Run(Op op, const Shape* s, int count) override {
        raster::UseIsa(isa_);
        const double W = SurfaceWidth(surface_), H = SurfaceHeight(surface_);
        HDC target = DeviceContext(surface_);
        switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i) surface_.DrawLine(0, s[i].y, W, s[i].y, s[i].colour);
            break;
        case Op::VLine:
            for (int i = 0; i < count; ++i) surface_.DrawLine(s[i].x, 0, s[i].x, H, s[i].colour);
            break;
        case Op::Dot1: case Op::Dot5: case Op::Dot20:
            surface_.PenWidth = PenWidthOf(op);
            for (int i = 0; i < count; ++i) surface_.DrawPoint(s[i].x, s[i].y, s[i].colour);
            surface_.PenWidth = 1;
            break;
        case Op::Box:
            for (int i = 0; i < count; ++i) surface_.FillBox(s[i].x, s[i].y, s[i].x2, s[i].y2, s[i].colour);
            break;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                surface_.BrushColor = s[i].colour;
                surface_.DrawCircle(s[i].x, s[i].y, s[i].radius);
            }
            break;
        case Op::Copy:
            for (int i = 0; i < count; ++i) BitBlt(target, s[i].x, s[i].y, 200, 200, &logo_, 0, 0, SRCCOPY);
            break;
        case Op::Sprite: case Op::SpriteAlpha:
            for (int i = 0; i < count; ++i) {
                BitBlt(target, s[i].x, s[i].y, 200, 40, &sprite_, 0, 40, SRCPAINT);
                BitBlt(target, s[i].x, s[i].y, 200, 40, &sprite_, 0, 0, SRCAND);
            }
            break;
        case Op::Stretch:
            for (int i = 0; i < count; ++i)
                surface_.StretchPicture(frame_, 0, 0, W, H, 0, 0, 160, 120, SRCCOPY);
            break;
        }
    }

private:
    static void Load(Picture& p, const std::vector<std::uint32_t>& pixels, int width) {
        for (int y = 0; y < p.Height(); ++y)
            std::memcpy(p.Row(y), &pixels[static_cast<std::size_t>(y) * width], width * 4u);
    }
    Surface surface_;
    Picture logo_, sprite_, frame_;
    raster::Isa isa_;
    std::string name_;
};

// pixman: solid fills with pixman_fill (which does not clip, so the spans are clipped here),
// pictures with pixman_image_composite32 (which clips to source and target).
class PixmanEngine final : public Engine {
public:
    PixmanEngine(int W, int H, Sources& src) : W_(W), H_(H), bits_(W, H) {
        target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, bits_.Row(0),
                                           static_cast<int>(bits_.Stride() * 4));
        logo_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 200, 200, src.logo.data(), 200 * 4);
        sprite_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 200, 80, src.sprite.data(), 200 * 4);
        spriteAlpha_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 200, 40, src.spriteAlpha.data(), 200 * 4);
        frame_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 160, 120, src.frame.data(), 160 * 4);
        if (!target_ || !logo_ || !sprite_ || !spriteAlpha_ || !frame_) throw std::runtime_error("pixman: cannot create images");
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(160.0 / W), pixman_double_to_fixed(120.0 / H));
        pixman_image_set_transform(frame_, &scale);
        pixman_image_set_filter(frame_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanEngine() override {
        for (pixman_image_t* i : {target_, logo_, sprite_, spriteAlpha_, frame_}) pixman_image_unref(i);
    }
    const char* Name() const override { return "pixman"; }
    const char* SpriteOps() const override { return "PIXMAN_OP_ADD, PIXMAN_OP_MULTIPLY"; }
    void Clear() override { bits_.Fill(0); }
    std::vector<std::uint32_t> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i) Fill(0, s[i].y, W_, s[i].y + 1, s[i].pixel);
            break;
        case Op::VLine:
            for (int i = 0; i < count; ++i) Fill(s[i].x, 0, s[i].x + 1, H_, s[i].pixel);
            break;
        case Op::Dot1: case Op::Dot5: case Op::Dot20: {
            const Disc& disc = Discs().dots[PenWidthOf(op)];
            for (int i = 0; i < count; ++i) FillDisc(disc, s[i].x, s[i].y, s[i].pixel);
            break;
        }
        case Op::Box:
            for (int i = 0; i < count; ++i)
                Fill(std::min(s[i].x, s[i].x2), std::min(s[i].y, s[i].y2), std::max(s[i].x, s[i].x2) + 1,
                     std::max(s[i].y, s[i].y2) + 1, s[i].pixel);
            break;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                FillDisc(Discs().circles[s[i].radius], s[i].x, s[i].y, 0xFFFFFF);
                if (s[i].radius > 0) FillDisc(Discs().circles[s[i].radius - 1], s[i].x, s[i].y, s[i].pixel);
            }
            break;
        case Op::Copy:
            for (int i = 0; i < count; ++i)
                pixman_image_composite32(PIXMAN_OP_SRC, logo_, nullptr, target_, 0, 0, 0, 0, s[i].x, s[i].y, 200, 200);
            break;
        case Op::Sprite:
            for (int i = 0; i < count; ++i) {
                pixman_image_composite32(PIXMAN_OP_ADD, sprite_, nullptr, target_, 0, 40, 0, 0, s[i].x, s[i].y, 200, 40);
                pixman_image_composite32(PIXMAN_OP_MULTIPLY, sprite_, nullptr, target_, 0, 0, 0, 0, s[i].x, s[i].y, 200, 40);
            }
            break;
        case Op::SpriteAlpha:
            for (int i = 0; i < count; ++i)
                pixman_image_composite32(PIXMAN_OP_OVER, spriteAlpha_, nullptr, target_, 0, 0, 0, 0, s[i].x, s[i].y, 200, 40);
            break;
        case Op::Stretch:
            for (int i = 0; i < count; ++i)
                pixman_image_composite32(PIXMAN_OP_SRC, frame_, nullptr, target_, 0, 0, 0, 0, 0, 0, W_, H_);
            break;
        }
    }

private:
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t pixel) {
        x0 = std::max(x0, 0); y0 = std::max(y0, 0);
        x1 = std::min(x1, W_); y1 = std::min(y1, H_);
        if (x0 < x1 && y0 < y1)
            pixman_fill(bits_.Row(0), static_cast<int>(bits_.Stride()), 32, x0, y0, x1 - x0, y1 - y0, pixel);
    }
    void FillDisc(const Disc& disc, int x, int y, std::uint32_t pixel) {
        for (const Span& sp : disc) Fill(x + sp.x0, y + sp.dy, x + sp.x1, y + sp.dy + 1, pixel);
    }
    int W_, H_;
    Picture bits_;  // made as our back image is: the same stride, alignment and pages
    pixman_image_t* target_ = nullptr;
    pixman_image_t *logo_ = nullptr, *sprite_ = nullptr, *spriteAlpha_ = nullptr, *frame_ = nullptr;
};

// cairo: an RGB24 image surface, antialiasing off, operator SOURCE for opaque drawing;
// rectangles and arcs filled, pictures as surface sources.
class CairoEngine final : public Engine {
public:
    CairoEngine(int W, int H, Sources& src) : W_(W), H_(H), bits_(W, H) {
        target_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits_.Row(0)),
                                                      CAIRO_FORMAT_RGB24, W, H,
                                                      static_cast<int>(bits_.Stride() * 4));
        logo_ = Wrap(src.logo, 200, 200);
        sprite_ = Wrap(src.sprite, 200, 80);
        spriteAlpha_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(src.spriteAlpha.data()),
                                                           CAIRO_FORMAT_ARGB32, 200, 40, 200 * 4);
        frame_ = Wrap(src.frame, 160, 120);
        cr_ = cairo_create(target_);
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo: cannot create context");
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    }
    ~CairoEngine() override {
        cairo_destroy(cr_);
        for (cairo_surface_t* s : {target_, logo_, sprite_, spriteAlpha_, frame_}) cairo_surface_destroy(s);
    }
    const char* Name() const override { return "cairo"; }
    const char* SpriteOps() const override { return "CAIRO_OPERATOR_ADD, CAIRO_OPERATOR_MULTIPLY"; }
    void Clear() override {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_paint(cr_);
    }
    std::vector<std::uint32_t> Pixels() override {
        cairo_surface_flush(target_);
        const unsigned char* data = cairo_image_surface_get_data(target_);
        const int stride = cairo_image_surface_get_stride(target_);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(W_) * H_);
        for (int y = 0; y < H_; ++y) std::memcpy(&out[static_cast<std::size_t>(y) * W_], data + y * stride, W_ * 4u);
        return out;
    }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i) FillRect(0, s[i].y, W_, 1, s[i].pixel);
            break;
        case Op::VLine:
            for (int i = 0; i < count; ++i) FillRect(s[i].x, 0, 1, H_, s[i].pixel);
            break;
        case Op::Dot1: case Op::Dot5: case Op::Dot20: {
            const int n = PenWidthOf(op);
            const double c = (n % 2) ? 0.5 : 0.0;
            for (int i = 0; i < count; ++i) {
                SetColour(s[i].pixel);
                cairo_arc(cr_, s[i].x + c, s[i].y + c, n / 2.0, 0, 2 * std::numbers::pi);
                cairo_fill(cr_);
            }
            break;
        }
        case Op::Box:
            for (int i = 0; i < count; ++i)
                FillRect(std::min(s[i].x, s[i].x2), std::min(s[i].y, s[i].y2), std::abs(s[i].x2 - s[i].x) + 1,
                         std::abs(s[i].y2 - s[i].y) + 1, s[i].pixel);
            break;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                const double cx = s[i].x + 0.5, cy = s[i].y + 0.5;
                SetColour(0xFFFFFF);
                cairo_arc(cr_, cx, cy, s[i].radius + 0.5, 0, 2 * std::numbers::pi);
                cairo_fill(cr_);
                if (s[i].radius > 0) {
                    SetColour(s[i].pixel);
                    cairo_arc(cr_, cx, cy, s[i].radius - 0.5, 0, 2 * std::numbers::pi);
                    cairo_fill(cr_);
                }
            }
            break;
        case Op::Copy:
            for (int i = 0; i < count; ++i) {
                cairo_set_source_surface(cr_, logo_, s[i].x, s[i].y);
                cairo_rectangle(cr_, s[i].x, s[i].y, 200, 200);
                cairo_fill(cr_);
            }
            break;
        case Op::Sprite:
            for (int i = 0; i < count; ++i) {
                cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
                cairo_set_source_surface(cr_, sprite_, s[i].x, s[i].y - 40);
                cairo_rectangle(cr_, s[i].x, s[i].y, 200, 40);
                cairo_fill(cr_);
                cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY);
                cairo_set_source_surface(cr_, sprite_, s[i].x, s[i].y);
                cairo_rectangle(cr_, s[i].x, s[i].y, 200, 40);
                cairo_fill(cr_);
            }
            cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
            break;
        case Op::SpriteAlpha:
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
            for (int i = 0; i < count; ++i) {
                cairo_set_source_surface(cr_, spriteAlpha_, s[i].x, s[i].y);
                cairo_rectangle(cr_, s[i].x, s[i].y, 200, 40);
                cairo_fill(cr_);
            }
            cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
            break;
        case Op::Stretch:
            for (int i = 0; i < count; ++i) {
                cairo_save(cr_);
                cairo_scale(cr_, W_ / 160.0, H_ / 120.0);
                cairo_set_source_surface(cr_, frame_, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
                cairo_rectangle(cr_, 0, 0, 160, 120);
                cairo_fill(cr_);
                cairo_restore(cr_);
            }
            break;
        }
    }

private:
    static cairo_surface_t* Wrap(std::vector<std::uint32_t>& pixels, int w, int h) {
        return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                   CAIRO_FORMAT_RGB24, w, h, w * 4);
    }
    void SetColour(std::uint32_t pixel) {
        cairo_set_source_rgb(cr_, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
    }
    void FillRect(int x, int y, int w, int h, std::uint32_t pixel) {
        SetColour(pixel);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }
    int W_, H_;
    Picture bits_;
    cairo_surface_t* target_ = nullptr;
    cairo_surface_t *logo_ = nullptr, *sprite_ = nullptr, *spriteAlpha_ = nullptr, *frame_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// SDL2 software surfaces (XRGB8888): SDL_FillRect and SDL_FillRects for solid shapes (they clip),
// SDL_BlitSurface for copies, SDL_BlitScaled for the stretch.
class SdlEngine final : public Engine {
public:
    SdlEngine(int W, int H, Sources& src) : W_(W), H_(H), bits_(W, H) {
        target_ = SDL_CreateRGBSurfaceWithFormatFrom(bits_.Row(0), W, H, 32,
                                                     static_cast<int>(bits_.Stride() * 4),
                                                     SDL_PIXELFORMAT_RGB888);
        logo_ = Wrap(src.logo, 200, 200, SDL_BLENDMODE_NONE);
        spriteAdd_ = Wrap(src.sprite, 200, 80, SDL_BLENDMODE_ADD);
        spriteMod_ = Wrap(src.sprite, 200, 80, SDL_BLENDMODE_MOD);
        spriteAlpha_ = Wrap(src.spriteAlpha, 200, 40, SDL_BLENDMODE_BLEND, SDL_PIXELFORMAT_ARGB8888);
        frame_ = Wrap(src.frame, 160, 120, SDL_BLENDMODE_NONE);
        if (!target_) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
        rects_.reserve(256);
    }
    ~SdlEngine() override {
        for (SDL_Surface* s : {target_, logo_, spriteAdd_, spriteMod_, spriteAlpha_, frame_}) SDL_FreeSurface(s);
    }
    const char* Name() const override { return "sdl2"; }
    const char* SpriteOps() const override { return "SDL_BLENDMODE_ADD, SDL_BLENDMODE_MOD"; }
    void Clear() override { SDL_FillRect(target_, nullptr, 0); }
    std::vector<std::uint32_t> Pixels() override {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(W_) * H_);
        for (int y = 0; y < H_; ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * W_], static_cast<char*>(target_->pixels) + y * target_->pitch, W_ * 4u);
        return out;
    }
    void Run(Op op, const Shape* s, int count) override {
        switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i) {
                const SDL_Rect r{0, s[i].y, W_, 1};
                SDL_FillRect(target_, &r, s[i].pixel);
            }
            break;
        case Op::VLine:
            for (int i = 0; i < count; ++i) {
                const SDL_Rect r{s[i].x, 0, 1, H_};
                SDL_FillRect(target_, &r, s[i].pixel);
            }
            break;
        case Op::Dot1: case Op::Dot5: case Op::Dot20: {
            const Disc& disc = Discs().dots[PenWidthOf(op)];
            for (int i = 0; i < count; ++i) FillDisc(disc, s[i].x, s[i].y, s[i].pixel);
            break;
        }
        case Op::Box:
            for (int i = 0; i < count; ++i) {
                const SDL_Rect r{std::min(s[i].x, s[i].x2), std::min(s[i].y, s[i].y2), std::abs(s[i].x2 - s[i].x) + 1,
                                 std::abs(s[i].y2 - s[i].y) + 1};
                SDL_FillRect(target_, &r, s[i].pixel);
            }
            break;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                FillDisc(Discs().circles[s[i].radius], s[i].x, s[i].y, 0xFFFFFF);
                if (s[i].radius > 0) FillDisc(Discs().circles[s[i].radius - 1], s[i].x, s[i].y, s[i].pixel);
            }
            break;
        case Op::Copy:
            for (int i = 0; i < count; ++i) {
                SDL_Rect r{s[i].x, s[i].y, 200, 200};
                SDL_BlitSurface(logo_, nullptr, target_, &r);
            }
            break;
        case Op::Sprite: {
            const SDL_Rect mask{0, 40, 200, 40}, image{0, 0, 200, 40};
            for (int i = 0; i < count; ++i) {
                SDL_Rect r{s[i].x, s[i].y, 200, 40};
                SDL_BlitSurface(spriteAdd_, &mask, target_, &r);
                r = SDL_Rect{s[i].x, s[i].y, 200, 40};
                SDL_BlitSurface(spriteMod_, &image, target_, &r);
            }
            break;
        }
        case Op::SpriteAlpha:
            for (int i = 0; i < count; ++i) {
                SDL_Rect r{s[i].x, s[i].y, 200, 40};
                SDL_BlitSurface(spriteAlpha_, nullptr, target_, &r);
            }
            break;
        case Op::Stretch: {
            const SDL_Rect from{0, 0, 160, 120};
            for (int i = 0; i < count; ++i) {
                SDL_Rect to{0, 0, W_, H_};
                SDL_BlitScaled(frame_, &from, target_, &to);
            }
            break;
        }
        }
    }

private:
    static SDL_Surface* Wrap(std::vector<std::uint32_t>& pixels, int w, int h, SDL_BlendMode mode,
                             Uint32 format = SDL_PIXELFORMAT_RGB888) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, format);
        if (!s) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
        SDL_SetSurfaceBlendMode(s, mode);
        return s;
    }
    void FillDisc(const Disc& disc, int x, int y, std::uint32_t pixel) {
        rects_.clear();
        for (const Span& sp : disc) rects_.push_back(SDL_Rect{x + sp.x0, y + sp.dy, sp.x1 - sp.x0, 1});
        SDL_FillRects(target_, rects_.data(), static_cast<int>(rects_.size()), pixel);
    }
    int W_, H_;
    Picture bits_;
    SDL_Surface* target_ = nullptr;
    SDL_Surface *logo_ = nullptr, *spriteAdd_ = nullptr, *spriteMod_ = nullptr, *spriteAlpha_ = nullptr,
                *frame_ = nullptr;
    std::vector<SDL_Rect> rects_;
};

// ---- Timing ------------------------------------------------------------------------------------

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the operation over the shapes from the start for about `slot` seconds (at least one
// batch) and returns operations per second.
double TimeSlot(Engine& engine, Op op, const std::vector<Shape>& shapes, double slot) {
    const int batch = BatchOf(op);
    long done = 0;
    int next = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        if (next + batch > ShapesPerOp) next = 0;
        engine.Run(op, &shapes[next], batch);
        next += batch;
        done += batch;
        now = Clock::now();
    } while (Seconds(now - start) < slot);
    return done / Seconds(now - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// memset and memcpy over buffers of the target's size, in bytes per second (memcpy: bytes
// copied, each read once and written once), and the row copy: memcpy of one row of the window's
// width, which stays in the cache, into every row of such a buffer (bytes written). Timed in the
// same rounds as the engines, so that the limits are measured under the same conditions as the
// operations.
class BandwidthMeter {
public:
    BandwidthMeter(std::size_t bytes, std::size_t rowBytes) : a_(bytes, 1), b_(bytes, 2), row_(rowBytes, 3) {}
    double Memset(double slot) {
        return Time(slot, [this](long pass) { std::memset(a_.data(), static_cast<int>(pass & 0xFF), a_.size()); });
    }
    double Memcpy(double slot) {
        return Time(slot, [this](long) { std::memcpy(b_.data(), a_.data(), a_.size()); });
    }
    double RowCopy(double slot) {
        return Time(slot, [this](long pass) {
            row_[0] = static_cast<unsigned char>(pass);
            for (std::size_t at = 0; at + row_.size() <= b_.size(); at += row_.size())
                std::memcpy(b_.data() + at, row_.data(), row_.size());
        });
    }

private:
    template <class Pass>
    double Time(double slot, Pass pass) {
        long passes = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            pass(passes++);
            now = Clock::now();
        } while (Seconds(now - start) < slot);
        sink_ = sink_ + a_[passes % a_.size()] + b_[passes % b_.size()];
        return passes * double(a_.size()) / Seconds(now - start);
    }
    std::vector<unsigned char> a_, b_, row_;
    volatile unsigned char sink_ = 0;
};

// ---- Limits from bandwidth -------------------------------------------------------------------

// Pixels of the window that the operation writes, on average over the shapes (clipped).
double AverageBoxPixels(const std::vector<Shape>& shapes, int W, int H) {
    double total = 0;
    for (const Shape& s : shapes) {
        const int x0 = std::max(std::min(s.x, s.x2), 0), x1 = std::min(std::max(s.x, s.x2) + 1, W);
        const int y0 = std::max(std::min(s.y, s.y2), 0), y1 = std::min(std::max(s.y, s.y2) + 1, H);
        if (x0 < x1 && y0 < y1) total += double(x1 - x0) * (y1 - y0);
    }
    return total / shapes.size();
}

double AverageCopyPixels(const std::vector<Shape>& shapes, int W, int H) {
    double total = 0;
    for (const Shape& s : shapes) {
        const int x0 = std::max(s.x, 0), x1 = std::min(s.x + 200, W);
        const int y0 = std::max(s.y, 0), y1 = std::min(s.y + 200, H);
        if (x0 < x1 && y0 < y1) total += double(x1 - x0) * (y1 - y0);
    }
    return total / shapes.size();
}

// ---- Agreement ---------------------------------------------------------------------------------

// After the first 64 shapes of the operation on a black target, the share of the pixels that
// either engine drew on which a library agrees with ours: a check that the engines draw the
// same thing (edges may differ by a pixel).
double Agreement(Engine& ours, Engine& other, Op op, const std::vector<Shape>& shapes) {
    ours.Clear();
    other.Clear();
    ours.Run(op, shapes.data(), 64);
    other.Run(op, shapes.data(), 64);
    const std::vector<std::uint32_t> a = ours.Pixels(), b = other.Pixels();
    std::size_t drawn = 0, same = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint32_t pa = a[i] & 0xFFFFFF, pb = b[i] & 0xFFFFFF;
        if (pa == 0 && pb == 0) continue;
        ++drawn;
        same += pa == pb;
    }
    return drawn ? 100.0 * same / drawn : 100.0;
}

// ---- The run -------------------------------------------------------------------------------------

struct Options {
    std::filesystem::path out = "build/bench";
    int rounds = 9;
    double slot = 0.02;
    std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {1024, 768}};
    std::string ops;  // a list of operation names to time; empty: all
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) o.out = argv[++i];
        else if (arg == "--rounds" && hasValue) o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--slot-ms" && hasValue) o.slot = std::max(1, std::atoi(argv[++i])) / 1000.0;
        else if (arg == "--ops" && hasValue) o.ops = argv[++i];
        else if (arg == "--sizes" && hasValue) {
            o.sizes.clear();
            std::string list = argv[++i];
            std::size_t pos = 0;
            while (pos <= list.size()) {
                const std::size_t comma = std::min(list.find(',', pos), list.size());
                int w = 0, h = 0;
                if (std::sscanf(list.substr(pos, comma - pos).c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
                    o.sizes.emplace_back(w, h);
                pos = comma + 1;
            }
            if (o.sizes.empty()) throw std::runtime_error("--sizes: expected WxH[,WxH...]");
        } else {
            throw std::runtime_error("usage: compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes WxH,...] [--ops NAME,...]");
        }
    }
    return o;
}

std::string SizeName(int W, int H) { return std::to_string(W) + "x" + std::to_string(H); }

// The operations in the geometric mean: all but the sprite with OR and AND, which the
// libraries have no operators for; sprite_alpha stands for it.
bool InMean(Op op) { return op != Op::Sprite; }

int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    UseKernelsFromEnvironment();
    const raster::Isa startIsa = raster::ActiveIsa();
    std::filesystem::create_directories(options.out);
    std::ofstream compareCsv(options.out / "compare.csv"), ratesCsv(options.out / "rates.csv"),
        bandwidthCsv(options.out / "bandwidth.csv");
    if (!compareCsv || !ratesCsv || !bandwidthCsv)
        throw std::runtime_error("cannot write into " + options.out.string());
    compareCsv << "size,op,engine,ops_per_s,ratio_to_best_library\n";
    ratesCsv << "size,op,rate_ops_per_s\n";
    bandwidthCsv << "size,kind,bytes_per_s\n";

    Sources sources;
    std::printf("%d rounds of %.0f ms per engine and operation, engines interleaved in each round; "
                "figures are medians in operations per second. ours: the %s kernels (chosen at start)."
                "\n", options.rounds, options.slot * 1000, raster::IsaName(startIsa));

    for (const auto& [W, H] : options.sizes) {
        const std::string size = SizeName(W, H);
        std::vector<std::unique_ptr<Engine>> engines;
        engines.push_back(std::make_unique<OursEngine>(W, H, sources, startIsa, "ours"));
        for (int set = 0; set <= static_cast<int>(raster::BestIsa()); ++set) {
            const auto isa = static_cast<raster::Isa>(set);
            engines.push_back(std::make_unique<OursEngine>(W, H, sources, isa,
                                                           std::string("ours_") + raster::IsaName(isa)));
        }
        const std::size_t firstLibrary = engines.size();
        engines.push_back(std::make_unique<PixmanEngine>(W, H, sources));
        engines.push_back(std::make_unique<CairoEngine>(W, H, sources));
        engines.push_back(std::make_unique<SdlEngine>(W, H, sources));
        for (auto& e : engines) e->Clear();
        BandwidthMeter meter(static_cast<std::size_t>(W) * H * 4, static_cast<std::size_t>(W) * 4);
        std::vector<double> setSamples, copySamples, rowSamples;

        struct Row {
            Op op;
            std::vector<double> med;
            double boxPixels = 0, copyPixels = 0;
            std::string agree;
        };
        std::vector<Row> rows;
        for (Op op : AllOps) {
            if (!options.ops.empty() && ("," + options.ops + ",").find(std::string(",") + OpName(op) + ",") == std::string::npos)
                continue;
            const std::vector<Shape> shapes = MakeShapes(op, W, H, 0x5EED0000u + static_cast<unsigned>(op));
            std::vector<std::vector<double>> rates(engines.size());
            for (auto& e : engines) TimeSlot(*e, op, shapes, options.slot / 4);  // warm-up
            for (int round = 0; round < options.rounds; ++round) {
                for (std::size_t k = 0; k < engines.size(); ++k) {
                    const std::size_t e = (k + round) % engines.size();  // rotate who goes first
                    rates[e].push_back(TimeSlot(*engines[e], op, shapes, options.slot));
                }
                setSamples.push_back(meter.Memset(options.slot));
                copySamples.push_back(meter.Memcpy(options.slot));
                rowSamples.push_back(meter.RowCopy(options.slot));
            }
            Row row{op, {}, AverageBoxPixels(shapes, W, H), AverageCopyPixels(shapes, W, H), {}};
            for (auto& r : rates) row.med.push_back(Median(r));
            for (std::size_t e = firstLibrary; e < engines.size(); ++e) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%s%.1f", e > firstLibrary ? "/" : "",
                              Agreement(*engines[0], *engines[e], op, shapes));
                row.agree += buf;
            }
            rows.push_back(std::move(row));
            std::fprintf(stderr, ".");
        }
        std::fprintf(stderr, "\n");
        raster::UseIsa(startIsa);

        const double memsetBw = Median(setSamples), memcpyBw = Median(copySamples), rowBw = Median(rowSamples);
        bandwidthCsv << size << ",memset," << memsetBw << "\n" << size << ",memcpy," << memcpyBw << "\n"
                     << size << ",rowcopy," << rowBw << "\n";
        std::printf("\n== %s  (memset %.2f GB/s, memcpy %.2f GB/s, row copy %.2f GB/s over %.1f MB)\n", size.c_str(),
                    memsetBw / 1e9, memcpyBw / 1e9, rowBw / 1e9, W * H * 4 / 1e6);
        std::printf("%-12s", "op");
        for (const auto& e : engines) std::printf(" %13s", e->Name());
        std::printf(" %9s", "ours/best");
        for (std::size_t e = 1; e < firstLibrary; ++e) std::printf(" %9s", std::string(engines[e]->Name()).substr(5).c_str());
        std::printf(" %12s %8s  %s\n", "at mem rate", "ours/it", "same pixels ours~pixman/cairo/sdl2");
        std::vector<std::vector<double>> logRatios(firstLibrary);
        for (const Row& row : rows) {
            const std::vector<double>& med = row.med;
            const double best = *std::max_element(med.begin() + firstLibrary, med.end());
            for (std::size_t e = 0; e < engines.size(); ++e)
                compareCsv << size << "," << OpName(row.op) << "," << engines[e]->Name() << "," << med[e] << ","
                           << med[e] / best << "\n";
            if (InMean(row.op))
                for (std::size_t e = 0; e < firstLibrary; ++e) logRatios[e].push_back(std::log(med[e] / best));
            // What the machine's memory rates give: memset's for the box, memcpy's for the copy, and
            // for the stretch the copying of a cached row into every row of the window (it writes
            // every pixel, from a row that it builds in the cache). Rates, not limits: an operation
            // that stays in the caches can pass them.
            double rate = 0;
            if (row.op == Op::Box) rate = memsetBw / (row.boxPixels * 4);
            if (row.op == Op::Copy) rate = memcpyBw / (row.copyPixels * 4);
            if (row.op == Op::Stretch) rate = rowBw / (double(W) * H * 4);
            if (rate > 0) ratesCsv << size << "," << OpName(row.op) << "," << rate << "\n";
            char rateText[32] = "", shareText[16] = "";
            if (rate > 0) {
                std::snprintf(rateText, sizeof rateText, "%12.0f", rate);
                std::snprintf(shareText, sizeof shareText, "%7.0f%%", 100 * med[0] / rate);
            }
            std::printf("%-12s", OpName(row.op));
            for (double m : med) std::printf(" %13.0f", m);
            std::printf(" %8.2fx", med[0] / best);
            for (std::size_t e = 1; e < firstLibrary; ++e) std::printf(" %8.2fx", med[e] / best);
            std::printf(" %12s %8s  %s%s\n", rateText, shareText, row.agree.c_str(),
                        InMean(row.op) ? "" : "  (not in the mean)");
        }
        std::printf("geometric mean of ours/best over the operations but sprite:");
        for (std::size_t e = 0; e < firstLibrary; ++e) {
            double sum = 0;
            for (double l : logRatios[e]) sum += l;
            std::printf(" %s %.2fx", engines[e]->Name(), std::exp(sum / logRatios[e].size()));
        }
        std::printf("\n");
        for (const Row& row : rows)
            if (row.op == Op::Stretch)
                std::printf("stretch against memset's rate instead: %.0f%% of %.0f\n",
                            100 * row.med[0] * double(W) * H * 4 / memsetBw, memsetBw / (double(W) * H * 4));
        std::fflush(stdout);
    }
    std::printf("\nMemory rates: box = memset bandwidth / (4 bytes x average clipped box area); copy = memcpy\n"
                "bandwidth / (4 bytes x average clipped 200x200 area; memcpy counts each byte copied once); stretch =\n"
                "row copy bandwidth / (4 bytes x W x H): memcpy of one cached row of W pixels into each of the H rows\n"
                "of a window-sized buffer. They are what those memory rates give, not limits: work that stays in the\n"
                "caches can pass them.\n");
    std::printf("Sprite: ours BitBlt SRCPAINT then SRCAND; pixman OP_ADD then OP_MULTIPLY; cairo OPERATOR_ADD then\n"
                "OPERATOR_MULTIPLY; SDL2 BLENDMODE_ADD then BLENDMODE_MOD (the same result for a mask of pure\n"
                "black and white), shown but left out of the geometric mean. Circle: ours DrawCircle; the libraries\n"
                "fill the disc white, then the disc one pixel smaller in the fill colour (pixman_fill / SDL_FillRects\n"
                "per row span, cairo_arc fills). Dots: the libraries fill a disc of diameter n (row spans, or cairo_arc).\n"
                "sprite_alpha: the sprite as the libraries draw one best, one OVER of a 200x40 picture with\n"
                "an alpha channel (PIXMAN_OP_OVER, CAIRO_OPERATOR_OVER, SDL_BLENDMODE_BLEND); ours as sprite. It\n"
                "stands for the sprite in the geometric mean.\n");
    std::printf("Written: %s, %s, %s\n", (options.out / "compare.csv").c_str(), (options.out / "rates.csv").c_str(),
                (options.out / "bandwidth.csv").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare: %s\n", e.what());
        return 1;
    }
}
