// Reports: outside text made safe for a terminal, and the program's report line.
#include "base/error.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace {

// The length of the UTF-8 character at the start of text and its code point; 0 when the bytes
// there are no well-formed character (overlong forms and surrogates included).
std::size_t Utf8Character(std::string_view text, char32_t& point) {
    // The bytes are read as unsigned char so that comparisons of bytes from 0x80 up do not depend
    // on whether char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // The lead byte's high bits give the length: 0xC3 >> 5 is 0x6, so 2 bytes. Continuation bytes
    // (0x80 to 0xBF) and 0xF8 up match no pattern and give 0.
    const std::size_t length = (lead >> 5) == 0x6    ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // A character cut off by the end of the text counts as malformed.
    if (length == 0 || length > text.size()) return 0;
    // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // This is indexed by length. It rejects overlong forms: C0 80 decodes to 0, below 0x80. "é"
    // (C3 A9) decodes to (0x03 << 6) | 0x29 = 0xE9, which is kept.
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < Smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

// The marks that turn the direction of the text after them (and the line separators), which a
// terminal obeys without showing them: a name could be made to read backwards.
bool IsDirectionMark(char32_t point) {
    // 0x2028 to 0x202E takes in both line separators and the embedding and override marks; 0x2066
    // to 0x2069 are the isolates.
    return point == 0x061C || point == 0x200E || point == 0x200F ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// Digits are written most significant first, in exactly `digits` places: 0x7F with 2 digits gives
// "7F".
void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

// Appends the escaped text; quote_marks also escapes '\' and '"'. Stops after `characters`
// characters and gives back how many bytes it took.
std::size_t AppendEscaped(std::string& out, std::string_view text, bool quote_marks,
                          std::size_t characters) {
    std::size_t at = 0;
    // Each malformed byte counts as one character toward the limit.
    for (std::size_t count = 0; at < text.size() && count < characters; ++count) {
        char32_t point = 0;
        const std::size_t length = Utf8Character(text.substr(at), point);
        // Only the one bad byte is escaped, and decoding starts again at the next, so valid text
        // after it is kept.
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        // Line breaks and tabs are C0 controls too, so they become \x0A and \x09 and the result
        // stays on one line.
        if (point < 0x20 || point == 0x7F) {
            AppendHex(out, "\\x", point, 2);
        } else if ((point >= 0x80 && point <= 0x9F) || IsDirectionMark(point)) {
            AppendHex(out, "\\u", point, 4);
        } else if (quote_marks && (point == '\\' || point == '"')) {
            out += '\\';
            out += static_cast<char>(point);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    // This is fewer than text.size() only when the character limit cut the text.
    return at;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Every character takes at least one byte, so a limit of text.size() characters never cuts.
    AppendEscaped(out, text, false, text.size());
    return out;
}

std::string QuoteValue(std::string_view text) {
    std::string out = "\"";
    const std::size_t taken = AppendEscaped(out, text, true, QuotedCharacters);
    // A 100-byte ASCII value shows its first 40 characters, "…", the closing quote, then " (100
    // bytes)".
    if (taken < text.size()) out += "…";
    out += '"';
    if (taken < text.size()) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

namespace {

std::string ReportLine(std::string_view message) {
    return "mirdova: " + EscapeControls(message) + "\n";
}

}  // namespace

void PrintReport(std::string_view message) {
    const std::string line = ReportLine(message);
    // The line goes out in one write and is flushed at once rather than held in a buffer.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void PrintReport(std::ostream& to, std::string_view message) {
    to << ReportLine(message);
}

namespace {

std::string LimitText(rlim_t limit) {
    return limit == RLIM_INFINITY ? "no limit" : std::to_string(limit);
}

}  // namespace

std::string ResourceShortage() {
    // Opened and closed again: how many more descriptors the program could have.
    std::vector<int> opened;
    int shortage_errno = 0;
    while (opened.size() < FreeDescriptorsNeeded) {
        // O_CLOEXEC keeps these probe descriptors out of any program started by exec in the
        // meantime.
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            shortage_errno = errno;
            break;
        }
        opened.push_back(fd);
    }
    // All are closed before the report is built, so the probe leaves the count as it found it.
    for (int fd : opened) close(fd);
    // Only the per-process (EMFILE) and system-wide (ENFILE) limits count as a shortage; any other
    // failure, or eight successful opens, goes on to the memory probe.
    if (shortage_errno == EMFILE || shortage_errno == ENFILE) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const std::string free_text =
            opened.empty() ? "no free file descriptors"
            : opened.size() == 1
                ? "only 1 free file descriptor"
                : "only " + std::to_string(opened.size()) + " free file descriptors";
        if (shortage_errno == ENFILE)
            return "the system has run out of file descriptors (" + free_text + " left)";
        return "the program has " + free_text + " left: it may have " + LimitText(limit.rlim_cur) +
               " open at once (ulimit -n); allow more, such as 1024";
    }

    // MAP_NORESERVE asks for 64 MiB of address space without reserving swap, so this probes the
    // room left under RLIMIT_AS.
    void* probe = mmap(nullptr, MemoryProbeBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        return "the program is short of memory: " + std::to_string(MemoryProbeBytes >> 20) +
               " MiB more cannot be had (its address space may be " +
               (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited")
                                                : std::to_string(limit.rlim_cur >> 20) + " MiB") +
               ", ulimit -v)";
    }
    // The probe is released at once; the empty result means neither resource is short.
    munmap(probe, MemoryProbeBytes);
    return {};
}
