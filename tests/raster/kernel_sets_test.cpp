// Every optimised path of the surface against the plain loops of the reference rasteriser, on
// random shapes and on spans around the vector width, with each set of kernels this machine
// can run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/raster.hpp"
#include "raster/reference_raster.hpp"
#include "raster/surface.hpp"

namespace {

// ---- Every fast path against a plain loop ---------------------------------------------------

class RandomShapes {
public:
    explicit RandomShapes(std::uint64_t seed) : rng_(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // Mostly near the picture, in whole and half pixels; sometimes extreme.
    double Coordinate(int size) {
        static const double extremes[] = {
            1e12,         -1e12,         double{INT_MIN}, double{INT_MAX},
            1073741824.0, -1073741824.5, 1e300,           -1e300};
        if (Chance(8)) return extremes[Int(0, 7)];
        return Int(-4 - size / 2, size + size / 2 + 4) + (Chance(30) ? 0.5 : 0.0);
    }
    int IntCoordinate(int size) {
        static const int extremes[] = {INT_MIN,     INT_MAX,  INT_MIN + 1,
                                       INT_MAX - 1, -1 << 30, 1 << 30};
        if (Chance(8)) return extremes[Int(0, 5)];
        return Int(-4 - size, 2 * size + 4);
    }
    Pixel Colour() { return static_cast<Pixel>(rng_()) & 0xFFFFFF; }
    void Scribble(Picture& p) {
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) p.At(x, y) = static_cast<Pixel>(rng_());
    }

private:
    std::mt19937_64 rng_;
};

void ExpectSame(const Picture& got, const Picture& want, const std::string& what) {
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.At(x, y), want.At(x, y)) << what << " at (" << x << ", " << y << ")";
}

struct Size {
    int Width, Height;
};
// Tiny pictures for the edges, and wider and taller ones whose rows and columns run over
// several vector widths (16 pixels) and scatters (8 rows), with rows that do not start on one.
constexpr Size TargetSizes[] = {{1, 1}, {7, 5}, {33, 17}, {5, 40}, {83, 45}, {150, 9}, {19, 77}};

// Every set of kernels this machine can run, each in turn: the best one is used from the
// start, and the narrower ones must draw the same pixels.
std::vector<raster::Isa> IsasHere() {
    return raster::IsasAvailable();
}

}  // namespace

namespace raster {
void PrintTo(Isa isa, std::ostream* out) {
    *out << IsaName(isa) << " kernels";
}
}  // namespace raster

namespace {

// Switches to a set of kernels; the best one again when the test ends, even on a failure.
class UsingIsa {
public:
    explicit UsingIsa(raster::Isa isa) { raster::UseIsa(isa); }
    ~UsingIsa() { raster::UseIsa(raster::BestIsa()); }
    UsingIsa(const UsingIsa&) = delete;
    UsingIsa& operator=(const UsingIsa&) = delete;
};

TEST(SurfaceDifferentialTest, EveryKernelSetIsTried) {
    // The best set from the start; each set of the table when it runs here, else the best. Every
    // machine runs the baseline and a set of its own processor family: on 64-bit ARM, NEON.
    EXPECT_EQ(raster::ActiveIsa(), raster::BestIsa());
    const std::vector<raster::Isa> here = raster::IsasAvailable();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.front(), raster::Isa::Baseline);
    EXPECT_EQ(here.back(), raster::BestIsa());
#if defined(__aarch64__)
    EXPECT_EQ(raster::BestIsa(), raster::Isa::Neon);
#else
    EXPECT_FALSE(raster::IsaAvailable(raster::Isa::Neon));
#endif
    for (const raster::Isa isa : raster::IsasKnown()) {
        SCOPED_TRACE(raster::IsaName(isa));
        const UsingIsa using_isa(isa);
        const bool runs = std::find(here.begin(), here.end(), isa) != here.end();
        EXPECT_EQ(raster::IsaAvailable(isa), runs);
        EXPECT_EQ(raster::ActiveIsa(), runs ? isa : raster::BestIsa());
    }
}

class SurfaceDifferentialByIsa : public testing::TestWithParam<raster::Isa> {};

