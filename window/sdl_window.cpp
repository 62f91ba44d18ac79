// The window through SDL2: SDL started and one borderless window made over the whole display,
// its icon and size, and the present of the back image, through the window surface or a
// streaming texture.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/error.hpp"
#include "window/sdl_services.hpp"
#include "window/x11_window.hpp"

namespace {

constexpr const char* WindowTitle = "MIR-DOVA";

// Where the display is there but the program ran out of descriptors or memory, that is the
// cause named; otherwise there is no display to be had.
std::string NoDisplay(const std::string& reason) {
    if (const std::string shortage = ResourceShortage(); !shortage.empty())
        return "cannot start the display: " + shortage + " (SDL: " + reason + ")";
    return "no display: " + reason +
           " (set DISPLAY for an X server or WAYLAND_DISPLAY for a Wayland compositor)";
}

bool AbsolutePath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/';
}

// Without WAYLAND_SOCKET, an absolute WAYLAND_DISPLAY or an absolute XDG_RUNTIME_DIR no Wayland
// compositor can be reached, and libwayland would say so on standard error ("XDG_RUNTIME_DIR is
// invalid or not set") while SDL looks for a display. SDL's other video drivers are then tried
// without its Wayland driver, in SDL's own order, unless the user named drivers in
// SDL_VIDEODRIVER.
void LeaveOutUnreachableWayland() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("WAYLAND_SOCKET") != nullptr ||
        AbsolutePath("WAYLAND_DISPLAY") || AbsolutePath("XDG_RUNTIME_DIR")) {
        return;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "wayland") continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

void ForwardToSigterm(int) {
    raise(SIGTERM);
}

// SDL turns SIGINT and SIGTERM into its quit event, which ends the program as EXIT does (or, while
// the end-of-run box is open, dismisses it first). SIGHUP, the end of the terminal the program
// was started from, does the same through SIGTERM, unless the program was started with it
// ignored (nohup).
void HandleSignals() {
    struct sigaction old {};
    if (sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        struct sigaction forward {};
        forward.sa_handler = ForwardToSigterm;
        sigemptyset(&forward.sa_mask);
        sigaction(SIGHUP, &forward, nullptr);
    }
}

// SIGQUIT while a box holds the armed work.
volatile std::sig_atomic_t quit_at_box = 0;

// Only what a signal handler may do: the note, and SIGTERM, which SDL turns into its quit event,
// so that the box's wait returns as for a close request.
void QuitAtBox(int) {
    quit_at_box = 1;
    raise(SIGTERM);
}

}  // namespace

// Only where SIGQUIT has its default action (not when the program was started with it ignored)
// and SDL handles SIGTERM (so that the box hears of it).
void SdlServices::CatchQuitAtBox() {
    struct sigaction term {};
    if (quit_caught_ || sigaction(SIGTERM, nullptr, &term) != 0 || term.sa_handler == SIG_DFL ||
        term.sa_handler == SIG_IGN || sigaction(SIGQUIT, nullptr, &quit_before_) != 0 ||
        quit_before_.sa_handler != SIG_DFL)
        return;
    struct sigaction note {};
    note.sa_handler = QuitAtBox;
    sigemptyset(&note.sa_mask);
    quit_caught_ = sigaction(SIGQUIT, &note, nullptr) == 0;
}

void SdlServices::ReleaseQuitAtBox() {
    if (quit_caught_) sigaction(SIGQUIT, &quit_before_, nullptr);
    quit_caught_ = false;
}

void SdlServices::EndByQuitWhenCaught() {
    if (quit_at_box == 0) return;
    signal(SIGQUIT, SIG_DFL);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
    raise(SIGQUIT);
}

