// Picture files against SDL's own BMP decoder: a corpus generated here of every kind of bitmap
// it reads (every header size, 1 to 32 bits, bit fields and masks of 0, run-length coding,
// short palettes, pixel data at odd offsets) decodes to the same pixels, and what it refuses
// the loader refuses too.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "support/sdl_bmp.hpp"
#include "support/temp_folder.hpp"
#include "system/bmp.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes low byte first: Append(b, 0x1234, 2) pushes 0x34, then 0x12.
void Append(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// One generated file.
struct FileShape {
    int Header = 40;  // the info header's size
    int Bits = 8;
    std::uint32_t Compression = 0;
    // Written inside the header for sizes 52 and up, except 64.
    std::uint32_t Masks[3] = {};  // written after the 40 bytes where a header holds them
    bool MasksAfter = false;      // a 40-byte header followed by the masks (bit fields)
    int Width = 5, Height = 3;    // a negative height is top-down
    std::uint32_t ColoursUsed = 0;
    int Palette = 0;              // entries written
    std::uint32_t Indexes = 256;  // pixel indexes stay below this
    bool OffsetZero = false;      // bfOffBits 0: the pixels read from the file's start
    // Bytes are cut after the size field is written, so the field still counts them.
    std::int64_t Cut = 0;         // bytes cut off the end
    const char* Note = "";
};

// The rows as stored: (width * bits) rounded up to 4 bytes, 12 and 15 bits stored in 16.
Bytes RandomRows(const FileShape& shape, std::mt19937& random) {
    const int stored = shape.Bits == 12 || shape.Bits == 15 ? 16 : shape.Bits;
    // For example, width 5 at 24 bits is 120 bits, and (120 + 31) / 32 * 4 gives 16 bytes. Width
    // 13 at 1 bit gives 4 bytes.
    const std::size_t row_bytes = (std::size_t(shape.Width) * stored + 31) / 32 * 4;
    const int height = std::abs(shape.Height);
    Bytes rows(row_bytes * height);
    // Every byte starts random, and padding and deeper pixels stay that way. Indexed pixels are
    // rewritten below, so they stay under Indexes.
    for (auto& b : rows) b = random() & 0xFF;
    if (shape.Bits == 1 || shape.Bits == 2 || shape.Bits == 4 || shape.Bits == 8) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < shape.Width; ++x) {
                const std::size_t at = y * row_bytes + x * shape.Bits / 8;
                // The leftmost pixel takes the high bits. At 4 bits, x = 0 gives shift 4 in byte
                // 0, and x = 1 gives shift 0 in the same byte.
                const int shift = 8 - shape.Bits * (x % (8 / shape.Bits) + 1);
                const unsigned most = 1u << shape.Bits;
                // The bound is the smaller of Indexes and 1 << Bits, so the default 256 at 1 bit
                // still gives only 0 or 1.
                const unsigned index = random() % std::min(shape.Indexes, most);
                rows[at] =
                    static_cast<std::uint8_t>((rows[at] & ~((most - 1) << shift)) | index << shift);
            }
        }
    }
    return rows;
}

// A run-length coded stream of runs, literal stretches, line ends and deltas, some of them
// past the picture's edges, ended by the end-of-bitmap escape.
Bytes RandomRle(const FileShape& shape, std::mt19937& random) {
    // In RLE4 a byte holds two 4-bit indexes, high one first, and each stays below min(Indexes,
    // 16).
    const bool rle4 = shape.Compression == 2;
    const auto index = [&] {
        const unsigned value = random() % std::min(shape.Indexes, rle4 ? 16u : 256u);
        return rle4 ? value << 4 | (random() % std::min(shape.Indexes, 16u)) : value;
    };
    Bytes b;
    for (int op = 0; op < 40; ++op) {
        // Two of the six choices are runs, one is a literal stretch, two are line ends and one is
        // a delta.
        switch (random() % 6) {
            case 0:
            case 1:
                // Runs are 1 to 6 long, but every seventh op allows up to 255, which runs past the
                // row's end.
                b.push_back(1 + random() % (op % 7 == 0 ? 255 : 6));
                b.push_back(static_cast<std::uint8_t>(index()));
                break;
            case 2: {
                // Counts are 3 to 7, or up to 42 at every fifth op. In RLE4 two pixels share a
                // byte, so count 5 takes 3 bytes, plus one pad byte to keep the stretch even.
                const int count = 3 + random() % (op % 5 == 0 ? 40 : 5);
                b.push_back(0);
                b.push_back(count);
                const int bytes = rle4 ? (count + 1) / 2 : count;
                for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(index()));
                if (bytes % 2) b.push_back(0);
                break;
            }
            case 3:
            case 4:
                b.push_back(0);
                b.push_back(0);
                break;
            default:
                // A delta escape then moves by 0 to 3 columns and 0 to 1 rows.
                b.push_back(0);
                b.push_back(2);
                b.push_back(random() % 4);
                b.push_back(random() % 2);
        }
    }
    // The end escape is always last, so a Cut of 2 removes it whole and a Cut of 1 leaves half of
    // it.
    b.push_back(0);
    b.push_back(1);
    return b;
}

