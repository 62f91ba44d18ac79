// Picture files: the header check, then the pixels decoded a few rows at a time into the picture.
#include "system/bmp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error.hpp"
#include "system/bmp_rle.hpp"

namespace {

constexpr std::int64_t FileHeaderBytes = 14;
constexpr std::int64_t CoreHeaderBytes = 12;  // the old OS/2 header, 16-bit sizes
constexpr std::int64_t InfoHeaderBytes = 40;  // the first part of every later header
constexpr std::int64_t Os2HeaderBytes = 64;   // OS/2 2.x: no masks, whatever the compression
constexpr std::int64_t MostMaskBytes = 16;    // red, green, blue and alpha masks
constexpr int PaletteEntries = 256;           // read whatever the header says
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

std::uint32_t U16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr) return path;
    return std::string(folder) + "/" + path;
}

// Reads exactly count bytes from offset; false on a read error or a file that got shorter.
bool ReadAt(int fd, std::uint8_t* into, std::int64_t count, std::int64_t offset) {
    while (count > 0) {
        const ssize_t got = pread(fd, into, static_cast<std::size_t>(count), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        count -= got;
        offset += got;
    }
    return true;
}

struct FileCloser {
    int Fd;
    ~FileCloser() { close(Fd); }
};

// What the headers say of the pixels, once checked against the file.
struct PixelLayout {
    int Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0;                 // as stored: 1, 2, 4, 8, 16 (also for 12 and 15), 24, 32
    int Rle = 0;                  // 8 or 4 for run-length coded indexes, else 0
    bool RedFirst = false;        // 24 bits with red in the first byte
    std::int64_t Offset = 0;      // of the first row in the file, or of the coded data
    std::int64_t RowBytes = 0;    // padded to 4 bytes
    std::vector<Pixel> Palette;   // at 8 bits and fewer
    std::uint32_t Masks[3] = {};  // red, green, blue at 16 and 32 bits
};

// The masks that bit fields of 0 stand for, by the bits per pixel in the file.
void MasksForZero(int file_bits, std::uint32_t (&masks)[3]) {
    static constexpr std::uint32_t Table[][3] = {{0xF00, 0xF0, 0xF},     // 12: 4-4-4
                                                 {0x7C00, 0x3E0, 0x1F},  // 15: 5-5-5
                                                 {0xF800, 0x7E0, 0x1F},  // 16: 5-6-5
                                                 {0xFF0000, 0xFF00, 0xFF}};
    const int row = file_bits == 12 ? 0 : file_bits == 15 ? 1 : file_bits == 16 ? 2 : 3;
    std::copy(Table[row], Table[row] + 3, masks);
}

// The layout of the pixels, read from the file's headers. Throws the reason (without the file
// name) when they do not fit the file.
PixelLayout CheckHeaders(int fd, std::int64_t file_size) {
    const auto fail = [](const std::string& reason) { throw RunError(reason); };
    const auto sizes = [file_size](std::int64_t needs) {
        return " (file has " + std::to_string(file_size) + " bytes, needs " +
               std::to_string(needs) + ")";
    };
    std::uint8_t head[FileHeaderBytes + InfoHeaderBytes + MostMaskBytes] = {};
    const std::int64_t head_bytes = std::min<std::int64_t>(file_size, sizeof head);
    errno = 0;
    if (!ReadAt(fd, head, head_bytes, 0)) fail(errno ? std::strerror(errno) : "file got shorter");
    if (file_size < 2 || head[0] != 'B' || head[1] != 'M')
        fail("not a BMP file (no \"BM\" signature)");
    if (file_size < FileHeaderBytes + 4) fail("truncated header" + sizes(FileHeaderBytes + 4));

    // Any header of 40 bytes or more begins as the 40-byte one; what lies beyond the masks is
    // not read.
    const std::int64_t info_size = U32(head + 14);
    if (info_size != CoreHeaderBytes && info_size < InfoHeaderBytes)
        fail("unsupported header size " + std::to_string(info_size));
    const std::uint8_t* info = head + FileHeaderBytes;
    std::int64_t width, height, bits;
    std::uint32_t compression = BI_RGB, colours_used = 0;
    std::uint32_t masks[3] = {};
    if (info_size == CoreHeaderBytes) {
        if (head_bytes < FileHeaderBytes + CoreHeaderBytes)
            fail("truncated header" + sizes(FileHeaderBytes + CoreHeaderBytes));
        width = U16(info + 4);
        height = U16(info + 6);
        bits = U16(info + 10);
    } else {
        if (head_bytes < FileHeaderBytes + InfoHeaderBytes)
            fail("truncated header" + sizes(FileHeaderBytes + InfoHeaderBytes));
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        bits = U16(info + 14);
        compression = U32(info + 16);
        colours_used = U32(info + 32);
        // The masks follow the 40 bytes: inside a header of 52 bytes or more, or after a 40-byte
        // one with bit fields. Read with bit fields only, but a longer header must hold them.
        std::int64_t mask_bytes = 0;
        if (info_size != Os2HeaderBytes) {
            if (compression == BI_BITFIELDS || info_size >= 52) mask_bytes = 12;
            if (info_size >= 56) mask_bytes = 16;
        }
        if (head_bytes < FileHeaderBytes + InfoHeaderBytes + mask_bytes)
            fail("truncated header" + sizes(FileHeaderBytes + InfoHeaderBytes + mask_bytes));
        if (compression == BI_BITFIELDS && info_size != Os2HeaderBytes) {
            for (int i = 0; i < 3; ++i) masks[i] = U32(info + InfoHeaderBytes + 4 * i);
        }
    }
    const std::string size_text = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height == 0) fail("width and height must be above 0, not " + size_text);
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width > MaxPictureSide || height > MaxPictureSide) {
        fail("size " + size_text + " is larger than " + std::to_string(MaxPictureSide) +
             " pixels a side");
    }
    if (width * height > MaxPicturePixels) fail("size " + size_text + " is more than 64 Mi pixels");
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12 && bits != 15 &&
        bits != 16 && bits != 24 && bits != 32) {
        fail("unsupported number of bits per pixel: " + std::to_string(bits));
    }
    const auto unsupported = [&](const std::string& what) {
        fail("unsupported " + what + " at " + std::to_string(bits) + " bits per pixel");
    };

    PixelLayout layout;
    layout.Rle = compression == BI_RLE8 ? 8 : compression == BI_RLE4 ? 4 : 0;
    if (bits <= 8) {
        // Bit fields of 0 leave the pixels indexes; others would make them colours.
        if (compression == BI_BITFIELDS && masks[0] != 0) unsupported("bit fields");
        // 256 entries, whatever the header says, from the end of the header on; those past the
        // end of the file are white. Only the first colours_used are the palette.
        const std::int64_t entry = info_size == CoreHeaderBytes ? 3 : 4;
        const std::int64_t start = FileHeaderBytes + info_size;
        std::uint8_t colours[PaletteEntries * 4];
        std::memset(colours, 0xFF, sizeof colours);
        const std::int64_t present =
            std::clamp<std::int64_t>(file_size - start, 0, PaletteEntries * entry);
        errno = 0;
        if (!ReadAt(fd, colours, present, start))
            fail(errno ? std::strerror(errno) : "file got shorter");
        const int count = colours_used == 0 || colours_used > PaletteEntries
                              ? PaletteEntries
                              : static_cast<int>(colours_used);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* colour = colours + i * entry;
            layout.Palette.push_back(Pixel{colour[2]} << 16 | Pixel{colour[1]} << 8 | colour[0]);
        }
    } else if (layout.Rle != 0) {
        unsupported("compression " + std::to_string(compression));
    } else if (compression == BI_RGB) {
        MasksForZero(bits == 16 ? 15 : static_cast<int>(bits), layout.Masks);
    } else if (masks[0] == 0) {
        // Bit fields of 0, or a compression that only says where the masks would be: the
        // masks that 0 stands for.
        MasksForZero(static_cast<int>(bits), layout.Masks);
    } else if (bits == 24) {
        if (masks[0] != 0xFF && masks[0] != 0xFF0000) unsupported("bit fields");
        layout.RedFirst = masks[0] == 0xFF;
    } else {
        std::copy(masks, masks + 3, layout.Masks);
    }

    const std::int64_t offset = U32(head + 10);
    const int stored_bits = bits == 12 || bits == 15 ? 16 : static_cast<int>(bits);
    const std::int64_t row_bytes = (width * stored_bits + 31) / 32 * 4;
    // The last row's padding may be missing at fewer than 8 bits. Coded pixels end with
    // their end mark, wherever that is.
    const std::int64_t needs = layout.Rle != 0 ? offset + 2
                               : stored_bits < 8
                                   ? offset + row_bytes * (height - 1) + (width * bits + 7) / 8
                                   : offset + row_bytes * height;
    if (needs > file_size) fail("truncated pixel data" + sizes(needs));
    layout.Width = static_cast<int>(width);
    layout.Height = static_cast<int>(height);
    layout.TopDown = top_down;
    layout.Bits = stored_bits;
    layout.Offset = offset;
    layout.RowBytes = row_bytes;
    return layout;
}

