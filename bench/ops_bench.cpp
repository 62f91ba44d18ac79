// The cost of one operation of each test at 1920 x 1080: as the tests perform it (random draws,
// each followed by a reseed from the real clock) and the drawing alone on precomputed random
// shapes; and the cost of one results panel, one clock reading and one random draw with its
// reseed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "base/error.hpp"
#include "bench/sample_frame.hpp"
#include "measure/measuring_tests.hpp"
#include "raster/colours.hpp"
#include "raster/surface.hpp"
#include "system/clock.hpp"
#include "system/numbers.hpp"
#include "system/program.hpp"
#include "system/services.hpp"
#include "window/offscreen_services.hpp"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr double ColourScale = 16777215.0;

// The clock calibrated as in the program, whose first menu pass comes 0.1 s after its start.
void Calibrate(DayClock& clock) {
    const float start = clock.ReadFromSystem();
    while (clock.ReadFromSystem() - start < 0.05f) {
    }
}

// The services with their clock calibrated likewise.
OffscreenServices& TheServices() {
    static OffscreenServices services(OffscreenServices::Runs::NotRecorded, ".");
    static const bool calibrated = [] {
        const float start = services.ClockFromSystem();
        while (services.ClockFromSystem() - start < 0.05f) {
        }
        return true;
    }();
    (void)calibrated;
    return services;
}

frmMain& TheWindow() {
    static frmMain window(TheServices(), Width, Height);
    return window;
}

const Picture& TheFrame() {
    static const Picture frame = SampleFrame();
    return frame;
}

// One random value as the tests draw it: RandomUnit, then Reseed at once.
inline double DrawRandom(Services& services) {
    const double r = services.RandomUnit();
    services.Reseed();
    return r;
}

inline std::uint32_t ColourOf(double r) {
    return static_cast<std::uint32_t>(RoundToLong(r * ColourScale));
}

// ---- As the tests perform them ---------------------------------------------------------------

