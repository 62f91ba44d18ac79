// Writes the program's icon as PNG files for the desktop's icon theme, each drawn at its own
// size: make_icons DIR SIZE... writes DIR/<size>x<size>/mirdova.png.
//
// The PNG encoder is deliberately minimal: 8-bit RGBA, no row filters, and a zlib stream of
// stored (uncompressed) deflate blocks. The files are larger than compressed ones would be,
// but the build needs no image library.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int LargestSize = 1024;

void PutU32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// CRC-32 of the PNG chunks (the reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Adler-32, the checksum at the end of a zlib stream.
std::uint32_t Adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream holding the data in stored deflate blocks of at most 65535 bytes each.
Bytes StoredZlib(const Bytes& data) {
    Bytes out = {0x78, 0x01};  // deflate with a 32 KiB window, no dictionary, fastest level
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - offset, 65535);
        const bool last = offset + length == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, and BTYPE 00: stored
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < data.size());
    PutU32(out, Adler32(data));
    return out;
}

void PutChunk(Bytes& out, const char (&type)[5], const Bytes& body) {
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutU32(out, Crc32(out.data() + start, out.size() - start));
}

// The picture (0xAARRGGBB, straight alpha) as a PNG file.
Bytes EncodePng(const Picture& picture) {
    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(picture.Width()));
    PutU32(header, static_cast<std::uint32_t>(picture.Height()));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace

    Bytes rows;
    rows.reserve(static_cast<std::size_t>(picture.Height()) * (picture.Width() * 4 + 1));
    for (int y = 0; y < picture.Height(); ++y) {
        rows.push_back(0);  // filter type None
        for (int x = 0; x < picture.Width(); ++x) {
            const Pixel p = picture.At(x, y);
            rows.insert(rows.end(),
                        {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                         static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
        }
    }

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(rows));
    PutChunk(png, "IEND", {});
    return png;
}

int ParseSize(std::string_view text) {
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size < 1 ||
        size > LargestSize) {
        throw std::runtime_error("not an icon size from 1 to " + std::to_string(LargestSize) +
                                 ": \"" + std::string(text) + "\"");
    }
    return size;
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temporary = path.string() + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
    std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        for (int i = 2; i < argc; ++i) {
            const int size = ParseSize(argv[i]);
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            WriteFile(dir / folder / "mirdova.png", EncodePng(IconPicture(size)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