// One colour channel of a bit-field pixel as 0 to 255: a channel of at most 8 bits scaled to
// the nearest; a wider one cut to its top 8 bits (truncated, not rounded: 0x3FF of a 10-bit
// channel is 255, and so is 0x3FC).
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0) {
        const int bits = mask ? std::bit_width(mask >> shift_) : 0;
        // Wider than 8 bits: the top 8; narrower: a table, at most 256 entries.
        narrow_ = bits <= 8;
        drop_ = bits > 8 ? bits - 8 : 0;
        if (narrow_ && bits > 0) {
            const std::uint32_t most = (1u << bits) - 1;
            for (std::uint32_t v = 0; v <= most; ++v) scaled_[v] = (v * 255 + most / 2) / most;
        }
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask_) >> shift_;
        return narrow_ ? scaled_[value] : (value >> drop_) & 0xFF;
    }

private:
    std::uint32_t mask_;
    int shift_;
    bool narrow_ = true;
    int drop_ = 0;
    std::uint8_t scaled_[256] = {};
};

// Decodes one row as stored in the file into a row of pixels; false when a palette index lies
// outside the palette, with the index in bad_index.
bool DecodeRow(const PixelLayout& layout, const Channel (&channels)[3], const std::uint8_t* from,
               Pixel* to, std::uint32_t& bad_index) {
    const int width = layout.Width;
    switch (layout.Bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int bits = layout.Bits;
            const int per_byte = 8 / bits;
            const std::uint32_t colours = static_cast<std::uint32_t>(layout.Palette.size());
            const Pixel* palette = layout.Palette.data();
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % per_byte + 1);
                const std::uint32_t index = (from[x / per_byte] >> shift) & ((1u << bits) - 1);
                if (index >= colours) {
                    bad_index = index;
                    return false;
                }
                to[x] = palette[index];
            }
            return true;
        }
        case 16:
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = U16(from + 2 * x);
                to[x] = channels[0](p) << 16 | channels[1](p) << 8 | channels[2](p);
            }
            return true;
        case 24:
            if (layout.RedFirst) {
                for (int x = 0; x < width; ++x, from += 3)
                    to[x] = Pixel{from[0]} << 16 | Pixel{from[1]} << 8 | from[2];
            } else {
                for (int x = 0; x < width; ++x, from += 3)
                    to[x] = Pixel{from[2]} << 16 | Pixel{from[1]} << 8 | from[0];
            }
            return true;
        default:  // 32
            if (layout.Masks[0] == 0xFF0000 && layout.Masks[1] == 0xFF00 &&
                layout.Masks[2] == 0xFF) {
                for (int x = 0; x < width; ++x) to[x] = U32(from + 4 * x) & 0x00FFFFFF;
            } else {
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t p = U32(from + 4 * x);
                    to[x] = channels[0](p) << 16 | channels[1](p) << 8 | channels[2](p);
                }
            }
            return true;
    }
}

