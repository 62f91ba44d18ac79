// The reference rasteriser: every rule as a test over each pixel of the target.
#include "raster/reference_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Products of coordinates may pass 64 bits: the rules work in 128 bits.
using Wide = __int128;

// A real coordinate as its pixel: clamped to +-2^30, then the nearest whole number, a half to
// the even one; false for NaN, whose shape is not drawn.
bool RefPixel(double v, std::int64_t& out) {
    if (std::isnan(v)) return false;
    // Clamping before the cast keeps infinities and huge values inside the range of the
    // conversion: 1e300 becomes 1073741824.
    out = static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -1073741824.0, 1073741824.0)));
    return true;
}

Wide FloorDiv(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    // C++ division truncates towards zero, so a negative quotient with a remainder is one too
    // high: -7 / 2 gives -3, lowered here to -4, the floor of -3.5.
    if (a % b != 0 && a < 0) --q;
    return q;
}

}  // namespace

void RefFillBox(Picture& p, double x1, double y1, double x2, double y2, Pixel c) {
    std::int64_t ax, ay, bx, by;
    // Any NaN among the four coordinates leaves the picture untouched.
    if (!RefPixel(x1, ax) || !RefPixel(y1, ay) || !RefPixel(x2, bx) || !RefPixel(y2, by)) return;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (x >= std::min(ax, bx) && x <= std::max(ax, bx) && y >= std::min(ay, by) &&
                y <= std::max(ay, by))
                p.At(x, y) = c;
}

void RefLine(Picture& p, double fx1, double fy1, double fx2, double fy2, Pixel c) {
    std::int64_t x1, y1, x2, y2;
    if (!RefPixel(fx1, x1) || !RefPixel(fy1, y1) || !RefPixel(fx2, x2) || !RefPixel(fy2, y2))
        return;
    const Wide dx = x2 - x1, dy = y2 - y1;
    const Wide n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // A line whose ends fall on one pixel has no steps and draws nothing.
    if (n == 0) return;
    // Equal extents make x the major axis.
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // Step i along the major axis; the minor coordinate at step i is
            // start + round(i * d_minor / n), a half away from the start.
            const Wide i = x_major ? (dx > 0 ? x - x1 : x1 - x) : (dy > 0 ? y - y1 : y1 - y);
            // Step n is the end point, which is left out; negative steps lie behind the start.
            if (i < 0 || i >= n) continue;
            const Wide minor = x_major ? dy : dx;
            const Wide m = minor < 0 ? -minor : minor;
            // This is round(i * m / n) with halves rounded up: for n = 4, m = 2 and i = 1, (4 + 4)
            // / 8 gives 1 where i * m / n is 0.5.
            const Wide k = FloorDiv(2 * i * m + n, 2 * n);
            const Wide at = (x_major ? y1 : x1) + (minor < 0 ? -k : k);
            if (at == (x_major ? y : x)) p.At(x, y) = c;
        }
}

void RefDot(Picture& p, int width, double fx, double fy, Pixel c) {
    std::int64_t cx, cy;
    if (!RefPixel(fx, cx) || !RefPixel(fy, cy)) return;
    // A width below 1 draws as width 1.
    const Wide n = std::max(width, 1);
    // For an even width, e moves the disc's centre to the top-left corner of the dot's pixel.
    const Wide e = n % 2 == 0 ? 1 : 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // Doubling keeps half pixels whole. For width 2 at (5, 5), pixel (4, 4) gives ux = uy
            // = -1 and 2 < 4, so it is covered; pixel (6, 5) gives ux = 3, 9 + 1 >= 4, so it is
            // not.
            const Wide ux = 2 * (Wide{x} - cx) + e, uy = 2 * (Wide{y} - cy) + e;
            if (ux * ux + uy * uy < n * n) p.At(x, y) = c;
        }
}

void RefCircle(Picture& p, double fx, double fy, double fr, Pixel ink, Pixel brush, bool solid) {
    std::int64_t cx, cy, r;
    if (!RefPixel(fx, cx) || !RefPixel(fy, cy) || !RefPixel(fr, r)) return;
    // A negative radius becomes 0, which covers only the centre pixel, drawn in ink.
    r = std::max<std::int64_t>(r, 0);
    auto in = [&](Wide x, Wide y) {
        // The squared distances are whole numbers, so <= r^2 + r is the same as < (r + 1/2)^2. For
        // r = 1 the bound is 2, which covers the whole 3 x 3 block.
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= Wide{r} * r + r;
    };
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            if (!in(x, y)) continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            if (edge)
                p.At(x, y) = ink;
            else if (solid)
                p.At(x, y) = brush;
        }
}

void RefBlit(Picture& t, int x, int y, int w, int h, const Picture& s, int sx, int sy,
             std::uint32_t rop) {
    for (int ty = 0; ty < t.Height(); ++ty)
        for (int tx = 0; tx < t.Width(); ++tx) {
            // The differences are taken in 64 bits so that extreme placements cannot overflow int.
            const std::int64_t ox = std::int64_t{tx} - x, oy = std::int64_t{ty} - y;
            if (ox < 0 || ox >= w || oy < 0 || oy >= h) continue;
            const std::int64_t fx = sx + ox, fy = sy + oy;
            // Target pixels over an area outside the source keep their value.
            if (fx < 0 || fx >= s.Width() || fy < 0 || fy >= s.Height()) continue;
            const Pixel v = s.At(static_cast<int>(fx), static_cast<int>(fy));
            Pixel& d = t.At(tx, ty);
            // Any operation other than SRCCOPY or SRCPAINT is applied as AND.
            d = rop == SRCCOPY ? v : rop == SRCPAINT ? (d | v) : (d & v);
        }
}

void RefStretch(Picture& t, const Picture& s, double fx, double fy, double fw, double fh,
                double fsx, double fsy, double fsw, double fsh) {
    std::int64_t x, y, w, h, sx, sy, sw, sh;
    if (!RefPixel(fx, x) || !RefPixel(fy, y) || !RefPixel(fw, w) || !RefPixel(fh, h) ||
        !RefPixel(fsx, sx) || !RefPixel(fsy, sy) || !RefPixel(fsw, sw) || !RefPixel(fsh, sh))
        return;
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    for (int ty = 0; ty < t.Height(); ++ty)
        for (int tx = 0; tx < t.Width(); ++tx) {
            const Wide i = Wide{tx} - x, j = Wide{ty} - y;
            if (i < 0 || i >= w || j < 0 || j >= h) continue;
            // This samples under the centre of target pixel i, at (i + 1/2) * sw / w. For w = 4
            // and sw = 2, columns 0, 0, 1, 1 are taken.
            const Wide col = sx + FloorDiv((2 * i + 1) * sw, 2 * w);
            const Wide row = sy + FloorDiv((2 * j + 1) * sh, 2 * h);
            const bool inside = col >= 0 && col < s.Width() && row >= 0 && row < s.Height();
            t.At(tx, ty) = inside ? s.At(static_cast<int>(col), static_cast<int>(row)) : 0;
        }
}
