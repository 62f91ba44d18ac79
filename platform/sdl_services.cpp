// The services on Linux through SDL2: window, present, events, message box, program end.
#include "platform/sdl_services.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/bmp.hpp"
#include "platform/raster.hpp"
#include "platform/run_record.hpp"
#include "platform/settings.hpp"
#include "platform/text.hpp"
#include "platform/text_layout.hpp"
#include "platform/x11_window.hpp"

namespace {

constexpr const char* WindowTitle = "MIR-DOVA";

std::string NoDisplay(const std::string& reason) {
    return "no display: " + reason +
           " (set DISPLAY for an X server or WAYLAND_DISPLAY for a Wayland compositor)";
}

// Mouse buttons as the window's handlers know them; side buttons follow the middle one.
int ButtonBit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return LeftButton;
        case SDL_BUTTON_RIGHT:
            return RightButton;
        case SDL_BUTTON_MIDDLE:
            return MiddleButton;
        case SDL_BUTTON_X1:
            return 8;
        case SDL_BUTTON_X2:
            return 16;
        default:
            return 0;
    }
}

int ButtonsHeld(Uint32 state) {
    int held = 0;
    for (int button = SDL_BUTTON_LEFT; button <= SDL_BUTTON_X2; ++button) {
        if (state & SDL_BUTTON(button)) held |= ButtonBit(button);
    }
    return held;
}

// The modifier keys: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState() {
    const SDL_Keymod mod = SDL_GetModState();
    return (mod & KMOD_SHIFT ? 1 : 0) | (mod & KMOD_CTRL ? 2 : 0) | (mod & KMOD_ALT ? 4 : 0);
}

// ---- The message box ------------------------------------------------------------------------

// Its look: the classic desktop's dialog, in COLORREF values.
constexpr double BoxPoints = 10;
constexpr std::uint32_t BoxBlack = 0x000000;
constexpr std::uint32_t BoxWhite = 0xFFFFFF;
constexpr std::uint32_t BoxShadow = 0x808080;
constexpr std::uint32_t IconBlue = 0xD06020;  // RGB(32, 96, 208)
constexpr int Padding = 12;
constexpr int Margin = 16;  // kept free around the box inside the window
constexpr int IconSize = 32;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int MaxTextWidth = 600;

int TextWidth(std::string_view text) {
    return text.empty() ? 0 : RenderText(text, BoxPoints).width;
}

// The text in the colour (a COLORREF), its top-left corner at x, y.
void PrintAt(Surface& surface, int x, int y, std::string_view text, double points,
             std::uint32_t colour) {
    surface.TextX = x;
    surface.TextY = y;
    surface.TextSize = points;
    surface.InkColor = colour;
    surface.PrintText(text);
}

// The text centred in the rectangle.
void PrintCentred(Surface& surface, const SDL_Rect& r, std::string_view text, double points,
                  std::uint32_t colour) {
    const TextMask& mask = RenderText(text, points);
    PrintAt(surface, r.x + (r.w - mask.width) / 2, r.y + (r.h - mask.height) / 2, text, points,
            colour);
}

// Where everything of a message box lies in a window of the given size.
struct BoxLayout {
    SDL_Rect box, caption, icon, text, button;
    std::vector<std::string> lines;
    int face;  // the lines' face, which the whole text needs
    int line_height;
};

BoxLayout LayOutBox(std::string_view text, bool icon, int window_width, int window_height) {
    BoxLayout layout;
    layout.line_height = RenderText("Ag", BoxPoints).height;
    const int icon_room = icon ? IconSize + Padding : 0;
    const int wrap_width =
        std::clamp(window_width - 2 * Margin - 2 * Padding - icon_room, 40, MaxTextWidth);
    const int caption_height = layout.line_height + 8;
    // No more lines than the window has room for, so a text of any length is laid out and drawn
    // in a bounded time.
    const int fixed_height = 3 + caption_height + 3 * Padding + ButtonHeight + 3;
    const int max_lines =
        std::max(1, (window_height - 2 * Margin - fixed_height) / std::max(layout.line_height, 1));
    const int face = layout.face = TextFaceFor(text);
    layout.lines =
        WrapText(text, wrap_width, static_cast<std::size_t>(max_lines), [face](char32_t point) {
            return GlyphAdvance(face, point, BoxPoints);
        }).lines;
    int text_width = 0;
    for (const std::string& line : layout.lines)
        text_width = std::max(text_width, RenderTextInFace(face, line, BoxPoints).width);
    const int text_height = static_cast<int>(layout.lines.size()) * layout.line_height;

    const int content_height = std::max(text_height, icon ? IconSize : 0);
    const int width = std::max({icon_room + text_width + 2 * Padding, ButtonWidth + 2 * Padding,
                                TextWidth(MessageBoxTitle) + 2 * Padding, 180});
    const int height =
        3 + caption_height + Padding + content_height + Padding + ButtonHeight + Padding;
    layout.box = {(window_width - width) / 2, (window_height - height) / 2, width, height};
    layout.caption = {layout.box.x + 3, layout.box.y + 3, width - 6, caption_height};
    const int content_top = layout.caption.y + caption_height + Padding;
    layout.icon = {layout.box.x + Padding, content_top, IconSize, IconSize};
    layout.text = {layout.box.x + Padding + icon_room,
                   content_top + (content_height - text_height) / 2, text_width, text_height};
    layout.button = {layout.box.x + (width - ButtonWidth) / 2,
                     content_top + content_height + Padding, ButtonWidth, ButtonHeight};
    return layout;
}

