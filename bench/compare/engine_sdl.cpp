// SDL2 software surfaces (XRGB8888) as an engine of the comparison: SDL_FillRect and
// SDL_FillRects for solid shapes (they clip), SDL_BlitSurface for copies, SDL_BlitScaled for
// the stretch.
#include <SDL.h>

#include <stdexcept>
#include <string>

#include "bench/compare/engine.hpp"
#include "bench/compare/rect_fills.hpp"
#include "raster/surface.hpp"

namespace {

// SDL_Rect takes a corner plus width and height, while Rect keeps edges.
SDL_Rect ToSdl(const Rect& r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

// Wraps the shared Picture and the Sources in SDL surfaces without copying. Solid operations go
// through DrawSolidAsRects; picture operations go through Blit or SDL_BlitScaled.
class SdlEngine final : public Engine {
public:
    SdlEngine(int w, int h, Picture& target, Sources& sources)
        : bounds_(Rect::Sized(0, 0, w, h)), bits_(target), discs_(Discs()) {
        // SDL_PIXELFORMAT_RGB888 is 32-bit with an unused top byte. The pitch is in bytes, and
        // Stride() counts pixels.
        target_ = SDL_CreateRGBSurfaceWithFormatFrom(
            bits_.Row(0), w, h, 32, static_cast<int>(bits_.Stride() * 4), SDL_PIXELFORMAT_RGB888);
        if (!target_) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
        logo_ = Wrap(sources.Logo, LogoSize, LogoSize, SDL_BLENDMODE_NONE);
        // Two surfaces share the Sprite pixels because a surface holds a single blend mode. ADD
        // saturates letter pixels to white through the mask, then MOD multiplies by the image,
        // which keeps the destination under white.
        sprite_add_ = Wrap(sources.Sprite, SpriteWidth, 2 * SpriteHeight, SDL_BLENDMODE_ADD);
        sprite_mod_ = Wrap(sources.Sprite, SpriteWidth, 2 * SpriteHeight, SDL_BLENDMODE_MOD);
        sprite_alpha_ = Wrap(sources.SpriteAlpha, SpriteWidth, SpriteHeight, SDL_BLENDMODE_BLEND,
                             SDL_PIXELFORMAT_ARGB8888);
        frame_ = Wrap(sources.Frame, FrameWidth, FrameHeight, SDL_BLENDMODE_NONE);
        // The largest disc is the circle of radius 100 with 201 rows, so FillDisc never grows the
        // vector.
        rects_.reserve(256);
    }
    ~SdlEngine() override {
        for (SDL_Surface* surface :
             {target_, logo_, sprite_add_, sprite_mod_, sprite_alpha_, frame_})
            SDL_FreeSurface(surface);
    }
    SdlEngine(const SdlEngine&) = delete;
    SdlEngine& operator=(const SdlEngine&) = delete;

    const char* Name() const override { return "sdl2"; }
    // A null rectangle fills the whole surface.
    void Clear() override { SDL_FillRect(target_, nullptr, colours::Black.ToPixel()); }
    std::vector<Pixel> Pixels() override { return PixelsOf(bits_); }
    void Run(Op op, const Shape* s, int count) override {
        const auto fill = [this](const Rect& r, Pixel pixel) { FillRect(r, pixel); };
        const auto fill_disc = [this](const Disc& disc, int x, int y, Pixel pixel) {
            FillDisc(disc, x, y, pixel);
        };
        if (DrawSolidAsRects(op, s, count, bounds_, discs_, fill, fill_disc)) return;
        switch (op) {
            case Op::Copy:
                for (int i = 0; i < count; ++i) Blit(logo_, nullptr, s[i].LogoArea());
                break;
            case Op::Sprite: {
                // Rows 40 to 79 of the sprite picture hold the mask.
                const SDL_Rect mask =
                    ToSdl(Rect::Sized(0, SpriteHeight, SpriteWidth, SpriteHeight));
                const SDL_Rect image = ToSdl(Rect::Sized(0, 0, SpriteWidth, SpriteHeight));
                for (int i = 0; i < count; ++i) {
                    Blit(sprite_add_, &mask, s[i].SpriteArea());
                    Blit(sprite_mod_, &image, s[i].SpriteArea());
                }
                break;
            }
            case Op::SpriteAlpha:
                for (int i = 0; i < count; ++i) Blit(sprite_alpha_, nullptr, s[i].SpriteArea());
                break;
            case Op::Stretch: {
                const SDL_Rect from = ToSdl(Rect::Sized(0, 0, FrameWidth, FrameHeight));
                for (int i = 0; i < count; ++i) {
                    // A new destination rectangle is made on each pass because SDL writes the
                    // clipped rectangle back into it.
                    SDL_Rect to = ToSdl(bounds_);
                    SDL_BlitScaled(frame_, &from, target_, &to);
                }
                break;
            }
            default:
                break;  // drawn as rectangles above
        }
    }

private:
    // The surface borrows the pixels, so the vector must outlive it. The blend mode is fixed here
    // once for every later blit of that surface.
    static SDL_Surface* Wrap(std::vector<Pixel>& pixels, int w, int h, SDL_BlendMode mode,
                             Uint32 format = SDL_PIXELFORMAT_RGB888) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, format);
        if (!surface) throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
        SDL_SetSurfaceBlendMode(surface, mode);
        return surface;
    }
    void FillRect(const Rect& r, Pixel pixel) {
        const SDL_Rect rect = ToSdl(r);
        SDL_FillRect(target_, &rect, pixel);
    }
    // All the disc's rows are collected and handed to SDL in one call. Reusing rects_ avoids an
    // allocation for each dot.
    void FillDisc(const Disc& disc, int x, int y, Pixel pixel) {
        rects_.clear();
        for (const Rect& row : disc) rects_.push_back(ToSdl(Moved(row, x, y)));
        SDL_FillRects(target_, rects_.data(), static_cast<int>(rects_.size()), pixel);
    }
    // The source's rectangle `from` (all of it when null) onto the target's area; SDL clips
    // the area it is given, so each blit gets a fresh one.
    void Blit(SDL_Surface* source, const SDL_Rect* from, const Rect& area) {
        // A copy is made so that SDL's write-back of the clipped rectangle leaves the caller's
        // area untouched.
        SDL_Rect to = ToSdl(area);
        SDL_BlitSurface(source, from, target_, &to);
    }
    Rect bounds_;
    Picture& bits_;  // the target that every engine shares
    const DiscTables& discs_;
    SDL_Surface* target_ = nullptr;
    SDL_Surface *logo_ = nullptr, *sprite_add_ = nullptr, *sprite_mod_ = nullptr,
                *sprite_alpha_ = nullptr, *frame_ = nullptr;
    // Scratch space for FillDisc, cleared on each call.
    std::vector<SDL_Rect> rects_;
};

}  // namespace

std::unique_ptr<Engine> MakeSdlEngine(Picture& target, Sources& sources) {
    return std::make_unique<SdlEngine>(target.Width(), target.Height(), target, sources);
}
