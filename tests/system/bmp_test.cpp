// Picture files: BMPs written byte by byte, good ones loaded, forged and broken ones refused.
#include "system/bmp.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "support/sdl_bmp.hpp"
#include "support/temp_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits of v little-endian, the byte order of every BMP header field.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
// Stores v as four little-endian bytes, lowest first.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP with a 40-byte info header: the palette (4 bytes an entry, B G R 0) and the rows as
// stored, padding included.
Bytes MakeBmp(std::int32_t width, std::int32_t height, int bits, const Bytes& palette,
              const Bytes& rows) {
    // 54 is the 14-byte file header plus the 40-byte info header. Bmp24 has no palette and 16 row
    // bytes, so it comes to 70 bytes with its pixels at offset 54; the forged cases below count
    // from these 70 bytes.
    Bytes b(54 + palette.size() + rows.size());
    b[0] = 'B';
    b[1] = 'M';
    // Pixel data starts right after the palette. This value goes in two places: the data offset at
    // 10, and, plus the row bytes, the file size at 2.
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
    Put32(b, 2, offset + static_cast<std::uint32_t>(rows.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    // A negative height keeps its two's-complement bits, which is how top-down pictures are
    // written. The compression field at 30 stays 0.
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    // The colours-used field at 46 is set to the number of 4-byte palette entries, so a short
    // palette is declared as short.
    Put32(b, 46, static_cast<std::uint32_t>(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), b.begin() + 54);
    std::copy(rows.begin(), rows.end(), b.begin() + offset);
    return b;
}

// 2 x 2, 24 bits, bottom-up: red, green over blue, white.
Bytes Bmp24() {
    // Each row is 2 pixels of 3 bytes, B G R, padded from 6 to 8 bytes. The bottom row comes
    // first, so FF 00 00 is blue at the bottom left.
    return MakeBmp(2, 2, 24, {},
                   {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,    // bottom: blue, white
                    0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0});  // top: red, green
}

// Each test writes its files into its own temporary folder and loads them from there.
class BmpTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the path is handed to the loader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The reason of the error that loading the file raises; the message must name the file.
    std::string LoadError(const std::string& path) {
        Picture picture;
        try {
            LoadBmpFile(path, picture);
        } catch (const RunError& error) {
            const std::string message = error.what();
            const std::string head = "cannot load picture file \"" + path + "\": ";
            // rfind with position 0 returns 0 only when the message starts with the head.
            EXPECT_EQ(message.rfind(head, 0), 0u) << message;
            return message.substr(head.size());
        }
        // Reached only when LoadBmpFile returned without throwing.
        ADD_FAILURE() << path << " loaded";
        return {};
    }

    // Declared before folder_, so it is constructed first; folder_'s initialiser depends on that
    // order.
    const TempFolder temp_{"bmp_test"};
    const std::string folder_ = temp_.Path();
};

TEST_F(BmpTest, Loads24BitBottomUp) {
    // The picture starts 5 x 5 and grey, to show that loading replaces both its size and its
    // pixels.
    Picture picture(5, 5, 0x777777);
    LoadBmpFile(Write("p24.bmp", Bmp24()), picture);
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 2);
    // At(0, 0) is the top left, taken from the second stored row: bytes 00 00 FF give 0xFF0000.
    EXPECT_EQ(picture.At(0, 0), 0xFF0000u);
    EXPECT_EQ(picture.At(1, 0), 0x00FF00u);
    EXPECT_EQ(picture.At(0, 1), 0x0000FFu);
    EXPECT_EQ(picture.At(1, 1), 0xFFFFFFu);
}