void BM_Test1HorizontalLine(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    for (auto _ : state) {
        const std::uint32_t colour = ColourOf(DrawRandom(s));
        const std::int32_t y = RoundToLong(DrawRandom(s) * SurfaceHeight(w));
        w.DrawLine(0, y, SurfaceWidth(w), y, colour);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test2VerticalLine(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    for (auto _ : state) {
        const std::uint32_t colour = ColourOf(DrawRandom(s));
        const std::int32_t x = RoundToLong(DrawRandom(s) * SurfaceWidth(w));
        w.DrawLine(x, 0, x, SurfaceHeight(w), colour);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test3Point(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    w.PenWidth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::uint32_t colour = ColourOf(DrawRandom(s));
        const std::int32_t y = RoundToLong(DrawRandom(s) * SurfaceHeight(w));
        const std::int32_t x = RoundToLong(DrawRandom(s) * SurfaceWidth(w));
        w.DrawPoint(x, y, colour);
    }
    w.PenWidth = 1;
    state.SetItemsProcessed(state.iterations());
}

void BM_Test4Box(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    for (auto _ : state) {
        const std::uint32_t colour = ColourOf(DrawRandom(s));
        const std::int32_t y1 = RoundToLong(DrawRandom(s) * SurfaceHeight(w));
        const std::int32_t x1 = RoundToLong(DrawRandom(s) * SurfaceWidth(w));
        const std::int32_t y2 = RoundToLong(DrawRandom(s) * SurfaceHeight(w));
        const std::int32_t x2 = RoundToLong(DrawRandom(s) * SurfaceWidth(w));
        w.FillBox(x1, y1, x2, y2, colour);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test5Circle(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    w.BrushSolid = true;
    w.InkColor = colours::White.Colorref();
    for (auto _ : state) {
        const std::uint32_t fill = ColourOf(DrawRandom(s));
        const std::int32_t y = RoundToLong(DrawRandom(s) * SurfaceHeight(w));
        const std::int32_t x = RoundToLong(DrawRandom(s) * SurfaceWidth(w));
        const std::int32_t radius = RoundToLong(DrawRandom(s) * 100.0);
        w.BrushColor = fill;
        w.DrawCircle(x, y, radius);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test6LogoBlit(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    for (auto _ : state) {
        const std::int32_t y = RoundToLong(DrawRandom(s) * SurfaceHeight(w) - 100.0);
        const std::int32_t x = RoundToLong(DrawRandom(s) * SurfaceWidth(w) - 100.0);
        BitBlt(DeviceContext(w), x, y, pictures::LogoSize, pictures::LogoSize,
               DeviceContext(w.picLogo), 0, 0, SRCCOPY);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test7SpriteBlit(benchmark::State& state) {
    frmMain& w = TheWindow();
    Services& s = TheServices();
    for (auto _ : state) {
        const std::int32_t y =
            RoundToLong(DrawRandom(s) * SurfaceHeight(w) - pictures::SpriteHalfHeight);
        const std::int32_t x = RoundToLong(DrawRandom(s) * SurfaceWidth(w) - 100.0);
        BitBlt(DeviceContext(w), x, y, pictures::SpriteWidth, pictures::SpriteHalfHeight,
               DeviceContext(w.picSprite), 0, pictures::SpriteMaskTop, SRCPAINT);
        BitBlt(DeviceContext(w), x, y, pictures::SpriteWidth, pictures::SpriteHalfHeight,
               DeviceContext(w.picSprite), 0, pictures::SpriteImageTop, SRCAND);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Test8Stretch(benchmark::State& state) {
    frmMain& w = TheWindow();
    const Picture& frame = TheFrame();
    for (auto _ : state)
        w.StretchPicture(frame, 0, 0, SurfaceWidth(w), SurfaceHeight(w), 0, 0,
                         pictures::FrameUsedWidth, pictures::FrameUsedHeight, SRCCOPY);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Test1HorizontalLine);
BENCHMARK(BM_Test2VerticalLine);
BENCHMARK(BM_Test3Point)->Arg(1)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_Test4Box);
BENCHMARK(BM_Test5Circle);
BENCHMARK(BM_Test6LogoBlit);
BENCHMARK(BM_Test7SpriteBlit);
BENCHMARK(BM_Test8Stretch);

// ---- The drawing alone, on precomputed random shapes ---------------------------------------

struct Shape {
    std::int32_t X1, Y1, X2, Y2, Radius;
    std::uint32_t Colour;
};

// Random shapes drawn by the tests' rules from a fixed seed: 4096 of them, used in turn.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = [] {
        std::mt19937_64 engine(20240601);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Shape> v(4096);
        for (Shape& s : v) {
            s.Colour = ColourOf(unit(engine));
            s.Y1 = RoundToLong(unit(engine) * Height);
            s.X1 = RoundToLong(unit(engine) * Width);
            s.Y2 = RoundToLong(unit(engine) * Height);
            s.X2 = RoundToLong(unit(engine) * Width);
            s.Radius = RoundToLong(unit(engine) * 100.0);
        }
        return v;
    }();
    return shapes;
}

// The logo's and sprite's corners: r x H - 100 and r x W - 100, r x H - 40 and r x W - 100.
inline std::int32_t LogoY(const Shape& s) {
    return s.Y1 - 100;
}
inline std::int32_t LogoX(const Shape& s) {
    return s.X1 - 100;
}
inline std::int32_t SpriteY(const Shape& s) {
    return s.Y1 - 40;
}

template <class Draw>
void RunShapes(benchmark::State& state, Draw draw) {
    const std::vector<Shape>& shapes = Shapes();
    std::size_t i = 0;
    for (auto _ : state) {
        draw(shapes[i]);
        i = (i + 1) & (shapes.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DrawHorizontalLine(benchmark::State& state) {
    frmMain& w = TheWindow();
    RunShapes(state, [&](const Shape& s) { w.DrawLine(0, s.Y1, Width, s.Y1, s.Colour); });
}

void BM_DrawVerticalLine(benchmark::State& state) {
    frmMain& w = TheWindow();
    RunShapes(state, [&](const Shape& s) { w.DrawLine(s.X1, 0, s.X1, Height, s.Colour); });
}

void BM_DrawPoint(benchmark::State& state) {
    frmMain& w = TheWindow();
    w.PenWidth = static_cast<int>(state.range(0));
    RunShapes(state, [&](const Shape& s) { w.DrawPoint(s.X1, s.Y1, s.Colour); });
    w.PenWidth = 1;
}

void BM_DrawBox(benchmark::State& state) {
    frmMain& w = TheWindow();
    RunShapes(state, [&](const Shape& s) { w.FillBox(s.X1, s.Y1, s.X2, s.Y2, s.Colour); });
}

void BM_DrawCircle(benchmark::State& state) {
    frmMain& w = TheWindow();
    w.BrushSolid = true;
    w.InkColor = colours::White.Colorref();
    RunShapes(state, [&](const Shape& s) {
        w.BrushColor = s.Colour;
        w.DrawCircle(s.X1, s.Y1, s.Radius);
    });
}

void BM_DrawLogoBlit(benchmark::State& state) {
    frmMain& w = TheWindow();
    RunShapes(state, [&](const Shape& s) {
        BitBlt(DeviceContext(w), LogoX(s), LogoY(s), pictures::LogoSize, pictures::LogoSize,
               DeviceContext(w.picLogo), 0, 0, SRCCOPY);
    });
}

void BM_DrawSpriteBlit(benchmark::State& state) {
    frmMain& w = TheWindow();
    RunShapes(state, [&](const Shape& s) {
        BitBlt(DeviceContext(w), LogoX(s), SpriteY(s), pictures::SpriteWidth,
               pictures::SpriteHalfHeight, DeviceContext(w.picSprite), 0, pictures::SpriteMaskTop,
               SRCPAINT);
        BitBlt(DeviceContext(w), LogoX(s), SpriteY(s), pictures::SpriteWidth,
               pictures::SpriteHalfHeight, DeviceContext(w.picSprite), 0, pictures::SpriteImageTop,
               SRCAND);
    });
}

// A vertical line down a window of the given width, 1080 high: how the row stride lays a
// column over the cache. Reported per pixel of the line (ns_per_pixel, in seconds). The
// columns are random among the window's first 1024 (range(1) 0), so that every width has the
// same number of columns in use and only the stride differs; or among all its columns
// (range(1) 1), as test 2 draws them, where a wider window also has more memory in use.
void BM_DrawVerticalLineAtWidth(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int columns = state.range(1) ? width : std::min(width, 1024);
    Surface surface(width, Height);
    const std::vector<Shape>& shapes = Shapes();
    std::size_t i = 0;
    for (auto _ : state) {
        const Shape& s = shapes[i];
        const int x = static_cast<int>(static_cast<std::int64_t>(s.X1) * columns / (Width + 1));
        surface.DrawLine(x, 0, x, Height, s.Colour);
        i = (i + 1) & (shapes.size() - 1);
    }
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Height,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DrawHorizontalLine);
BENCHMARK(BM_DrawVerticalLine);
BENCHMARK(BM_DrawVerticalLineAtWidth)
    ->ArgsProduct({{1024, 1025, 1280, 1281, 1366, 1440, 1536, 1537, 1600, 1920, 2048, 2560, 3840},
                   {0, 1}});
BENCHMARK(BM_DrawPoint)->Arg(1)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_DrawBox);
BENCHMARK(BM_DrawCircle);
BENCHMARK(BM_DrawLogoBlit);
BENCHMARK(BM_DrawSpriteBlit);

// ---- The panel, the clock and the generator ----------------------------------------------------

// Counts as they stand in the menu after a run (those of a typical run, again from the first for
// a test past them): the same numbers on every pass.
void BM_DrawResultsPanel(benchmark::State& state) {
    frmMain& w = TheWindow();
    const std::int32_t counts[] = {310000, 95000, 1200000, 21000, 52000, 160000, 240000, 1900};
    for (std::size_t k = 1; k <= frmMain::TestCount; ++k)
        w.OpCount[k] = counts[(k - 1) % std::size(counts)];
    w.TextSize = 10;
    for (auto _ : state) w.DrawResultsPanel();
    benchmark::DoNotOptimize(w.MainLoop.Total);
    state.SetItemsProcessed(state.iterations());
}

// Counts as they grow during a run: a test's count and the total are new numbers on every pass.
void BM_DrawResultsPanelGrowingCount(benchmark::State& state) {
    frmMain& w = TheWindow();
    for (std::size_t k = 1; k <= frmMain::TestCount; ++k) w.OpCount[k] = 0;
    w.TextSize = 10;
    for (auto _ : state) {
        w.OpCount[1] += 1234;
        w.DrawResultsPanel();
    }
    benchmark::DoNotOptimize(w.MainLoop.Total);
    state.SetItemsProcessed(state.iterations());
}

void BM_ClockReading(benchmark::State& state) {
    DayClock clock;
    Calibrate(clock);
    for (auto _ : state) benchmark::DoNotOptimize(clock.Read());
    state.SetItemsProcessed(state.iterations());
}

// Through the services, as the window reads it.
void BM_ServicesClock(benchmark::State& state) {
    Services& s = TheServices();
    for (auto _ : state) benchmark::DoNotOptimize(s.Clock());
    state.SetItemsProcessed(state.iterations());
}

void BM_RandomUnitAndReseed(benchmark::State& state) {
    Services& s = TheServices();
    for (auto _ : state) benchmark::DoNotOptimize(DrawRandom(s));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DrawResultsPanel);
BENCHMARK(BM_DrawResultsPanelGrowingCount)->Iterations(2000);
BENCHMARK(BM_ClockReading);
BENCHMARK(BM_ServicesClock);
BENCHMARK(BM_RandomUnitAndReseed);

}  // namespace

// The drawing kernels as MIRDOVA_KERNELS asks, as in the program.
int main(int argc, char** argv) {
    try {
        UseKernelsFromEnvironment();
        UseClockFromEnvironment();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ops_bench: %s\n", e.what());
        return 1;
    }
    benchmark::AddCustomContext("drawing_kernels", DrawingKernelsInUse());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
