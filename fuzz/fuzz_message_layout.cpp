// Arbitrary bytes as the text of a message box, of any length up to the settings file's bound:
// the input's first four bytes choose the box's width, the number of lines that fit and how
// often the rest is repeated to make the text. The lines must fit the width and the number of
// lines, hold the text's own bytes in order, lose nothing when the text is not cut, and cost a
// bounded number of measurements per byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/settings.hpp"
#include "text/text_layout.hpp"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_message_layout: %s\n", what);
    std::abort();
}

// Widths of 0 to 11 pixels, spread over the code points, the blank and the ellipsis among them.
int Advance(char32_t point) {
    return static_cast<int>((static_cast<std::uint32_t>(point) * 2654435761u) >> 28) % 12;
}

// The width of a line as the layout counts it: at least 1 a character, a malformed byte one.
long Width(std::string_view line, std::size_t& characters) {
    long width = 0;
    characters = 0;
    for (std::size_t at = 0; at < line.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(line[at]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        char32_t point = U'\uFFFD';
        if (length != 0 && length <= line.size() - at) {
            point = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t i = 1; i < length && point != U'\uFFFD'; ++i) {
                const auto next = static_cast<unsigned char>(line[at + i]);
                point = (next & 0xC0) == 0x80 ? (point << 6) | (next & 0x3F) : U'\uFFFD';
            }
        }
        if (length == 0 || length > line.size() - at || point == U'\uFFFD') length = 1;
        width += std::max(Advance(point), 1);
        at += length;
    }
    return width;
}

std::size_t Shown(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += c != ' ' && c != '\n';
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = 1 + (data[0] | (data[1] & 0x03) << 8);  // 1 to 1024 pixels
    const std::size_t max_lines = 1 + data[2] % 64;
    const std::size_t repeats = 1 + data[3];
    const std::string_view piece(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string text;
    for (std::size_t i = 0; i < repeats && text.size() + piece.size() <= MaxSettingsFileBytes; ++i)
        text += piece;

    long measured = 0;
    const WrappedText wrapped = WrapText(text, width, max_lines, [&](char32_t point) {
        ++measured;
        return Advance(point);
    });

    if (wrapped.Lines.empty() || wrapped.Lines.size() > max_lines) Fail("too many or no lines");
    if (measured > 4 * static_cast<long>(text.size()) + 8)
        Fail("more measurements than the text's length allows");
    std::size_t from = 0;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < wrapped.Lines.size(); ++i) {
        std::string_view line = wrapped.Lines[i];
        std::size_t characters = 0;
        if (Width(line, characters) > width && characters > 1) Fail("a line wider than the box");
        if (line.find('\n') != std::string_view::npos) Fail("a line break inside a line");
        if (wrapped.Cut && i + 1 == wrapped.Lines.size()) {
            if (!line.ends_with("\u2026")) Fail("a cut text without the ellipsis");
            line.remove_suffix(std::string_view("\u2026").size());
        }
        const std::size_t found = text.find(line, from);
        if (found == std::string::npos) Fail("a line that is not the text's, in order");
        from = found + line.size();
        shown += Shown(line);
    }
    if (!wrapped.Cut && shown != Shown(text)) Fail("an uncut text lost characters");
    return 0;
}
