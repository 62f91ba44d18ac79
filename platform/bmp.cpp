// Picture files: the header check, then SDL's BMP decoder on the bytes read once.
#include "platform/bmp.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/error.hpp"

namespace {

// Byte offsets and sizes in the file: the file header is 14 bytes, the info header up to 124, a
// palette up to 256 entries of 4 bytes.
constexpr std::int64_t FileHeaderBytes = 14;
constexpr std::int64_t LargestInfoHeader = 124;
constexpr std::int64_t MaskBytes = 12;  // three bit-field masks after a 40-byte header
constexpr std::int64_t LargestPalette = 256 * 4;
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;

// Little-endian reads from the headers.
std::uint32_t U16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
std::uint32_t U32(const std::uint8_t* p) {
    // The top byte is widened to 32 bits before the shift, so shifting it by 24 cannot reach the
    // sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Only for error messages: open() is given the path as it stands, and a failed getcwd leaves the
// path unchanged.
std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr) return path;
    return std::string(folder) + "/" + path;
}

// Reads exactly count bytes from offset; false on a read error or a file that got shorter.
bool ReadAt(int fd, std::uint8_t* into, std::int64_t count, std::int64_t offset) {
    // pread reads at an explicit offset and leaves the file position alone; a read cut short by a
    // signal is retried, and a return of 0 (end of file) gives false.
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

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Closes the descriptor however LoadBmpFile is left, a throw included.
struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

// The number of bytes the decoder will read: the headers, the palette and the pixel data.
// Throws the reason (without the file name) when the headers do not fit the file.
std::int64_t CheckHeaders(const std::uint8_t* head, std::int64_t head_bytes,
                          std::int64_t file_size) {
    const auto fail = [](const std::string& reason) { throw RunError(reason); };
    const auto sizes = [file_size](std::int64_t needs) {
        return " (file has " + std::to_string(file_size) + " bytes, needs " +
               std::to_string(needs) + ")";
    };
    if (file_size < 2 || head[0] != 'B' || head[1] != 'M')
        fail("not a BMP file (no \"BM\" signature)");
    // The 4 bytes at offset 14 hold the info header's size, so at least 18 bytes are needed.
    if (file_size < FileHeaderBytes + 4) fail("truncated header" + sizes(FileHeaderBytes + 4));

    const std::int64_t info_size = U32(head + 14);
    if (info_size != 12 && info_size != 40 && info_size != 52 && info_size != 56 &&
        info_size != 108 && info_size != 124) {
        fail("unsupported header size " + std::to_string(info_size));
    }
    // head holds the largest info header, so this passes whenever the file is long enough.
    if (head_bytes < FileHeaderBytes + info_size)
        fail("truncated header" + sizes(FileHeaderBytes + info_size));

    const std::uint8_t* info = head + FileHeaderBytes;
    std::int64_t width, height, bits;
    std::uint32_t compression = BI_RGB, colours_used = 0;
    // A 12-byte core header has 16-bit sizes and no compression field; the larger headers have
    // signed 32-bit sizes, so a top-down height reads as negative.
    if (info_size == 12) {
        width = U16(info + 4);
        height = U16(info + 6);
        bits = U16(info + 10);
    } else {
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        bits = U16(info + 14);
        compression = U32(info + 16);
        colours_used = U32(info + 32);
    }
    const std::string size_text = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height == 0) fail("width and height must be above 0, not " + size_text);
    if (height < 0) height = -height;  // a top-down picture
    if (width > MaxPictureSide || height > MaxPictureSide) {
        fail("size " + size_text + " is larger than " + std::to_string(MaxPictureSide) +
             " pixels a side");
    }
    // Both sides are at most 16384 here, so the product cannot overflow 64 bits; 16384 x 16384 is
    // 256 Mi pixels, so this limit is tighter than the side limit.
    if (width * height > MaxPicturePixels) fail("size " + size_text + " is more than 64 Mi pixels");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        fail("unsupported number of bits per pixel: " + std::to_string(bits));
    }
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) {
        fail("unsupported compression " + std::to_string(compression) + " at " +
             std::to_string(bits) + " bits per pixel");
    }

    std::int64_t headers_end = FileHeaderBytes + info_size;
    // With a 40-byte header the three masks follow it; larger headers already hold them.
    if (compression == BI_BITFIELDS && info_size == 40) headers_end += MaskBytes;
    if (bits <= 8) {
        // For example, 8 bits with colours_used 0 gives 256 entries of 4 bytes, so a 40-byte
        // header ends at 14 + 40 + 1024 = 1078.
        const std::int64_t most = std::int64_t{1} << bits;
        const std::int64_t colours = colours_used == 0 ? most : colours_used;
        if (colours > most) {
            fail("a palette of " + std::to_string(colours) + " colours at " + std::to_string(bits) +
                 " bits per pixel");
        }
        headers_end += colours * (info_size == 12 ? 3 : 4);
    }
    const std::int64_t offset = U32(head + 10);
    if (offset < headers_end) {
        fail("pixel data offset " + std::to_string(offset) +
             " lies inside the headers, which end at " + std::to_string(headers_end));
    }
    // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes.
    const std::int64_t row_bytes = (width * bits + 31) / 32 * 4;
    // Counted from the start of the file, so the headers are inside it; any bytes after the pixel
    // data are never read.
    const std::int64_t needs = offset + row_bytes * height;
    if (needs > file_size) fail("truncated pixel data" + sizes(needs));
    return needs;
}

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

    // Zeroed, so fields past the end of a short file read as 0.
    std::uint8_t head[FileHeaderBytes + LargestInfoHeader + MaskBytes + LargestPalette] = {};
    const std::int64_t head_bytes = std::min<std::int64_t>(file_size, sizeof head);
    errno = 0;
    // errno is cleared first, so an end of file with no error set is reported as the file having
    // got shorter.
    if (!ReadAt(fd, head, head_bytes, 0)) fail(errno ? std::strerror(errno) : "file got shorter");
    std::int64_t needs = 0;
    try {
        needs = CheckHeaders(head, head_bytes, file_size);
    } catch (const RunError& error) {
        // The bare reason from CheckHeaders is thrown again with the full path in front.
        fail(error.what());
    }

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(needs));
    errno = 0;
    if (!ReadAt(fd, bytes.data(), needs, 0))
        fail(errno ? std::strerror(errno) : "file got shorter");
    // The decoder reads from the bytes in memory, not the file; the 1 has SDL_LoadBMP_RW close the
    // memory stream.
    const SurfacePtr decoded(
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(needs)), 1));
    if (!decoded) fail(SDL_GetError());
    // The conversion gives 32 bits a pixel whatever the file held, so each row can be read as
    // Pixel values.
    const SurfacePtr pixels(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_XRGB8888, 0));
    if (!pixels) fail(SDL_GetError());

    // A surface made by conversion needs no lock; the unused top byte is cleared.
    into.Resize(pixels->w, pixels->h);
    for (int y = 0; y < pixels->h; ++y) {
        const auto* from = reinterpret_cast<const Pixel*>(
            static_cast<const std::uint8_t*>(pixels->pixels) + std::ptrdiff_t{y} * pixels->pitch);
        Pixel* to = into.Row(y);
        // The mask clears the unused top byte, leaving 0x00RRGGBB.
        for (int x = 0; x < pixels->w; ++x) to[x] = from[x] & 0x00FFFFFF;
    }
}