// A raised 3D frame of the classic look, one pixel wide on each side.
void DrawRaisedFrame(Surface& surface, const SDL_Rect& r, std::uint32_t light, std::uint32_t dark) {
    const int right = r.x + r.w - 1, bottom = r.y + r.h - 1;
    surface.FillBox(r.x, r.y, right, r.y, light);
    surface.FillBox(r.x, r.y, r.x, bottom, light);
    surface.FillBox(r.x, bottom, right, bottom, dark);
    surface.FillBox(right, r.y, right, bottom, dark);
}

void DrawMessageBox(Surface& surface, const BoxLayout& layout, bool icon) {
    const SDL_Rect& b = layout.box;
    surface.FillBox(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1, COLOR_BTNFACE);
    DrawRaisedFrame(surface, b, COLOR_BTNFACE, BoxBlack);
    DrawRaisedFrame(surface, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, BoxWhite, BoxShadow);

    const SDL_Rect& c = layout.caption;
    surface.FillBox(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, COLOR_ACTIVECAPTION);
    PrintAt(surface, c.x + 6, c.y + (c.h - layout.line_height) / 2, MessageBoxTitle, BoxPoints,
            BoxWhite);

    if (icon) {
        const SDL_Rect& i = layout.icon;
        surface.BrushSolid = true;
        surface.BrushColor = IconBlue;
        surface.InkColor = IconBlue;
        surface.DrawCircle(i.x + i.w / 2, i.y + i.h / 2, i.w / 2 - 1);
        PrintCentred(surface, i, "i", 18, BoxWhite);
    }

    surface.InkColor = BoxBlack;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        surface.TextX = layout.text.x;
        surface.TextY = layout.text.y + static_cast<int>(n) * layout.line_height;
        surface.BlendText(RenderTextInFace(layout.face, layout.lines[n], BoxPoints));
    }

    // The default button: a black outline around a raised face.
    const SDL_Rect& k = layout.button;
    surface.FillBox(k.x, k.y, k.x + k.w - 1, k.y + k.h - 1, BoxBlack);
    surface.FillBox(k.x + 1, k.y + 1, k.x + k.w - 2, k.y + k.h - 2, COLOR_BTNFACE);
    DrawRaisedFrame(surface, {k.x + 1, k.y + 1, k.w - 2, k.h - 2}, BoxWhite, BoxShadow);
    PrintCentred(surface, k, "OK", BoxPoints, BoxBlack);
}

bool Inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The overlap of the image copied into the top-left of the target, black elsewhere.
void CopyImage(const Picture& from, Picture& to) {
    const int width = std::min(from.Width(), to.Width());
    const int height = std::min(from.Height(), to.Height());
    if (width != to.Width() || height != to.Height()) to.Fill(0);
    for (int y = 0; y < height; ++y) std::memcpy(to.Row(y), from.Row(y), width * sizeof(Pixel));
}

}  // namespace

// ---- Start and end --------------------------------------------------------------------------

namespace {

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

}  // namespace

SdlServices::SdlServices() {
    // Shared memory instead of an OpenGL texture behind the window surface on X11: a present
    // costs a fraction of a millisecond instead of several.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Otherwise SDL drops a press that comes just after the window gains focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A maximised window stays when another one takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // A write to a closed pipe or socket fails where it is made instead of ending the program
    // without a word: a lost display then ends with the program's report, and a standard output
    // or error whose reader went away cannot end a run.
    signal(SIGPIPE, SIG_IGN);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw RunError(NoDisplay(SDL_GetError()));
    HandleSignals();  // after SDL's own handlers are in place
    // SDL falls back to drivers that show nothing; the user asks for those by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "x11") ReportX11FailuresAsTheProgram();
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

void SdlServices::EndProgram() {
    std::fflush(nullptr);
    // No destructors: the window object and the font cache may still be in use on the stack.
    // Nor SDL's release of the window: a window that SDL holds in full screen is first taken
    // out of it, with a wait of 0.1 s for a window manager to move it. The window system
    // removes the window with the program's connection, at once.
    std::_Exit(exit_status_);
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

// ---- Events ---------------------------------------------------------------------------------

void SdlServices::PumpEvents(EventSink& window) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:  // a close request, SIGINT or SIGTERM
                EndProgram();
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) EndProgram();
                break;
            case SDL_MOUSEMOTION:
                window.MouseMove(ButtonsHeld(event.motion.state), ShiftState(),
                                 static_cast<float>(event.motion.x),
                                 static_cast<float>(event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                window.MouseDown(ButtonBit(event.button.button), ShiftState(),
                                 static_cast<float>(event.button.x),
                                 static_cast<float>(event.button.y));
                break;
            default:
                break;
        }
    }
    // Compared on every pump, so that a change seen while a message box was open still counts.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != reported_width_ || height != reported_height_) {
        reported_width_ = width;
        reported_height_ = height;
        window.Resized(width, height);
    }
}

