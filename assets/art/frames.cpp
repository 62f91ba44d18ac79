// Sample animation frames: a red ball bouncing from left to right over hills under an evening
// sky, clouds drifting, the frame number in block digits in the top-right corner; and the
// Windows bitmap writer that stores them.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "assets/art/art.hpp"
#include "assets/art/raster.hpp"
#include "base/error.hpp"

namespace art {

namespace {

constexpr double Horizon = 84;
constexpr double Ground = 108;  // where the ball touches down
constexpr double BallRadius = 10;

double HillLine(double x) {
    return Horizon - 6 - 5 * std::sin(x / 23.0 + 0.6) - 3 * std::sin(x / 9.0 + 2.0);
}

RealRgb Background(double x, double y, int number) {
    if (y < Horizon) {
        const float t = static_cast<float>(y / Horizon);
        RealRgb sky = Mix({28, 52, 138}, {120, 150, 220}, SmoothStep(0.0f, 0.7f, t));
        sky = Mix(sky, {250, 196, 150}, SmoothStep(0.55f, 1.0f, t));
        // Clouds drifting left a little each frame.
        const double drift = 1.6 * number;
        for (const auto [cx, cy, w] :
             {std::array{40.0, 22.0, 18.0}, {118.0, 36.0, 24.0}, {188.0, 16.0, 14.0}}) {
            const double px = std::fmod(x + drift - cx + 400, 200.0) - 100;
            const double d = (px * px) / (w * w) + (y - cy) * (y - cy) / 30.0;
            sky = Mix(sky, {246, 240, 236}, 0.85f * SmoothStep(1.0f, 0.35f, static_cast<float>(d)));
        }
        if (y > HillLine(x)) {
            return Mix({38, 96, 62}, {58, 126, 78}, static_cast<float>((y - HillLine(x)) / 12.0));
        }
        return sky;
    }
    // Fields: stripes that run toward the horizon.
    const float t = static_cast<float>((y - Horizon) / (FrameHeight - Horizon));
    const double lane = (x - 80) / (0.4 + (y - Horizon) / 20.0);
    const float stripe = std::sin(lane * 0.9) > 0 ? 1.0f : 0.9f;
    return Scale(Mix({70, 150, 62}, {104, 190, 80}, t), stripe);
}

// The ball's centre in frame n: across the frame at an even pace, two bounces per 20 frames.
Point BallCentre(int number) {
    const double x = 14 + (number - 1) * (FrameWidth - 28.0) / (FrameCount - 1);
    const double phase = std::fmod((number - 1) / 10.0 + 0.05, 1.0);
    const double lift = 62 * 4 * phase * (1 - phase);
    return {x, Ground - BallRadius - lift};
}

// Block digits, 3 x 5 cells.
constexpr const char* Digits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};

// In the top-right corner: the results panel covers the top-left one of the window.
void DrawNumber(Canvas& canvas, int number) {
    constexpr int Cell = 3, Top = 5, Left = FrameWidth - 5 - 7 * Cell - 1;
    const int digits[2] = {number / 10 % 10, number % 10};
    for (int shadow = 1; shadow >= 0; --shadow) {
        const RealRgb colour = shadow ? RealRgb{20, 24, 48} : ToReal(colours::White);
        for (int i = 0; i < 2; ++i) {
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    if (Digits[digits[i]][row][col] != '#') continue;
                    const int x0 = Left + i * 4 * Cell + col * Cell + shadow,
                              y0 = Top + row * Cell + shadow;
                    for (int y = y0; y < y0 + Cell; ++y)
                        for (int x = x0; x < x0 + Cell; ++x) canvas.At(x, y) = colour;
                }
            }
        }
    }
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Picture DrawAnimationFrame(int number) {
    if (number < 1 || number > FrameCount)
        throw RunError("no animation frame " + std::to_string(number));
    Canvas canvas(FrameWidth, FrameHeight);
    const Point ball = BallCentre(number);
    const double height = Ground - BallRadius - ball.Y;
    constexpr int Samples = 4;
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < FrameWidth; ++x) {
            RealRgb sum;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const double px = x + (sx + 0.5) / Samples, py = y + (sy + 0.5) / Samples;
                    RealRgb c = Background(px, py, number);
                    // The ball's shadow on the ground, smaller and fainter the higher it flies.
                    const double spread = 1.1 - height / 150;
                    const double s = std::pow((px - ball.X) / (BallRadius * spread), 2) +
                                     std::pow((py - Ground) / (3.0 * spread), 2);
                    const double darkness = 0.5 * std::max(0.0, 1 - height / 90);
                    if (s < 1) c = Scale(c, static_cast<float>(1 - darkness * (1 - s)));
                    // The ball, lit from the upper left.
                    const double dx = (px - ball.X) / BallRadius, dy = (py - ball.Y) / BallRadius;
                    const double r2 = dx * dx + dy * dy;
                    if (r2 < 1) {
                        const double dz = std::sqrt(1 - r2);
                        const double light = std::max(0.0, (-0.5 * dx - 0.6 * dy + 0.62 * dz));
                        const double shine =
                            std::pow(std::max(0.0, -0.38 * dx - 0.45 * dy + 0.81 * dz), 24);
                        c = Mix(Scale(RealRgb{225, 32, 40}, static_cast<float>(0.3 + 0.8 * light)),
                                ToReal(colours::White), static_cast<float>(shine));
                    }
                    sum = {sum.R + c.R, sum.G + c.G, sum.B + c.B};
                }
            }
            canvas.At(x, y) = Scale(sum, 1.0f / (Samples * Samples));
        }
    }
    DrawNumber(canvas, number);
    return canvas.ToPicture();
}

std::vector<std::uint8_t> EncodeBitmap24(const Picture& picture) {
    const std::uint32_t width = static_cast<std::uint32_t>(picture.Width());
    const std::uint32_t height = static_cast<std::uint32_t>(picture.Height());
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t image_bytes = stride * height;
    constexpr std::uint32_t HeaderBytes = 14 + 40;
    std::vector<std::uint8_t> out;
    out.reserve(HeaderBytes + image_bytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    PutLE(out, HeaderBytes + image_bytes, 4);  // file size
    PutLE(out, 0, 4);                          // reserved
    PutLE(out, HeaderBytes, 4);                // offset of the pixels
    // BITMAPINFOHEADER
    PutLE(out, 40, 4);
    PutLE(out, width, 4);
    PutLE(out, height, 4);  // positive: bottom-up
    PutLE(out, 1, 2);       // planes
    PutLE(out, 24, 2);      // bits per pixel
    PutLE(out, 0, 4);       // BI_RGB
    PutLE(out, image_bytes, 4);
    PutLE(out, 3780, 4);  // 96 dots per inch, in pixels per metre
    PutLE(out, 3780, 4);
    PutLE(out, 0, 4);  // colours used
    PutLE(out, 0, 4);  // important colours
    for (int y = picture.Height() - 1; y >= 0; --y) {
        const Pixel* row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            out.push_back(static_cast<std::uint8_t>(row[x]));        // blue
            out.push_back(static_cast<std::uint8_t>(row[x] >> 8));   // green
            out.push_back(static_cast<std::uint8_t>(row[x] >> 16));  // red
        }
        out.insert(out.end(), stride - width * 3, 0);
    }
    return out;
}

}  // namespace art
