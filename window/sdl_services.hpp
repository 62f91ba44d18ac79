// The services of the program on Linux: an SDL2 window, its event pump and message box, the
// clock, the settings file and picture files. One class; its members are defined in the file of
// their concept: window/sdl_window.cpp (start, window, present), sdl_events.cpp (the event
// pump), message_box.cpp (the message box) and sdl_services.cpp (the rest).
#pragma once

#include <SDL.h>

#include <csignal>
#include <string>
#include <string_view>

#include "raster/surface.hpp"
#include "system/clock.hpp"
#include "system/random.hpp"
#include "system/services.hpp"
#include "window/record_of_run.hpp"

// One borderless full-screen window over the first display, created hidden. A close request
// and SIGINT/SIGTERM end the program as EndProgram does. Message boxes are drawn inside the
// window over the last presented back image, never into it. SIGQUIT keeps its own action (the
// program ends at once, with a core dump where allowed), but while a box holds work armed to be
// done before the end (a finished run's store), that work is done first.
class SdlServices final : public Services {
public:
    // Starts SDL's video and creates the window. No display (SDL cannot start its video, or
    // falls back to its offscreen or dummy driver that SDL_VIDEODRIVER did not ask for) raises
    // a RunError beginning "no display:".
    SdlServices();
    ~SdlServices() override;
    SdlServices(const SdlServices&) = delete;
    SdlServices& operator=(const SdlServices&) = delete;

    // The window's size in pixels.
    int Width() const;
    int Height() const;
    // The window's icon from a picture of 0xAARRGGBB pixels.
    void SetIcon(const Picture& icon);
    // The status with which EndProgram ends the program (0 unless set).
    void SetExitStatus(int status) { exit_status_ = status; }

    float Clock() override { return clock_.Read(); }
    float ClockFromSystem() override { return clock_.ReadFromSystem(); }
    const char* ClockSource() const override { return clock_.SourceName(); }
    double ReadingSeconds() override { return clock_.ReadingSeconds(); }
    void RunStarting() override;  // sdl_services.cpp
    void RunEnded() override;
    double RandomUnit() override { return random_.Unit(); }
    void Reseed() override { random_.Reseed(Clock()); }

    void PumpEvents(EventSink& window) override;                           // sdl_events.cpp
    BoxClosed MessageBox(std::string_view text, unsigned style) override;  // message_box.cpp

    std::string ReadSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view fallback) override;
    void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                      std::string_view text) override;
    void RecordRun(const RunResult& run) override;
    std::string SettingsLocation() override;

    std::string AppDirectory() override;
    void ChangeDirectory(const std::string& directory) override;
    void LoadPictureFile(const std::string& path, Picture& into) override;

    [[noreturn]] void EndProgram() override;

    void ShowSurface() override;
    void Present(const Picture& back) override;

private:
    // Shows the image in the window: through the window surface, or through a streaming
    // texture where the window surface cannot be had.
    void ShowImage(const Picture& image);
    void ShowLastImage();
    bool ShowThroughTexture(const Picture& image);
    void ReleaseWindow();
    // While a box holds the armed work (sdl_window.cpp): SIGQUIT closes the box as SIGTERM does
    // and is noted; EndProgram, once the work is done, ends the program by SIGQUIT's own action.
    void CatchQuitAtBox();
    void ReleaseQuitAtBox();
    static void EndByQuitWhenCaught();

    DayClock clock_;
    RandomGenerator random_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // only when the window surface cannot be had
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    // The back image of the last Present, under an open message box. It lives in the window
    // object, which lasts as long as the program.
    const Picture* last_back_ = nullptr;
    int reported_width_ = 0;  // the size the window object last heard of
    int reported_height_ = 0;
    int exit_status_ = 0;
    bool quit_caught_ = false;  // SIGQUIT's handler is ours, and quit_before_ what it replaced
    struct sigaction quit_before_ {};
    std::string settings_path_;  // the settings file last read or written
    // The machine, and its load at START and at the end of the run's last slice.
    RunContext run_;
};
