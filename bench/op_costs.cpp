// Where a counted operation's time goes, test by test, at the window's size: the loop of a
// slice as the tests run it (random draws each followed by a reseed from the clock, the
// drawing, the deadline's clock reading, the counter), timed again with one part taken away at
// a time, so that each part's share is what it adds to the loop:
//
//   drawing        = the whole loop - the loop without the drawing
//   clock          = that - the same without any clock reading (reseeds from a constant, the
//                    loop ends after as many operations)
//   random draws   = that - the same with the values taken from a table (no RandomUnit, no
//   and reseeds      Reseed)
//   counter        = the rest: the loop and its counter alone
//
// Parts that overlap in the processor are given to the part taken away first, so the four
// add up to the whole. Test 3 is timed at each pen width, 1 to 20, and weighted by the
// operations of a slice at each. The services are the program's own (through the same calls),
// on a window that is never shown. Times are the thread's processor time, so that other work
// on the machine weighs less on them.
//
//   op_costs [--size 1920x1080] [--rounds N] [--csv FILE]
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "bench/median.hpp"
#include "bench/sample_frame.hpp"
#include "raster/surface.hpp"
#include "system/numbers.hpp"
#include "system/random.hpp"
#include "system/services.hpp"
#include "window/offscreen_services.hpp"

namespace {

// The thread's processor time: other work on the machine does not lengthen it.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

constexpr double ColourScale = 16777215.0;
constexpr double LoopSeconds = 0.05;

// Random values without a clock: the program's generator through a call that the compiler
// cannot see through, as the window's calls of the services are, reseeded from a constant.
class ClocklessDraws {
public:
    virtual ~ClocklessDraws() = default;
    virtual double RandomUnit() { return generator_.Unit(); }
    virtual void Reseed() { generator_.Reseed(12345.5f); }

private:
    RandomGenerator generator_;
};

// Keeps a value alive without storing it.
template <class T>
inline void Keep(const T& value) {
    asm volatile("" : : "r"(value));
}

enum Part { Drawing = 1, Clock = 2, Random = 4 };  // what a loop keeps

struct Loop {
    frmMain& Window;
    Services& Platform;
    ClocklessDraws& Clockless;
    const std::vector<double>& Table;
    const Picture& Frame;
    int Test;
    int Parts;

    // One value r in [0, 1).
    double Draw(std::size_t& next) {
        if (!(Parts & Random)) return Table[next++ & (Table.size() - 1)];
        if (Parts & Clock) {
            const double r = Platform.RandomUnit();
            Platform.Reseed();
            return r;
        }
        const double r = Clockless.RandomUnit();
        Clockless.Reseed();
        return r;
    }

