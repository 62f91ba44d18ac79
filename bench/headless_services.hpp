// The services of a window that is never shown: the real clock, generator and picture loader;
// no screen, no events, no stored values or recorded runs. The benchmarks draw through it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "system/bmp.hpp"
#include "system/clock.hpp"
#include "system/random.hpp"
#include "system/services.hpp"

class HeadlessServices final : public Services {
public:
    // The frame files are looked up in this folder.
    explicit HeadlessServices(std::string frames = ".") : frames_(std::move(frames)) {}

    float Clock() override { return clock_.Read(); }
    float ClockFromSystem() override { return clock_.ReadFromSystem(); }
    const char* ClockSource() const override { return clock_.SourceName(); }
    double ReadingSeconds() override { return clock_.ReadingSeconds(); }
    double RandomUnit() override { return random_.Unit(); }
    void Reseed() override { random_.Reseed(Clock()); }
    void PumpEvents(EventSink&) override {}
    BoxClosed MessageBox(std::string_view, unsigned) override { return BoxClosed::Dismissed; }
    std::string ReadSetting(std::string_view, std::string_view, std::string_view,
                            std::string_view fallback) override {
        return std::string(fallback);
    }
    void WriteSetting(std::string_view, std::string_view, std::string_view,
                      std::string_view) override {}
    // The benchmarks' runs are not the user's: none is recorded.
    void RecordRun(const RunResult&) override {}
    std::string AppDirectory() override { return frames_; }
    void ChangeDirectory(const std::string& directory) override {
        if (chdir(directory.c_str()) != 0)
            throw RunError("cannot change to the directory \"" + directory +
                           "\": " + std::strerror(errno));
    }
    void LoadPictureFile(const std::string& path, Picture& into) override {
        LoadBmpFile(path, into);
    }
    [[noreturn]] void EndProgram() override { std::exit(0); }
    void ShowSurface() override {}
    void Present(const Picture&) override {}

private:
    std::string frames_;
    DayClock clock_;
    RandomGenerator random_;
};
