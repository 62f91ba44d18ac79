// Times our drawing surface against pixman, cairo, SDL2 and AGG software surfaces doing the same
// operations on the same precomputed random shapes, interleaved round by round, and sets the
// box, the copy and the stretch beside their memory-rate limits: the same rows written by
// memset or memcpy per row and by a plain vector store loop, timed in the same rounds on the
// same shapes (the stretch's: one cached row copied into every row of the window).
//
//   compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes 1920x1080,1024x768] [--ops hline,box]
//
// Writes DIR/compare.csv (size,op,engine,ops_per_s,ratio_to_best_library: the best of the four
// libraries; the limits' rows too, as engines "memset" and "store_loop"), DIR/rates.csv
// (size,op,rate_ops_per_s: the faster limit) and DIR/bandwidth.csv (size,kind,bytes_per_s;
// kinds memset, memcpy and rowcopy, from the "memset" limit's box, copy and stretch).
//
// Our engine is timed with the drawing kernels chosen at start ("ours": the CPU's best, or what
// MIRDOVA_KERNELS names) and once more with each set this CPU has ("ours_baseline",
// "ours_avx2", "ours_avx512"). Where a library has no bitwise OR or AND the sprite uses its
// closest operator; the table names it. The engines are in bench/compare/, one file each; this
// file holds the rounds, the timing, the agreement check and the tables.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/compare/engine.hpp"
#include "bench/compare/memory_rates.hpp"
#include "bench/compare/workload.hpp"
#include "bench/median.hpp"
#include "bench/window_sizes.hpp"
#include "raster/raster.hpp"
#include "system/program.hpp"
#include "system/services.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---- Options --------------------------------------------------------------------------------

struct Options {
    std::filesystem::path out = "build/bench";
    int rounds = 9;
    double slot = 0.02;
    std::vector<WindowSize> sizes = {{1920, 1080}, {1024, 768}};
    std::string ops;  // a list of operation names to time; empty: all

    bool Times(Op op) const {
        return ops.empty() ||
               ("," + ops + ",").find(std::string(",") + OpName(op) + ",") != std::string::npos;
    }
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            o.out = argv[++i];
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--slot-ms" && hasValue) {
            o.slot = std::max(1, std::atoi(argv[++i])) / 1000.0;
        } else if (arg == "--ops" && hasValue) {
            o.ops = argv[++i];
        } else if (arg == "--sizes" && hasValue) {
            o.sizes = ParseSizes(argv[++i], "--sizes");
        } else {
            throw std::runtime_error(
                "usage: compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes WxH,...] "
                "[--ops NAME,...]");
        }
    }
    return o;
}

// ---- Timing and agreement -------------------------------------------------------------------

// Runs the operation over the shapes from the start for about `slot` seconds (at least one
// batch) and returns operations per second.
double TimeSlot(Engine& engine, Op op, const std::vector<Shape>& shapes, double slot) {
    const int batch = BatchOf(op);
    long done = 0;
    int next = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        if (next + batch > ShapesPerOp) next = 0;
        engine.Run(op, &shapes[next], batch);
        next += batch;
        done += batch;
        now = Clock::now();
    } while (Seconds(now - start) < slot);
    return done / Seconds(now - start);
}

// After the first 64 shapes of the operation on a black target, the share of the pixels that
// either engine drew on which a library agrees with ours: a check that the engines draw the
// same thing (edges may differ by a pixel).
double Agreement(Engine& ours, Engine& other, Op op, const std::vector<Shape>& shapes) {
    ours.Clear();
    other.Clear();
    ours.Run(op, shapes.data(), 64);
    other.Run(op, shapes.data(), 64);
    const std::vector<Pixel> a = ours.Pixels(), b = other.Pixels();
    std::size_t drawn = 0, same = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Pixel pa = a[i] & 0xFFFFFF, pb = b[i] & 0xFFFFFF;
        if (pa == 0 && pb == 0) continue;
        ++drawn;
        same += pa == pb;
    }
    return drawn ? 100.0 * same / drawn : 100.0;
}

