// What the engines share.
#include "bench/compare/engine.hpp"

#include <cstring>

#include "raster/surface.hpp"

// Copies one row at a time through Row(y), since the picture's rows may lie further apart than
// width pixels, into an output sized width × Height() up front.
std::vector<Pixel> PixelsOf(const Picture& picture) {
    const int width = picture.Width();
    std::vector<Pixel> out(static_cast<std::size_t>(width) * picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * width], picture.Row(y),
                    width * sizeof(Pixel));
    return out;
}
