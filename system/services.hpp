// The runtime services besides drawing, as the window object reaches them: clock, random numbers,
// events, message box, settings, the record of runs, program directory, picture files and
// program end.
//
// The window object reaches the platform only through Services. The program passes the
// SDL/Linux implementation (SdlServices); tests pass a fake with a scripted clock.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "system/events.hpp"
#include "system/run_result.hpp"

class Services {
public:
    virtual ~Services() = default;

    // Seconds since local midnight at single precision; cheap enough for every pass of a
    // measured loop.
    virtual float Clock() = 0;
    // A Clock reading from the system clock itself, for where the program reads the clock
    // outside a measured loop: a clock that counts processor cycles between such readings
    // (system/clock.hpp) is brought back to the system clock here.
    virtual float ClockFromSystem() { return Clock(); }
    // The clock source behind Clock: "tsc" or "clock_gettime".
    virtual const char* ClockSource() const { return "clock_gettime"; }
    // The time of the last Clock or ClockFromSystem reading, in seconds at double precision on a
    // time base that neither midnight nor a setting of the system clock moves: what the real
    // length of a slice and of a run is measured on.
    virtual double ReadingSeconds() = 0;
    // The drawing kernel set in use: "baseline", "avx2" or "avx512", the words that
    // MIRDOVA_KERNELS takes.
    const char* DrawingKernels() const;
    virtual double RandomUnit() = 0;
    // Reseeds the generator from Clock.
    virtual void Reseed() = 0;

    // Delivers all pending window events; the handlers run to their end inside. A close
    // request ends the program as EXIT does.
    virtual void PumpEvents(EventSink& window) = 0;
    // Modal box with the text, an OK button and, with MB_ICONINFORMATION, the information
    // icon; caption "mirdova". Returns when dismissed, or when the window is asked to close.
    [[nodiscard]] virtual BoxClosed MessageBox(std::string_view text, unsigned style) = 0;

    // The stored text, or fallback when none is stored. Reading creates nothing.
    virtual std::string ReadSetting(std::string_view app, std::string_view section,
                                    std::string_view key, std::string_view fallback) = 0;
    // Stores the text. A failed write leaves the old store whole, reports on standard error
    // and returns.
    virtual void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                              std::string_view text) = 0;
    // A run begins (START) and its last slice has ended: the platform takes the machine's state
    // at both, for the conditions that the run's record reports.
    virtual void RunStarting() {}
    virtual void RunEnded() {}
    // Appends the run to the record of finished runs and prints its counts and total on
    // standard output. A failed write reports on standard error and returns.
    virtual void RecordRun(const RunResult& run) = 0;
    // Where the settings are kept, as a reader would look for them (the settings file's path),
    // for error reports about a stored value.
    virtual std::string SettingsLocation() { return "the settings file"; }

    // The directory that holds the program file.
    virtual std::string AppDirectory() = 0;
    virtual void ChangeDirectory(const std::string& directory) = 0;
    // Loads the picture file at path (relative to the current directory) into the picture,
    // which takes its size. A missing or unreadable file raises a RunError naming the file
    // and the reason.
    virtual void LoadPictureFile(const std::string& path, Picture& into) = 0;

    // Ends the program at once, also from inside a handler; the work armed with ArmBeforeEnd is
    // done first.
    [[noreturn]] virtual void EndProgram() = 0;

    // Work that must not be lost however the program ends while the user looks at its outcome
    // (a finished run's store while its end-of-run box is open). RunBeforeEnd does the armed
    // work once and disarms it: the caller when it goes on as usual, and the platform before
    // any end that does not return to the caller (a lost connection to the display, an error
    // that ends the program, EndProgram). The work must need no connection to the display,
    // which may be gone when it runs. Arming again replaces the armed work.
    void ArmBeforeEnd(std::function<void()> work) { before_end_ = std::move(work); }
    void RunBeforeEnd();
    bool BeforeEndArmed() const { return static_cast<bool>(before_end_); }

    // The window becomes visible.
    virtual void ShowSurface() = 0;
    // The screen shows the back image.
    virtual void Present(const Picture& back) = 0;

private:
    std::function<void()> before_end_;
};