Bytes MakeFile(const FileShape& shape, std::mt19937& random) {
    Bytes info;
    // The 12-byte header stores the sizes in 2 bytes and has no compression field.
    if (shape.Header == 12) {
        Append(info, 12, 4);
        Append(info, shape.Width, 2);
        Append(info, shape.Height, 2);
        Append(info, 1, 2);
        Append(info, shape.Bits, 2);
    } else {
        Append(info, shape.Header, 4);
        Append(info, shape.Width, 4);
        // A negative height is stored as its two's complement.
        Append(info, static_cast<std::uint32_t>(shape.Height), 4);
        Append(info, 1, 2);
        Append(info, shape.Bits, 2);
        Append(info, shape.Compression, 4);
        Append(info, 0, 4);
        Append(info, 2835, 4);
        Append(info, 2835, 4);
        Append(info, shape.ColoursUsed, 4);
        Append(info, 0, 4);
        // Sizes 52 and up, except 64, carry the three masks, and sizes 56 and up also carry a zero
        // alpha mask. Random bytes then fill up to Header: 108 gets 40 + 12 + 4 bytes, then 52
        // random ones.
        for (std::uint32_t mask : shape.Masks)
            if (shape.Header >= 52 && shape.Header != 64) Append(info, mask, 4);
        if (shape.Header >= 56 && shape.Header != 64) Append(info, 0, 4);  // no alpha
        while (info.size() < std::size_t(shape.Header)) info.push_back(random() & 0xFF);
        // These masks come after the whole header and before the palette.
        if (shape.MasksAfter)
            for (std::uint32_t mask : shape.Masks) Append(info, mask, 4);
    }
    for (int i = 0; i < shape.Palette; ++i) {
        for (int c = 0; c < 3; ++c) info.push_back(random() & 0xFF);
        // Palette entries are 3 bytes after a 12-byte header and 4 bytes otherwise.
        if (shape.Header != 12) info.push_back(0);
    }
    const bool rle = shape.Compression == 1 || shape.Compression == 2;
    const Bytes pixels = rle ? RandomRle(shape, random) : RandomRows(shape, random);
    Bytes file = {'B', 'M'};
    // The 14 bytes of the file header plus the info header and palette. The file size field adds
    // the pixels to this.
    const std::uint32_t offset = 14 + static_cast<std::uint32_t>(info.size());
    Append(file, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    Append(file, 0, 4);
    Append(file, shape.OffsetZero ? 0 : offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.resize(file.size() - shape.Cut);
    return file;
}

// The shapes of the corpus: every kind, at a few sizes, bottom-up and top-down.
std::vector<FileShape> Corpus() {
    std::vector<FileShape> kinds;
    const auto add = [&](FileShape shape) { kinds.push_back(shape); };
    for (int header : {12, 40, 52, 56, 64, 108, 124}) {
        for (int bits : {1, 2, 4, 8}) {
            const int full = 1 << bits;
            add({.Header = header, .Bits = bits, .Palette = full, .Note = "full palette"});
            if (header != 12) {
                // ColoursUsed is half the full palette plus one, with indexes kept below it. At 8
                // bits that is 129 entries.
                add({.Header = header,
                     .Bits = bits,
                     .ColoursUsed = std::uint32_t(full / 2 + 1),
                     .Palette = full / 2 + 1,
                     .Indexes = std::uint32_t(full / 2 + 1),
                     .Note = "colours used"});
                // A short palette with the pixels right after it: the rest of the 256 entries
                // come from the pixels.
                add({.Header = header, .Bits = bits, .Palette = 2, .Note = "short palette"});
                add({.Header = header,
                     .Bits = bits,
                     .ColoursUsed = 1000,
                     .Palette = full,
                     .Note = "colours used above 256"});
            }
        }
        for (int bits : {16, 24, 32}) add({.Header = header, .Bits = bits, .Note = "plain"});
        add({.Header = header, .Bits = 24, .OffsetZero = true, .Note = "offset 0"});
        add({.Header = header, .Bits = 8, .Palette = 256, .OffsetZero = true, .Note = "offset 0"});
        // The 12-byte header has no compression field, so none of the compressed kinds below apply
        // to it.
        if (header == 12) continue;
        add({.Header = header, .Bits = 15, .Note = "15 bits"});
        for (std::uint32_t compression : {1u, 2u}) {
            for (int bits : {4, 8}) {
                // RLE kinds keep these sizes, because the size loop below leaves compressed shapes
                // alone.
                add({.Header = header,
                     .Bits = bits,
                     .Compression = compression,
                     .Width = 9,
                     .Height = 7,
                     .Palette = 1 << bits,
                     .Note = "RLE"});
                add({.Header = header,
                     .Bits = bits,
                     .Compression = compression,
                     .Width = 6,
                     .Height = -5,
                     .Palette = 1 << bits,
                     .Note = "RLE top-down"});
            }
        }
        const bool in_header = header >= 52 && header != 64;
        const struct {
            int Bits;
            std::uint32_t R, G, B;
        } fields[] = {{16, 0xF800, 0x7E0, 0x1F},
                      {16, 0x7C00, 0x3E0, 0x1F},
                      {16, 0, 0, 0},
                      {16, 0x1F, 0x7E0, 0xF800},
                      {32, 0xFF0000, 0xFF00, 0xFF},
                      {32, 0xFF, 0xFF00, 0xFF0000},

                      {32, 0, 0, 0},

                      {24, 0xFF, 0xFF00, 0xFF0000},
                      {24, 0xFF0000, 0xFF00, 0xFF}};
        for (const auto& f : fields) {
            FileShape shape{
                .Header = header, .Bits = f.Bits, .Compression = 3, .Note = "bit fields"};
            shape.Masks[0] = f.R, shape.Masks[1] = f.G, shape.Masks[2] = f.B;
            shape.MasksAfter = !in_header;
            add(shape);
        }
        // Masks stay at their default of all zero.
        add({.Header = header, .Bits = 32, .Compression = 6, .Note = "alpha bit fields"});
        add({.Header = header, .Bits = 16, .Compression = 6, .Note = "alpha bit fields"});
    }
    // A 13-pixel row at 1 bit takes 2 bytes padded to 4, so cutting 2 bytes removes only the last
    // row's padding.
    add({.Bits = 1, .Width = 13, .Palette = 2, .Cut = 2, .Note = "last row's padding cut"});
    add({.Bits = 12, .Note = "12 bits"});
    std::vector<FileShape> corpus;
    for (const FileShape& kind : kinds) {
        // Each kind is made at three sizes, except RLE and cut kinds, which keep their own sizes.
        for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {37, 9}}) {
            FileShape shape = kind;
            if (kind.Compression != 1 && kind.Compression != 2 && kind.Cut == 0) {
                shape.Width = width;
                shape.Height = height;
            }
            corpus.push_back(shape);
            // The same shape with its row order flipped. An RLE kind made top-down is flipped to
            // bottom-up.
            shape.Height = -shape.Height;
            if (shape.Header != 12) corpus.push_back(shape);  // its sizes have no sign
        }
    }
    return corpus;
}

