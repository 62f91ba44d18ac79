// The shapes of the back image: lines, boxes, dots and circles, each rounded and clipped once and
// drawn as spans of rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "raster/drawing.hpp"
#include "raster/raster.hpp"
#include "raster/surface.hpp"

namespace {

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

// Spans of one value gathered into batches, each batch filled by one call of the kernel set's
// span fill; the last one when the batch goes out of scope.
class SpanBatch {
public:
    explicit SpanBatch(Pixel value) : value_(value) {}
    ~SpanBatch() { Flush(); }
    SpanBatch(const SpanBatch&) = delete;
    SpanBatch& operator=(const SpanBatch&) = delete;

    // Columns [left, right] of a row, clipped to the picture's width; the row must be inside.
    void Add(Pixel* row, int width, std::int64_t left, std::int64_t right) {
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, width - 1);
        if (left > right) return;
        spans_[count_++] = {row + left, static_cast<int>(right - left + 1)};
        if (count_ == Capacity) Flush();
    }
    void Flush() {
        if (count_ > 0) raster::FillSpans(spans_, count_, value_);
        count_ = 0;
    }

private:
    static constexpr int Capacity = 64;
    raster::Span spans_[Capacity];
    int count_ = 0;
    Pixel value_;
};

// The half widths w(dy) = isqrt(r^2 + r - dy^2) of a disc's rows one after another, -1 for a row
// beyond the disc. Each row's comes from the one before in a few steps up or down (the square
// root again only where the edge is steep, near the top and the bottom).
class HalfWidths {
public:
    HalfWidths(std::int64_t r, std::int64_t dy) : r_(r), rr_(r * r + r), dy_(dy) {
        w_ = Inside() ? IntegerSqrt(rr_ - dy_ * dy_) : -1;
    }
    std::int64_t Value() const { return w_; }
    void Next() {
        ++dy_;
        if (!Inside()) {
            w_ = -1;
            return;
        }
        const std::int64_t limit = rr_ - dy_ * dy_;
        if (w_ < 0) {
            w_ = IntegerSqrt(limit);
        } else if (dy_ <= 0) {  // widening
            for (int i = 0; i < MaxSteps && (w_ + 1) * (w_ + 1) <= limit; ++i) ++w_;
            if ((w_ + 1) * (w_ + 1) <= limit) w_ = IntegerSqrt(limit);
        } else {  // narrowing
            for (int i = 0; i < MaxSteps && w_ * w_ > limit; ++i) --w_;
            if (w_ * w_ > limit) w_ = IntegerSqrt(limit);
        }
    }

private:
    static constexpr int MaxSteps = 4;
    bool Inside() const { return dy_ >= -r_ && dy_ <= r_; }
    std::int64_t r_, rr_, dy_, w_;
};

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

// ---- Circles --------------------------------------------------------------------------------

// A circle's rows, top to bottom (row i is dy = i - r): the half width of its disc, and the
// half width of its inside (the pixels without a 4-neighbour outside the disc), -1 where the
// row has none. Both are symmetric about the middle row, so the upper half is worked out and
// the lower half mirrors it.
struct CircleRows {
    std::vector<int> Outer;
    std::vector<int> Inner;
};

// The rows of the circles up to this radius are built once and kept.
constexpr int CircleTableLimit = 1024;

CircleRows MakeCircleRows(int r) {
    CircleRows rows;
    const int n = 2 * r + 1;
    rows.Outer.resize(n);
    rows.Inner.resize(n);
    HalfWidths halves(r, -r);
    for (int i = 0; i <= r; ++i, halves.Next()) rows.Outer[i] = static_cast<int>(halves.Value());
    for (int i = r + 1; i < n; ++i) rows.Outer[i] = rows.Outer[n - 1 - i];
    for (int i = 0; i <= r; ++i) {
        const int above = i > 0 ? rows.Outer[i - 1] : -1;
        const int below = i + 1 < n ? rows.Outer[i + 1] : -1;
        rows.Inner[i] = std::min({rows.Outer[i] - 1, above, below});
        rows.Inner[n - 1 - i] = rows.Inner[i];
    }
    return rows;
}

const CircleRows& CircleTable(int r) {
    static std::vector<CircleRows> tables;  // by radius; the program draws on one thread
    if (static_cast<std::size_t>(r) >= tables.size()) tables.resize(r + 1);
    CircleRows& rows = tables[r];
    if (rows.Outer.empty()) rows = MakeCircleRows(r);
    return rows;
}

}  // namespace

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
    // Both corners are in the box, whichever order they come in.
    const Rect box =
        Rect::Inclusive(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by))
            .Intersect(image_.Bounds());
    if (box.Empty()) return;
    const auto picture_bytes =
        static_cast<std::size_t>(image_.Stride()) * image_.Height() * sizeof(Pixel);
    raster::FillRect(image_.Row(box.Top) + box.Left, image_.Stride(), box.Width(), box.Height(),
                     PixelOf(colour), raster::RowStoreFor(picture_bytes));
}

void Surface::DrawPoint(double x, double y, std::uint32_t colour) {
    int cx, cy;
    if (!ToPixel(x, cx) || !ToPixel(y, cy)) return;
    DrawDot(cx, cy, colour);
}

const Surface::DotRows& Surface::DotRowsFor(int width) {
    const std::ptrdiff_t stride = image_.Stride();
    if (static_cast<std::size_t>(width) < dot_rows_.size() && dot_rows_[width].Stride == stride)
        [[likely]]
        return dot_rows_[width];
    if (static_cast<std::size_t>(width) >= dot_rows_.size()) dot_rows_.resize(width + 1);
    DotRows& dot = dot_rows_[width];
    const std::vector<int>& halves = DotTable(width);
    const int e = 1 - (width & 1);
    dot.Spans.resize(width);
    for (int row = 0; row < width; ++row)
        dot.Spans[row] = {row * stride - halves[row] - e, 2 * halves[row] + 1 + e};
    dot.Left = halves[width / 2] + e;
    dot.Right = halves[width / 2];
    dot.Stride = stride;
    return dot;
}