// ---- One window size ------------------------------------------------------------------------

// Ours with the kernels chosen at start first, then ours with each kernel set, then the
// libraries from firstLibrary on (the first three the older comparison's, AGG the fourth),
// then the memory-rate limits from firstLimit on.
struct Engines {
    std::vector<std::unique_ptr<Engine>> all;
    std::size_t firstLibrary = 0;
    std::size_t firstLimit = 0;
};

Engines MakeEngines(WindowSize size, Sources& sources, raster::Isa startIsa) {
    const int W = size.width, H = size.height;
    Engines engines;
    engines.all.push_back(MakeOursEngine(W, H, sources, startIsa, "ours"));
    for (int set = 0; set <= static_cast<int>(raster::BestIsa()); ++set) {
        const auto isa = static_cast<raster::Isa>(set);
        engines.all.push_back(
            MakeOursEngine(W, H, sources, isa, std::string("ours_") + raster::IsaName(isa)));
    }
    engines.firstLibrary = engines.all.size();
    engines.all.push_back(MakePixmanEngine(W, H, sources));
    engines.all.push_back(MakeCairoEngine(W, H, sources));
    engines.all.push_back(MakeSdlEngine(W, H, sources));
    engines.all.push_back(MakeAggEngine(W, H, sources));
    engines.firstLimit = engines.all.size();
    engines.all.push_back(MakeLimitEngine(W, H, sources, true));
    engines.all.push_back(MakeLimitEngine(W, H, sources, false));
    for (auto& e : engines.all) e->Clear();
    return engines;
}

// An operation's figures: the median rate of each engine, in the engines' order.
struct Row {
    Op op;
    std::vector<double> med;
    double pixelsWritten = 0;
    std::string agree;  // the libraries' agreement with ours, "99.8/100.0/99.9"
};

Row MeasureOp(Engines& engines, Op op, WindowSize size, const Options& options) {
    const int W = size.width, H = size.height;
    const std::size_t count = engines.all.size();
    const std::vector<Shape> shapes = MakeShapes(op, W, H, 0x5EED0000u + static_cast<unsigned>(op));
    std::vector<std::vector<double>> rates(count);
    for (auto& e : engines.all)
        if (e->Draws(op)) TimeSlot(*e, op, shapes, options.slot / 4);  // warm-up
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t e = (k + round) % count;  // rotate who goes first
            if (engines.all[e]->Draws(op))
                rates[e].push_back(TimeSlot(*engines.all[e], op, shapes, options.slot));
        }
    }
    Row row{op, {}, AveragePixelsWritten(op, shapes, W, H), {}};
    for (auto& r : rates) row.med.push_back(r.empty() ? 0.0 : Median(r));
    for (std::size_t e = engines.firstLibrary; e < engines.firstLimit; ++e) {
        char text[16] = "-";
        if (engines.all[e]->Draws(op))
            std::snprintf(text, sizeof text, "%.1f",
                          Agreement(*engines.all[0], *engines.all[e], op, shapes));
        if (e > engines.firstLibrary) row.agree += "/";
        row.agree += text;
    }
    return row;
}

// ---- Tables and files -----------------------------------------------------------------------

struct Outputs {
    std::ofstream compare, rates, bandwidth;

    explicit Outputs(const std::filesystem::path& folder)
        : compare(folder / "compare.csv"),
          rates(folder / "rates.csv"),
          bandwidth(folder / "bandwidth.csv") {
        if (!compare || !rates || !bandwidth)
            throw std::runtime_error("cannot write into " + folder.string());
        compare << "size,op,engine,ops_per_s,ratio_to_best_library\n";
        rates << "size,op,rate_ops_per_s\n";
        bandwidth << "size,kind,bytes_per_s\n";
    }
};

// The operations in the geometric mean: all but the sprite with OR and AND, which the
// libraries have no operators for; sprite_alpha stands for it.
bool InMean(Op op) {
    return op != Op::Sprite;
}

// The best rate of the libraries [first, last) on the operation.
double BestOf(const Row& row, std::size_t first, std::size_t last) {
    return *std::max_element(row.med.begin() + first, row.med.begin() + last);
}

