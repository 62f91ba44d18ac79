// Run-length coded picture files: RLE8 and RLE4 indexes decoded into a picture.
#include "system/bmp_rle.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/error.hpp"

std::string OutsidePalette(int y, std::uint32_t index, std::size_t colours) {
    return "a pixel of row " + std::to_string(y) + " has the colour " + std::to_string(index) +
           ", outside the palette of " + std::to_string(colours) +
           (colours == 1 ? " colour" : " colours");
}

namespace {

// The file's bytes from an offset on, one at a time, read a chunk at a time.
class ByteStream {
public:
    ByteStream(int fd, std::int64_t offset) : fd_(fd), offset_(offset), buffer_(64 * 1024) {}
    // False at the end of the file.
    bool Next(std::uint8_t& byte) {
        if (at_ == size_) {
            ssize_t got;
            do got = pread(fd_, buffer_.data(), buffer_.size(), offset_);
            while (got < 0 && errno == EINTR);
            if (got <= 0) return false;
            offset_ += got;
            size_ = static_cast<std::size_t>(got);
            at_ = 0;
        }
        byte = buffer_[at_++];
        return true;
    }

private:
    int fd_;
    std::int64_t offset_;
    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0, at_ = 0;
};

}  // namespace

void DecodeRle(int fd, std::int64_t offset, int rle, const std::vector<Pixel>& palette,
               Picture& into) {
    const auto fail = [](const std::string& reason) { throw RunError(reason); };
    const std::string name = rle == 8 ? "RLE8" : "RLE4";
    const auto ended = [&] {
        fail("truncated pixel data: the " + name + " data ends without its end-of-bitmap escape");
    };
    const std::int64_t pitch = (into.Width() + 3) / 4 * 4;
    const std::int64_t places = pitch * into.Height();
    for (int y = 0; y < into.Height(); ++y) std::fill_n(into.Row(y), into.Width(), palette[0]);

    ByteStream data(fd, offset);
    std::int64_t row = into.Height() - 1;  // counted from the top
    std::int64_t column = 0;               // may run past the row
    // Draws count indexes, index(i) the i-th, from the present place on.
    const auto draw = [&](std::int64_t count, const auto& index) {
        const std::int64_t first = row * pitch + column;
        const std::int64_t begin = std::max<std::int64_t>(first, 0);
        const std::int64_t end = std::min(first + count, places);
        for (std::int64_t place = begin; place < end; ++place) {
            const std::int64_t x = place % pitch, y = place / pitch;
            if (x >= into.Width()) continue;
            const std::uint32_t value = index(place - first);
            if (value >= palette.size())
                fail(OutsidePalette(static_cast<int>(y), value, palette.size()));
            into.Row(static_cast<int>(y))[x] = palette[value];
        }
        column += count;
    };
    std::uint8_t count, value;
    for (;;) {
        if (!data.Next(count)) ended();
        if (count != 0) {  // a run of one index (RLE8) or of two in turn (RLE4)
            if (!data.Next(value)) ended();
            if (rle == 8) {
                draw(count, [&](std::int64_t) { return std::uint32_t{value}; });
            } else {
                draw(count, [&](std::int64_t i) {
                    return std::uint32_t(i % 2 == 0 ? value >> 4 : value & 0xF);
                });
            }
            continue;
        }
        if (!data.Next(count)) ended();
        if (count == 0) {  // end of line
            column = 0;
            --row;
        } else if (count == 1) {  // end of bitmap
            return;
        } else if (count == 2) {  // delta: right, then up
            if (!data.Next(value)) ended();
            column += value;
            if (!data.Next(value)) ended();
            row -= value;
        } else {  // count indexes as they stand, padded to a 16-bit boundary
            const int bytes = rle == 8 ? count : (count + 1) / 2;
            std::uint8_t stored[256];
            for (int i = 0; i < bytes; ++i)
                if (!data.Next(stored[i])) ended();
            if (bytes % 2 == 1 && !data.Next(value)) ended();
            if (rle == 8) {
                draw(count, [&](std::int64_t i) { return std::uint32_t{stored[i]}; });
            } else {
                draw(count, [&](std::int64_t i) {
                    const std::uint8_t both = stored[i / 2];
                    return std::uint32_t(i % 2 == 0 ? both >> 4 : both & 0xF);
                });
            }
        }
    }
}