void Surface::DrawDot(int cx, int cy, std::uint32_t colour) {
    const int n = std::max(PenWidth, 1);
    if (n == 1) {
        if (cx >= 0 && cx < image_.Width() && cy >= 0 && cy < image_.Height())
            image_.At(cx, cy) = PixelOf(colour);
        return;
    }
    const std::int64_t top = std::int64_t{cy} - n / 2;
    if (n <= DotTableLimit && image_.Stride() > 0) {
        // A dot wholly inside: its rows from the table of its width, in one call.
        const DotRows& dot = DotRowsFor(n);
        if (top >= 0 && top + n <= image_.Height() && cx >= dot.Left &&
            std::int64_t{cx} + dot.Right < image_.Width()) [[likely]] {
            raster::FillSpansAt(image_.Row(static_cast<int>(top)) + cx, dot.Spans.data(), n,
                                PixelOf(colour));
            return;
        }
    }
    DrawClippedDot(cx, cy, n, PixelOf(colour));
}

void Surface::DrawClippedDot(int cx, int cy, int n, Pixel value) {
    // Rows of the dot inside the picture.
    const std::int64_t e = 1 - (n & 1);
    const std::int64_t top = std::int64_t{cy} - n / 2;
    const std::int64_t first = std::max<std::int64_t>(0, -top);
    const std::int64_t last = std::min<std::int64_t>(n - 1, image_.Height() - 1 - top);
    const int width = image_.Width();
    if (first > last || width == 0) return;
    const int* table = n <= DotTableLimit ? DotTable(n).data() : nullptr;
    SpanBatch spans(value);
    for (std::int64_t row = first; row <= last; ++row) {
        const std::int64_t half = table ? table[row] : DotHalfSpan(n, row);
        spans.Add(image_.Row(static_cast<int>(top + row)), width, cx - half - e, cx + half);
    }
}

void Surface::DrawCircle(double x, double y, double radius) {
    int cx, cy, r;
    if (!ToPixel(x, cx) || !ToPixel(y, cy) || !ToPixel(radius, r)) return;
    r = std::max(r, 0);
    // Row dy of the disc spans dx = -w(dy) .. w(dy), w(dy) = isqrt(r^2 + r - dy^2): the pixels
    // whose centres lie within r + 1/2 (dx^2 + dy^2 <= r^2 + r, as both sides are whole).
    const std::int64_t first = std::max<std::int64_t>(-r, -std::int64_t{cy});
    const std::int64_t last = std::min<std::int64_t>(r, std::int64_t{image_.Height()} - 1 - cy);
    if (first > last || image_.Width() == 0) return;
    const int width = image_.Width();
    const Pixel ink_value = PixelOf(InkColor);
    const Pixel brush_value = PixelOf(BrushColor);
    if (r <= CircleTableLimit) {
        const CircleRows& rows = CircleTable(r);
        const auto top = static_cast<int>(first + r);  // the first visible row of the table
        const auto count = static_cast<int>(last - first + 1);
        if (BrushSolid && cx - r >= 0 && cx + r < width) {
            // Every visible row whole: the disc in ink, then its inside (rows 1 to 2r - 1 of
            // the table) in the brush, each in one call.
            const std::ptrdiff_t stride = image_.Stride();
            Pixel* const centre = image_.Row(static_cast<int>(cy + first)) + cx;
            raster::FillDisc(centre, stride, rows.Outer.data() + top, count, 0, ink_value);
            const int from = std::max(top, 1);
            const int to = std::min(top + count, 2 * r);
            if (from < to)
                raster::FillDisc(centre + (from - top) * stride, stride, rows.Inner.data() + from,
                                 to - from, 0, brush_value);
            return;
        }
        SpanBatch ink(ink_value);
        SpanBatch brush(brush_value);
        for (int i = top; i < top + count; ++i) {
            const int here = rows.Outer[i], inner = rows.Inner[i];
            Pixel* const row = image_.Row(cy + i - r);
            if (inner < 0) {
                ink.Add(row, width, std::int64_t{cx} - here, std::int64_t{cx} + here);
            } else {
                ink.Add(row, width, std::int64_t{cx} - here, std::int64_t{cx} - inner - 1);
                if (BrushSolid)
                    brush.Add(row, width, std::int64_t{cx} - inner, std::int64_t{cx} + inner);
                ink.Add(row, width, std::int64_t{cx} + inner + 1, std::int64_t{cx} + here);
            }
        }
        return;
    }
    SpanBatch ink(ink_value);
    SpanBatch brush(brush_value);
    HalfWidths halves(r, first - 1);
    std::int64_t above = halves.Value();
    halves.Next();
    std::int64_t here = halves.Value();
    for (std::int64_t dy = first; dy <= last; ++dy) {
        halves.Next();
        const std::int64_t below = halves.Value();
        // A pixel is on the outline when a 4-neighbour is outside the disc: at the row's ends,
        // or beyond the span of the row above or below.
        const std::int64_t inner = std::min({here - 1, above, below});
        Pixel* const row = image_.Row(static_cast<int>(cy + dy));
        if (inner < 0) {
            ink.Add(row, width, cx - here, cx + here);
        } else {
            ink.Add(row, width, cx - here, cx - inner - 1);
            if (BrushSolid) brush.Add(row, width, cx - inner, cx + inner);
            ink.Add(row, width, cx + inner + 1, cx + here);
        }
        above = here;
        here = below;
    }
}