class BmpParityTest : public testing::Test {
protected:
    // The loader's picture; empty when it refuses the file, with its reason.
    Picture Loaded(const Bytes& bytes, std::string& reason) {
        // LoadBmpFile takes a path, so each call overwrites the same file in the fixture's folder.
        const std::string path = folder_.Path("corpus.bmp");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        Picture picture;
        try {
            LoadBmpFile(path, picture);
        } catch (const RunError& error) {
            reason = error.what();
            return {};
        }
        return picture;
    }

    const TempFolder folder_{"bmp_parity"};
};

// SDL rounds channels of fewer than 8 bits by repeating their bits where the loader takes the
// nearest value: at 12, 15 and 16 bits a channel may differ by one.
TEST_F(BmpParityTest, EveryKindSdlReadsDecodesToItsPixels) {
    // A fixed seed gives the same corpus on every run.
    std::mt19937 random(19);
    int read = 0;
    for (const FileShape& shape : Corpus()) {
        const Bytes bytes = MakeFile(shape, random);
        SCOPED_TRACE(std::string(shape.Note) + ": header " + std::to_string(shape.Header) + ", " +
                     std::to_string(shape.Bits) + " bits, compression " +
                     std::to_string(shape.Compression) + ", " + std::to_string(shape.Width) +
                     " x " + std::to_string(shape.Height));
        std::string sdl_reason, our_reason;
        const Picture expected = DecodedBySdl(bytes, sdl_reason);
        const Picture loaded = Loaded(bytes, our_reason);
        EXPECT_FALSE(expected.Empty()) << "SDL refuses a file of the corpus: " << sdl_reason;
        EXPECT_FALSE(loaded.Empty()) << our_reason;
        // A refusal is already recorded above, so the pixels are compared only when both decoders
        // read the file.
        if (expected.Empty() || loaded.Empty()) continue;
        EXPECT_EQ(loaded.Width(), expected.Width());
        EXPECT_EQ(loaded.Height(), expected.Height());
        if (loaded.Width() != expected.Width() || loaded.Height() != expected.Height()) continue;
        const bool rounded = shape.Bits >= 12 && shape.Bits <= 16;
        int differing = 0;
        for (int y = 0; y < loaded.Height(); ++y) {
            for (int x = 0; x < loaded.Width(); ++x) {
                for (int shift : {0, 8, 16}) {
                    // Each of the three low bytes is compared as its own channel.
                    const int d = int(loaded.At(x, y) >> shift & 0xFF) -
                                  int(expected.At(x, y) >> shift & 0xFF);
                    // At 12 to 16 bits a channel may be off by one. At other depths any difference
                    // counts.
                    differing += rounded ? std::abs(d) > 1 : d != 0;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        ++read;
    }
    // Guards against a corpus that shrank, or whose files mostly failed, passing unnoticed.
    EXPECT_GT(read, 600);
}

// What SDL refuses, the loader refuses with a reason of its own.
TEST_F(BmpParityTest, WhatSdlRefusesIsRefused) {
    std::mt19937 random(23);
    // Each shape here is one that both decoders are expected to refuse.
    const FileShape refused[] = {
        {.Header = 20, .Bits = 24, .Note = "a header of 20 bytes"},
        {.Header = 40, .Bits = 3, .Note = "3 bits per pixel"},
        {.Header = 40, .Bits = 0, .Note = "0 bits per pixel"},
        {.Header = 40,
         .Bits = 8,
         .Compression = 1,
         .Palette = 256,
         .Cut = 2,
         .Note = "RLE8 without its end"},
        {.Header = 40,
         .Bits = 4,
         .Compression = 2,
         .Palette = 16,
         .Cut = 1,
         .Note = "RLE4 cut in its end"},
        {.Header = 40, .Bits = 24, .Cut = 1, .Note = "the last row cut"},
        {.Header = 40, .Bits = 8, .Palette = 256, .Cut = 5, .Note = "8 bits, the last row cut"},
        {.Header = 40, .Bits = 4, .Width = 0, .Palette = 16, .Note = "no width"},
    };
    for (const FileShape& shape : refused) {
        SCOPED_TRACE(shape.Note);
        const Bytes bytes = MakeFile(shape, random);
        std::string sdl_reason, our_reason;
        EXPECT_TRUE(DecodedBySdl(bytes, sdl_reason).Empty());
        EXPECT_TRUE(Loaded(bytes, our_reason).Empty());
        // The loader's reason must carry its own wording, not just any exception's text.
        EXPECT_NE(our_reason.find("cannot load picture file"), std::string::npos) << our_reason;
    }
}

}  // namespace
