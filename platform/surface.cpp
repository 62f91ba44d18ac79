// Pictures, colours, and the drawing operations of the back image: a span rasterizer over
// 32-bit pixel buffers. Every operation rounds and clips once, then hands whole rows or
// rectangles to the kernels in platform/raster.hpp.
#include "platform/surface.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/error.hpp"
#include "platform/raster.hpp"
#include "platform/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- Colours --------------------------------------------------------------------------------

// The classic desktop scheme ("Windows Standard"), 0x00RRGGBB by system-colour index.
constexpr Pixel SystemColours[] = {
    0xC0C0C0,  //  0 scroll bar
    0x008080,  //  1 desktop
    0x000080,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC0C0C0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x000080,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3-D dark shadow
    0xC0C0C0,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xFFFFE1,  // 24 tooltip background
    0x000000,  // 25 (no colour)
    0x000080,  // 26 hot-tracked item
    0x1084D0,  // 27 active caption gradient
    0xB5B5B5,  // 28 inactive caption gradient
    0x000080,  // 29 menu highlight
    0xC0C0C0,  // 30 menu bar
};

// ---- Coordinates ----------------------------------------------------------------------------

constexpr double CoordinateLimit = 1073741824.0;  // 2^30

// A real coordinate as a pixel: clamped to +-2^30, then to the nearest whole number with a
// half going to the even neighbour (the default rounding mode). NaN has no pixel: false.
bool ToPixel(double value, int& pixel) {
    if (std::isnan(value)) return false;
    value = std::clamp(value, -CoordinateLimit, CoordinateLimit);
#if defined(__SSE2__)
    // The conversion instruction rounds in the current mode as nearbyint does, without the
    // library call that nearbyint costs on the x86-64 baseline (a dot is drawn in about 10 ns).
    pixel = _mm_cvtsd_si32(_mm_set_sd(value));
#else
    pixel = static_cast<int>(std::nearbyint(value));
#endif
    return true;
}

// Largest s with s * s <= value, for 0 <= value < 2^62.
std::int64_t IntegerSqrt(std::int64_t value) {
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (s > 0 && s * s > value) --s;
    while ((s + 1) * (s + 1) <= value) ++s;
    return s;
}

std::int64_t CeilDiv(__int128 numerator, std::int64_t denominator) {  // numerator >= 0
    return static_cast<std::int64_t>((numerator + denominator - 1) / denominator);
}

// Fills columns [left, right] of row y, clipped to the width; the row must be inside.
inline void ClippedSpan(Picture& image, int y, std::int64_t left, std::int64_t right, Pixel value) {
    left = std::max<std::int64_t>(left, 0);
    right = std::min<std::int64_t>(right, image.Width() - 1);
    if (left <= right)
        raster::FillSpan(image.Row(y) + left, static_cast<int>(right - left + 1), value);
}

// ---- Lines ----------------------------------------------------------------------------------

