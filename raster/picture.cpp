// Pictures: 32-bit pixel buffers whose rows are padded for the caches, in memory that large
// pictures take from huge pages.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "raster/raster.hpp"
#include "raster/surface.hpp"

namespace {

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
