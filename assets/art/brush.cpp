// Soft brush strokes built from gaussian blobs.
#include "assets/art/brush.hpp"

#include <cmath>
#include <numbers>

namespace art {

namespace {

Point CurveAt(const Curve& c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c[0].X + b * c[1].X + d * c[2].X + e * c[3].X,
            a * c[0].Y + b * c[1].Y + d * c[2].Y + e * c[3].Y};
}

}  // namespace

void AddStroke(Field& field, const Curve& curve, const StrokeShape& shape) {
    // Blobs a fraction of a pixel apart along the curve, each weighted by the arc length it
    // stands for, so the density does not depend on how fast the parameter runs.
    constexpr int Steps = 400;
    for (int i = 0; i <= Steps; ++i) {
        const double t = double(i) / Steps;
        const Point c = CurveAt(curve, t);
        const double next = std::min(1.0, double(i + 1) / Steps),
                     before = std::max(0.0, double(i - 1) / Steps);
        const Point a = CurveAt(curve, before), b = CurveAt(curve, next);
        const double length = std::hypot(b.X - a.X, b.Y - a.Y) / ((i == 0 || i == Steps) ? 1 : 2);
        // The width through start, middle and end as a quadratic curve.
        const double m = 2 * shape.SigmaMiddle - (shape.SigmaStart + shape.SigmaEnd) / 2;
        const double sigma =
            (1 - t) * (1 - t) * shape.SigmaStart + 2 * t * (1 - t) * m + t * t * shape.SigmaEnd;
        const double pressure = (0.55 + 0.45 * SmoothStep(0.0f, 0.25f, float(t))) *
                                (0.55 + 0.45 * SmoothStep(1.0f, 0.75f, float(t)));
        // The line integral of a gaussian across its centre is sigma * sqrt(2 pi).
        const double w =
            shape.Weight * pressure * length / (sigma * std::sqrt(2 * std::numbers::pi));
        const double reach = 4 * sigma;
        const int x0 = std::max(0, int(std::floor(c.X - reach))),
                  x1 = std::min(field.Width - 1, int(std::ceil(c.X + reach)));
        const int y0 = std::max(0, int(std::floor(c.Y - reach))),
                  y1 = std::min(field.Height - 1, int(std::ceil(c.Y + reach)));
        const double k = -1 / (2 * sigma * sigma);
        for (int y = y0; y <= y1; ++y) {
            const double dy = y + 0.5 - c.Y;
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c.X;
                field.At(x, y) += static_cast<float>(w * std::exp(k * (dx * dx + dy * dy)));
            }
        }
    }
}

float StrokeOpacity(float density) {
    return SmoothStep(0.04f, 0.3f, density) * (1 - std::exp(-2.4f * density));
}

float Bristles(Point p, Point normal) {
    const double d = p.X * normal.X + p.Y * normal.Y;
    return static_cast<float>(0.022 * std::sin(d * 2 * std::numbers::pi / 6.1) +
                              0.012 * std::sin(d * 2 * std::numbers::pi / 2.9 + 1.3) +
                              0.015 * std::sin(d * 2 * std::numbers::pi / 11.3 + 0.4));
}

Point Normalised(Point v) {
    const double n = std::hypot(v.X, v.Y);
    return {v.X / n, v.Y / n};
}

}  // namespace art
