// Line breaking for the message box: each character is measured a bounded number of times, and
// the work stops once the lines that fit are full.
#include "text/text_layout.hpp"

#include <algorithm>

namespace {

// The code point at the start of the text and its length in bytes; a byte that starts no
// well-formed character is one character of its own.
char32_t NextCharacter(std::string_view text, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
    if (length == 0 || length > text.size()) {
        length = 1;
        return U'\uFFFD';
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return U'\uFFFD';
        }
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

class LineBreaker {
public:
    LineBreaker(std::string_view text, int width, std::size_t max_lines,
                const CharacterAdvance& advance)
        : text_(text),
          width_(std::max(width, 1)),
          max_lines_(std::max<std::size_t>(max_lines, 1)),
          advance_(advance) {}

    WrappedText Run() {
        while (at_ < text_.size() && !result_.Cut) {
            const char c = text_[at_];
            if (c == '\n') {
                ++at_;
                spaces_ = 0;
                Break();
            } else if (c == ' ') {
                ++at_;
                // More blanks than the line has pixels never fit.
                spaces_ = std::min(spaces_ + 1, width_ + 1);
            } else {
                PlaceWord();
            }
        }
        if (result_.Cut) {
            EndWithEllipsis();
        } else {
            result_.Lines.push_back(std::move(line_));
        }
        return std::move(result_);
    }

private:
    int Advance(char32_t point) { return std::max(advance_(point), 1); }

    // Ends the current line; false (and the text cut) when it was the last that fits.
    bool Break() {
        if (result_.Lines.size() + 1 >= max_lines_) {
            result_.Cut = true;
            return false;
        }
        result_.Lines.push_back(std::move(line_));
        line_.clear();
        line_width_ = 0;
        return true;
    }

    // The word at at_ (up to a blank or a line break): on this line after the blanks before it
    // when it fits, else on the next line, cut into pieces when wider than a line.
    void PlaceWord() {
        const int space_width = spaces_ > 0 ? spaces_ * Advance(U' ') : 0;
        const int room = width_ - line_width_ - space_width;
        // Measured only as far as decides where it goes.
        int word_width = 0;
        std::size_t end = at_;
        while (end < text_.size() && text_[end] != ' ' && text_[end] != '\n' &&
               word_width <= width_) {
            std::size_t length = 0;
            word_width += Advance(NextCharacter(text_.substr(end), length));
            end += length;
        }
        const bool whole = end >= text_.size() || text_[end] == ' ' || text_[end] == '\n';
        if (whole && word_width <= room) {
            line_.append(spaces_, ' ');
            line_.append(text_.substr(at_, end - at_));
            line_width_ += space_width + word_width;
            at_ = end;
            spaces_ = 0;
            return;
        }
        spaces_ = 0;
        if (!line_.empty() && !Break()) return;
        // On a line of its own: as many characters as fit, at least one, then the next line.
        for (;;) {
            std::size_t piece_end = at_;
            int piece_width = 0;
            while (piece_end < text_.size() && text_[piece_end] != ' ' &&
                   text_[piece_end] != '\n') {
                std::size_t length = 0;
                const int w = Advance(NextCharacter(text_.substr(piece_end), length));
                if (piece_end > at_ && piece_width + w > width_) break;
                piece_width += w;
                piece_end += length;
            }
            line_.assign(text_.substr(at_, piece_end - at_));
            line_width_ = piece_width;
            at_ = piece_end;
            if (at_ >= text_.size() || text_[at_] == ' ' || text_[at_] == '\n') return;
            if (!Break()) return;
        }
    }

    // The last line that fits, with "…" after as much of it as leaves room for that.
    void EndWithEllipsis() {
        const int ellipsis = Advance(Ellipsis);
        std::string_view kept = line_;
        std::vector<std::pair<std::size_t, int>> ends;  // byte end and width of each character
        int total = 0;
        for (std::size_t at = 0; at < kept.size();) {
            std::size_t length = 0;
            total += Advance(NextCharacter(kept.substr(at), length));
            at += length;
            ends.emplace_back(at, total);
        }
        std::size_t keep = 0;
        for (const auto& [end, w] : ends) {
            if (w + ellipsis > width_) break;
            keep = end;
        }
        std::string last(kept.substr(0, keep));
        while (!last.empty() && last.back() == ' ') last.pop_back();
        last += "\u2026";
        result_.Lines.push_back(std::move(last));
    }

    std::string_view text_;
    int width_;
    std::size_t max_lines_;
    const CharacterAdvance& advance_;
    WrappedText result_;
    std::size_t at_ = 0;
    std::string line_;
    int line_width_ = 0;
    int spaces_ = 0;  // blanks read since the last word on this line
};

}  // namespace

WrappedText WrapText(std::string_view utf8, int width, std::size_t max_lines,
                     const CharacterAdvance& advance) {
    return LineBreaker(utf8, width, max_lines, advance).Run();
}
