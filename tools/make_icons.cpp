// Writes the program's icon as PNG files for the desktop's icon theme, each drawn at its own
// size: make_icons DIR SIZE... writes DIR/<size>x<size>/mirdova.png, compressed by libpng.
#include <png.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pictures.hpp"

namespace {

// The largest size ParseSize accepts; a larger size is refused before any icon is drawn.
constexpr int LargestSize = 1024;

// The picture (0xAARRGGBB, straight alpha) as 8-bit RGBA bytes, row after row.
std::vector<std::uint8_t> RgbaBytes(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    // The product is taken in std::size_t, and the reservation lets the inserts below append
    // without reallocating.
    bytes.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 4);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Pixel p = picture.At(x, y);
            // Unpacks 0xAARRGGBB into PNG_FORMAT_RGBA order. For example, 0x80FF0000 gives the
            // bytes FF 00 00 80: red, then alpha last.
            bytes.insert(bytes.end(),
                         {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                          static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
        }
    }
    return bytes;
}

int ParseSize(std::string_view text) {
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // std::from_chars must use up the whole argument, so "48px" fails on its end and "99999999999"
    // fails on overflow. "0" and "1025" pass the parse but fail the 1..1024 range.
    if (error != std::errc() || end != text.data() + text.size() || size < 1 ||
        size > LargestSize) {
        throw std::runtime_error("not an icon size from 1 to " + std::to_string(LargestSize) +
                                 ": \"" + std::string(text) + "\"");
    }
    return size;
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
void WritePng(const std::filesystem::path& path, const Picture& picture) {
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temporary = path.string() + ".tmp";
    const std::vector<std::uint8_t> rgba = RgbaBytes(picture);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 has libpng take the rows as tightly packed, width × 4 bytes each. A result
    // of 0 means failure.
    if (png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        // The message is copied first because png_image_free releases the image's state.
        const std::string reason = image.message;
        png_image_free(&image);
        std::filesystem::remove(temporary);
        throw std::runtime_error("cannot write " + temporary.string() + ": " + reason);
    }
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
        // Sizes are written in order, so a bad size ends the run with status 1 and keeps the files
        // already written.
        for (int i = 2; i < argc; ++i) {
            const int size = ParseSize(argv[i]);
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            // For example, size 48 writes DIR/48x48/mirdova.png.
            WritePng(dir / folder / "mirdova.png", IconPicture(size));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
