// The services on Linux that are not the window's: the settings file, the record of finished
// runs, the program's folder and picture files, and the program's end. The window, the event
// pump and the message box have files of their own beside this one.
#include "platform/sdl_services.hpp"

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

#include "platform/bmp.hpp"
#include "platform/run_record.hpp"
#include "platform/settings.hpp"

void SdlServices::EndProgram() {
    RunBeforeEnd();
    std::fflush(nullptr);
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
