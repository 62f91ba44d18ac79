// Preloaded into the real program by bench/program_costs.py (LD_PRELOAD), to time its start
// from outside. It stands in for a few library functions, calls the library's own, and writes
// to standard error the CLOCK_MONOTONIC times around their first calls, among them the time
// at which the first image reached the window (SDL_UpdateWindowSurface) and the time at which
// the first image with anything drawn on it did (the menu, after the window's black first
// image). The program itself is unchanged and reads nothing of this.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Notes the first call of a function: its start and its end.
class FirstCall {
public:
    explicit FirstCall(const char* name) : name_(name) {}
    template <typename Call>
    auto operator()(Call call) {
        if (done_) return call();
        done_ = true;
        const long long begin = MonotonicNs();
        auto result = call();
        std::fprintf(stderr, "%s_begin_ns=%lld\n%s_end_ns=%lld\n", name_, begin, name_,
                     MonotonicNs());
        return result;
    }

private:
    const char* name_;
    bool done_ = false;
};

bool AnythingDrawn(SDL_Surface* surface) {
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + std::ptrdiff_t{y} * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] & 0xFFFFFF) != 0) return true;
    }
    return false;
}

__attribute__((constructor)) void Loaded() {
    std::fprintf(stderr, "shim_loaded_ns=%lld\n", MonotonicNs());
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
    static FirstCall first("sdl_init");
    static const auto next = Next<int (*)(Uint32)>("SDL_Init");
    return first([&] { return next(flags); });
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static FirstCall first("create_window");
    static const auto next =
        Next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    return first([&] { return next(title, x, y, w, h, flags); });
}

void SDL_ShowWindow(SDL_Window* window) {
    static FirstCall first("show_window");
    static const auto next = Next<void (*)(SDL_Window*)>("SDL_ShowWindow");
    first([&] {
        next(window);
        return 0;
    });
}

SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
    static FirstCall first("window_surface");
    static const auto next = Next<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
    return first([&] { return next(window); });
}

// The first font: fontconfig's set-up, then the face.
int FcConfigSubstitute(void* config, void* pattern, int kind) {
    static FirstCall first("fontconfig");
    static const auto next = Next<int (*)(void*, void*, int)>("FcConfigSubstitute");
    return first([&] { return next(config, pattern, kind); });
}

void* TTF_OpenFontIndexDPI(const char* file, int points, long index, unsigned hdpi, unsigned vdpi) {
    static FirstCall first("open_font");
    static const auto next =
        Next<void* (*)(const char*, int, long, unsigned, unsigned)>("TTF_OpenFontIndexDPI");
    return first([&] { return next(file, points, index, hdpi, vdpi); });
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto next = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    static bool first_reported = false;
    static bool drawn_reported = false;
    const long long begin = MonotonicNs();
    const int result = next(window);
    if (!drawn_reported) {
        const long long now = MonotonicNs();
        if (!first_reported) {
            std::fprintf(stderr, "first_present_begin_ns=%lld\nfirst_present_ns=%lld\n", begin,
                         now);
            first_reported = true;
        }
        if (AnythingDrawn(SDL_GetWindowSurface(window))) {
            std::fprintf(stderr, "first_drawn_present_begin_ns=%lld\nfirst_drawn_present_ns=%lld\n",
                         begin, now);
            drawn_reported = true;
        }
    }
    return result;
}

}  // extern "C"
