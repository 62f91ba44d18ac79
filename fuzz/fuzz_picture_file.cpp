// Arbitrary bytes as an animation frame file. The loader must refuse them with a RunError or
// load them; it must never crash, leak, hang, or allocate more than the run's bound
// (-malloc_limit_mb, -rss_limit_mb).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "system/bmp.hpp"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_picture_file: %s\n", what);
    std::abort();
}

// One file in memory for the whole run; the loader opens it by its /proc path like any file.
int MemoryFile() {
    static const int fd = [] {
        const int made = memfd_create("frame.bmp", MFD_CLOEXEC);
        if (made < 0) Fail("cannot create the file in memory");
        return made;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        Fail("cannot write the file in memory");
    }
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const auto word = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | (at + i < size ? data[at + i] : 0);
        return value;
    };
    const bool coded =
        word(14, 4) >= 40 && word(28, 2) <= 8 && (word(30, 4) == 1 || word(30, 4) == 2);
    // A run-length coded picture may be as large as the limits allow whatever the file's size
    // ("end of bitmap" alone fills it); beyond a few million pixels it costs the run its memory
    // bound, not a new path, and is left out.
    const std::int64_t claimed = std::int64_t{static_cast<std::int32_t>(word(18, 4))} *
                                 std::abs(std::int64_t{static_cast<std::int32_t>(word(22, 4))});
    if (coded && claimed > (std::int64_t{1} << 22)) return 0;

    Picture picture;
    try {
        LoadBmpFile(path, picture);
    } catch (const RunError&) {
        return 0;  // refused
    }
    // A loaded picture is never empty, and unless run-length coded its pixels all come from the
    // file: at 1 bit a pixel, at most 8 of them a byte. So no header can make the loader
    // allocate beyond a fixed multiple of the file's size; a coded picture stays within the
    // limits.
    if (picture.Empty()) Fail("a picture without pixels was loaded");
    if (picture.Width() > MaxPictureSide || picture.Height() > MaxPictureSide)
        Fail("a picture larger than the limit was loaded");
    if (std::int64_t{picture.Width()} * picture.Height() > MaxPicturePixels)
        Fail("more pixels than the limit");
    if (!coded &&
        std::int64_t{picture.Width()} * picture.Height() > 8 * static_cast<std::int64_t>(size))
        Fail("more pixels than the file has bits");
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.At(x, y) >> 24 != 0) Fail("a pixel with its top byte set");
        }
    }
    return 0;
}
