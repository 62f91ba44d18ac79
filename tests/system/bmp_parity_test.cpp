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

void Append(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// One generated file.
struct FileShape {
    int header = 40;  // the info header's size
    int bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t masks[3] = {};  // written after the 40 bytes where a header holds them
    bool masks_after = false;     // a 40-byte header followed by the masks (bit fields)
    int width = 5, height = 3;    // a negative height is top-down
    std::uint32_t colours_used = 0;
    int palette = 0;              // entries written
    std::uint32_t indexes = 256;  // pixel indexes stay below this
    bool offset_zero = false;     // bfOffBits 0: the pixels read from the file's start
    std::int64_t cut = 0;         // bytes cut off the end
    const char* note = "";
};

// The rows as stored: (width * bits) rounded up to 4 bytes, 12 and 15 bits stored in 16.
Bytes RandomRows(const FileShape& shape, std::mt19937& random) {
    const int stored = shape.bits == 12 || shape.bits == 15 ? 16 : shape.bits;
    const std::size_t row_bytes = (std::size_t(shape.width) * stored + 31) / 32 * 4;
    const int height = std::abs(shape.height);
    Bytes rows(row_bytes * height);
    for (auto& b : rows) b = random() & 0xFF;
    if (shape.bits == 1 || shape.bits == 2 || shape.bits == 4 || shape.bits == 8) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                const std::size_t at = y * row_bytes + x * shape.bits / 8;
                const int shift = 8 - shape.bits * (x % (8 / shape.bits) + 1);
                const unsigned most = 1u << shape.bits;
                const unsigned index = random() % std::min(shape.indexes, most);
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
    const bool rle4 = shape.compression == 2;
    const auto index = [&] {
        const unsigned value = random() % std::min(shape.indexes, rle4 ? 16u : 256u);
        return rle4 ? value << 4 | (random() % std::min(shape.indexes, 16u)) : value;
    };
    Bytes b;
    for (int op = 0; op < 40; ++op) {
        switch (random() % 6) {
            case 0:
            case 1:
                b.push_back(1 + random() % (op % 7 == 0 ? 255 : 6));
                b.push_back(static_cast<std::uint8_t>(index()));
                break;
            case 2: {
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
                b.push_back(0);
                b.push_back(2);
                b.push_back(random() % 4);
                b.push_back(random() % 2);
        }
    }
    b.push_back(0);
    b.push_back(1);
    return b;
}

Bytes MakeFile(const FileShape& shape, std::mt19937& random) {
    Bytes info;
    if (shape.header == 12) {
        Append(info, 12, 4);
        Append(info, shape.width, 2);
        Append(info, shape.height, 2);
        Append(info, 1, 2);
        Append(info, shape.bits, 2);
    } else {
        Append(info, shape.header, 4);
        Append(info, shape.width, 4);
        Append(info, static_cast<std::uint32_t>(shape.height), 4);
        Append(info, 1, 2);
        Append(info, shape.bits, 2);
        Append(info, shape.compression, 4);
        Append(info, 0, 4);
        Append(info, 2835, 4);
        Append(info, 2835, 4);
        Append(info, shape.colours_used, 4);
        Append(info, 0, 4);
        for (std::uint32_t mask : shape.masks)
            if (shape.header >= 52 && shape.header != 64) Append(info, mask, 4);
        if (shape.header >= 56 && shape.header != 64) Append(info, 0, 4);  // no alpha
        while (info.size() < std::size_t(shape.header)) info.push_back(random() & 0xFF);
        if (shape.masks_after)
            for (std::uint32_t mask : shape.masks) Append(info, mask, 4);
    }
    for (int i = 0; i < shape.palette; ++i) {
        for (int c = 0; c < 3; ++c) info.push_back(random() & 0xFF);
        if (shape.header != 12) info.push_back(0);
    }
    const bool rle = shape.compression == 1 || shape.compression == 2;
    const Bytes pixels = rle ? RandomRle(shape, random) : RandomRows(shape, random);
    Bytes file = {'B', 'M'};
    const std::uint32_t offset = 14 + static_cast<std::uint32_t>(info.size());
    Append(file, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    Append(file, 0, 4);
    Append(file, shape.offset_zero ? 0 : offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.resize(file.size() - shape.cut);
    return file;
}

// The shapes of the corpus: every kind, at a few sizes, bottom-up and top-down.
std::vector<FileShape> Corpus() {
    std::vector<FileShape> kinds;
    const auto add = [&](FileShape shape) { kinds.push_back(shape); };
    for (int header : {12, 40, 52, 56, 64, 108, 124}) {
        for (int bits : {1, 2, 4, 8}) {
            const int full = 1 << bits;
            add({.header = header, .bits = bits, .palette = full, .note = "full palette"});
            if (header != 12) {
                add({.header = header,
                     .bits = bits,
                     .colours_used = std::uint32_t(full / 2 + 1),
                     .palette = full / 2 + 1,
                     .indexes = std::uint32_t(full / 2 + 1),
                     .note = "colours used"});
                // A short palette with the pixels right after it: the rest of the 256 entries
                // come from the pixels.
                add({.header = header, .bits = bits, .palette = 2, .note = "short palette"});
                add({.header = header,
                     .bits = bits,
                     .colours_used = 1000,
                     .palette = full,
                     .note = "colours used above 256"});
            }
        }
        for (int bits : {16, 24, 32}) add({.header = header, .bits = bits, .note = "plain"});
        add({.header = header, .bits = 24, .offset_zero = true, .note = "offset 0"});
        add({.header = header, .bits = 8, .palette = 256, .offset_zero = true, .note = "offset 0"});
        if (header == 12) continue;
        add({.header = header, .bits = 15, .note = "15 bits"});
        for (std::uint32_t compression : {1u, 2u}) {
            for (int bits : {4, 8}) {
                add({.header = header,
                     .bits = bits,
                     .compression = compression,
                     .width = 9,
                     .height = 7,
                     .palette = 1 << bits,
                     .note = "RLE"});
                add({.header = header,
                     .bits = bits,
                     .compression = compression,
                     .width = 6,
                     .height = -5,
                     .palette = 1 << bits,
                     .note = "RLE top-down"});
            }
        }
        const bool in_header = header >= 52 && header != 64;
        const struct {
            int bits;
            std::uint32_t r, g, b;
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
                .header = header, .bits = f.bits, .compression = 3, .note = "bit fields"};
            shape.masks[0] = f.r, shape.masks[1] = f.g, shape.masks[2] = f.b;
            shape.masks_after = !in_header;
            add(shape);
        }
        add({.header = header, .bits = 32, .compression = 6, .note = "alpha bit fields"});
        add({.header = header, .bits = 16, .compression = 6, .note = "alpha bit fields"});
    }
    add({.bits = 1, .width = 13, .palette = 2, .cut = 2, .note = "last row's padding cut"});
    add({.bits = 12, .note = "12 bits"});
    std::vector<FileShape> corpus;
    for (const FileShape& kind : kinds) {
        for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {37, 9}}) {
            FileShape shape = kind;
            if (kind.compression != 1 && kind.compression != 2 && kind.cut == 0) {
                shape.width = width;
                shape.height = height;
            }
            corpus.push_back(shape);
            shape.height = -shape.height;
            if (shape.header != 12) corpus.push_back(shape);  // its sizes have no sign
        }
    }
    return corpus;
}

class BmpParityTest : public testing::Test {
protected:
    // The loader's picture; empty when it refuses the file, with its reason.
    Picture Loaded(const Bytes& bytes, std::string& reason) {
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
    std::mt19937 random(19);
    int read = 0;
    for (const FileShape& shape : Corpus()) {
        const Bytes bytes = MakeFile(shape, random);
        SCOPED_TRACE(std::string(shape.note) + ": header " + std::to_string(shape.header) + ", " +
                     std::to_string(shape.bits) + " bits, compression " +
                     std::to_string(shape.compression) + ", " + std::to_string(shape.width) +
                     " x " + std::to_string(shape.height));
        std::string sdl_reason, our_reason;
        const Picture expected = DecodedBySdl(bytes, sdl_reason);
        const Picture loaded = Loaded(bytes, our_reason);
        EXPECT_FALSE(expected.Empty()) << "SDL refuses a file of the corpus: " << sdl_reason;
        EXPECT_FALSE(loaded.Empty()) << our_reason;
        if (expected.Empty() || loaded.Empty()) continue;
        EXPECT_EQ(loaded.Width(), expected.Width());
        EXPECT_EQ(loaded.Height(), expected.Height());
        if (loaded.Width() != expected.Width() || loaded.Height() != expected.Height()) continue;
        const bool rounded = shape.bits >= 12 && shape.bits <= 16;
        int differing = 0;
        for (int y = 0; y < loaded.Height(); ++y) {
            for (int x = 0; x < loaded.Width(); ++x) {
                for (int shift : {0, 8, 16}) {
                    const int d = int(loaded.At(x, y) >> shift & 0xFF) -
                                  int(expected.At(x, y) >> shift & 0xFF);
                    differing += rounded ? std::abs(d) > 1 : d != 0;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        ++read;
    }
    EXPECT_GT(read, 600);
}

// What SDL refuses, the loader refuses with a reason of its own.
TEST_F(BmpParityTest, WhatSdlRefusesIsRefused) {
    std::mt19937 random(23);
    const FileShape refused[] = {
        {.header = 20, .bits = 24, .note = "a header of 20 bytes"},
        {.header = 40, .bits = 3, .note = "3 bits per pixel"},
        {.header = 40, .bits = 0, .note = "0 bits per pixel"},
        {.header = 40,
         .bits = 8,
         .compression = 1,
         .palette = 256,
         .cut = 2,
         .note = "RLE8 without its end"},
        {.header = 40,
         .bits = 4,
         .compression = 2,
         .palette = 16,
         .cut = 1,
         .note = "RLE4 cut in its end"},
        {.header = 40, .bits = 24, .cut = 1, .note = "the last row cut"},
        {.header = 40, .bits = 8, .palette = 256, .cut = 5, .note = "8 bits, the last row cut"},
        {.header = 40, .bits = 4, .width = 0, .palette = 16, .note = "no width"},
    };
    for (const FileShape& shape : refused) {
        SCOPED_TRACE(shape.note);
        const Bytes bytes = MakeFile(shape, random);
        std::string sdl_reason, our_reason;
        EXPECT_TRUE(DecodedBySdl(bytes, sdl_reason).Empty());
        EXPECT_TRUE(Loaded(bytes, our_reason).Empty());
        EXPECT_NE(our_reason.find("cannot load picture file"), std::string::npos) << our_reason;
    }
}

}  // namespace