// A line that is neither horizontal nor vertical. Along the major axis (the longer of the two
// extents, x when they are equal) step i = 0 .. n-1 puts its pixel at minor offset
// floor((2 i m + n) / 2n), n and m the major and minor extents: the minor coordinate rounded
// to the nearest pixel, a half towards the end point. Only the steps inside the picture are
// walked, so a line of 2^31 pixels with a few of them visible costs a few steps.
void DrawSlantedLine(Picture& image, int x1, int y1, int x2, int y2, Pixel value) {
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t a1 = x_major ? x1 : y1;
    const std::int64_t b1 = x_major ? y1 : x1;
    const std::int64_t da = x_major ? dx : dy;
    const std::int64_t db = x_major ? dy : dx;
    const std::int64_t a_size = x_major ? image.Width() : image.Height();
    const std::int64_t b_size = x_major ? image.Height() : image.Width();
    const std::int64_t n = std::llabs(da);
    const std::int64_t m = std::llabs(db);

    // Steps whose major coordinate lies inside.
    std::int64_t lo = 0;
    std::int64_t hi = n - 1;
    if (da > 0) {
        lo = std::max(lo, -a1);
        hi = std::min(hi, a_size - 1 - a1);
    } else {
        lo = std::max(lo, a1 - (a_size - 1));
        hi = std::min(hi, a1);
    }
    // Minor offsets k inside, then the steps whose offset k(i) lies in [klo, khi]; k(i) never
    // falls as i grows.
    std::int64_t klo = db > 0 ? -b1 : b1 - (b_size - 1);
    std::int64_t khi = db > 0 ? b_size - 1 - b1 : b1;
    klo = std::max<std::int64_t>(klo, 0);
    khi = std::min(khi, m);
    if (klo > khi) return;
    if (klo > 0) lo = std::max(lo, CeilDiv(__int128{2} * n * klo - n, 2 * m));
    if (khi < m) hi = std::min(hi, CeilDiv(__int128{2} * n * (khi + 1) - n, 2 * m) - 1);
    if (lo > hi) return;

    const __int128 start = __int128{2} * lo * m + n;
    const auto k = static_cast<std::int64_t>(start / (2 * n));
    std::int64_t error = static_cast<std::int64_t>(start % (2 * n));
    const std::int64_t a = a1 + (da > 0 ? lo : -lo);
    const std::int64_t b = b1 + (db > 0 ? k : -k);
    const std::ptrdiff_t stride = image.Stride();
    const std::ptrdiff_t step_a = x_major ? (da > 0 ? 1 : -1) : (da > 0 ? stride : -stride);
    const std::ptrdiff_t step_b = x_major ? (db > 0 ? stride : -stride) : (db > 0 ? 1 : -1);
    Pixel* base = image.Row(0);
    std::ptrdiff_t offset = x_major ? b * stride + a : a * stride + b;
    const std::int64_t two_n = 2 * n;
    const std::int64_t two_m = 2 * m;
    for (std::int64_t i = lo; i <= hi; ++i) {
        base[offset] = value;
        offset += step_a;
        error += two_m;
        if (error >= two_n) {
            error -= two_n;
            offset += step_b;
        }
    }
}

// ---- Dots -----------------------------------------------------------------------------------

// A dot of width n covers the pixels whose centres lie inside the disc of diameter n. For odd
// n the disc is centred on the centre of the dot's pixel; for even n on that pixel's top-left
// corner, so a dot of width 2 at (x, y) covers x-1..x by y-1..y. In half pixels: a pixel at
// offset (dx, dy) is covered when (2dx + e)^2 + (2dy + e)^2 < n^2, e = 1 for even n, else 0
// (equality never occurs). Row r (dy = r - n/2, r = 0 .. n-1) then spans dx from -h - e to h,
// h = (isqrt(n^2 - (2dy + e)^2) - e) / 2; every row holds at least one pixel.
int DotHalfSpan(std::int64_t n, std::int64_t row) {
    const std::int64_t e = 1 - (n & 1);
    const std::int64_t u = 2 * (row - n / 2) + e;
    return static_cast<int>((IntegerSqrt(n * n - u * u) - e) / 2);
}

// Half spans per row of the dots up to this width are built once and kept.
constexpr int DotTableLimit = 4096;

const std::vector<int>& DotTable(int width) {
    static std::vector<std::vector<int>> tables;  // by width; the program draws on one thread
    if (static_cast<std::size_t>(width) >= tables.size()) tables.resize(width + 1);
    std::vector<int>& table = tables[width];
    if (table.empty()) {
        table.resize(width);
        for (int row = 0; row < width; ++row) table[row] = DotHalfSpan(width, row);
    }
    return table;
}

// ---- Block transfers ------------------------------------------------------------------------

enum class Rop { Copy, Or, And };

std::string HexText(std::uint32_t value) {
    char hex[8];
    char* end = std::to_chars(hex, hex + sizeof hex, value, 16).ptr;
    return std::string(hex, end);
}

Rop RopOf(std::uint32_t rop, const char* operation) {
    switch (rop) {
        case SRCCOPY:
            return Rop::Copy;
        case SRCPAINT:
            return Rop::Or;
        case SRCAND:
            return Rop::And;
    }
    throw RunError(std::string(operation) + ": raster code 0x" + HexText(rop) +
                   " is not supported (SRCCOPY, SRCPAINT or SRCAND)");
}