TEST_F(BmpTest, Loads8BitPaletteTopDown) {
    // Entry 1, stored as 56 34 12, becomes 0x123456; entry 3, stored as 01 02 03, becomes
    // 0x030201.
    const Bytes palette = {0x00, 0x00, 0x00, 0, 0x56, 0x34, 0x12, 0,
                           0xEF, 0xCD, 0xAB, 0, 0x01, 0x02, 0x03, 0};
    const Bytes rows = {0, 1, 2, 0,  // top row, padded to 4 bytes
                        2, 1, 3, 0};
    Picture picture;
    // A height of -2 makes the first stored row y = 0. Each row has 3 index bytes plus one of
    // padding.
    LoadBmpFile(Write("p8.bmp", MakeBmp(3, -2, 8, palette, rows)), picture);
    ASSERT_EQ(picture.Width(), 3);
    ASSERT_EQ(picture.Height(), 2);
    const Pixel expected[2][3] = {{0x000000, 0x123456, 0xABCDEF}, {0xABCDEF, 0x123456, 0x030201}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(picture.At(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST_F(BmpTest, Loads32BitWithTheTopByteCleared) {
    Picture picture;
    // Bytes 11 22 33 are B G R, and the fourth byte, 44, is dropped.
    LoadBmpFile(Write("p32.bmp", MakeBmp(1, 1, 32, {}, {0x11, 0x22, 0x33, 0x44})), picture);
    ASSERT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.At(0, 0), 0x332211u);
}

// Seeded random pictures of every kind the loader takes, some larger than the rows it reads at
// a time, against SDL's decoder. SDL rounds 5- and 6-bit channels down where the loader takes
// the nearest value, so 16-bit pixels may differ by one in a channel.
TEST_F(BmpTest, DecodesAsSdlsOwnDecoderDoes) {
    // A fixed seed makes the same pictures every run, so a failure can be repeated.
    std::mt19937 random(13);
    const auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
    struct Kind {
        int Bits;
        int Colours;  // palette entries written (0: none); colours_used is set to it
        bool Masks565;
    };
    // 9 and 17 entries are fewer than the depth can address, so those pictures go through the
    // index rewrite below.
    const Kind kinds[] = {{1, 2, false},   {4, 16, false}, {4, 9, false},
                          {8, 256, false}, {8, 17, false}, {16, 0, false},
                          {16, 0, true},   {24, 0, false}, {32, 0, false}};
    int pictures = 0;
    for (const Kind& kind : kinds) {
        for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {37, 5}, {1500, 800}}) {
            // At 1500 x 800, only the full 8-bit palette and the 16-bit kinds are kept below 24
            // bits. This skips 4 kinds × 2 orientations = 8 of the 72 pictures, leaving 64.
            if (kind.Bits < 24 && width > 100 && kind.Colours != 256 && kind.Bits != 16) continue;
            for (const bool top_down : {false, true}) {
                SCOPED_TRACE(std::to_string(kind.Bits) + " bits, " + std::to_string(width) + " x " +
                             std::to_string(height) + (top_down ? " top-down" : ""));
                Bytes palette;
                for (int i = 0; i < 4 * kind.Colours; ++i)
                    palette.push_back(i % 4 == 3 ? 0 : byte());
                // Rows are padded to whole 32-bit words. For example, width 37 at 4 bits is 148
                // bits, (148 + 31) / 32 * 4 = 20 bytes.
                const std::size_t row_bytes = (std::size_t(width) * kind.Bits + 31) / 32 * 4;
                Bytes rows(row_bytes * height);
                for (auto& b : rows) b = byte();
                // Random bytes could index past a short palette. Here every pixel's bits are
                // replaced by an index below Colours, and the padding bits keep their random
                // values.
                if (kind.Colours > 0 && kind.Colours < (1 << kind.Bits)) {
                    // Indexes inside the palette only: the loader refuses the others.
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            // This is the byte holding pixel x; at 8 bits it is simply x.
                            const std::size_t at = y * row_bytes + x * kind.Bits / 8;
                            // Pixels are packed from the top bit down. At 4 bits, x = 2 gives
                            // shift 4 (the high nibble) and x = 3 gives shift 0; at 1 bit, x = 0
                            // gives shift 7.
                            const int shift = 8 - kind.Bits * (x % (8 / kind.Bits) + 1);
                            const int mask = ((1 << kind.Bits) - 1) << shift;
                            const int index = static_cast<int>(random() % kind.Colours);
                            rows[at] =
                                static_cast<std::uint8_t>((rows[at] & ~mask) | index << shift);
                        }
                    }
                }
                // A top-down picture is written with the negated height.
                Bytes bytes = MakeBmp(width, top_down ? -height : height, kind.Bits, palette, rows);
                if (kind.Masks565) {
                    Put32(bytes, 30, 3);  // bit fields: the masks after the header
                    bytes.insert(bytes.begin() + 54, 12, 0);
                    Put32(bytes, 54, 0xF800);
                    Put32(bytes, 58, 0x07E0);
                    Put32(bytes, 62, 0x001F);
                    Put32(bytes, 10, 66);
                }
                std::string sdl_reason;
                // An empty result fails the test, showing the reason SDL gave.
                const Picture expected = DecodedBySdl(bytes, sdl_reason);
                ASSERT_FALSE(expected.Empty()) << sdl_reason;
                Picture loaded;
                LoadBmpFile(Write("random.bmp", bytes), loaded);
                ASSERT_EQ(loaded.Width(), expected.Width());
                ASSERT_EQ(loaded.Height(), expected.Height());
                int differing = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const Pixel a = loaded.At(x, y), b = expected.At(x, y);
                        // Compares the blue, green and red bytes of each 0xRRGGBB pixel
                        // separately.
                        for (int shift : {0, 8, 16}) {
                            const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
                            // Each channel adds 0 or 1 to the count. At 16 bits a difference of
                            // one is allowed for SDL's rounding down.
                            differing += kind.Bits == 16 ? std::abs(d) > 1 : d != 0;
                        }
                    }
                }
                EXPECT_EQ(differing, 0);
                ++pictures;
            }
        }
    }
    // 64 pictures are expected, as worked out above.
    EXPECT_GT(pictures, 50);
}

