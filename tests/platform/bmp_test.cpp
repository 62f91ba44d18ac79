// Picture files: BMPs written byte by byte, good ones loaded, forged and broken ones refused.
#include "platform/bmp.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/surface.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low two bytes of v at at and at + 1, least significant first, as BMP header fields
// are little-endian; any bits above 16 are dropped.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
// Same little-endian order over four bytes, so Put32(b, 18, 65536) stores 00 00 01 00.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP with a 40-byte info header: the palette (4 bytes an entry, B G R 0) and the rows as
// stored, padding included.
Bytes MakeBmp(std::int32_t width, std::int32_t height, int bits, const Bytes& palette,
              const Bytes& rows) {
    // 14 bytes of file header plus the 40-byte info header give the 54 at which the palette
    // starts; the vector is zero-filled, so compression at offset 30 and every field not set below
    // stay 0.
    Bytes b(54 + palette.size() + rows.size());
    b[0] = 'B';
    b[1] = 'M';
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
    Put32(b, 2, offset + static_cast<std::uint32_t>(rows.size()));
    // The pixel data starts right after the palette, at 54 when there is none.
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    // The colours-used field counts four-byte palette entries, so a 16-byte palette gives 4.
    Put32(b, 46, static_cast<std::uint32_t>(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), b.begin() + 54);
    std::copy(rows.begin(), rows.end(), b.begin() + offset);
    return b;
}

// 2 x 2, 24 bits, bottom-up: red, green over blue, white.
Bytes Bmp24() {
    // Each row holds 2 × 3 = 6 pixel bytes in B G R order, padded to 8; the file is 54 + 16 = 70
    // bytes, the size the truncation cases below quote.
    return MakeBmp(2, 2, 24, {},
                   {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,    // bottom: blue, white
                    0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0});  // top: red, green
}

class BmpTest : public testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name; a failed
    // ASSERT here stops the test before its body runs.
    void SetUp() override {
        char pattern[] = "/tmp/bmp_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the path.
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
            // rfind from position 0 can only match at the start, so this checks that the message
            // begins with the quoted path.
            EXPECT_EQ(message.rfind(head, 0), 0u) << message;
            return message.substr(head.size());
        }
        // Reached only when loading did not throw; the empty reason then also fails the caller's
        // comparison.
        ADD_FAILURE() << path << " loaded";
        return {};
    }

    std::string folder_;
};

TEST_F(BmpTest, Loads24BitBottomUp) {
    // The picture starts 5 x 5 and grey, so the size checks show that loading replaces its size
    // instead of drawing into it.
    Picture picture(5, 5, 0x777777);
    LoadBmpFile(Write("p24.bmp", Bmp24()), picture);
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.At(0, 0), 0xFF0000u);
    EXPECT_EQ(picture.At(1, 0), 0x00FF00u);
    EXPECT_EQ(picture.At(0, 1), 0x0000FFu);
    EXPECT_EQ(picture.At(1, 1), 0xFFFFFFu);
}

TEST_F(BmpTest, Loads8BitPaletteTopDown) {
    const Bytes palette = {0x00, 0x00, 0x00, 0, 0x56, 0x34, 0x12, 0,
                           0xEF, 0xCD, 0xAB, 0, 0x01, 0x02, 0x03, 0};
    const Bytes rows = {0, 1, 2, 0,  // top row, padded to 4 bytes
                        2, 1, 3, 0};
    Picture picture;
    // A negative height marks top-down rows; each 3-byte row is padded to 4, and entry 1 (56 34
    // 12) reads back as 0x123456.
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
    // Bytes 11 22 33 are B G R; the fourth byte, 44, is dropped, giving 0x332211.
    LoadBmpFile(Write("p32.bmp", MakeBmp(1, 1, 32, {}, {0x11, 0x22, 0x33, 0x44})), picture);
    ASSERT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.At(0, 0), 0x332211u);
}