// Source and target rectangles in the same picture that share pixels within a row: the row
// is walked away from the side being written, so every source pixel is read before it is
// overwritten.
template <typename Op>
void OverlappingRow(Pixel* dst, const Pixel* src, int w, Op op) {
    if (dst < src) {
        for (int x = 0; x < w; ++x) dst[x] = op(dst[x], src[x]);
    } else {
        for (int x = w - 1; x >= 0; --x) dst[x] = op(dst[x], src[x]);
    }
}

void BlitRows(Rop rop, Pixel* dst, std::ptrdiff_t dst_stride, const Pixel* src,
              std::ptrdiff_t src_stride, int w, int h) {
    switch (rop) {
        case Rop::Copy:
            raster::CopyRect(dst, dst_stride, src, src_stride, w, h);
            break;
        case Rop::Or:
            raster::OrRect(dst, dst_stride, src, src_stride, w, h);
            break;
        case Rop::And:
            raster::AndRect(dst, dst_stride, src, src_stride, w, h);
            break;
    }
}

void BlitSamePicture(Rop rop, Picture& picture, int x, int y, int sx, int sy, int w, int h) {
    const std::ptrdiff_t stride = picture.Stride();
    if (y != sy) {
        // Rows differ, so no row shares pixels with another (a row is at most one stride
        // long). Writing away from the source keeps unread source rows intact.
        if (y < sy) {
            BlitRows(rop, picture.Row(y) + x, stride, picture.Row(sy) + sx, stride, w, h);
        } else {
            for (int row = h - 1; row >= 0; --row)
                BlitRows(rop, picture.Row(y + row) + x, stride, picture.Row(sy + row) + sx, stride,
                         w, 1);
        }
        return;
    }
    for (int row = 0; row < h; ++row) {
        Pixel* dst = picture.Row(y + row) + x;
        const Pixel* src = picture.Row(sy + row) + sx;
        switch (rop) {
            case Rop::Copy:
                std::memmove(dst, src, static_cast<std::size_t>(w) * sizeof(Pixel));
                break;
            case Rop::Or:
                OverlappingRow(dst, src, w, [](Pixel d, Pixel s) { return d | s; });
                break;
            case Rop::And:
                OverlappingRow(dst, src, w, [](Pixel d, Pixel s) { return d & s; });
                break;
        }
    }
}

// ---- Scaling --------------------------------------------------------------------------------

// Source indexes for the destination positions first .. first + count - 1 of a scaled run of
// dst_size positions: position i samples source start + floor((i + 1/2) * src_size / dst_size),
// kept exact by stepping the numerator (2i + 1) * src_size over the denominator 2 * dst_size.
// Indexes outside 0 .. limit - 1 become -1. The table's [begin, end) is the range whose values
// are inside; outside it every value is -1, because the sampling never goes backwards. A table
// made from the same values already holds them and is kept.
template <typename Table>
void ScaleIndexes(Table& table, std::int64_t first, int count, std::int64_t dst_size,
                  std::int64_t start, std::int64_t src_size, int limit) {
    if (table.first == first && table.count == count && table.dst_size == dst_size &&
        table.start == start && table.src_size == src_size && table.limit == limit)
        return;
    std::vector<int>& out = table.indexes;
    out.resize(count);
    const std::int64_t denominator = 2 * dst_size;
    const std::int64_t step = 2 * src_size;
    const std::int64_t step_whole = step / denominator;
    const std::int64_t step_rest = step % denominator;
    const std::int64_t numerator = (2 * first + 1) * src_size;
    std::int64_t whole = numerator / denominator;
    std::int64_t rest = numerator % denominator;
    int begin = count;
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t index = start + whole;
        if (index >= 0 && index < limit) {
            out[i] = static_cast<int>(index);
            begin = std::min(begin, i);
            end = i + 1;
        } else {
            out[i] = -1;
        }
        whole += step_whole;
        rest += step_rest;
        if (rest >= denominator) {
            rest -= denominator;
            ++whole;
        }
    }
    if (begin >= end) begin = end = 0;
    table.begin = begin;
    table.end = end;
    table.first = first;
    table.count = count;
    table.dst_size = dst_size;
    table.start = start;
    table.src_size = src_size;
    table.limit = limit;
}