// The box is drawn over a copy of the last presented image; while it is open, events go to it
// alone and the program waits for them without spinning.
BoxClosed SdlServices::MessageBox(std::string_view text, unsigned style) {
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) ShowSurface();
    const bool icon = (style & MB_ICONINFORMATION) != 0;

    Surface overlay(Width(), Height());
    BoxLayout layout;
    const auto redraw = [&] {
        overlay.Resize(Width(), Height());
        if (last_back_ != nullptr) {
            CopyImage(*last_back_, overlay.Image());
        } else {
            overlay.Image().Fill(0);
        }
        layout = LayOutBox(text, icon, SurfaceWidth(overlay), SurfaceHeight(overlay));
        DrawMessageBox(overlay, layout, icon);
        ShowImage(overlay.Image());
    };
    redraw();

    bool pressed_on_button = false;  // a left press began on OK; its release there closes
    for (bool open = true; open;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            SDL_Delay(10);  // an error of the event queue; no busy loop
            continue;
        }
        switch (event.type) {
            case SDL_QUIT:  // a close request, SIGINT, SIGTERM or SIGHUP: the caller ends
                return BoxClosed::CloseRequested;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) return BoxClosed::CloseRequested;
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    redraw();
                }
                break;
            case SDL_KEYDOWN:
                switch (event.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                    case SDLK_SPACE:
                    case SDLK_ESCAPE:
                        open = false;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    pressed_on_button = Inside(layout.button, event.button.x, event.button.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    open = !(pressed_on_button &&
                             Inside(layout.button, event.button.x, event.button.y));
                    pressed_on_button = false;
                }
                break;
            default:
                break;
        }
    }
    ShowLastImage();
    return BoxClosed::Dismissed;
}

// ---- Settings, folders and files ------------------------------------------------------------

std::string SdlServices::ReadSetting(std::string_view app, std::string_view section,
                                     std::string_view key, std::string_view fallback) {
    const std::optional<std::string> path = SettingsFilePath(app);
    if (!path) return std::string(fallback);
    settings_path_ = *path;
    return IniFile(*path).Read(section, key, fallback);
}

void SdlServices::WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                               std::string_view text) {
    const std::optional<std::string> path = SettingsFilePath(app);
    if (!path) {
        PrintReport(
            "cannot store the setting: no home folder is known (HOME and XDG_CONFIG_HOME hold no "
            "absolute path)");
        return;
    }
    settings_path_ = *path;
    IniFile(*path).Write(section, key, text);
}

void SdlServices::RecordRun(const RunResult& run) {
    RunRecord record;
    record.time = LocalTimeText(std::time(nullptr));
    const VersionNumbers version = AppVersion();
    record.version = IntegerText(version.Major) + "." + IntegerText(version.Minor) + "." +
                     IntegerText(version.Revision);
    std::copy(run.Counts.begin(), run.Counts.end(), record.counts.begin());
    record.total = run.Total;
    record.width = run.Width;
    record.height = run.Height;
    if (const char* driver = SDL_GetCurrentVideoDriver()) record.videoDriver = driver;
    std::ostringstream cpuinfo;
    cpuinfo << std::ifstream("/proc/cpuinfo").rdbuf();
    record.processor = ProcessorModel(cpuinfo.str());
    record.logicalProcessors = static_cast<std::int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    utsname system{};
    if (uname(&system) == 0) record.kernel = system.release;
    record.drawingKernels = DrawingKernels();
    record.clock = clock_.SourceName();
    record.seconds = run.Seconds;

    std::fputs(CountsTable(record).c_str(), stdout);
    std::fflush(stdout);
    if (const std::optional<std::string> path = RunsFilePath()) {
        AppendRecord(*path, RecordLine(record));
    } else {
        std::fprintf(stderr,
                     "mirdova: cannot record the run: no home folder is known "
                     "(HOME and XDG_STATE_HOME hold no absolute path)\n");
    }
}

std::string SdlServices::SettingsLocation() {
    if (settings_path_.empty()) return "the settings file";
    return "the settings file \"" + settings_path_ + "\"";
}

std::string SdlServices::AppDirectory() {
    char* program = realpath("/proc/self/exe", nullptr);
    if (program == nullptr) {
        throw RunError(std::string("cannot find the program's folder from /proc/self/exe: ") +
                       std::strerror(errno));
    }
    std::string folder(program);
    std::free(program);
    folder.erase(std::max<std::size_t>(folder.rfind('/'), 1));
    return folder;
}

void SdlServices::ChangeDirectory(const std::string& directory) {
    if (chdir(directory.c_str()) != 0) {
        throw RunError("cannot change to the folder \"" + directory +
                       "\": " + std::strerror(errno));
    }
}

void SdlServices::LoadPictureFile(const std::string& path, Picture& into) {
    LoadBmpFile(path, into);
}
