// Number conversions, the program's version and the random generator.
#include "platform/services.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/raster.hpp"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The finaliser of splitmix64: a bijection of 64-bit words whose every output bit depends on
// every input bit.
std::uint64_t Mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Out of line, so that the callers' hot loops carry none of the message's work.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowOverflow(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    throw RunError(std::string("overflow: ") + text + " does not round to a 32-bit integer");
}

}  // namespace

// ---- Number conversions ---------------------------------------------------------------------

std::int32_t RoundToLong(double value) {
    // Exactly the reals that round into the 32-bit range: 2147483647.5 goes to the even
    // 2147483648 and overflows, -2147483648.5 goes to the even -2147483648 and fits. The
    // comparisons are false for NaN.
    if (!(value >= -2147483648.5 && value < 2147483647.5)) ThrowOverflow(value);
    // The default rounding mode, which the program never changes, takes halves to even; rint
    // compiles to a few instructions where nearbyint is a library call.
    return static_cast<std::int32_t>(std::rint(value));
}

std::int32_t TextToLong(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string_view number = text.substr(begin, end - begin);

    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        throw RunError("not a number: " + QuoteValue(text));
    }
    // Capped just past the range, so that any number of digits cannot overflow.
    std::int64_t magnitude = 0;
    for (char c : number) magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), 1ll << 32);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        throw RunError("number out of the 32-bit range: " + QuoteValue(text));
    }
    return static_cast<std::int32_t>(value);
}

std::string IntegerText(std::int32_t value) {
    return std::to_string(value);
}

// The width is the pattern's length. A minus sign takes one place of it, so -1 with "000" is
// "-01"; a number with more digits than the width is written whole.
std::string FormatDigits(std::int32_t value, std::string_view pattern) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(value) : value);
    const std::size_t width = pattern.size() - (negative && !pattern.empty() ? 1 : 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// ---- The program's version ------------------------------------------------------------------

// The build's version is major.minor.patch.tweak (0.0.0.1); the program reports it as
// major.minor.revision with the tweak number as the revision (0.0.1), as a Windows file version
// 0.0.0.1 belongs to a program version 0.0.1.
VersionNumbers AppVersion() {
    return {MIRDOVA_VERSION_MAJOR, MIRDOVA_VERSION_MINOR, MIRDOVA_VERSION_TWEAK};
}

// ---- Folders ----------------------------------------------------------------------------------

std::string ProgramFolder() {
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

void ChangeFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0)
        throw RunError("cannot change to the folder \"" + folder + "\": " + std::strerror(errno));
}

// ---- Drawing kernels ------------------------------------------------------------------------

const char* DrawingKernelsInUse() {
    return raster::IsaName(raster::ActiveIsa());
}

const char* Services::DrawingKernels() const {
    return DrawingKernelsInUse();
}

void UseKernelsFromEnvironment() {
    const char* value = std::getenv("MIRDOVA_KERNELS");
    if (value == nullptr || *value == '\0') return;
    std::string here;
    for (int isa = 0; isa <= static_cast<int>(raster::BestIsa()); ++isa)
        here += std::string(isa ? ", " : "") + raster::IsaName(static_cast<raster::Isa>(isa));
    const std::optional<raster::Isa> asked = raster::IsaNamed(value);
    if (!asked)
        throw RunError("MIRDOVA_KERNELS=" + QuoteValue(value) +
                       " names no drawing kernel set (baseline, avx2 or avx512); this CPU has " +
                       here);
    if (*asked > raster::BestIsa())
        throw RunError("MIRDOVA_KERNELS=" + QuoteValue(value) +
                       " asks for a drawing kernel set that this CPU lacks; it has " + here);
    raster::UseIsa(*asked);
}

// ---- Work before the end --------------------------------------------------------------------

// Disarmed before it runs: an end forced while the work runs (an error inside it) does not run
// it again.
void Services::RunBeforeEnd() {
    if (!before_end_) return;
    const std::function<void()> work = std::move(before_end_);
    before_end_ = nullptr;
    work();
}

// ---- The clock ------------------------------------------------------------------------------

void UseClockFromEnvironment(DayClock::Counter invariant_counter) {
    const char* value = std::getenv("MIRDOVA_CLOCK");
    if (value == nullptr || *value == '\0') return;
    std::string word = value;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "system") {
        DayClock::UseCounter(false);
    } else if (word == "tsc") {
        if (invariant_counter == nullptr)
            throw RunError("MIRDOVA_CLOCK=" + QuoteValue(value) +
                           " asks for the time-stamp counter, which this CPU lacks or does not "
                           "keep at a fixed rate (no invariant TSC); use system");
        DayClock::UseCounter(true);
    } else {
        throw RunError("MIRDOVA_CLOCK=" + QuoteValue(value) + " names no clock (tsc or system)");
    }
}

// ---- Random numbers -------------------------------------------------------------------------

// splitmix64: a Weyl sequence through the finaliser.
double RandomGenerator::Unit() {
    state_ += 0x9E3779B97F4A7C15ull;
    return static_cast<double>(Mix64(state_) >> 11) * 0x1.0p-53;
}

// The clock's bits are folded into the state, which is then mixed: an unchanged clock still
// moves the generator on, and two different clocks lead to unrelated sequences.
void RandomGenerator::Reseed(float clock) {
    const std::uint64_t bits = std::bit_cast<std::uint32_t>(clock);
    state_ = Mix64(state_ ^ (bits * 0xD6E8FEB86659FD93ull));
}