// Pictures of at least this many bytes get memory in whole, aligned 2 MiB blocks, offered to
// the kernel for transparent huge pages. A new picture of the window's size is then four page
// faults instead of two thousand: made and cleared in 0.7 ms instead of 20 to 35 ms on the
// virtual machine where this was measured (the back image and the black first image at start,
// the message box's copy). A column walk, one row per 4 KiB page, also misses the TLB less
// where the host maps the memory with large pages too.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
constexpr std::size_t HugePageThreshold = std::size_t{1} << 20;

// Uninitialised memory for a picture of `bytes` bytes, 64-byte aligned; null when out of memory.
Pixel* AllocatePixels(std::size_t bytes) {
    if (bytes < HugePageThreshold) return static_cast<Pixel*>(std::aligned_alloc(64, bytes));
    if (bytes > SIZE_MAX - HugePageBytes) return nullptr;
    const std::size_t rounded = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* pixels = std::aligned_alloc(HugePageBytes, rounded);
    // Before the first touch, so that the first faults already take huge pages. Where the
    // system does not allow them (THP off, or not built in) the advice fails and small pages
    // serve as before.
    if (pixels) madvise(pixels, rounded, MADV_HUGEPAGE);
    return static_cast<Pixel*>(pixels);
}

// Rows of whole cache lines (16 pixels), an odd number of them. The cache sets are picked by
// address bits above the line's, so a column that steps an even number of lines reaches only
// some of the sets (a multiple of 4 KiB: one), and a vertical line evicts itself: at 1280 or
// 1536 pixels wide it cost ten times as much as one pixel wider. An odd number of lines has no
// factor in common with the number of sets, and a column visits every set before it comes
// back to one.
std::ptrdiff_t PaddedStride(int width) {
    std::ptrdiff_t lines = (std::ptrdiff_t{width} + 15) / 16;
    if (lines % 2 == 0) lines += 1;
    return lines * 16;
}

}  // namespace

// ---- Colours --------------------------------------------------------------------------------

Pixel PixelOf(std::uint32_t colour) {
    if (colour & 0x80000000u) {
        const std::uint32_t index = colour & 0xFFu;
        return index < std::size(SystemColours) ? SystemColours[index] : 0;
    }
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// ---- Pictures -------------------------------------------------------------------------------

void Picture::FreeDeleter::operator()(Pixel* p) const {
    std::free(p);
}

Picture::Picture(int width, int height, Pixel fill) {
    if (width < 0 || height < 0)
        throw RunError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels cannot be made: a size is negative");
    if (width == 0 || height == 0) {
        width_ = width;
        height_ = height;
        return;
    }
    const std::ptrdiff_t stride = PaddedStride(width);
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(stride) * sizeof(Pixel),
                               static_cast<std::size_t>(height), &bytes))
        bytes = 0;
    Pixel* pixels = bytes ? AllocatePixels(bytes) : nullptr;
    if (!pixels)
        throw RunError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels cannot be made: out of memory");
    pixels_.reset(pixels);
    width_ = width;
    height_ = height;
    stride_ = stride;
    Fill(fill);
}

Picture::Picture(const Picture& other) : Picture(other.width_, other.height_) {
    if (pixels_)
        std::memcpy(pixels_.get(), other.pixels_.get(),
                    static_cast<std::size_t>(stride_) * height_ * sizeof(Pixel));
}

Picture& Picture::operator=(const Picture& other) {
    if (this != &other) *this = Picture(other);
    return *this;
}

Picture::Picture(Picture&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      pixels_(std::move(other.pixels_)) {}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        pixels_ = std::move(other.pixels_);
    }
    return *this;
}

void Picture::Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    Picture resized(width, height);
    const int w = std::min(width, width_);
    const int h = std::min(height, height_);
    if (w > 0 && h > 0) raster::CopyRect(resized.Row(0), resized.Stride(), Row(0), stride_, w, h);
    *this = std::move(resized);
}

