// A scripted stand-in for the platform's services: a clock that advances by a fixed step at
// every reading, events queued by the test, and records of everything the window asks for.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "raster/surface.hpp"
#include "system/random.hpp"
#include "system/services.hpp"

// Thrown by FakeServices::EndProgram, so that a test sees the program end and goes on.
struct ProgramEnded {};

class FakeServices : public Services {
public:
    // ---- Clock: the script's readings first, then clockNow, which then advances by clockStep.
    // Every reading is logged as 'C' in calls.
    double clockNow = 0;
    double clockStep = 0;
    std::deque<float> clockScript;
    int clockReadings = 0;
    // The readings of those that the window asked of the system clock itself (ClockFromSystem).
    int systemClockReadings = 0;
    // The clock that does not step (ReadingSeconds): realNow at every reading, script or not,
    // then advanced by realStep (by clockStep while realStep is below 0).
    double realNow = 0;
    double realStep = -1;
    double readingSeconds = 0;
    // RunStarting and RunEnded calls.
    int runStarts = 0;
    int runEnds = 0;

    // ---- Random numbers: the script's values first, then a real generator. RandomUnit is
    // logged as 'R', Reseed as 'S'; onRandom runs at every RandomUnit.
    std::deque<double> randomScript;
    std::function<void()> onRandom;
    RandomGenerator generator;

    // The order of the clock readings and random calls, e.g. "RSRSC".
    std::string calls;

    // ---- Events: delivered in the order queued, at the next pump or at pump number at_pump
    // (counting from 1). onPump runs at the start of every pump with its number.
    struct PointerEvent {
        bool down = false;  // a press, else a move
        int button = 0;
        float x = 0;
        float y = 0;
        int atPump = 0;  // 0: the next pump
    };
    void QueueMove(float x, float y, int at_pump = 0);
    void QueueDown(int button, float x, float y, int at_pump = 0);
    std::vector<PointerEvent> pending;
    int pumps = 0;
    std::function<void(int pump)> onPump;

    // ---- Message boxes, in the order shown; onMessage runs while the box is "open", which
    // closes as boxClosing says.
    struct Message {
        std::string text;
        unsigned style = 0;
    };
    std::vector<Message> messages;
    std::function<void(const Message&)> onMessage;
    BoxClosed boxClosing = BoxClosed::Dismissed;

    // ---- Settings: an in-memory store keyed by "app/section/key"; writes are logged.
    std::map<std::string, std::string> settings;
    struct SettingWrite {
        std::string app, section, key, text;
    };
    std::vector<SettingWrite> settingWrites;
    bool failReads = false;  // ReadSetting raises a RunError
    std::string settingsLocation = "/home/user/.config/mirdova/settings.ini";
    static std::string SettingKey(std::string_view app, std::string_view section,
                                  std::string_view key);

    // ---- Finished runs, as recorded.
    std::vector<RunResult> runs;

    // ---- Directories and picture files. Files are registered by directory and name; a load
    // looks the name up in currentDirectory and is logged with that directory.
    std::string appDirectory = "/opt/mirdova";
    std::string currentDirectory = "/home/user";
    std::vector<std::string> directoryChanges;
    void AddFile(const std::string& directory, const std::string& name, const Picture& picture);
    std::map<std::string, Picture> files;  // "directory/name"
    struct FileLoad {
        std::string directory, name;
    };
    std::vector<FileLoad> loads;

    // ---- Window and program end.
    int shows = 0;
    int presents = 0;
    std::function<void(const Picture&)> onPresent;
    int endCalls = 0;

    // ---- Services
    float Clock() override;
    float ClockFromSystem() override;
    const char* ClockSource() const override { return "scripted"; }
    double ReadingSeconds() override { return readingSeconds; }
    void RunStarting() override { ++runStarts; }
    void RunEnded() override { ++runEnds; }
    double RandomUnit() override;
    void Reseed() override;
    void PumpEvents(EventSink& window) override;
    BoxClosed MessageBox(std::string_view text, unsigned style) override;
    std::string ReadSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view fallback) override;
    void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                      std::string_view text) override;
    void RecordRun(const RunResult& run) override { runs.push_back(run); }
    std::string SettingsLocation() override { return settingsLocation; }
    std::string AppDirectory() override { return appDirectory; }
    void ChangeDirectory(const std::string& directory) override;
    void LoadPictureFile(const std::string& path, Picture& into) override;
    [[noreturn]] void EndProgram() override;
    void ShowSurface() override { ++shows; }
    void Present(const Picture& back) override;
};