    void Operation(std::size_t& next) {
        frmMain& window = Window;
        const bool draw = Parts & Drawing;
        const double w = SurfaceWidth(window), h = SurfaceHeight(window);
        switch (Test) {
            case 1: {
                const auto colour =
                    static_cast<std::uint32_t>(RoundToLong(Draw(next) * ColourScale));
                const std::int32_t y = RoundToLong(Draw(next) * h);
                if (draw)
                    window.DrawLine(0, y, w, y, colour);
                else
                    Keep(colour + y);
                break;
            }
            case 2: {
                const auto colour =
                    static_cast<std::uint32_t>(RoundToLong(Draw(next) * ColourScale));
                const std::int32_t x = RoundToLong(Draw(next) * w);
                if (draw)
                    window.DrawLine(x, 0, x, h, colour);
                else
                    Keep(colour + x);
                break;
            }
            case 3: {
                const auto colour =
                    static_cast<std::uint32_t>(RoundToLong(Draw(next) * ColourScale));
                const std::int32_t y = RoundToLong(Draw(next) * h);
                const std::int32_t x = RoundToLong(Draw(next) * w);
                if (draw)
                    window.DrawPoint(x, y, colour);
                else
                    Keep(colour + x + y);
                break;
            }
            case 4: {
                const auto colour =
                    static_cast<std::uint32_t>(RoundToLong(Draw(next) * ColourScale));
                const std::int32_t y1 = RoundToLong(Draw(next) * h);
                const std::int32_t x1 = RoundToLong(Draw(next) * w);
                const std::int32_t y2 = RoundToLong(Draw(next) * h);
                const std::int32_t x2 = RoundToLong(Draw(next) * w);
                if (draw)
                    window.FillBox(x1, y1, x2, y2, colour);
                else
                    Keep(colour + x1 + y1 + x2 + y2);
                break;
            }
            case 5: {
                const auto fill = static_cast<std::uint32_t>(RoundToLong(Draw(next) * ColourScale));
                const std::int32_t y = RoundToLong(Draw(next) * h);
                const std::int32_t x = RoundToLong(Draw(next) * w);
                const std::int32_t radius = RoundToLong(Draw(next) * 100.0);
                if (draw) {
                    window.BrushColor = fill;
                    window.DrawCircle(x, y, radius);
                } else {
                    Keep(fill + x + y + radius);
                }
                break;
            }
            case 6: {
                const std::int32_t y = RoundToLong(Draw(next) * h - 100.0);
                const std::int32_t x = RoundToLong(Draw(next) * w - 100.0);
                if (draw)
                    BitBlt(DeviceContext(window), x, y, pictures::LogoSize, pictures::LogoSize,
                           DeviceContext(window.picLogo), 0, 0, SRCCOPY);
                else
                    Keep(x + y);
                break;
            }
            case 7: {
                const std::int32_t y = RoundToLong(Draw(next) * h - pictures::SpriteHalfHeight);
                const std::int32_t x = RoundToLong(Draw(next) * w - 100.0);
                if (draw) {
                    BitBlt(DeviceContext(window), x, y, pictures::SpriteWidth,
                           pictures::SpriteHalfHeight, DeviceContext(window.picSprite), 0,
                           pictures::SpriteMaskTop, SRCPAINT);
                    BitBlt(DeviceContext(window), x, y, pictures::SpriteWidth,
                           pictures::SpriteHalfHeight, DeviceContext(window.picSprite), 0,
                           pictures::SpriteImageTop, SRCAND);
                } else {
                    Keep(x + y);
                }
                break;
            }
            default:
                if (draw)
                    window.StretchPicture(Frame, 0, 0, w, h, 0, 0, pictures::FrameUsedWidth,
                                          pictures::FrameUsedHeight, SRCCOPY);
                break;
        }
    }

