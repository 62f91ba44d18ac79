// Block transfers between pictures: BitBlt's copy, OR and AND, clipped to source and target.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#include "raster/drawing.hpp"
#include "raster/raster.hpp"
#include "raster/surface.hpp"

namespace {

enum class Rop { Copy, Or, And };

std::optional<Rop> RopOf(std::uint32_t rop) {
    switch (rop) {
        case SRCCOPY:
            return Rop::Copy;
        case SRCPAINT:
            return Rop::Or;
        case SRCAND:
            return Rop::And;
    }
    return std::nullopt;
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

}  // namespace

int BitBlt(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop) {
    const std::optional<Rop> known = RopOf(rop);
    // The program passes its own constants: another code is its mistake, not the user's.
    assert(known && "BitBlt takes SRCCOPY, SRCPAINT or SRCAND only");
    if (!known) return 0;
    const Rop op = *known;
    if (!target || !source || w <= 0 || h <= 0 || target->Empty() || source->Empty()) return 1;
    // The part of the w x h block that lies inside both pictures, as offsets into the block.
    const WideRect block = WideRect::Sized(0, 0, w, h)
                               .Intersect(WideRect::Sized(-std::int64_t{x}, -std::int64_t{y},
                                                          target->Width(), target->Height()))
                               .Intersect(WideRect::Sized(-std::int64_t{sx}, -std::int64_t{sy},
                                                          source->Width(), source->Height()));
    if (block.Empty()) return 1;
    const int tx = static_cast<int>(x + block.Left);
    const int ty = static_cast<int>(y + block.Top);
    const int fx = static_cast<int>(sx + block.Left);
    const int fy = static_cast<int>(sy + block.Top);
    const int cw = static_cast<int>(block.Width());
    const int ch = static_cast<int>(block.Height());
    if (target == source) {
        BlitSamePicture(op, *target, tx, ty, fx, fy, cw, ch);
    } else {
        BlitRows(op, target->Row(ty) + tx, target->Stride(), source->Row(fy) + fx, source->Stride(),
                 cw, ch);
    }
    return 1;
}
