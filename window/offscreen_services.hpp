// The services of runs that are never shown (mirdova --bench, and the benchmarks' runs): the real
// clock, generator and frame files; no screen, no events, no message box; the high score is left
// as it is, and every finished run of --bench is recorded with its mode "offscreen".
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/bmp.hpp"
#include "system/clock.hpp"
#include "system/program.hpp"
#include "system/random.hpp"
#include "system/services.hpp"
#include "window/record_of_run.hpp"

class OffscreenServices final : public Services {
public:
    // SIGINT and SIGTERM, once one arrives; the next pump between two slices ends the program
    // with status 128 + the signal, recording nothing of the unfinished run.
    static volatile std::sig_atomic_t StopSignal;
    static void CatchStopSignals();

    // Whether the finished runs go into the user's record of runs (--bench) or nowhere (the
    // benchmarks' runs, which are not the user's: no load samples, no table, no record).
    enum class Runs { Recorded, NotRecorded };
    // The frame files are looked up in frames_folder, or in the program's folder when empty.
    explicit OffscreenServices(Runs runs = Runs::Recorded, std::string frames_folder = "");

    float Clock() override { return clock_.Read(); }
    float ClockFromSystem() override { return clock_.ReadFromSystem(); }
    const char* ClockSource() const override { return clock_.SourceName(); }
    double ReadingSeconds() override { return clock_.ReadingSeconds(); }
    double RandomUnit() override { return random_.Unit(); }
    void Reseed() override { random_.Reseed(Clock()); }

    // Between two slices: a stop request ends the program; onPump shows the progress.
    void PumpEvents(EventSink&) override;
    BoxClosed MessageBox(std::string_view, unsigned) override { return BoxClosed::Dismissed; }
    std::string ReadSetting(std::string_view, std::string_view, std::string_view,
                            std::string_view fallback) override {
        return std::string(fallback);
    }
    void WriteSetting(std::string_view, std::string_view, std::string_view,
                      std::string_view) override {}
    void RunStarting() override;
    void RunEnded() override;
    // Prints the run's table and appends it to the record; keeps it for the summary, and counts
    // it in unrecorded when the record could not be written (the reason on standard error).
    void RecordRun(const RunResult& run) override;

    std::string AppDirectory() override {
        return frames_folder_.empty() ? ProgramFolder() : frames_folder_;
    }
    void ChangeDirectory(const std::string& directory) override { ChangeFolder(directory); }
    void LoadPictureFile(const std::string& path, Picture& into) override {
        LoadBmpFile(path, into);
    }
    [[noreturn]] void EndProgram() override;
    void ShowSurface() override {}
    void Present(const Picture&) override {}

    std::function<void()> OnPump;
    std::function<void()> BeforeRecord;  // runs before a finished run's table is printed
    std::vector<RunRecord> Records;      // the finished runs, in order
    int Unrecorded = 0;                  // of them, those the record of runs did not take
    std::string SelfTest = "not run";
    std::optional<std::string> Series;  // the name the runs of one --bench size share

private:
    Runs runs_;
    std::string frames_folder_;
    DayClock clock_;
    RandomGenerator random_;
    RunContext run_;
};
