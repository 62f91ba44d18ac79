// The discs of the dots and circles, one rectangle per row.
#include "bench/compare/rect_fills.hpp"

#include <cmath>

namespace {

// A dot of pen width n: the pixels whose centres lie within n/2 of the dot's centre, which is
// the pixel centre (x + 1/2, y + 1/2) for odd n and the pixel corner (x, y) for even n.
Disc DotDisc(int n) {
    Disc disc;
    const double c = (n % 2) ? 0.5 : 0.0;
    const double r2 = n * n / 4.0;
    for (int py = -n; py <= n; ++py) {
        int x0 = 0, x1 = 0;
        bool any = false;
        for (int px = -n; px <= n; ++px) {
            const double dx = px + 0.5 - c, dy = py + 0.5 - c;
            if (dx * dx + dy * dy <= r2) {
                if (!any) x0 = px;
                x1 = px + 1;
                any = true;
            }
        }
        if (any) disc.push_back({x0, py, x1, py + 1});
    }
    return disc;
}

// A circle of radius r: the pixels whose centres lie within r + 1/2 of the centre pixel's.
Disc CircleDisc(int r) {
    Disc disc;
    const double reach = (r + 0.5) * (r + 0.5);
    for (int dy = -r; dy <= r; ++dy) {
        const int half = static_cast<int>(std::floor(std::sqrt(reach - double(dy) * dy)));
        disc.push_back({-half, dy, half + 1, dy + 1});
    }
    return disc;
}

}  // namespace

DiscTables::DiscTables() {
    for (int n = 1; n <= 20; ++n) Dots[n] = DotDisc(n);
    for (int r = 0; r <= 100; ++r) Circles[r] = CircleDisc(r);
}

const DiscTables& Discs() {
    static const DiscTables tables;
    return tables;
}
