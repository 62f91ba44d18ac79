// The logo: a sea-green and a violet brush stroke crossing like an X on black, and across the
// middle the name MIR-DOVA in silver capitals with a thin dark edge.
#include <cmath>

#include "assets/art/art.hpp"
#include "assets/art/brush.hpp"
#include "assets/art/raster.hpp"

namespace art {

using pictures::LogoSize;

namespace {

// The name's letters (their ink) and the dark edge around them, in picture pixels. The edge
// reaches a pixel beyond the letters, so all of it lies in columns 18..182, rows 90..110.
constexpr RealRect NameBox = {19, 91, 182, 110};
constexpr double NameEdge = 1.0;

RealRgb Silver(double y) {
    // Brightest a little above the letters' middle, greyer toward their top and bottom.
    const float u = static_cast<float>((y - NameBox.Top) / (NameBox.Bottom - NameBox.Top));
    const RealRgb top{128, 131, 145}, middle{253, 253, 255}, lower{196, 198, 208},
        bottom{96, 99, 112};
    if (u < 0.42f) return Mix(top, middle, SmoothStep(0.0f, 0.42f, u));
    if (u < 0.58f) return Mix(middle, lower, SmoothStep(0.42f, 0.58f, u));
    return Mix(lower, bottom, SmoothStep(0.58f, 1.0f, u));
}

// The colour of a stroke at a density: the dark, thin edge through the base colour to the
// bright core, with faint bristle streaks across the stroke's direction.
RealRgb StrokeColour(float density, RealRgb edge, RealRgb base, RealRgb core, float streak) {
    RealRgb c = Mix(edge, base, SmoothStep(0.1f, 0.9f, density));
    c = Mix(c, core, SmoothStep(0.9f, 1.5f, density));
    return Scale(c, 1.0f + streak);
}

}  // namespace

Picture DrawLogo() {
    Canvas canvas(LogoSize, LogoSize);

    // The violet stroke runs behind the green one: a broad blob in the upper right that
    // narrows toward the middle, and a smaller blob in the lower left.
    Field violet(LogoSize, LogoSize);
    AddStroke(violet, {{{176, 52}, {158, 56}, {118, 70}, {80, 86}}}, {9.0, 17.5, 11.0, 1.8});
    AddStroke(violet, {{{33, 133}, {37, 139}, {41, 146}, {45, 151}}}, {10.5, 11.5, 10.5, 1.6});

    // The green stroke from the upper left down to the lower middle, widening as it goes.
    Field green(LogoSize, LogoSize);
    AddStroke(green, {{{44, 20}, {42, 60}, {82, 102}, {110, 142}}}, {8.0, 11.5, 15.0, 1.8});

    const Point violet_normal = Normalised({0.45, 0.9});
    const Point green_normal = Normalised({0.85, -0.5});
    for (int y = 0; y < LogoSize; ++y) {
        for (int x = 0; x < LogoSize; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const float v = violet.At(x, y);
            canvas.Blend(x, y,
                         StrokeColour(v, {70, 0, 84}, {187, 1, 209}, {226, 96, 240},
                                      Bristles(p, violet_normal)),
                         StrokeOpacity(v));
            const float g = green.At(x, y);
            canvas.Blend(x, y,
                         StrokeColour(g, {0, 96, 70}, {2, 190, 135}, {88, 247, 212},
                                      Bristles(p, green_normal)),
                         StrokeOpacity(g));
        }
    }

    Mask name(LogoSize, LogoSize);
    LetterWord(name, "MIR-DOVA", FontStyle::Bold, NameBox, 0.11);
    const Field letters = name.Coverage();
    const Field edge = name.Grown(NameEdge).Coverage();
    const RealRgb dark{14, 14, 22};
    for (int y = 0; y < LogoSize; ++y) {
        for (int x = 0; x < LogoSize; ++x) {
            const float e = edge.At(x, y), t = letters.At(x, y);
            if (e <= 0) continue;
            RealRgb& p = canvas.At(x, y);
            const RealRgb s = Silver(y + 0.5);
            p = {p.R * (1 - e) + dark.R * (e - t) + s.R * t,
                 p.G * (1 - e) + dark.G * (e - t) + s.G * t,
                 p.B * (1 - e) + dark.B * (e - t) + s.B * t};
        }
    }
    return canvas.ToPicture();
}

}  // namespace art