void Picture::Fill(Pixel value) {
    if (!pixels_) return;
    if (value == 0) {
        std::memset(pixels_.get(), 0, static_cast<std::size_t>(stride_) * height_ * sizeof(Pixel));
        return;
    }
    raster::FillRect(pixels_.get(), 0, static_cast<int>(stride_), 1, value);
    for (int y = 1; y < height_; ++y)
        std::memcpy(Row(y), Row(0), static_cast<std::size_t>(stride_) * sizeof(Pixel));
}

// ---- Block transfers ------------------------------------------------------------------------

int BitBlt(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop) {
    const Rop op = RopOf(rop, "BitBlt");
    if (!target || !source || w <= 0 || h <= 0 || target->Empty() || source->Empty()) return 1;
    // Offsets into the w x h block that lie inside both pictures, in 64 bits: x + w may pass
    // the 32-bit range.
    const std::int64_t left = std::max({std::int64_t{0}, -std::int64_t{x}, -std::int64_t{sx}});
    const std::int64_t top = std::max({std::int64_t{0}, -std::int64_t{y}, -std::int64_t{sy}});
    const std::int64_t right = std::min(
        {std::int64_t{w}, std::int64_t{target->Width()} - x, std::int64_t{source->Width()} - sx});
    const std::int64_t bottom = std::min(
        {std::int64_t{h}, std::int64_t{target->Height()} - y, std::int64_t{source->Height()} - sy});
    if (left >= right || top >= bottom) return 1;
    const int tx = static_cast<int>(x + left);
    const int ty = static_cast<int>(y + top);
    const int fx = static_cast<int>(sx + left);
    const int fy = static_cast<int>(sy + top);
    const int cw = static_cast<int>(right - left);
    const int ch = static_cast<int>(bottom - top);
    if (target == source) {
        BlitSamePicture(op, *target, tx, ty, fx, fy, cw, ch);
    } else {
        BlitRows(op, target->Row(ty) + tx, target->Stride(), source->Row(fy) + fx, source->Stride(),
                 cw, ch);
    }
    return 1;
}

// ---- The surface ----------------------------------------------------------------------------

Surface::Surface(int width, int height) : image_(width, height) {}

Surface::~Surface() = default;

void Surface::DrawLine(double x1, double y1, double x2, double y2, std::uint32_t colour) {
    int ax, ay, bx, by;
    if (!ToPixel(x1, ax) || !ToPixel(y1, ay) || !ToPixel(x2, bx) || !ToPixel(y2, by)) return;
    if (ax == bx && ay == by) return;
    const Pixel value = PixelOf(colour);
    const int width = image_.Width();
    const int height = image_.Height();
    if (ay == by || ax == bx) {
        // Pixels from the start towards the end point, which is left out.
        const bool across = ay == by;
        const int from = across ? ax : ay;
        const int to = across ? bx : by;
        const int fixed = across ? ay : ax;
        if (fixed < 0 || fixed >= (across ? height : width)) return;
        int first = from < to ? from : to + 1;
        int last = from < to ? to - 1 : from;
        first = std::max(first, 0);
        last = std::min(last, (across ? width : height) - 1);
        if (first > last) return;
        if (across)
            raster::FillRect(image_.Row(fixed) + first, image_.Stride(), last - first + 1, 1,
                             value);
        else
            raster::FillColumn(image_.Row(first) + fixed, image_.Stride(), last - first + 1, value);
        return;
    }
    if (image_.Empty()) return;
    DrawSlantedLine(image_, ax, ay, bx, by, value);
}

void Surface::FillBox(double x1, double y1, double x2, double y2, std::uint32_t colour) {
    int ax, ay, bx, by;
    if (!ToPixel(x1, ax) || !ToPixel(y1, ay) || !ToPixel(x2, bx) || !ToPixel(y2, by)) return;
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    ax = std::max(ax, 0);
    ay = std::max(ay, 0);
    bx = std::min(bx, image_.Width() - 1);
    by = std::min(by, image_.Height() - 1);
    if (ax > bx || ay > by) return;
    raster::FillRect(image_.Row(ay) + ax, image_.Stride(), bx - ax + 1, by - ay + 1,
                     PixelOf(colour));
}