// The old comparison's three libraries and all four.
double BestOfThree(const Engines& engines, const Row& row) {
    return BestOf(row, engines.firstLibrary, engines.firstLibrary + 3);
}
double BestOfFour(const Engines& engines, const Row& row) {
    return BestOf(row, engines.firstLibrary, engines.firstLimit);
}
// The operation's memory-rate limit: the faster of the limits, 0 where none draws it.
double Limit(const Engines& engines, const Row& row) {
    return BestOf(row, engines.firstLimit, engines.all.size());
}

// The bandwidths that the "memset" limit (memset and memcpy per row) reached.
Bandwidths LimitBandwidths(const Engines& engines, const std::vector<Row>& rows) {
    Bandwidths bw;
    for (const Row& row : rows) {
        const double bytes = row.pixelsWritten * 4 * row.med[engines.firstLimit];
        if (row.op == Op::Box) bw.memset = bytes;
        if (row.op == Op::Copy) bw.memcpy = bytes;
        if (row.op == Op::Stretch) bw.rowCopy = bytes;
    }
    return bw;
}

void PrintHeading(WindowSize size, const Engines& engines, const Bandwidths& bw) {
    const std::vector<std::unique_ptr<Engine>>& all = engines.all;
    std::printf(
        "\n== %s  (on the operations' own rows: memset %.2f GB/s, memcpy %.2f GB/s, row copy "
        "%.2f GB/s; %.1f MB picture)\n",
        SizeName(size).c_str(), bw.memset / 1e9, bw.memcpy / 1e9, bw.rowCopy / 1e9,
        size.width * size.height * 4 / 1e6);
    std::printf("%-12s", "op");
    for (std::size_t e = 0; e < engines.firstLimit; ++e) std::printf(" %13s", all[e]->Name());
    std::printf(" %9s %9s", "ours/3", "ours/4");
    for (std::size_t e = 1; e < engines.firstLibrary; ++e)
        std::printf(" %9s", std::string(all[e]->Name()).substr(5).c_str());
    std::printf(" %12s %9s  %s\n", "limit", "of limit", "same pixels ours~pixman/cairo/sdl2/agg");
}

// One operation's line of the table and its lines of compare.csv and rates.csv.
void ReportRow(const std::string& size, const Engines& engines, const Row& row, Outputs& out) {
    const std::vector<double>& med = row.med;
    const double best = BestOfFour(engines, row);
    for (std::size_t e = 0; e < engines.all.size(); ++e)
        if (engines.all[e]->Draws(row.op))
            out.compare << size << "," << OpName(row.op) << "," << engines.all[e]->Name() << ","
                        << med[e] << "," << med[e] / best << "\n";
    const double limit = Limit(engines, row);
    if (limit > 0) out.rates << size << "," << OpName(row.op) << "," << limit << "\n";
    char limitText[32] = "", shareText[16] = "";
    if (limit > 0) {
        std::snprintf(limitText, sizeof limitText, "%12.0f", limit);
        std::snprintf(shareText, sizeof shareText, "%8.0f%%", 100 * med[0] / limit);
    }
    std::printf("%-12s", OpName(row.op));
    for (std::size_t e = 0; e < engines.firstLimit; ++e) std::printf(" %13.0f", med[e]);
    std::printf(" %8.2fx %8.2fx", med[0] / BestOfThree(engines, row), med[0] / best);
    for (std::size_t e = 1; e < engines.firstLibrary; ++e) std::printf(" %8.2fx", med[e] / best);
    std::printf(" %12s %9s  %s%s\n", limitText, shareText, row.agree.c_str(),
                InMean(row.op) ? "" : "  (not in the mean)");
}