TEST_F(BmpTest, ARelativePathIsNamedInFullInErrors) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    Picture picture;
    std::string message;
    try {
        LoadBmpFile("anim003.bmp", picture);
    } catch (const RunError& error) {
        message = error.what();
    }
    // The working folder is restored before the message is checked, so a failed expectation leaves
    // later tests in the folder they started in.
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(message, "cannot load picture file \"" + folder_ +
                           "/anim003.bmp\": No such file or directory");
}

TEST_F(BmpTest, RefusesFilesThatAreNotWholePictures) {
    const struct {
        const char* name;
        std::function<void(Bytes&)> forge;
        const char* reason;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "empty file"},
        {"no signature", [](Bytes& b) { b[0] = 'P'; }, "not a BMP file (no \"BM\" signature)"},
        {"cut in the file header", [](Bytes& b) { b.resize(16); },
         "truncated header (file has 16 bytes, needs 18)"},
        {"cut in the info header", [](Bytes& b) { b.resize(40); },
         "truncated header (file has 40 bytes, needs 54)"},
        {"unknown header", [](Bytes& b) { Put32(b, 14, 99); }, "unsupported header size 99"},
        {"forged size",
         [](Bytes& b) {
             // Both sides exceed 16384, and the expected reason shows this limit is tested before
             // the pixel count.
             Put32(b, 18, 65536);
             Put32(b, 22, 65536);
         },
         "size 65536 x 65536 is larger than 16384 pixels a side"},
        {"too many pixels",
         [](Bytes& b) {
             // Each side is within 16384, but 16384 × 8192 = 128 Mi pixels is over the 64 Mi cap.
             Put32(b, 18, 16384);
             Put32(b, 22, 8192);
         },
         "size 16384 x 8192 is more than 64 Mi pixels"},
        {"most pixels, small file",
         [](Bytes& b) {
             // 16384 × 4096 is exactly 64 Mi pixels, so the size passes and the file length fails
             // instead: rows of 49152 bytes need no padding, and 49152 × 4096 + 54 = 201326646.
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
        {"pixels inside the header", [](Bytes& b) { Put32(b, 10, 20); },
         "pixel data offset 20 lies inside the headers, which end at 54"},
        {"truncated pixels", [](Bytes& b) { b.resize(60); },
         "truncated pixel data (file has 60 bytes, needs 70)"},
        {"pixels past the end", [](Bytes& b) { Put32(b, 10, 1000); },
         "truncated pixel data (file has 70 bytes, needs 1016)"},
    };
    // Each case forges a fresh copy of the 70-byte picture and overwrites the same file, so no
    // case affects another.
    for (const auto& c : cases) {
        Bytes bytes = Bmp24();
        c.forge(bytes);
        EXPECT_EQ(LoadError(Write("forged.bmp", bytes)), c.reason) << c.name;
    }
    // An 8-bit picture whose palette would run into its pixels.
    Bytes paletted = MakeBmp(1, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0});
    // The 4-byte palette stays, but the header now claims 300 entries, more than the 256 that 8
    // bits can index.
    Put32(paletted, 46, 300);
    EXPECT_EQ(LoadError(Write("palette.bmp", paletted)),
              "a palette of 300 colours at 8 bits per pixel");
    // Two entries take 8 bytes, so the headers end at 54 + 8 = 62, past the stored offset of 58.
    Put32(paletted, 46, 2);
    EXPECT_EQ(LoadError(Write("palette.bmp", paletted)),
              "pixel data offset 58 lies inside the headers, which end at 62");
}

TEST_F(BmpTest, RefusesWhatIsNotAFile) {
    EXPECT_EQ(LoadError(folder_ + "/missing.bmp"), "No such file or directory");
    EXPECT_EQ(LoadError(folder_), "is a directory");
    const std::string fifo = folder_ + "/fifo.bmp";
    // Opening a FIFO for reading waits for a writer, and none exists here, so a loader that opened
    // it before checking its type would stall this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(LoadError(fifo), "not a regular file");
}

}  // namespace