void Surface::DrawPoint(double x, double y, std::uint32_t colour) {
    int cx, cy;
    if (!ToPixel(x, cx) || !ToPixel(y, cy)) return;
    const int n = std::max(PenWidth, 1);
    if (n == 1) {
        if (cx >= 0 && cx < image_.Width() && cy >= 0 && cy < image_.Height())
            image_.At(cx, cy) = PixelOf(colour);
        return;
    }
    const std::int64_t e = 1 - (n & 1);
    // Rows of the dot inside the picture.
    const std::int64_t top = std::int64_t{cy} - n / 2;
    const std::int64_t first = std::max<std::int64_t>(0, -top);
    const std::int64_t last = std::min<std::int64_t>(n - 1, image_.Height() - 1 - top);
    if (first > last || image_.Width() == 0) return;
    const Pixel value = PixelOf(colour);
    const int* table = n <= DotTableLimit ? DotTable(n).data() : nullptr;
    for (std::int64_t row = first; row <= last; ++row) {
        const std::int64_t half = table ? table[row] : DotHalfSpan(n, row);
        ClippedSpan(image_, static_cast<int>(top + row), cx - half - e, cx + half, value);
    }
}

void Surface::DrawCircle(double x, double y, double radius) {
    int cx, cy, r;
    if (!ToPixel(x, cx) || !ToPixel(y, cy) || !ToPixel(radius, r)) return;
    r = std::max(r, 0);
    // Row dy of the disc spans dx = -w(dy) .. w(dy), w(dy) = isqrt(r^2 + r - dy^2): the pixels
    // whose centres lie within r + 1/2 (dx^2 + dy^2 <= r^2 + r, as both sides are whole).
    const std::int64_t rr = std::int64_t{r} * r + r;
    auto half = [rr, r](std::int64_t dy) -> std::int64_t {
        return dy < -r || dy > r ? -1 : IntegerSqrt(rr - dy * dy);
    };
    const std::int64_t first = std::max<std::int64_t>(-r, -std::int64_t{cy});
    const std::int64_t last = std::min<std::int64_t>(r, std::int64_t{image_.Height()} - 1 - cy);
    if (first > last || image_.Width() == 0) return;
    const Pixel ink = PixelOf(InkColor);
    const Pixel brush = PixelOf(BrushColor);
    std::int64_t above = half(first - 1);
    std::int64_t here = half(first);
    for (std::int64_t dy = first; dy <= last; ++dy) {
        const std::int64_t below = half(dy + 1);
        // A pixel is on the outline when a 4-neighbour is outside the disc: at the row's ends,
        // or beyond the span of the row above or below.
        const std::int64_t inner = std::min({here - 1, above, below});
        const int row = static_cast<int>(cy + dy);
        if (inner < 0) {
            ClippedSpan(image_, row, cx - here, cx + here, ink);
        } else {
            ClippedSpan(image_, row, cx - here, cx - inner - 1, ink);
            if (BrushSolid) ClippedSpan(image_, row, cx - inner, cx + inner, brush);
            ClippedSpan(image_, row, cx + inner + 1, cx + here, ink);
        }
        above = here;
        here = below;
    }
}

void Surface::ClearSurface() {
    image_.Fill(0);
}

void Surface::PrintText(std::string_view text) {
    BlendText(RenderText(text, TextSize));
}

void Surface::BlendText(const TextMask& mask) {
    int x, y;
    if (!ToPixel(TextX, x) || !ToPixel(TextY, y)) return;
    const std::int64_t left = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t right = std::min<std::int64_t>(mask.width, std::int64_t{image_.Width()} - x);
    const std::int64_t bottom =
        std::min<std::int64_t>(mask.height, std::int64_t{image_.Height()} - y);
    if (left >= right || top >= bottom) return;
    const Pixel ink = PixelOf(InkColor);
    const unsigned ink_r = (ink >> 16) & 0xFF;
    const unsigned ink_g = (ink >> 8) & 0xFF;
    const unsigned ink_b = ink & 0xFF;
    for (std::int64_t my = top; my < bottom; ++my) {
        const std::uint8_t* coverage = mask.coverage.data() + my * mask.width;
        Pixel* row = image_.Row(static_cast<int>(y + my)) + (x + left);
        for (std::int64_t mx = left; mx < right; ++mx, ++row) {
            const unsigned a = coverage[mx];
            if (a == 0) continue;
            if (a == 255) {
                *row = ink;
                continue;
            }
            const Pixel d = *row;
            const unsigned r = (ink_r * a + ((d >> 16) & 0xFF) * (255 - a) + 127) / 255;
            const unsigned g = (ink_g * a + ((d >> 8) & 0xFF) * (255 - a) + 127) / 255;
            const unsigned b = (ink_b * a + (d & 0xFF) * (255 - a) + 127) / 255;
            *row = (r << 16) | (g << 8) | b;
        }
    }
}