// Each of ours against the best of the three older libraries and of all four, as geometric
// means over the operations in the mean.
void PrintMeans(const Engines& engines, const std::vector<Row>& rows) {
    for (const bool four : {false, true}) {
        std::printf("geometric mean of ours/best of %s over the operations but sprite:",
                    four ? "four (with agg)" : "three");
        for (std::size_t e = 0; e < engines.firstLibrary; ++e) {
            double sum = 0;
            std::size_t n = 0;
            for (const Row& row : rows) {
                if (!InMean(row.op)) continue;
                const double best = four ? BestOfFour(engines, row) : BestOfThree(engines, row);
                sum += std::log(row.med[e] / best);
                ++n;
            }
            std::printf(" %s %.2fx", engines.all[e]->Name(), std::exp(sum / n));
        }
        std::printf("\n");
    }
}

void MeasureSize(WindowSize size, const Options& options, Sources& sources, raster::Isa startIsa,
                 Outputs& out) {
    Engines engines = MakeEngines(size, sources, startIsa);
    std::vector<Row> rows;
    for (Op op : AllOps) {
        if (!options.Times(op)) continue;
        rows.push_back(MeasureOp(engines, op, size, options));
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");
    raster::UseIsa(startIsa);

    const std::string name = SizeName(size);
    const Bandwidths bw = LimitBandwidths(engines, rows);
    out.bandwidth << name << ",memset," << bw.memset << "\n"
                  << name << ",memcpy," << bw.memcpy << "\n"
                  << name << ",rowcopy," << bw.rowCopy << "\n";
    PrintHeading(size, engines, bw);
    for (const Row& row : rows) ReportRow(name, engines, row, out);
    PrintMeans(engines, rows);
    std::fflush(stdout);
}

// What the table's rates and library calls stand for.
void PrintNotes() {
    std::fputs(R"(
Limits: the box's, the copy's and the stretch's rows written warm, in the same rounds, on a
target made as ours, by memset or memcpy per row ("memset") and by a plain loop of unaligned
vector stores at the CPU's widest vector ("store_loop"); an operation's limit is the faster of
the two, and "of limit" is ours over it. The box's rows are the boxes' clipped rows, the copy's
the logo's clipped rows, the stretch's one cached row of W pixels copied into each of the H rows.
ours/3 and ours/4: ours over the best of pixman, cairo and SDL2, and of those and AGG.
Sprite: ours BitBlt SRCPAINT then SRCAND; pixman OP_ADD then OP_MULTIPLY; cairo OPERATOR_ADD then
OPERATOR_MULTIPLY; SDL2 BLENDMODE_ADD then BLENDMODE_MOD (the same result for a mask of pure
black and white), shown but left out of the geometric mean. AGG draws no sprite (0 in the table).
AGG: renderer_base's copy_hline, copy_vline, copy_pixel (dot1), copy_hline per disc row,
copy_bar (box) and copy_from (copy); the stretch through its image span pipeline
(span_image_filter_rgba_nn, an affine scale, one rasterised rectangle). Circle: ours DrawCircle; the libraries
fill the disc white, then the disc one pixel smaller in the fill colour (pixman_fill / SDL_FillRects
per row span, cairo_arc fills). Dots: the libraries fill a disc of diameter n (row spans, or cairo_arc).
sprite_alpha: the sprite as the libraries draw one best, one OVER of a 200x40 picture with
an alpha channel (PIXMAN_OP_OVER, CAIRO_OPERATOR_OVER, SDL_BLENDMODE_BLEND); ours as sprite. It
stands for the sprite in the geometric mean.
)",
               stdout);
}

int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    UseKernelsFromEnvironment();
    const raster::Isa startIsa = raster::ActiveIsa();
    std::filesystem::create_directories(options.out);
    Outputs out(options.out);

    Sources sources;
    std::printf(
        "%d rounds of %.0f ms per engine and operation, engines interleaved in each round; "
        "figures are medians in operations per second. ours: the %s kernels (chosen at start)."
        "\n",
        options.rounds, options.slot * 1000, raster::IsaName(startIsa));
    for (const WindowSize size : options.sizes) MeasureSize(size, options, sources, startIsa, out);
    PrintNotes();
    std::printf("Written: %s, %s, %s\n", (options.out / "compare.csv").c_str(),
                (options.out / "rates.csv").c_str(), (options.out / "bandwidth.csv").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare: %s\n", e.what());
        return 1;
    }
}