SdlServices::SdlServices() {
    // Shared memory instead of an OpenGL texture behind the window surface on X11: a present
    // costs a fraction of a millisecond instead of several.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Otherwise SDL drops a press that comes just after the window gains focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A maximised window stays when another one takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window has no border, so SDL's Wayland driver needs no decorations from libdecor,
    // whose plugins would otherwise print their failures to load on standard error.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    LeaveOutUnreachableWayland();

    // A write to a closed pipe or socket fails where it is made instead of ending the program
    // without a word: a lost display then ends with the program's report, and a standard output
    // or error whose reader went away cannot end a run.
    signal(SIGPIPE, SIG_IGN);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw RunError(NoDisplay(SDL_GetError()));
    HandleSignals();  // after SDL's own handlers are in place
    // SDL falls back to drivers that show nothing; the user asks for those by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "x11") ReportX11FailuresAsTheProgram([this] { RunBeforeEnd(); });
    std::string asked = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    std::transform(asked.begin(), asked.end(), asked.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if ((driver == "offscreen" || driver == "dummy") && asked.find(driver) == std::string::npos) {
        SDL_Quit();
        throw RunError(NoDisplay("only SDL's \"" + driver + "\" video driver could start"));
    }

    // Created at the display's own position and size: created smaller, the X window stays
    // small where no window manager runs, while SDL may report it full screen.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw RunError("cannot read the size of the display: " + reason);
    }
    // Full screen on X11 comes from the window's state (x11_window.hpp), without SDL's wait.
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(WindowTitle, bounds.x, bounds.y, bounds.w, bounds.h,
                               driver == "x11" ? flags : flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window_ == nullptr) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw RunError("cannot create the window: " + reason);
    }
    if (driver == "x11" && !AskForFullScreenBeforeShown(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_GetWindowSize(window_, &reported_width_, &reported_height_);
}

SdlServices::~SdlServices() {
    ReleaseWindow();
    SDL_Quit();
}

void SdlServices::ReleaseWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

int SdlServices::Width() const {
    int width = 0;
    SDL_GetWindowSize(window_, &width, nullptr);
    return width;
}

int SdlServices::Height() const {
    int height = 0;
    SDL_GetWindowSize(window_, nullptr, &height);
    return height;
}

void SdlServices::SetIcon(const Picture& icon) {
    if (icon.Empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(icon.Row(0)), icon.Width(), icon.Height(), 32,
        static_cast<int>(icon.Stride() * sizeof(Pixel)), SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;  // the window goes without an icon
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

// ---- The window's image ---------------------------------------------------------------------

void SdlServices::ShowSurface() {
    SDL_ShowWindow(window_);
    // A window manager may leave a new window without the keyboard focus; the program's
    // window takes it, as any program's first window does.
    SDL_RaiseWindow(window_);
    SDL_PumpEvents();
    ShowLastImage();
}

// The last presented image, or black before the first one (an empty image leaves the whole
// window to the black border).
void SdlServices::ShowLastImage() {
    ShowImage(last_back_ != nullptr ? *last_back_ : Picture());
}

void SdlServices::Present(const Picture& back) {
    last_back_ = &back;
    ShowImage(back);
}

void SdlServices::ShowImage(const Picture& image) {
    if (renderer_ == nullptr) {
        // Kept by SDL between calls, and made again after the window's size changed.
        if (SDL_Surface* screen = SDL_GetWindowSurface(window_)) {
            const int width = std::min(screen->w, image.Width());
            const int height = std::min(screen->h, image.Height());
            if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
            auto* target = static_cast<std::uint8_t*>(screen->pixels);
            if (width > 0 && height > 0) {
                if (screen->format->format == SDL_PIXELFORMAT_XRGB8888) {
                    for (int y = 0; y < height; ++y) {
                        std::memcpy(target + std::ptrdiff_t{y} * screen->pitch, image.Row(y),
                                    width * sizeof(Pixel));
                    }
                } else {
                    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, image.Row(0),
                                      static_cast<int>(image.Stride() * sizeof(Pixel)),
                                      screen->format->format, target, screen->pitch);
                }
            }
            if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
            if (width < screen->w) {
                const SDL_Rect right{width, 0, screen->w - width, screen->h};
                SDL_FillRect(screen, &right, 0);
            }
            if (height < screen->h) {
                const SDL_Rect below{0, height, screen->w, screen->h - height};
                SDL_FillRect(screen, &below, 0);
            }
            SDL_UpdateWindowSurface(window_);
            return;
        }
        // No window surface here (native Wayland without framebuffer acceleration).
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            throw RunError(std::string("cannot show the window's image: ") + SDL_GetError());
        }
    }
    if (!ShowThroughTexture(image)) {
        throw RunError(std::string("cannot show the window's image: ") + SDL_GetError());
    }
}

bool SdlServices::ShowThroughTexture(const Picture& image) {
    if (image.Empty()) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }
    if (texture_ == nullptr || texture_width_ != image.Width() ||
        texture_height_ != image.Height()) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, image.Width(), image.Height());
        if (texture_ == nullptr) return false;
        texture_width_ = image.Width();
        texture_height_ = image.Height();
    }
    if (SDL_UpdateTexture(texture_, nullptr, image.Row(0),
                          static_cast<int>(image.Stride() * sizeof(Pixel))) != 0) {
        return false;
    }
    const SDL_Rect place{0, 0, image.Width(), image.Height()};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &place);
    SDL_RenderPresent(renderer_);
    return true;
}