INSTANTIATE_TEST_SUITE_P(Kernels, SurfaceDifferentialByIsa, testing::ValuesIn(IsasHere()),
                         [](const testing::TestParamInfo<raster::Isa>& kernels) {
                             std::string name = raster::IsaName(kernels.param);
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(c); }),
                                        name.end());
                             return name;
                         });

TEST_P(SurfaceDifferentialByIsa, BoxesLinesDotsAndCirclesMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(20240601);
    for (const Size size : TargetSizes) {
        for (int round = 0; round < 300; ++round) {
            Surface surface(size.Width, size.Height);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const int width = size.Width, height = size.Height;
            const double x1 = random.Coordinate(width), y1 = random.Coordinate(height);
            double x2 = random.Coordinate(width), y2 = random.Coordinate(height);
            const Pixel colour = random.Colour();
            const Pixel pixel = PixelOf(colour);
            std::string what;
            switch (round % 5) {
                case 0:
                    what = "box";
                    surface.FillBox(x1, y1, x2, y2, colour);
                    RefFillBox(want, x1, y1, x2, y2, pixel);
                    break;
                case 1:
                    what = "line";
                    if (random.Chance(25)) y2 = y1;  // horizontal
                    if (random.Chance(25)) x2 = x1;  // vertical
                    surface.DrawLine(x1, y1, x2, y2, colour);
                    RefLine(want, x1, y1, x2, y2, pixel);
                    break;
                case 2: {
                    what = "dot";
                    static const int widths[] = {1,  2,  3,  4,    5,      8,
                                                 13, 20, 21, 4097, 100000, INT_MAX};
                    surface.PenWidth =
                        random.Chance(80) ? random.Int(1, 25) : widths[random.Int(0, 11)];
                    if (random.Chance(50)) {
                        surface.DrawPoint(x1, y1, colour);
                        RefDot(want, surface.PenWidth, x1, y1, pixel);
                    } else {  // the entry for whole-number coordinates
                        const int ix = random.IntCoordinate(width),
                                  iy = random.IntCoordinate(height);
                        surface.DrawPoint(ix, iy, colour);
                        RefDot(want, surface.PenWidth, ix, iy, pixel);
                        what += " whole (" + std::to_string(ix) + ", " + std::to_string(iy) + ")";
                    }
                    what += " width " + std::to_string(surface.PenWidth);
                    break;
                }
                case 3:
                case 4: {
                    what = "circle";
                    const double radius = random.Chance(85)
                                              ? random.Int(-1, 2 * std::max(width, height)) +
                                                    (random.Chance(20) ? 0.5 : 0.0)
                                              : random.Coordinate(width);
                    surface.InkColor = colour;
                    surface.BrushColor = random.Colour();
                    surface.BrushSolid = round % 5 == 3;
                    surface.DrawCircle(x1, y1, radius);
                    RefCircle(want, x1, y1, radius, pixel, PixelOf(surface.BrushColor),
                              surface.BrushSolid);
                    what += " radius " + std::to_string(radius);
                    break;
                }
            }
            what += " (" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" +
                    std::to_string(x2) + ", " + std::to_string(y2) + ") on " +
                    std::to_string(width) + " x " + std::to_string(height);
            ExpectSame(surface.Image(), want, what);
            if (HasFatalFailure()) return;
        }
    }
}

