// The services on Linux that are not the window's: the settings file, the record of finished
// runs, the program's folder and picture files, and the program's end. The window, the event
// pump and the message box have files of their own beside this one.
#include "window/sdl_services.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "probe/machine.hpp"
#include "probe/self_test_state.hpp"
#include "system/bmp.hpp"
#include "system/program.hpp"
#include "system/settings.hpp"
#include "window/record_of_run.hpp"

void SdlServices::EndProgram() {
    RunBeforeEnd();
    std::fflush(nullptr);
    EndByQuitWhenCaught();  // SIGQUIT at a box: its own end, now that the work is done
    // No destructors: the window object and the font cache may still be in use on the stack.
    // Nor SDL's release of the window: a window that SDL holds in full screen is first taken
    // out of it, with a wait of 0.1 s for a window manager to move it. The window system
    // removes the window with the program's connection, at once.
    std::_Exit(exit_status_);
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
    // A setting that cannot be stored is said, and the program goes on.
    try {
        IniFile(*path).Write(section, key, text);
    } catch (const RunError& error) {
        PrintReport(error.what());
    }
}

// ---- The record of a run ---------------------------------------------------------------------

namespace {

// Whether the X server of the window runs under a Wayland compositor (XWayland).
std::optional<bool> UnderWayland(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return std::nullopt;
    if (std::strcmp(driver, "x11") != 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        int opcode = 0, event = 0, error = 0;
        return XQueryExtension(info.info.x11.display, "XWAYLAND", &opcode, &event, &error) != 0;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

}  // namespace

void SdlServices::RunStarting() {
    // The machine is described now, while the display surely answers, and the load is taken.
    MachineDescription& machine = run_.Machine;
    machine = DescribeMachine();
    if (const char* driver = SDL_GetCurrentVideoDriver()) {
        machine.DisplayDriver = driver;
        run_.VideoDriver = driver;
    }
    machine.Xwayland = UnderWayland(window_);
    SDL_DisplayMode mode{};
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        machine.RefreshHz = mode.refresh_rate;
    run_.SelfTest = SelfTestState();
    run_.Start = TakeLoadSample();
    run_.End = run_.Start;
}

void SdlServices::RunEnded() {
    run_.End = TakeLoadSample();
}

void SdlServices::RecordRun(const RunResult& run) {
    PrintAndRecord(RecordOfRun(run, run_, clock_));
}

std::string SdlServices::SettingsLocation() {
    if (settings_path_.empty()) return "the settings file";
    return "the settings file \"" + settings_path_ + "\"";
}

std::string SdlServices::AppDirectory() {
    return ProgramFolder();
}

void SdlServices::ChangeDirectory(const std::string& directory) {
    ChangeFolder(directory);
}

void SdlServices::LoadPictureFile(const std::string& path, Picture& into) {
    LoadBmpFile(path, into);
}
