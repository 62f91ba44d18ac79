// The stretch: a source rectangle scaled onto the back image by nearest neighbours, through
// index tables kept between calls.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "raster/drawing.hpp"
#include "raster/raster.hpp"
#include "raster/surface.hpp"

namespace {

// Source indexes for the destination positions first .. first + count - 1 of a scaled run of
// dst_size positions: position i samples source start + floor((i + 1/2) * src_size / dst_size),
// kept exact by stepping the numerator (2i + 1) * src_size over the denominator 2 * dst_size.
// Indexes outside 0 .. limit - 1 become -1. The table's [begin, end) is the range whose values
// are inside; outside it every value is -1, because the sampling never goes backwards. A table
// made from the same values already holds them and is kept. Says whether the table was made anew.
template <typename Table>
bool ScaleIndexes(Table& table, std::int64_t first, int count, std::int64_t dst_size,
                  std::int64_t start, std::int64_t src_size, int limit) {
    if (table.First == first && table.Count == count && table.DstSize == dst_size &&
        table.Start == start && table.SrcSize == src_size && table.Limit == limit)
        return false;
    std::vector<int>& out = table.Indexes;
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
    table.Runs.clear();
    for (int i = begin; i < end; ++i) {
        if (i > begin && out[i] == out[i - 1])
            ++table.Runs.back().Count;
        else
            table.Runs.push_back({out[i], 1});
    }
    table.Begin = begin;
    table.End = end;
    table.First = first;
    table.Count = count;
    table.DstSize = dst_size;
    table.Start = start;
    table.SrcSize = src_size;
    table.Limit = limit;
    return true;
}

}  // namespace

void Surface::StretchPicture(const Picture& source, double x, double y, double width, double height,
                             double sx, double sy, double swidth, double sheight,
                             std::uint32_t rop) {
    // The program passes its own constant: another code is its mistake, not the user's.
    assert(rop == SRCCOPY && "StretchPicture takes SRCCOPY only");
    if (rop != SRCCOPY) return;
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
    // The part of the destination rectangle that the target shows, as offsets into the rectangle.
    const WideRect visible = WideRect::Sized(0, 0, dw, dh)
                                 .Intersect(WideRect::Sized(-std::int64_t{dx}, -std::int64_t{dy},
                                                            image_.Width(), image_.Height()));
    if (visible.Empty()) return;
    const int columns = static_cast<int>(visible.Width());
    const int rows = static_cast<int>(visible.Height());
    const bool new_columns =
        ScaleIndexes(scaled_columns_, visible.Left, columns, dw, fx, fw, source.Width());
    ScaleIndexes(scaled_rows_, visible.Top, rows, dh, fy, fh, source.Height());
    const int* source_columns = scaled_columns_.Indexes.data();
    const int* source_rows = scaled_rows_.Indexes.data();
    const int inside_begin = scaled_columns_.Begin;
    const int inside_end = scaled_columns_.End;
    // The gather's plan is made once for the columns (and again when the kernel set changes).
    if (new_columns || column_plan_.MadeFor != raster::ActiveIsa())
        raster::PlanGather(column_plan_, source_columns + inside_begin, inside_end - inside_begin,
                           source.Width());
    // Long runs of equal source pixels are filled, short ones gathered.
    const std::vector<raster::Run>& column_runs = scaled_columns_.Runs;
    const bool fill_runs = !column_runs.empty() &&
                           static_cast<std::size_t>(inside_end - inside_begin) >=
                               column_runs.size() * static_cast<std::size_t>(raster::RunsPayFrom());

    const std::ptrdiff_t stride = image_.Stride();
    Pixel* first = image_.Row(static_cast<int>(dy + visible.Top)) + (dx + visible.Left);
    for (int j = 0; j < rows;) {
        // The rows that sample the same source row: the first is built, the others are copies
        // of it while it is still in the cache.
        int next = j + 1;
        while (next < rows && source_rows[next] == source_rows[j]) ++next;
        Pixel* dst = first + j * stride;
        if (source_rows[j] < 0 || inside_begin == inside_end) {
            raster::FillRect(dst, stride, columns, next - j, colours::Black.ToPixel());
        } else {
            // Outside [inside_begin, inside_end) the samples fall beside the picture: black.
            raster::FillSpan(dst, inside_begin, colours::Black.ToPixel());
            const Pixel* const source_row = source.Row(source_rows[j]);
            if (fill_runs)
                raster::FillRuns(dst + inside_begin, source_row, column_runs.data(),
                                 static_cast<int>(column_runs.size()));
            else
                raster::GatherPlanned(dst + inside_begin, source_row, source_columns + inside_begin,
                                      column_plan_);
            raster::FillSpan(dst + inside_end, columns - inside_end, colours::Black.ToPixel());
            if (next - j > 1) raster::CopyRect(dst + stride, stride, dst, 0, columns, next - j - 1);
        }
        j = next;
    }
}