// Circles from the per-radius tables (their lower halves mirrored from the upper) and beyond
// them, whole and clipped at each edge, with and without the brush.
TEST_P(SurfaceDifferentialByIsa, CirclesOfEveryRadiusMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(31);
    std::vector<int> radii;
    for (int r = 0; r <= 40; ++r) radii.push_back(r);
    for (const int r : {63, 64, 100, 1023, 1024, 1025, 3000}) radii.push_back(r);
    for (const int r : radii) {
        const int width = std::min(2 * r + 7, 90), height = std::min(2 * r + 5, 70);
        const int centres[][2] = {
            {r + 3, r + 2},                            // whole where it fits
            {r / 2, height / 2},                       // clipped on the left
            {width - 1 - r / 2, height / 2},           // on the right
            {width / 2, r / 2},                        // at the top
            {width / 2, height - 1 - r / 2},           // at the bottom
            {width / 2 - r + 10, height / 2 + r - 5},  // only an arc inside
        };
        for (const auto& centre : centres) {
            for (const bool solid : {true, false}) {
                Surface surface(width, height);
                random.Scribble(surface.Image());
                Picture want = surface.Image();
                surface.InkColor = random.Colour();
                surface.BrushColor = random.Colour();
                surface.BrushSolid = solid;
                surface.DrawCircle(centre[0], centre[1], r);
                RefCircle(want, centre[0], centre[1], r, PixelOf(surface.InkColor),
                          PixelOf(surface.BrushColor), solid);
                ExpectSame(surface.Image(), want,
                           "circle of radius " + std::to_string(r) + " at (" +
                               std::to_string(centre[0]) + ", " + std::to_string(centre[1]) +
                               (solid ? "), filled" : "), outline"));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// A dot's rows are kept per pen width for the row stride they were made for: after the
// picture changes its width (and so its stride), the same widths draw on the new rows.
TEST_P(SurfaceDifferentialByIsa, DotsAfterAResizeMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(30);
    Surface surface(40, 40);
    for (const int width : {40, 90, 17, 300, 40}) {
        surface.Resize(width, 40);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        for (const int pen : {2, 5, 16, 17, 20}) {
            surface.PenWidth = pen;
            const int x = width / 2 + pen % 3, y = 10 + pen;
            surface.DrawPoint(x, y, 0x00123456u + static_cast<std::uint32_t>(pen));
            RefDot(want, pen, x, y, PixelOf(0x00123456u + static_cast<std::uint32_t>(pen)));
        }
        ExpectSame(surface.Image(), want, "dots on a picture " + std::to_string(width) + " wide");
        if (HasFatalFailure()) return;
    }
}

TEST_P(SurfaceDifferentialByIsa, BlitsAndStretchesMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    RandomShapes random(77);
    const std::uint32_t rops[] = {SRCCOPY, SRCPAINT, SRCAND};
    for (const Size size : TargetSizes) {
        for (int round = 0; round < 300; ++round) {
            const int width = size.Width, height = size.Height;
            Picture source(random.Int(1, 40), random.Int(1, 30));
            random.Scribble(source);
            Surface surface(width, height);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            std::string what;
            if (round % 3 != 2) {
                const std::uint32_t rop = rops[random.Int(0, 2)];
                const int x = random.IntCoordinate(width), y = random.IntCoordinate(height);
                const int w =
                    random.Chance(90) ? random.Int(-1, width + 20) : random.IntCoordinate(50);
                const int h =
                    random.Chance(90) ? random.Int(-1, height + 20) : random.IntCoordinate(40);
                const bool same = random.Chance(25);
                const int sx = random.IntCoordinate(same ? width : source.Width());
                const int sy = random.IntCoordinate(same ? height : source.Height());
                if (same) {
                    // Within one picture the source is read as it stood before the transfer.
                    const Picture before = surface.Image();
                    BitBlt(DeviceContext(surface), x, y, w, h, DeviceContext(surface), sx, sy, rop);
                    RefBlit(want, x, y, w, h, before, sx, sy, rop);
                } else {
                    BitBlt(DeviceContext(surface), x, y, w, h, &source, sx, sy, rop);
                    RefBlit(want, x, y, w, h, source, sx, sy, rop);
                }
                what = "blit " + std::to_string(rop) + (same ? " same" : "") + " (" +
                       std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(w) +
                       " x " + std::to_string(h) + " from (" + std::to_string(sx) + ", " +
                       std::to_string(sy) + ")";
            } else {
                const double x = random.Coordinate(width), y = random.Coordinate(height);
                const double w =
                    random.Chance(90) ? random.Int(-1, 3 * width) : random.Coordinate(width);
                const double h =
                    random.Chance(90) ? random.Int(-1, 3 * height) : random.Coordinate(height);
                const double sx = random.Int(-5, source.Width() + 5);
                const double sy = random.Int(-5, source.Height() + 5);
                const double sw = random.Chance(90) ? random.Int(0, 2 * source.Width()) : 1e12;
                const double sh = random.Chance(90) ? random.Int(0, 2 * source.Height()) : 1e12;
                surface.StretchPicture(source, x, y, w, h, sx, sy, sw, sh, SRCCOPY);
                RefStretch(want, source, x, y, w, h, sx, sy, sw, sh);
                what = "stretch to (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                       std::to_string(w) + " x " + std::to_string(h) + " from (" +
                       std::to_string(sx) + ", " + std::to_string(sy) + ") " + std::to_string(sw) +
                       " x " + std::to_string(sh);
            }
            what += " on " + std::to_string(width) + " x " + std::to_string(height);
            ExpectSame(surface.Image(), want, what);
            if (HasFatalFailure()) return;
        }
    }
}

// Each kernel at the edges of its vector width n: rows of n - 1, n and n + 1 pixels (and twice
// and four times that, past the unrolled steps), starting at every alignment within a vector;
// dots and circles whose rows are such spans;
// columns around the 8 rows of a scatter; and stretched rows whose blocks of n target pixels
// sample n - 1, n and n + 1 neighbouring source pixels, near the source row's end too.
TEST_P(SurfaceDifferentialByIsa, SpansAroundTheVectorWidthMatchPlainLoops) {
    const UsingIsa using_isa(GetParam());
    const int n = raster::IsaVectorPixels(GetParam());
    RandomShapes random(31337);
    std::vector<int> lengths = {1, 2, 3, 7, 8, 9, 15, 16, 17, 1023, 1024, 1025};
    for (int k : {1, 2, 4, 8}) {
        for (int d = -1; d <= 1; ++d) lengths.push_back(k * n + d);
    }
    const std::uint32_t rops[] = {SRCCOPY, SRCPAINT, SRCAND};
    for (const int length : lengths) {
        for (int offset = 0; offset <= n; ++offset) {
            const std::string where =
                std::to_string(length) + " pixels from x = " + std::to_string(offset);
            Surface surface(offset + length + 3, 3);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const Pixel colour = random.Colour();
            surface.FillBox(offset, 1, offset + length - 1, 2, colour);
            RefFillBox(want, offset, 1, offset + length - 1, 2, PixelOf(colour));
            ExpectSame(surface.Image(), want, "box of " + where);
            if (HasFatalFailure()) return;

            Picture source(length + n + 2, 2);
            random.Scribble(source);
            const int sx = (offset * 5) % (n + 1);  // the source at another alignment
            for (const std::uint32_t rop : rops) {
                BitBlt(DeviceContext(surface), offset, 1, length, 2, &source, sx, 0, rop);
                RefBlit(want, offset, 1, length, 2, source, sx, 0, rop);
                ExpectSame(surface.Image(), want, "blit " + std::to_string(rop) + " of " + where);
                if (HasFatalFailure()) return;
            }
        }
    }
    // Dots and circles whose rows are spans around the vector width, at every alignment.
    for (int size = 1; size <= 2 * n + 2; ++size) {
        for (int offset = 0; offset <= n; ++offset) {
            Surface surface(offset + 2 * size + 4, 2 * size + 4);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            const double x = offset + size + 1, y = size + 1;
            surface.PenWidth = size;
            surface.DrawPoint(x, y, 0x00A0B0C0);
            RefDot(want, size, x, y, PixelOf(0x00A0B0C0));
            surface.InkColor = 0x00102030;
            surface.BrushColor = 0x00405060;
            surface.BrushSolid = true;
            surface.DrawCircle(x, y, size / 2);
            RefCircle(want, x, y, size / 2, PixelOf(0x00102030), PixelOf(0x00405060), true);
            ExpectSame(
                surface.Image(), want,
                "dot and circle of " + std::to_string(size) + " at x = " + std::to_string(x));
            if (HasFatalFailure()) return;
        }
    }
    for (int height = 1; height <= 3 * 8 + 1; ++height) {
        Surface surface(5, height);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        surface.DrawLine(2, 0, 2, height, 0x123456);
        RefLine(want, 2, 0, 2, height, PixelOf(0x123456));
        ExpectSame(surface.Image(), want, "column of " + std::to_string(height) + " pixels");
        if (HasFatalFailure()) return;
    }
    for (const int target : {n, 2 * n, 3 * n, 4 * n + 3}) {
        for (int width = 1; width <= target + n + 2; ++width) {
            Picture source(width, 2);
            random.Scribble(source);
            Surface surface(target + 2, 3);
            random.Scribble(surface.Image());
            Picture want = surface.Image();
            surface.StretchPicture(source, 1, 0, target, 3, 0, 0, width, 2, SRCCOPY);
            RefStretch(want, source, 1, 0, target, 3, 0, 0, width, 2);
            ExpectSame(surface.Image(), want,
                       "stretch of " + std::to_string(width) + " onto " + std::to_string(target));
            if (HasFatalFailure()) return;
        }
    }
}

// The planned gather against the plain loop: the columns of a nearest-neighbour scaling of
// positions first .. first + n - 1 of dst_size from a row of src_width pixels, as the stretch
// makes them. Enlargements of odd widths, widths that are no multiple of a vector, a clipped
// start and a short last block; a row as wide as its source; reductions, which the sets whose
// permutation cannot span a block gather pixel by pixel; sources narrower than one or two
// vectors; and rows shorter than a vector. Every window must lie inside the source row.
TEST_P(SurfaceDifferentialByIsa, PlannedGathersMatchThePlainLoop) {
    const UsingIsa using_isa(GetParam());
    const int w = raster::IsaVectorPixels(GetParam());
    RandomShapes random(2718);
    struct Case {
        int SrcWidth, DstSize, First, N;
        bool Enlarged;  // every block fits one vector's window where the set permutes
    };
    // clang-format off
    const Case cases[] = {
        {160, 1920, 0, 1920, true}, {160, 1024, 0, 1024, true}, {160, 1023, 0, 1023, true},
        {37, 101, 0, 101, true},    {160, 1920, 5, 1902, true}, {160, 333, 7, 300, true},
        {160, 160, 0, 160, true},   {160, 161, 3, 150, true},   {160, 100, 0, 100, false},
        {160, 90, 1, 85, false},    {160, 50, 0, 50, false},    {160, 7, 0, 7, false},
        {5, 40, 0, 40, false},      {12, 100, 0, 100, false},   {20, 97, 2, 90, false},
        {31, 31, 0, 31, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.SrcWidth) + " onto " + std::to_string(c.DstSize) +
                                 " from " + std::to_string(c.First);
        SCOPED_TRACE(what);
        std::vector<int> columns(c.N);
        for (int i = 0; i < c.N; ++i)
            columns[i] = static_cast<int>((2 * std::int64_t{c.First + i} + 1) * c.SrcWidth /
                                          (2 * std::int64_t{c.DstSize}));
        std::vector<Pixel> src(c.SrcWidth);
        for (Pixel& p : src) p = random.Colour();
        raster::GatherPlan plan;
        raster::PlanGather(plan, columns.data(), c.N, c.SrcWidth);
        EXPECT_EQ(plan.MadeFor, GetParam());
        int permuted = 0;
        for (std::size_t b = 0; b < plan.Blocks.size(); ++b) {
            const raster::GatherBlock& block = plan.Blocks[b];
            if (block.Vectors == 0) continue;
            ++permuted;
            const int window = block.Vectors * w;
            ASSERT_GE(block.Start, 0);
            ASSERT_LE(block.Start + window, c.SrcWidth);
            for (int lane = 0; lane < w; ++lane) {
                const int column = columns[block.At + lane];
                ASSERT_EQ(plan.Lanes[b * w + lane], column - block.Start) << "lane " << lane;
                ASSERT_TRUE(column >= block.Start && column < block.Start + window);
            }
        }
        if (c.Enlarged && GetParam() != raster::Isa::Baseline) {
            EXPECT_EQ(permuted, static_cast<int>(plan.Blocks.size()));
        }
        // Guard pixels past the row's end must stay as they were.
        std::vector<Pixel> got(c.N + 2 * w, 0xDEADBEEF);
        raster::GatherPlanned(got.data(), src.data(), columns.data(), plan);
        for (int i = 0; i < c.N; ++i) {
            ASSERT_EQ(got[i], src[columns[i]]) << "pixel " << i;
        }
        for (int i = c.N; i < c.N + 2 * w; ++i) {
            ASSERT_EQ(got[i], 0xDEADBEEF) << "pixel " << i;
        }
    }
}

// A plan made under one set is made again when another set draws the same stretch.
TEST(SurfaceDifferentialTest, AStretchRedrawnWithEachSetDrawsItsOwnPixels) {
    RandomShapes random(99);
    Picture source(40, 6);
    random.Scribble(source);
    Surface surface(300, 20);
    std::vector<raster::Isa> sets = IsasHere();
    sets.push_back(sets.front());
    for (const raster::Isa isa : sets) {
        SCOPED_TRACE(raster::IsaName(isa));
        const UsingIsa using_isa(isa);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        surface.StretchPicture(source, 3, 1, 290, 18, 0, 0, 40, 6, SRCCOPY);
        RefStretch(want, source, 3, 1, 290, 18, 0, 0, 40, 6);
        ExpectSame(surface.Image(), want, raster::IsaName(isa));
        if (HasFatalFailure()) return;
    }
}

// A stretch keeps its index tables for the next one; each stretch below differs from the one
// before in one value only (or only in the source's pixels), and must draw its own pixels.
TEST(SurfaceDifferentialTest, StretchesInARowEachDrawTheirOwnPixels) {
    RandomShapes random(4242);
    Picture a(12, 9), b(12, 9), c(13, 9), d(12, 10);
    for (Picture* p : {&a, &b, &c, &d}) random.Scribble(*p);
    struct Step {
        const char* Name;
        const Picture* Source;
        double X, Y, W, H, Sx, Sy, Sw, Sh;
    };
    // The source rectangle starts one pixel in, so that its last column (row) lies beside a
    // source 12 wide (9 high) and on one 13 wide (10 high). Clipped at the right edge, the
    // target keeps its column count while it widens, and clipped 4 columns at the left edge
    // it has as many columns as 10 pixels from the right edge.
    const Step steps[] = {
        {"first", &a, 1, 2, 30, 17, 1, 1, 12, 9},
        {"other pixels", &b, 1, 2, 30, 17, 1, 1, 12, 9},
        {"wider source", &c, 1, 2, 30, 17, 1, 1, 12, 9},
        {"narrower again", &a, 1, 2, 30, 17, 1, 1, 12, 9},
        {"taller source", &d, 1, 2, 30, 17, 1, 1, 12, 9},
        {"x", &a, 2, 2, 30, 17, 1, 1, 12, 9},
        {"y", &a, 2, -3, 30, 17, 1, 1, 12, 9},
        {"width", &a, 2, -3, 31, 17, 1, 1, 12, 9},
        {"height", &a, 2, -3, 31, 16, 1, 1, 12, 9},
        {"source x", &a, 2, -3, 31, 16, 0, 1, 12, 9},
        {"source y", &a, 2, -3, 31, 16, 0, -1, 12, 9},
        {"source width", &a, 2, -3, 31, 16, 0, -1, 11, 9},
        {"source height", &a, 2, -3, 31, 16, 0, -1, 11, 8},
        {"clipped on the right", &a, 11, -3, 30, 16, 0, -1, 11, 8},
        {"one column more", &a, 10, -3, 30, 16, 0, -1, 11, 8},
        {"wider, clipped to as many columns", &a, 10, -3, 35, 16, 0, -1, 11, 8},
        {"as wide as before", &a, 10, -3, 31, 16, 0, -1, 11, 8},
        {"clipped as much on the left", &a, -4, -3, 31, 16, 0, -1, 11, 8},
        {"back to the first", &a, 1, 2, 30, 17, 1, 1, 12, 9},
    };
    Surface surface(37, 23);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        random.Scribble(surface.Image());
        Picture want = surface.Image();
        surface.StretchPicture(*step.Source, step.X, step.Y, step.W, step.H, step.Sx, step.Sy,
                               step.Sw, step.Sh, SRCCOPY);
        RefStretch(want, *step.Source, step.X, step.Y, step.W, step.H, step.Sx, step.Sy, step.Sw,
                   step.Sh);
        ExpectSame(surface.Image(), want, step.Name);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