void Surface::PrintText(std::int32_t number) {
    // A blank where a plus sign would stand (to_chars writes the minus sign), the digits, a blank.
    char text[16];
    char* begin = text + 1;
    char* end = std::to_chars(begin, text + sizeof text - 1, number).ptr;
    if (number >= 0) *--begin = ' ';
    *end++ = ' ';
    BlendText(RenderChangingText(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                                 TextSize));
}

void Surface::StretchPicture(const Picture& source, double x, double y, double width, double height,
                             double sx, double sy, double swidth, double sheight,
                             std::uint32_t rop) {
    if (rop != SRCCOPY)
        throw RunError("StretchPicture: raster code 0x" + HexText(rop) +
                       " is not supported (only SRCCOPY)");
    if (&source == &image_) {
        // Reading and writing the same pixels: scale from a copy.
        const Picture copy(source);
        StretchPicture(copy, x, y, width, height, sx, sy, swidth, sheight, rop);
        return;
    }
    int dx, dy, dw, dh, fx, fy, fw, fh;
    if (!ToPixel(x, dx) || !ToPixel(y, dy) || !ToPixel(width, dw) || !ToPixel(height, dh) ||
        !ToPixel(sx, fx) || !ToPixel(sy, fy) || !ToPixel(swidth, fw) || !ToPixel(sheight, fh))
        return;
    if (dw <= 0 || dh <= 0 || fw <= 0 || fh <= 0) return;
    // The destination rectangle inside the target.
    const std::int64_t left = std::max<std::int64_t>(0, -std::int64_t{dx});
    const std::int64_t top = std::max<std::int64_t>(0, -std::int64_t{dy});
    const std::int64_t right = std::min<std::int64_t>(dw, std::int64_t{image_.Width()} - dx);
    const std::int64_t bottom = std::min<std::int64_t>(dh, std::int64_t{image_.Height()} - dy);
    if (left >= right || top >= bottom) return;
    const int columns = static_cast<int>(right - left);
    const int rows = static_cast<int>(bottom - top);
    ScaleIndexes(scaled_columns_, left, columns, dw, fx, fw, source.Width());
    ScaleIndexes(scaled_rows_, top, rows, dh, fy, fh, source.Height());
    const int* source_columns = scaled_columns_.indexes.data();
    const int* source_rows = scaled_rows_.indexes.data();
    const int inside_begin = scaled_columns_.begin;
    const int inside_end = scaled_columns_.end;

    const std::ptrdiff_t stride = image_.Stride();
    Pixel* first = image_.Row(static_cast<int>(dy + top)) + (dx + left);
    for (int j = 0; j < rows;) {
        // The rows that sample the same source row: the first is built, the others are copies
        // of it while it is still in the cache.
        int next = j + 1;
        while (next < rows && source_rows[next] == source_rows[j]) ++next;
        Pixel* dst = first + j * stride;
        if (source_rows[j] < 0 || inside_begin == inside_end) {
            raster::FillRect(dst, stride, columns, next - j, 0);
        } else {
            // Outside [inside_begin, inside_end) the samples fall beside the picture: black.
            raster::FillSpan(dst, inside_begin, 0);
            raster::GatherRow(dst + inside_begin, source.Row(source_rows[j]), source.Width(),
                              source_columns + inside_begin, inside_end - inside_begin);
            raster::FillSpan(dst + inside_end, columns - inside_end, 0);
            if (next - j > 1) raster::CopyRect(dst + stride, stride, dst, 0, columns, next - j - 1);
        }
        j = next;
    }
}
