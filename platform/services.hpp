// The runtime services besides drawing: clock, random numbers, number conversions, events,
// message box, settings, program directory, picture files and program end.
//
// The window object reaches the platform only through Services. The program passes the
// SDL/Linux implementation (SdlServices); tests pass a fake with a scripted clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/surface.hpp"

// ---- Number conversions ---------------------------------------------------------------------

// Nearest 32-bit integer, a half to the even neighbour. NaN or a value outside the 32-bit
// range raises an overflow RunError.
std::int32_t RoundToLong(double value);
// A decimal text with optional blanks around it and an optional sign to a 32-bit integer.
// An empty text, a word, or a number outside the 32-bit range raises a RunError naming it.
std::int32_t TextToLong(std::string_view text);
// Decimal digits, a minus sign only when negative, no blanks.
std::string IntegerText(std::int32_t value);
// Decimal digits with zeros in front up to the width of the pattern ("000": 1 -> "001").
std::string FormatDigits(std::int32_t value, std::string_view pattern);

// ---- The program's version ------------------------------------------------------------------

struct VersionNumbers {
    std::int16_t Major;
    std::int16_t Minor;
    std::int16_t Revision;
};
VersionNumbers AppVersion();  // 0, 0, 1

// ---- Random numbers -------------------------------------------------------------------------

// A fast 64-bit generator. Reseed mixes a clock reading into the state without discarding
// it, so reseeds with an unchanged clock still give new values.
class RandomGenerator {
public:
    double Unit();  // uniform in [0, 1)
    void Reseed(float clock);

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// ---- Folders ----------------------------------------------------------------------------------

// The folder that holds the program's real file (from /proc/self/exe); a RunError when it cannot
// be found.
std::string ProgramFolder();
// Makes the folder current; a RunError naming it and the reason when that fails.
void ChangeFolder(const std::string& folder);

// ---- Drawing kernels ------------------------------------------------------------------------

// The drawing kernel set in use, by the word that MIRDOVA_KERNELS takes.
const char* DrawingKernelsInUse();
// When MIRDOVA_KERNELS is set (and not empty), uses the set it names ("baseline", "avx2",
// "avx512", in any case). A word that names no set, or a set this CPU lacks, raises a RunError
// naming the value and the sets this CPU has.
void UseKernelsFromEnvironment();

// ---- The clock ------------------------------------------------------------------------------

// When MIRDOVA_CLOCK is set (and not empty), the clocks made from now on read the time-stamp
// counter ("tsc", the default where the CPU has an invariant one) or ask the kernel every time
// ("system"), in any case. Another word, or "tsc" where invariant_counter is nullptr (a CPU
// without an invariant counter), raises a RunError naming the value and the choices.
void UseClockFromEnvironment(DayClock::Counter invariant_counter = DayClock::InvariantCounter());

// ---- Message boxes --------------------------------------------------------------------------

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr const char* MessageBoxTitle = "mirdova";

// How a message box was closed: by the user (OK, Return, Enter, Space, Escape), or by a request
// to close the window (the window manager's, SIGTERM, SIGINT, SIGHUP), after which the caller
// ends the program as EXIT does, having finished what the box was part of.
enum class BoxClosed { Dismissed, CloseRequested };

// ---- The window's side of the event pump ----------------------------------------------------

// Mouse buttons as the handlers receive them.
constexpr int LeftButton = 1;
constexpr int RightButton = 2;
constexpr int MiddleButton = 4;

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void MouseMove(int Button, int Shift, float X, float Y) = 0;
    virtual void MouseDown(int Button, int Shift, float X, float Y) = 0;
    // The window's size changed; the back image takes the new size.
    virtual void Resized(int width, int height) = 0;
};

// ---- A finished run -------------------------------------------------------------------------

// What the window knows of a finished run. The platform adds the date and time, the machine and
// the conditions the run had when it records the run.
struct RunResult {
    std::vector<std::int32_t> Counts;  // one per test, in the order of the tests
    // Per test, per slice: the operations counted, and the real seconds from the reading that set
    // the slice's deadline to the reading that found it passed.
    std::vector<std::vector<std::int32_t>> SliceCounts;
    std::vector<std::vector<double>> SliceSeconds;
    // Per test: every slice draws alike, so that the spread of their rates means something.
    std::vector<bool> SlicesAlike;
    std::int32_t Total = 0;
    std::int32_t Width = 0;  // the window's size in pixels at the end of the run
    std::int32_t Height = 0;
    // The window's size changed during the run: its size at START, for the record.
    bool Resized = false;
    std::int32_t StartWidth = 0;
    std::int32_t StartHeight = 0;
    double Seconds = 0;  // real seconds from START to the end of the last slice
};

// ---- The services ---------------------------------------------------------------------------

class Services {
public:
    virtual ~Services() = default;

    // Seconds since local midnight at single precision; cheap enough for every pass of a
    // measured loop.
    virtual float Clock() = 0;
    // A Clock reading from the system clock itself, for where the program reads the clock
    // outside a measured loop: a clock that counts processor cycles between such readings
    // (platform/clock.hpp) is brought back to the system clock here.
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

    // The window becomes visible.
    virtual void ShowSurface() = 0;
    // The screen shows the back image.
    virtual void Present(const Picture& back) = 0;

private:
    std::function<void()> before_end_;
};