    // Runs until the clock passes a deadline LoopSeconds away (or, without the clock, for the
    // operations given); returns seconds per operation and the operations run.
    double Run(long& operations) {
        std::size_t next = 0;
        std::int32_t counted = 0;
        long ran = 0;
        const bool clock = Parts & Clock;
        const float deadline =
            static_cast<float>(static_cast<double>(Platform.Clock()) + LoopSeconds);
        float last = Platform.Clock();
        const double start = CpuSeconds();
        for (;;) {
            Operation(next);
            ++ran;
            if (clock) {
                // As the slice's check: past the deadline, or the clock gone back.
                const float reading = Platform.Clock();
                const bool went_back = reading < last;
                last = reading;
                if (reading > deadline || went_back) break;
            } else if (ran >= operations) {
                break;
            }
            std::int32_t sum;
            if (__builtin_add_overflow(counted, 1, &sum))
                throw std::runtime_error("count overflow");
            counted = sum;
        }
        const double seconds = CpuSeconds() - start;
        Keep(counted);
        operations = ran;
        return seconds / ran;
    }
};

// Per drawn operation, in ns.
struct Costs {
    double Whole = 0, Drawing = 0, Clock = 0, Random = 0, Counter = 0;
};

// The four loops of a test, interleaved over the rounds; medians.
Costs Measure(Loop loop, int rounds) {
    std::vector<double> full, no_drawing, no_clock, no_random;
    for (int round = 0; round < rounds; ++round) {
        long ops = 0;
        loop.Parts = Drawing | Clock | Random;
        full.push_back(loop.Run(ops));
        loop.Parts = Clock | Random;
        long fewer = 0;
        no_drawing.push_back(loop.Run(fewer));
        // Without the clock the loops run as many operations as the one before them did.
        loop.Parts = Random;
        no_clock.push_back(loop.Run(fewer));
        loop.Parts = 0;
        no_random.push_back(loop.Run(fewer));
    }
    Costs c;
    c.Whole = 1e9 * Median(full);
    const double a = 1e9 * Median(no_drawing), b = 1e9 * Median(no_clock),
                 d = 1e9 * Median(no_random);
    c.Drawing = c.Whole - a;
    c.Clock = a - b;
    c.Random = b - d;
    c.Counter = d;
    return c;
}

int Main(int argc, char** argv) {
    int w = 1920, h = 1080, rounds = 5;
    std::string csv_path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
                throw std::runtime_error("--size: expected WxH");
        } else if (arg == "--rounds" && has_value) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--csv" && has_value) {
            csv_path = argv[++i];
        } else {
            throw std::runtime_error("usage: op_costs [--size WxH] [--rounds N] [--csv FILE]");
        }
    }

    OffscreenServices services(OffscreenServices::Runs::NotRecorded, ".");
    frmMain window(services, w, h);
    // As the program starts: the start-up, then the menu's first wait of 0.1 s.
    window.StartUp();
    window.MenuWait();
    ClocklessDraws clockless;
    std::vector<double> table(4096);
    {
        std::mt19937_64 engine(20240601);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (double& r : table) r = unit(engine);
    }
    const Picture frame = SampleFrame();
    window.BrushSolid = true;

    std::array<Costs, 9> costs{};
    for (int k = 1; k <= 8; ++k) {
        Loop loop{window, services, clockless, table, frame, k, 0};
        if (k != 3) {
            costs[k] = Measure(loop, rounds);
        } else {
            // Each slice lasts as long, so a width weighs by the operations done at it.
            Costs sum;
            double weight = 0;
            for (int width = 1; width <= 20; ++width) {
                window.PenWidth = width;
                const Costs c = Measure(loop, rounds);
                const double ops = 1 / c.Whole;
                sum.Whole += ops * c.Whole;
                sum.Drawing += ops * c.Drawing;
                sum.Clock += ops * c.Clock;
                sum.Random += ops * c.Random;
                sum.Counter += ops * c.Counter;
                weight += ops;
            }
            window.PenWidth = 1;
            costs[k] = {sum.Whole / weight, sum.Drawing / weight, sum.Clock / weight,
                        sum.Random / weight, sum.Counter / weight};
        }
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");

    std::printf(
        "Where a counted operation's time goes, %d x %d: ns per operation, and the share "
        "of each part\n",
        w, h);
    std::printf("%-5s %9s %18s %18s %18s %18s\n", "test", "whole", "clock", "random draws",
                "counter", "drawing");
    std::ofstream csv;
    if (!csv_path.empty()) {
        csv.open(csv_path);
        if (!csv) throw std::runtime_error("cannot write " + csv_path);
        csv << "size,test,whole_ns,clock_ns,random_ns,counter_ns,drawing_ns\n";
    }
    for (int k = 1; k <= 8; ++k) {
        const Costs& c = costs[k];
        const auto cell = [&](double ns) {
            char text[32];
            std::snprintf(text, sizeof text, "%8.1f (%4.0f %%)", ns, 100 * ns / c.Whole);
            return std::string(text);
        };
        std::printf("%-5d %9.1f %18s %18s %18s %18s\n", k, c.Whole, cell(c.Clock).c_str(),
                    cell(c.Random).c_str(), cell(c.Counter).c_str(), cell(c.Drawing).c_str());
        if (csv)
            csv << w << "x" << h << "," << k << "," << c.Whole << "," << c.Clock << "," << c.Random
                << "," << c.Counter << "," << c.Drawing << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "op_costs: %s\n", e.what());
        return 1;
    }
}