// The rows read at a time: about 1 MiB, at least one row.
constexpr std::int64_t ChunkBytes = std::int64_t{1} << 20;

}  // namespace

void LoadBmpFile(const std::string& path, Picture& into) {
    const std::string full_path = FullPath(path);
    const auto fail = [&full_path](const std::string& reason) {
        throw RunError("cannot load picture file \"" + full_path + "\": " + reason);
    };

    // Non-blocking, so that a FIFO at the path cannot hold the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(std::strerror(errno));
    const FileCloser closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0) fail(std::strerror(errno));
    if (S_ISDIR(status.st_mode)) fail("is a directory");
    if (!S_ISREG(status.st_mode)) fail("not a regular file");
    const std::int64_t file_size = status.st_size;
    if (file_size == 0) fail("empty file");

    PixelLayout layout;
    try {
        layout = CheckHeaders(fd, file_size);
    } catch (const RunError& error) {
        fail(error.what());
    }

    // Decoded straight into the picture from a buffer of a few rows: the memory it takes is the
    // picture's, and the old picture goes first, so that two large frames never meet.
    if (into.Width() != layout.Width || into.Height() != layout.Height) {
        into = Picture();
        into = Picture(layout.Width, layout.Height);
    }
    if (layout.Rle != 0) {
        try {
            DecodeRle(fd, layout.Offset, layout.Rle, layout.Palette, into);
        } catch (const RunError& error) {
            fail(error.what());
        }
        return;
    }
    const Channel channels[3] = {Channel(layout.Masks[0]), Channel(layout.Masks[1]),
                                 Channel(layout.Masks[2])};
    const std::int64_t rows_per_chunk = std::max<std::int64_t>(1, ChunkBytes / layout.RowBytes);
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(
        std::min<std::int64_t>(rows_per_chunk, layout.Height) * layout.RowBytes));
    for (int first = 0; first < layout.Height; first += static_cast<int>(rows_per_chunk)) {
        const int rows =
            static_cast<int>(std::min<std::int64_t>(rows_per_chunk, layout.Height - first));
        // The last row's padding may lie past the end of the file (checked with the headers).
        const std::int64_t start = layout.Offset + first * layout.RowBytes;
        const std::int64_t bytes = std::min(rows * layout.RowBytes, file_size - start);
        errno = 0;
        if (!ReadAt(fd, chunk.data(), bytes, start))
            fail(errno ? std::strerror(errno) : "file got shorter");
        std::fill(chunk.begin() + bytes, chunk.begin() + rows * layout.RowBytes, 0);
        for (int r = 0; r < rows; ++r) {
            const int row = first + r;  // in the file's order
            const int y = layout.TopDown ? row : layout.Height - 1 - row;
            std::uint32_t bad_index = 0;
            if (!DecodeRow(layout, channels, chunk.data() + r * layout.RowBytes, into.Row(y),
                           bad_index))
                fail(OutsidePalette(y, bad_index, layout.Palette.size()));
        }
    }
}
