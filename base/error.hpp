// The one error type of the program: a run-time error that ends it with a clear report; and the
// forms in which a report shows outside text.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised anywhere (a frame file that cannot be read, a stored value that is not a number,
// an overflow). The message says what failed, which file or value, and why. No code recovers
// from it: a caller that knows more (which file, which stored entry) may catch it only to raise
// a new one that adds that to the message, and main() reports the last one and exits with
// status 1.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

// The text with every byte that a terminal could take as a command shown as an escape: control
// characters (below 0x20, 0x7F) and bytes that are not UTF-8 as \xHH, the C1 controls
// U+0080 to U+009F and the marks that turn the text's direction (U+202E …) as \u0080. Everything
// else, line breaks included, is turned into escapes too when it is a control character, so the
// result is one line.
std::string EscapeControls(std::string_view text);

// A value from outside (a file's content) as a report quotes it: in double quotes, at most the
// first QuotedCharacters characters with "…" after a cut, control characters escaped as above
// and '\' and '"' as \\ and \"; a cut value is followed by its length, (1048576 bytes).
std::string QuoteValue(std::string_view text);
constexpr std::size_t QuotedCharacters = 40;

// Every report of the program goes through these: "mirdova: " and the message, escaped as
// above, as one line on standard error, or on the stream given (a command's error stream).
void PrintReport(std::string_view message);
void PrintReport(std::ostream& to, std::string_view message);

// When starting something failed (the display, a font) and the process has run out of a
// resource, which one, as a clause to add to the report: "the program has no free file
// descriptors left (it may have 4 open, ulimit -n)", or "the program is short of memory (...)";
// empty when neither is short. Descriptors are short when fewer than FreeDescriptorsNeeded
// more can be opened; memory when an allocation of MemoryProbeBytes fails.
std::string ResourceShortage();
constexpr int FreeDescriptorsNeeded = 8;
constexpr std::size_t MemoryProbeBytes = std::size_t{64} << 20;
