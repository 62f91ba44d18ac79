// What the limits count: the pixels that an operation writes, the cache lines that it touches.
#include "bench/compare/memory_rates.hpp"

#include "bench/compare/rect_fills.hpp"

namespace {

// The average area of the shapes' rectangles within the window.
template <class AreaOf>
double AverageClippedArea(const std::vector<Shape>& shapes, int w, int h, AreaOf area_of) {
    // Shapes lying wholly outside the window add nothing to the total but still count in the
    // divisor.
    const Rect window = Rect::Sized(0, 0, w, h);
    double total = 0;
    for (const Shape& s : shapes) {
        const Rect r = area_of(s).Intersect(window);
        if (!r.Empty()) total += double(r.Width()) * r.Height();
    }
    return total / shapes.size();
}

// The lines that the disc's rows touch about (x, y), clipped to the window.
double LinesOf(const Disc& disc, int x, int y, const Rect& window) {
    constexpr int LinePixels = 16;
    double lines = 0;
    for (const Rect& row : disc) {
        const Rect r = Moved(row, x, y).Intersect(window);
        if (!r.Empty()) lines += (r.Right - 1) / LinePixels - r.Left / LinePixels + 1;
    }
    return lines;
}

}  // namespace

bool LineBound(Op op) {
    switch (op) {
        case Op::VLine:
        case Op::Dot1:
        case Op::Dot5:
        case Op::Dot20:
        case Op::Circle:
            return true;
        default:
            return false;
    }
}

double AverageLinesTouched(Op op, const std::vector<Shape>& shapes, int w, int h) {
    if (!LineBound(op)) return 0;
    const Rect window = Rect::Sized(0, 0, w, h);
    const DiscTables& discs = Discs();
    double total = 0;
    for (const Shape& s : shapes) {
        // A column inside the window touches one line in each of its h rows. A column outside the
        // window touches none.
        if (op == Op::VLine)
            total += s.X >= 0 && s.X < w ? h : 0;
        else if (op == Op::Circle)
            total += LinesOf(discs.Circles[s.Radius], s.X, s.Y, window);
        else
            total += LinesOf(discs.Dots[PenWidthOf(op)], s.X, s.Y, window);
    }
    return total / shapes.size();
}

// Counts are averages per shape. Operations that LineBound reports return 0.
double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int w, int h) {
    switch (op) {
        case Op::HLine:
            // A row always counts as w pixels, without checking whether Y lies inside the window.
            return w;
        case Op::Sprite:
        case Op::SpriteAlpha:
            // Two passes each write the sprite's area. SpriteAlpha counts the same because this
            // project's own engine still makes both copies.
            return 2 *
                   AverageClippedArea(shapes, w, h, [](const Shape& s) { return s.SpriteArea(); });
        case Op::Box:
            return AverageClippedArea(shapes, w, h, [](const Shape& s) { return s.BoxArea(); });
        case Op::Copy:
            return AverageClippedArea(shapes, w, h, [](const Shape& s) { return s.LogoArea(); });
        case Op::Stretch:
            return double(w) * h;
        default:
            return 0;
    }
}
