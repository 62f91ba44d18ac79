// Raster helpers of the picture drawing code: canvas, supersampled masks, lettering.
#include "assets/art/raster.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/error.hpp"

namespace art {

float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// ---- Canvas -------------------------------------------------------------------------------

Canvas::Canvas(int width, int height, RealRgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, fill) {}

void Canvas::Blend(int x, int y, RealRgb colour, float opacity) {
    if (opacity <= 0) return;
    RealRgb& p = At(x, y);
    p = opacity >= 1 ? colour : Mix(p, colour, opacity);
}

Picture Canvas::ToPicture() const {
    auto channel = [](float v) {
        return static_cast<Pixel>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    };
    Picture picture(width_, height_);
    for (int y = 0; y < height_; ++y) {
        Pixel* row = picture.Row(y);
        for (int x = 0; x < width_; ++x) {
            const RealRgb c = At(x, y);
            row[x] = channel(c.R) << 16 | channel(c.G) << 8 | channel(c.B);
        }
    }
    return picture;
}

// ---- Distance transform -------------------------------------------------------------------

namespace {

constexpr float Far = 1e20f;

// The lower envelope of parabolas (Felzenszwalb and Huttenlocher): d(p) = min over q of
// (p - q)^2 + f(q), exact, in linear time, in place on a strided line of n values. An unset
// cell holds Far, whose parabola never wins against a set cell's.
void DistanceLine(float* f, std::ptrdiff_t step, int n, std::vector<float>& d, std::vector<int>& v,
                  std::vector<float>& z) {
    d.resize(n);
    v.resize(n);
    z.resize(n + 1);
    auto value = [&](int q) { return f[q * step]; };
    auto meet = [&](int q, int r) {
        return ((value(q) + float(q) * q) - (value(r) + float(r) * r)) / (2.0f * float(q - r));
    };
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s = meet(q, v[k]);
        while (s <= z[k]) {
            --k;
            s = meet(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int p = 0; p < n; ++p) {
        while (z[k + 1] < float(p)) ++k;
        const float dp = float(p - v[k]);
        d[p] = dp * dp + value(v[k]);
    }
    for (int p = 0; p < n; ++p) f[p * step] = d[p];
}

}  // namespace

std::vector<float> SquaredDistanceToSet(const std::vector<std::uint8_t>& cells, int width,
                                        int height) {
    std::vector<float> dist(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) dist[i] = cells[i] ? 0.0f : Far;
    std::vector<float> d, z;
    std::vector<int> v;
    for (int x = 0; x < width; ++x) DistanceLine(dist.data() + x, width, height, d, v, z);
    for (int y = 0; y < height; ++y)
        DistanceLine(dist.data() + std::size_t(y) * width, 1, width, d, v, z);
    return dist;
}

// ---- Mask ---------------------------------------------------------------------------------

Mask::Mask(int picture_width, int picture_height)
    : width_(picture_width * Factor),
      height_(picture_height * Factor),
      cells_(std::size_t(width_) * height_) {}

void Mask::FillPolygon(const Polygon& polygon, bool on) {
    const std::size_t n = polygon.size();
    if (n < 3) return;
    std::vector<double> crossings;
    for (int cy = 0; cy < height_; ++cy) {
        const double y = (cy + 0.5) / Factor;
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = polygon[i];
            const Point b = polygon[(i + 1) % n];
            if ((a.Y <= y) == (b.Y <= y)) continue;  // half-open, so a shared vertex counts once
            crossings.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Cells whose centre x = (cx + 0.5) / Factor lies in [left, right).
            const int first = std::max(0, static_cast<int>(std::ceil(crossings[i] * Factor - 0.5)));
            const int last =
                std::min(width_, static_cast<int>(std::ceil(crossings[i + 1] * Factor - 0.5)));
            for (int cx = first; cx < last; ++cx) Set(cx, cy, on);
        }
    }
}

Mask Mask::Grown(double radius) const {
    const std::vector<float> dist = SquaredDistanceToSet(cells_, width_, height_);
    const float limit = static_cast<float>(radius * Factor * radius * Factor);
    Mask grown = *this;
    for (std::size_t i = 0; i < dist.size(); ++i) grown.cells_[i] = dist[i] <= limit;
    return grown;
}

Mask Mask::Shrunk(double radius) const {
    std::vector<std::uint8_t> clear(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) clear[i] = !cells_[i];
    const std::vector<float> dist = SquaredDistanceToSet(clear, width_, height_);
    const float limit = static_cast<float>(radius * Factor * radius * Factor);
    Mask shrunk = *this;
    for (std::size_t i = 0; i < dist.size(); ++i) shrunk.cells_[i] = dist[i] > limit;
    return shrunk;
}

Field Mask::Coverage() const {
    Field field(width_ / Factor, height_ / Factor);
    for (int y = 0; y < field.Height; ++y) {
        for (int x = 0; x < field.Width; ++x) {
            int count = 0;
            for (int cy = y * Factor; cy < (y + 1) * Factor; ++cy)
                for (int cx = x * Factor; cx < (x + 1) * Factor; ++cx) count += At(cx, cy);
            field.At(x, y) = float(count) / (Factor * Factor);
        }
    }
    return field;
}

// ---- Lettering ----------------------------------------------------------------------------

namespace {

// Large enough that a glyph pixel is smaller than a mask cell of any word we letter.
constexpr double GlyphPoints = 120;
constexpr int InkThreshold = 128;

struct Letter {
    const TextMask* Glyph;
    int Left, Right;  // ink columns [left, right) of the letter alone
    int Place;        // where its ink begins in the word, in glyph pixels
};

double SampleGlyph(const TextMask& glyph, double gx, double gy) {
    // Bilinear, between glyph pixel centres; outside the mask is no ink.
    gx -= 0.5;
    gy -= 0.5;
    const int x0 = static_cast<int>(std::floor(gx));
    const int y0 = static_cast<int>(std::floor(gy));
    const double fx = gx - x0, fy = gy - y0;
    auto at = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= glyph.Width || y >= glyph.Height) return 0;
        return glyph.Coverage[std::size_t(y) * glyph.Width + x];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

}  // namespace

void LetterWord(Mask& mask, std::string_view word, FontStyle style, const RealRect& box,
                double tracking_ratio) {
    // Each letter alone gives its ink; the width of the text up to it gives its place in the
    // word as the face sets it (advances and kerning).
    std::vector<Letter> letters;
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < word.size(); ++i) {
        const TextMask& glyph = RenderText(word.substr(i, 1), GlyphPoints, style);
        Letter letter{&glyph, glyph.Width, 0, 0};
        for (int y = 0; y < glyph.Height; ++y) {
            for (int x = 0; x < glyph.Width; ++x) {
                if (glyph.Coverage[std::size_t(y) * glyph.Width + x] < InkThreshold) continue;
                letter.Left = std::min(letter.Left, x);
                letter.Right = std::max(letter.Right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        if (letter.Right <= letter.Left)
            throw RunError("no ink in the glyph of '" + std::string(word.substr(i, 1)) + "'");
        letter.Place =
            (i == 0 ? 0 : RenderText(word.substr(0, i), GlyphPoints, style).Width) + letter.Left;
        letters.push_back(letter);
    }
    if (letters.empty()) return;

    // Picture pixels per glyph pixel, down and across. The letters keep their shape as far as
    // the box allows (widened by at most 30 percent or narrowed by a quarter); the rest of the
    // box's width goes into equal extra space between them.
    const int n = static_cast<int>(letters.size());
    const double box_width = box.Right - box.Left, box_height = box.Bottom - box.Top;
    const double scale_y = box_height / (bottom - top);
    const double natural =
        letters.back().Place + (letters.back().Right - letters.back().Left) - letters.front().Place;
    const double wanted = n > 1 ? tracking_ratio * box_height : 0;
    const double widen =
        std::clamp((box_width - (n - 1) * wanted) / (natural * scale_y), 0.75, 1.3);
    const double scale_x = scale_y * widen;
    const double tracking = n > 1 ? (box_width - natural * scale_x) / (n - 1) : 0;
    if (tracking < -0.1 * box_height)
        throw RunError("the word '" + std::string(word) + "' does not fit its box");

    const double f = Mask::Factor;
    for (int i = 0; i < n; ++i) {
        const Letter& l = letters[i];
        const double left = box.Left + (l.Place - letters.front().Place) * scale_x + i * tracking;
        const double right = (i == n - 1) ? box.Right : left + (l.Right - l.Left) * scale_x;
        const int cx0 = std::max(0, static_cast<int>(std::floor(left * f)));
        const int cx1 = std::min(mask.Width(), static_cast<int>(std::ceil(right * f)));
        const int cy0 = std::max(0, static_cast<int>(std::floor(box.Top * f)));
        const int cy1 = std::min(mask.Height(), static_cast<int>(std::ceil(box.Bottom * f)));
        for (int cy = cy0; cy < cy1; ++cy) {
            const double y = (cy + 0.5) / f;
            if (y < box.Top || y >= box.Bottom) continue;
            const double gy = top + (y - box.Top) / scale_y;
            for (int cx = cx0; cx < cx1; ++cx) {
                const double x = (cx + 0.5) / f;
                if (x < left || x >= right || x < box.Left || x >= box.Right) continue;
                const double gx = l.Left + (x - left) / scale_x;
                if (SampleGlyph(*l.Glyph, gx, gy) >= InkThreshold) mask.Set(cx, cy, true);
            }
        }
    }
}

}  // namespace art
