// Stretched pictures: which source pixel each target pixel samples.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/surface.hpp"
#include "support/surface_checks.hpp"

namespace {

// ---- Stretching -----------------------------------------------------------------------------

// A 160 x 120 frame whose pixel (x, y) holds x * 0x1000 + y.
Picture NumberedFrame(int width = 160, int height = 120) {
    Picture frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.At(x, y) = static_cast<Pixel>(x * 0x1000 + y);
    return frame;
}

TEST(StretchPictureTest, SamplesSourcePixelCentres) {
    struct Sample {
        int X, Y;
        Pixel Expected;
    };
    struct Case {
        const char* Name;
        int Width, Height;
        Picture Frame;
        std::vector<Sample> Samples;
    };
    // clang-format off
    const Case cases[] = {
        // 160 / 400 = 0.4: columns 0.2, 0.6, 1.0, 1.4, 1.8, 2.2 ... 159.8.
        {"enlarged 2.5 times", 400, 300, NumberedFrame(),
         {{0, 0, 0x00000}, {1, 1, 0x00000}, {2, 2, 0x01001}, {4, 3, 0x01001}, {5, 0, 0x02000},
          {2, 5, 0x01002}, {399, 299, 0x9F077}, {399, 0, 0x9F000}}},
        // 160 / 100 = 1.6: columns 0.8, 2.4, 4.0, 5.6 ... 159.2.
        {"reduced 1.6 times", 100, 75, NumberedFrame(),
         {{0, 0, 0x00000}, {1, 2, 0x02004}, {2, 1, 0x04002}, {3, 3, 0x05005}, {99, 74, 0x9F077}}},
        // An 80 x 60 frame fills half of the 160 x 120 rectangle; past it the samples are black.
        {"frame smaller than the rectangle", 400, 300, NumberedFrame(80, 60),
         {{199, 149, 0x4F03B}, {0, 149, 0x0003B}, {200, 0, 0}, {0, 150, 0}, {399, 299, 0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface = MakeSurface(c.Width, c.Height);
        surface.StretchPicture(c.Frame, 0, 0, c.Width, c.Height, 0, 0, 160, 120, SRCCOPY);
        for (const Sample& s : c.Samples)
            EXPECT_EQ(surface.Image().At(s.X, s.Y), s.Expected) << s.X << ", " << s.Y;
        for (int y = 0; y < c.Height; ++y)  // nothing left of the background
            for (int x = 0; x < c.Width; ++x) ASSERT_NE(surface.Image().At(x, y), Background);
    }
}

TEST(StretchPictureTest, ExactPixelsOfSmallRectangles) {
    Picture square(2, 2);
    square.At(0, 0) = 0xA;
    square.At(1, 0) = 0xB;
    square.At(0, 1) = 0xC;
    square.At(1, 1) = 0xD;
    Picture strip(4, 1);
    for (int x = 0; x < 4; ++x) strip.At(x, 0) = x + 1;
    const std::map<char, Pixel> colours = {{'.', Background}, {'0', 0},  {'1', 1},   {'2', 2},
                                           {'3', 3},          {'4', 4},  {'A', 0xA}, {'B', 0xB},
                                           {'C', 0xC},        {'D', 0xD}};
    struct Case {
        const char* Name;
        const Picture* Source;
        double X, Y, W, H, Sx, Sy, Sw, Sh;
        std::vector<std::string> Map;
    };
    const Picture empty;
    // clang-format off
    const Case cases[] = {
        {"doubled", &square, 0, 0, 4, 4, 0, 0, 2, 2, {"AABB", "AABB", "CCDD", "CCDD"}},
        {"doubled, clipped top-left", &square, -1, -1, 4, 4, 0, 0, 2, 2,
         {"ABB.", "CDD.", "CDD.", "...."}},
        {"doubled, clipped bottom-right", &square, 2, 3, 4, 4, 0, 0, 2, 2,
         {"....", "....", "....", "..AA"}},
        {"strip from column 2", &strip, 0, 1, 4, 1, 2, 0, 2, 1, {"....", "3344", "....", "...."}},
        {"strip past its right end", &strip, 0, 1, 4, 1, 3, 0, 2, 1,
         {"....", "4400", "....", "...."}},
        {"strip before its left end", &strip, 0, 1, 4, 1, -1, 0, 2, 1,
         {"....", "0011", "....", "...."}},
        // Centres 0.5 and 1.5 of the destination fall on source columns 1 and 3.
        {"halved", &strip, 0, 0, 2, 1, 0, 0, 4, 1, {"24..", "....", "....", "...."}},
        {"empty picture gives black", &empty, 1, 1, 2, 2, 0, 0, 160, 120,
         {"....", ".00.", ".00.", "...."}},
        {"empty rectangle", &square, 0, 0, 0, 4, 0, 0, 2, 2, {"....", "....", "....", "...."}},
        {"wholly outside", &square, 4, 0, 4, 4, 0, 0, 2, 2, {"....", "....", "....", "...."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface = MakeSurface(4, 4);
        surface.StretchPicture(*c.Source, c.X, c.Y, c.W, c.H, c.Sx, c.Sy, c.Sw, c.Sh, SRCCOPY);
        ExpectMap(surface.Image(), c.Map, colours);
    }
}

// Another raster code is the program's mistake: it stops the program where assertions are on,
// and elsewhere draws nothing.
TEST(StretchPictureTest, OnlyCopyIsSupported) {
    Surface surface = MakeSurface(4, 4);
    const Picture frame = NumberedFrame(4, 4);
    for (const std::uint32_t rop : {static_cast<std::uint32_t>(SRCPAINT), 0u}) {
#ifdef NDEBUG
        surface.StretchPicture(frame, 0, 0, 4, 4, 0, 0, 4, 4, rop);
#else
        EXPECT_DEATH(surface.StretchPicture(frame, 0, 0, 4, 4, 0, 0, 4, 4, rop),
                     "StretchPicture takes SRCCOPY only");
#endif
    }
    ExpectBox(surface.Image(), {}, 0);
}

TEST(StretchPictureTest, FromItsOwnImage) {
    // 1 2 3 4, its first two pixels stretched over the last three: 1 1 2 2. Written in place
    // from the left, the 2 would be overwritten before it is read.
    Surface surface = MakeSurface(4, 1);
    for (int x = 0; x < 4; ++x) surface.Image().At(x, 0) = x + 1;
    surface.StretchPicture(surface.Image(), 1, 0, 3, 1, 0, 0, 2, 1, SRCCOPY);
    ExpectMap(surface.Image(), {"1122"}, {{'1', 1}, {'2', 2}});
}

}  // namespace
