// The row kernels of the software rasterizer, kept in one place. The loops are plain on
// purpose: at -O3 the compiler vectorises them, and target_clones builds an AVX2 variant beside
// the baseline one, chosen once at load time, so the binary stays portable.
#include <cstring>

#include "platform/raster.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MIRDOVA_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define MIRDOVA_KERNEL
#endif

namespace raster {

MIRDOVA_KERNEL
void FillRect(Pixel* dst, std::ptrdiff_t stride, int w, int h, Pixel value) {
    for (int y = 0; y < h; ++y) {
        Pixel* row = dst + y * stride;
        for (int x = 0; x < w; ++x) row[x] = value;
    }
}

void CopyRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
              int w, int h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(Pixel);
    for (int y = 0; y < h; ++y) std::memcpy(dst + y * dst_stride, src + y * src_stride, bytes);
}

MIRDOVA_KERNEL
void OrRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
            int w, int h) {
    for (int y = 0; y < h; ++y) {
        Pixel* __restrict d = dst + y * dst_stride;
        const Pixel* __restrict s = src + y * src_stride;
        for (int x = 0; x < w; ++x) d[x] |= s[x];
    }
}

MIRDOVA_KERNEL
void AndRect(Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src, std::ptrdiff_t src_stride,
             int w, int h) {
    for (int y = 0; y < h; ++y) {
        Pixel* __restrict d = dst + y * dst_stride;
        const Pixel* __restrict s = src + y * src_stride;
        for (int x = 0; x < w; ++x) d[x] &= s[x];
    }
}

void GatherRow(Pixel* __restrict dst, const Pixel* __restrict src, const int* __restrict columns,
               int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

}  // namespace raster
