// The pixels that the operations with a memory-rate limit write.
#include "bench/compare/memory_rates.hpp"

namespace {

// The average area of the shapes' rectangles within the window.
template <class AreaOf>
double AverageClippedArea(const std::vector<Shape>& shapes, int W, int H, AreaOf areaOf) {
    const Rect window = Rect::Sized(0, 0, W, H);
    double total = 0;
    for (const Shape& s : shapes) {
        const Rect r = areaOf(s).Intersect(window);
        if (!r.Empty()) total += double(r.Width()) * r.Height();
    }
    return total / shapes.size();
}

}  // namespace

double AveragePixelsWritten(Op op, const std::vector<Shape>& shapes, int W, int H) {
    switch (op) {
        case Op::Box:
            return AverageClippedArea(shapes, W, H, [](const Shape& s) { return s.BoxArea(); });
        case Op::Copy:
            return AverageClippedArea(shapes, W, H, [](const Shape& s) { return s.LogoArea(); });
        case Op::Stretch:
            return double(W) * H;
        default:
            return 0;
    }
}