// A channel of n bits becomes 0 to 255 to the nearest; one of more than 8 bits keeps its top 8
// (cut, not rounded).
TEST_F(BmpTest, ScalesBitFieldChannelsToTheNearest) {
    // Masks of 0 0 0 mean 5-5-5 at 16 bits. For example, green 32 of 63 is 32 × 255 / 63 = 129.5,
    // which becomes 130, or 0x82. With 4-bit masks, red 15 becomes 255 and green 8 becomes 136, or
    // 0x88, while the blue mask of 0 gives 0.
    const struct {
        const char* Name;
        int Bits;
        std::uint32_t Red, Green, Blue;  // masks, or 0 0 0 for the defaults
        std::uint32_t Stored;
        Pixel Expected;
    } cases[] = {
        {"5-5-5, the largest of each", 16, 0, 0, 0, 0x7FFF, 0xFFFFFF},
        {"5-5-5, 16 of 31 is 131.6", 16, 0, 0, 0, 0x0010, 0x000084},
        {"5-5-5, 1 of 31 is 8.2", 16, 0, 0, 0, 0x0421, 0x080808},
        {"5-6-5 green, 32 of 63 is 129.5", 16, 0xF800, 0x07E0, 0x001F, 0x0400, 0x008200},
        {"10 bits a channel", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0x20080201, 0x808080},
        {"10 bits cut, not rounded: 3 of 1023 is 0.75", 32, 0x3FF00000, 0x000FFC00, 0x000003FF,
         0x3FF00DFF, 0xFF007F},
        {"4 bits, and a channel without bits", 32, 0xF00, 0x0F0, 0, 0xF8F, 0xFF8800},
    };
    for (const auto& c : cases) {
        // Four bytes cover one 32-bit pixel or one padded 16-bit row.
        Bytes pixel(4, 0);
        Put32(pixel, 0, c.Stored);
        Bytes bytes = MakeBmp(1, 1, c.Bits, {}, pixel);
        // Only explicit masks switch the file to bit fields; otherwise the defaults for the depth
        // apply.
        if (c.Red || c.Green || c.Blue) {
            Put32(bytes, 30, 3);
            bytes.insert(bytes.begin() + 54, 12, 0);
            Put32(bytes, 54, c.Red);
            Put32(bytes, 58, c.Green);
            Put32(bytes, 62, c.Blue);
            Put32(bytes, 10, 66);
        }
        Picture picture;
        LoadBmpFile(Write("fields.bmp", bytes), picture);
        EXPECT_EQ(picture.At(0, 0), c.Expected) << c.Name;
    }
}

TEST_F(BmpTest, RefusesAPaletteIndexOutsideThePalette) {
    const Bytes two_colours = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    // Rows hold 3 indexes plus one padding byte. The second stored row of this bottom-up file is
    // the top one, so its 200 is reported in row 0.
    EXPECT_EQ(LoadError(Write("p8.bmp", MakeBmp(3, 2, 8, two_colours, {1, 0, 1, 0, 0, 200, 1, 0}))),
              "a pixel of row 0 has the colour 200, outside the palette of 2 colours");
    // Nine 1-bit pixels take 2 bytes, padded to 4. Byte 0x80 sets the ninth pixel to 1, but the
    // palette has a single entry.
    EXPECT_EQ(LoadError(Write("p1.bmp", MakeBmp(9, 1, 1, {0, 0, 0, 0}, {0x00, 0x80, 0, 0}))),
              "a pixel of row 0 has the colour 1, outside the palette of 1 colour");
    // RLE8: a run of colour 1, then one of colour 2, the palette's size: one past its end.
    Bytes rle = MakeBmp(3, 1, 8, two_colours, {2, 1, 1, 2, 0, 1});
    // Compression 1 marks RLE8.
    Put32(rle, 30, 1);
    EXPECT_EQ(LoadError(Write("rle8.bmp", rle)),
              "a pixel of row 0 has the colour 2, outside the palette of 2 colours");
    rle = MakeBmp(3, 1, 8, two_colours, {2, 1, 1, 1, 0, 1});
    Put32(rle, 30, 1);
    Picture picture;
    LoadBmpFile(Write("rle8-inside.bmp", rle), picture);
    // Both runs use colour 1, so the first and last pixels match.
    EXPECT_EQ(picture.At(2, 0), picture.At(0, 0));
}

