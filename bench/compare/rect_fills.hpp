// The solid operations as filled rectangles, for the libraries that fill rectangles: the lines
// and boxes as one rectangle, the dots of each pen width and the circles of each radius as one
// rectangle per row.
#pragma once

#include <array>
#include <vector>

#include "bench/compare/workload.hpp"
#include "raster/colours.hpp"
#include "raster/rect.hpp"

// One row each, relative to the disc's pixel (x, y): a shape drawn at (x, y) fills each row
// moved by (x, y).
using Disc = std::vector<Rect>;

struct DiscTables {
    std::array<Disc, 21> dots;      // by pen width, 1 to 20
    std::array<Disc, 101> circles;  // by radius, 0 to 100
    DiscTables();
};

// Made once, on the first call.
const DiscTables& Discs();

inline Rect Moved(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Draws the shapes of a solid operation (the lines, the dots, the boxes, the circles) on a
// target of the given bounds through fill(rect, pixel) and fillDisc(disc, x, y, pixel); a
// circle is the white disc with the disc one pixel smaller in its colour. Returns false, having
// drawn nothing, for the operations on pictures.
template <class Fill, class FillDisc>
bool DrawSolidAsRects(Op op, const Shape* s, int count, const Rect& bounds, const DiscTables& discs,
                      Fill fill, FillDisc fillDisc) {
    switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i)
                fill(Rect::Sized(0, s[i].y, bounds.right, 1), s[i].pixel);
            return true;
        case Op::VLine:
            for (int i = 0; i < count; ++i)
                fill(Rect::Sized(s[i].x, 0, 1, bounds.bottom), s[i].pixel);
            return true;
        case Op::Dot1:
        case Op::Dot5:
        case Op::Dot20: {
            const Disc& disc = discs.dots[PenWidthOf(op)];
            for (int i = 0; i < count; ++i) fillDisc(disc, s[i].x, s[i].y, s[i].pixel);
            return true;
        }
        case Op::Box:
            for (int i = 0; i < count; ++i) fill(s[i].BoxArea(), s[i].pixel);
            return true;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                const int r = s[i].radius;
                fillDisc(discs.circles[r], s[i].x, s[i].y, colours::White.ToPixel());
                if (r > 0) fillDisc(discs.circles[r - 1], s[i].x, s[i].y, s[i].pixel);
            }
            return true;
        default:
            return false;
    }
}
