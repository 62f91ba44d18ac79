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
    std::array<Disc, 21> Dots;      // by pen width, 1 to 20
    std::array<Disc, 101> Circles;  // by radius, 0 to 100
    DiscTables();
};

// Made once, on the first call.
const DiscTables& Discs();

inline Rect Moved(const Rect& r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Draws the shapes of a solid operation (the lines, the dots, the boxes, the circles) on a
// target of the given bounds through fill(rect, pixel) and fillDisc(disc, x, y, pixel); a
// circle is the white disc with the disc one pixel smaller in its colour. Returns false, having
// drawn nothing, for the operations on pictures.
template <class Fill, class FillDisc>
bool DrawSolidAsRects(Op op, const Shape* s, int count, const Rect& bounds, const DiscTables& discs,
                      Fill fill, FillDisc fill_disc) {
    switch (op) {
        case Op::HLine:
            for (int i = 0; i < count; ++i)
                fill(Rect::Sized(0, s[i].Y, bounds.Right, 1), s[i].Value);
            return true;
        case Op::VLine:
            for (int i = 0; i < count; ++i)
                fill(Rect::Sized(s[i].X, 0, 1, bounds.Bottom), s[i].Value);
            return true;
        case Op::Dot1:
        case Op::Dot5:
        case Op::Dot20: {
            const Disc& disc = discs.Dots[PenWidthOf(op)];
            for (int i = 0; i < count; ++i) fill_disc(disc, s[i].X, s[i].Y, s[i].Value);
            return true;
        }
        case Op::Box:
            for (int i = 0; i < count; ++i) fill(s[i].BoxArea(), s[i].Value);
            return true;
        case Op::Circle:
            for (int i = 0; i < count; ++i) {
                const int r = s[i].Radius;
                fill_disc(discs.Circles[r], s[i].X, s[i].Y, colours::White.ToPixel());
                if (r > 0) fill_disc(discs.Circles[r - 1], s[i].X, s[i].Y, s[i].Value);
            }
            return true;
        default:
            return false;
    }
}