TEST_F(BmpTest, ARelativePathIsNamedInFullInErrors) {
    // The working directory is saved so it can be restored after the relative load.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // Relative names now resolve inside folder_, which the expected message spells out in full.
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    Picture picture;
    std::string message;
    try {
        LoadBmpFile("anim003.bmp", picture);
    } catch (const RunError& error) {
        message = error.what();
    }
    // Restored before the message is checked, so a failed expectation still leaves later tests in
    // the original directory.
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(message, "cannot load picture file \"" + folder_ +
                           "/anim003.bmp\": No such file or directory");
}

TEST_F(BmpTest, RefusesFilesThatAreNotWholePictures) {
    const struct {
        const char* Name;
        std::function<void(Bytes&)> Forge;
        const char* Reason;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "empty file"},
        {"no signature", [](Bytes& b) { b[0] = 'P'; }, "not a BMP file (no \"BM\" signature)"},
        {"cut in the file header", [](Bytes& b) { b.resize(16); },
         "truncated header (file has 16 bytes, needs 18)"},
        {"cut in the info header", [](Bytes& b) { b.resize(40); },
         "truncated header (file has 40 bytes, needs 54)"},
        {"unknown header", [](Bytes& b) { Put32(b, 14, 39); }, "unsupported header size 39"},
        {"forged size",
         [](Bytes& b) {
             Put32(b, 18, 65536);
             Put32(b, 22, 65536);
         },
         "size 65536 x 65536 is larger than 16384 pixels a side"},
        {"too many pixels",
         [](Bytes& b) {
             // 16384 × 8192 is 128 Mi pixels.
             Put32(b, 18, 16384);
             Put32(b, 22, 8192);
         },
         "size 16384 x 8192 is more than 64 Mi pixels"},
        {"most pixels, small file",
         [](Bytes& b) {
             // 16384 × 4096 is exactly 64 Mi pixels, so it passes the count. Its rows of 49152
             // bytes need 4096 × 49152 + 54 = 201326646 bytes.
             Put32(b, 18, 16384);
             Put32(b, 22, 4096);
         },
         "truncated pixel data (file has 70 bytes, needs 201326646)"},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); },
         "width and height must be above 0, not 0 x 2"},
        {"most negative height", [](Bytes& b) { Put32(b, 22, 0x80000000u); },
         "size 2 x -2147483648 is larger than 16384 pixels a side"},
        {"odd bit depth", [](Bytes& b) { Put16(b, 28, 7); },
         "unsupported number of bits per pixel: 7"},
        {"run-length coded", [](Bytes& b) { Put32(b, 30, 1); },
         "unsupported compression 1 at 24 bits per pixel"},
        {"truncated pixels", [](Bytes& b) { b.resize(60); },
         "truncated pixel data (file has 60 bytes, needs 70)"},
        {"pixels past the end", [](Bytes& b) { Put32(b, 10, 1000); },
         "truncated pixel data (file has 70 bytes, needs 1016)"},
    };
    for (const auto& c : cases) {
        // Each case forges a fresh copy of the 70-byte picture.
        Bytes bytes = Bmp24();
        c.Forge(bytes);
        EXPECT_EQ(LoadError(Write("forged.bmp", bytes)), c.Reason) << c.Name;
    }
}

TEST_F(BmpTest, RefusesWhatIsNotAFile) {
    EXPECT_EQ(LoadError(folder_ + "/missing.bmp"), "No such file or directory");
    EXPECT_EQ(LoadError(folder_), "is a directory");
    const std::string fifo = folder_ + "/fifo.bmp";
    // Creates a named pipe; loading it must be refused with the reason "not a regular file".
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadError(fifo), "not a regular file");
}

}  // namespace
