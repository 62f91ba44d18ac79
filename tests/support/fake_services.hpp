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
    double ClockNow = 0;
    double ClockStep = 0;
    std::deque<float> ClockScript;
    int ClockReadings = 0;
    // The readings of those that the window asked of the system clock itself (ClockFromSystem).
    int SystemClockReadings = 0;
    // The clock that does not step (ReadingSeconds): RealNow at every reading, script or not,
    // then advanced by RealStep (by ClockStep while RealStep is below 0).
    double RealNow = 0;
    double RealStep = -1;
    double LastReadingSeconds = 0;
    // RunStarting and RunEnded calls.
    int RunStarts = 0;
    int RunEnds = 0;

    // ---- Random numbers: the script's values first, then a real generator. RandomUnit is
    // logged as 'R', Reseed as 'S'; onRandom runs at every RandomUnit.
    std::deque<double> RandomScript;
    std::function<void()> OnRandom;
    RandomGenerator Generator;

    // The order of the clock readings and random calls, e.g. "RSRSC".
    std::string Calls;

    // ---- Events: delivered in the order queued, at the next pump or at pump number at_pump
    // (counting from 1). onPump runs at the start of every pump with its number.
    struct PointerEvent {
        bool Down = false;  // a press, else a move
        int Button = 0;
        float X = 0;
        float Y = 0;
        int AtPump = 0;  // 0: the next pump
    };
    void QueueMove(float x, float y, int at_pump = 0);
    void QueueDown(int button, float x, float y, int at_pump = 0);
    std::vector<PointerEvent> Pending;
    int Pumps = 0;
    std::function<void(int pump)> OnPump;

    // ---- Message boxes, in the order shown; onMessage runs while the box is "open", which
    // closes as boxClosing says.
    struct Message {
        std::string Text;
        unsigned Style = 0;
    };
    std::vector<Message> Messages;
    std::function<void(const Message&)> OnMessage;
    BoxClosed BoxClosing = BoxClosed::Dismissed;

    // ---- Settings: an in-memory store keyed by "app/section/key"; writes are logged.
    std::map<std::string, std::string> Settings;
    struct SettingWrite {
        std::string App, Section, Key, Text;
    };
    std::vector<SettingWrite> SettingWrites;
    bool FailReads = false;  // ReadSetting raises a RunError
    std::string SettingsPath = "/home/user/.config/mirdova/settings.ini";
    static std::string SettingKey(std::string_view app, std::string_view section,
                                  std::string_view key);

    // ---- Finished runs, as recorded.
    std::vector<RunResult> Runs;

    // ---- Directories and picture files. Files are registered by directory and name; a load
    // looks the name up in currentDirectory and is logged with that directory.
    std::string AppFolder = "/opt/mirdova";
    std::string CurrentDirectory = "/home/user";
    std::vector<std::string> DirectoryChanges;
    void AddFile(const std::string& directory, const std::string& name, const Picture& picture);
    std::map<std::string, Picture> Files;  // "directory/name"
    struct FileLoad {
        std::string Directory, Name;
    };
    std::vector<FileLoad> Loads;

    // ---- Window and program end.
    int Shows = 0;
    int Presents = 0;
    std::function<void(const Picture&)> OnPresent;
    int EndCalls = 0;

    // ---- Services
    float Clock() override;
    float ClockFromSystem() override;
    const char* ClockSource() const override { return "scripted"; }
    double ReadingSeconds() override { return LastReadingSeconds; }
    void RunStarting() override { ++RunStarts; }
    void RunEnded() override { ++RunEnds; }
    double RandomUnit() override;
    void Reseed() override;
    void PumpEvents(EventSink& window) override;
    BoxClosed MessageBox(std::string_view text, unsigned style) override;
    std::string ReadSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view fallback) override;
    void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                      std::string_view text) override;
    void RecordRun(const RunResult& run) override { Runs.push_back(run); }
    std::string SettingsLocation() override { return SettingsPath; }
    std::string AppDirectory() override { return AppFolder; }
    void ChangeDirectory(const std::string& directory) override;
    void LoadPictureFile(const std::string& path, Picture& into) override;
    [[noreturn]] void EndProgram() override;
    void ShowSurface() override { ++Shows; }
    void Present(const Picture& back) override;
};
