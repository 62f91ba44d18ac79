// Times our drawing surface against pixman, cairo and SDL2 software surfaces doing the same
// operations on the same precomputed random shapes, interleaved round by round, and sets the
// figures beside the rates that the machine's memset and memcpy bandwidth give (the stretch's:
// the copying of a cached row into every row of the window).
//
//   compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes 1920x1080,1024x768] [--ops hline,box]
//
// Writes DIR/compare.csv (size,op,engine,ops_per_s,ratio_to_best_library),
// DIR/rates.csv (size,op,rate_ops_per_s) and DIR/bandwidth.csv (size,kind,bytes_per_s; kinds
// memset, memcpy and rowcopy).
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
#include "platform/raster.hpp"
#include "platform/services.hpp"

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
// libraries from firstLibrary on.
struct Engines {
    std::vector<std::unique_ptr<Engine>> all;
    std::size_t firstLibrary = 0;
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
    for (auto& e : engines.all) e->Clear();
    return engines;
}

// The memory bandwidths measured after each round of every operation.
struct BandwidthSamples {
    std::vector<double> memset, memcpy, rowCopy;
    void Take(BandwidthMeter& meter, double slot) {
        memset.push_back(meter.Memset(slot));
        memcpy.push_back(meter.Memcpy(slot));
        rowCopy.push_back(meter.RowCopy(slot));
    }
    Bandwidths Medians() const { return {Median(memset), Median(memcpy), Median(rowCopy)}; }
};

// An operation's figures: the median rate of each engine, in the engines' order.
struct Row {
    Op op;
    std::vector<double> med;
    double pixelsWritten = 0;
    std::string agree;  // the libraries' agreement with ours, "99.8/100.0/99.9"
};

Row MeasureOp(Engines& engines, Op op, WindowSize size, const Options& options,
              BandwidthMeter& meter, BandwidthSamples& bandwidths) {
    const int W = size.width, H = size.height;
    const std::size_t count = engines.all.size();
    const std::vector<Shape> shapes = MakeShapes(op, W, H, 0x5EED0000u + static_cast<unsigned>(op));
    std::vector<std::vector<double>> rates(count);
    for (auto& e : engines.all) TimeSlot(*e, op, shapes, options.slot / 4);  // warm-up
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t e = (k + round) % count;  // rotate who goes first
            rates[e].push_back(TimeSlot(*engines.all[e], op, shapes, options.slot));
        }
        bandwidths.Take(meter, options.slot);
    }
    Row row{op, {}, AveragePixelsWritten(op, shapes, W, H), {}};
    for (auto& r : rates) row.med.push_back(Median(r));
    for (std::size_t e = engines.firstLibrary; e < count; ++e) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%.1f", e > engines.firstLibrary ? "/" : "",
                      Agreement(*engines.all[0], *engines.all[e], op, shapes));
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

void PrintHeading(WindowSize size, const Engines& engines, const Bandwidths& bw) {
    const std::vector<std::unique_ptr<Engine>>& all = engines.all;
    std::printf("\n== %s  (memset %.2f GB/s, memcpy %.2f GB/s, row copy %.2f GB/s over %.1f MB)\n",
                SizeName(size).c_str(), bw.memset / 1e9, bw.memcpy / 1e9, bw.rowCopy / 1e9,
                size.width * size.height * 4 / 1e6);
    std::printf("%-12s", "op");
    for (const auto& e : all) std::printf(" %13s", e->Name());
    std::printf(" %9s", "ours/best");
    for (std::size_t e = 1; e < engines.firstLibrary; ++e)
        std::printf(" %9s", std::string(all[e]->Name()).substr(5).c_str());
    std::printf(" %12s %8s  %s\n", "at mem rate", "ours/it", "same pixels ours~pixman/cairo/sdl2");
}

// One operation's line of the table and its lines of compare.csv and rates.csv.
void ReportRow(const std::string& size, const Engines& engines, const Row& row,
               const Bandwidths& bw, Outputs& out) {
    const std::vector<double>& med = row.med;
    const double best = *std::max_element(med.begin() + engines.firstLibrary, med.end());
    for (std::size_t e = 0; e < engines.all.size(); ++e)
        out.compare << size << "," << OpName(row.op) << "," << engines.all[e]->Name() << ","
                    << med[e] << "," << med[e] / best << "\n";
    const double rate = MemoryRate(row.op, row.pixelsWritten, bw);
    if (rate > 0) out.rates << size << "," << OpName(row.op) << "," << rate << "\n";
    char rateText[32] = "", shareText[16] = "";
    if (rate > 0) {
        std::snprintf(rateText, sizeof rateText, "%12.0f", rate);
        std::snprintf(shareText, sizeof shareText, "%7.0f%%", 100 * med[0] / rate);
    }
    std::printf("%-12s", OpName(row.op));
    for (double m : med) std::printf(" %13.0f", m);
    std::printf(" %8.2fx", med[0] / best);
    for (std::size_t e = 1; e < engines.firstLibrary; ++e) std::printf(" %8.2fx", med[e] / best);
    std::printf(" %12s %8s  %s%s\n", rateText, shareText, row.agree.c_str(),
                InMean(row.op) ? "" : "  (not in the mean)");
}

// Each of ours against the best library, as a geometric mean over the operations in the mean.
void PrintMeans(const Engines& engines, const std::vector<Row>& rows) {
    std::printf("geometric mean of ours/best over the operations but sprite:");
    for (std::size_t e = 0; e < engines.firstLibrary; ++e) {
        double sum = 0;
        std::size_t n = 0;
        for (const Row& row : rows) {
            if (!InMean(row.op)) continue;
            const double best =
                *std::max_element(row.med.begin() + engines.firstLibrary, row.med.end());
            sum += std::log(row.med[e] / best);
            ++n;
        }
        std::printf(" %s %.2fx", engines.all[e]->Name(), std::exp(sum / n));
    }
    std::printf("\n");
}

void MeasureSize(WindowSize size, const Options& options, Sources& sources, raster::Isa startIsa,
                 Outputs& out) {
    const int W = size.width, H = size.height;
    Engines engines = MakeEngines(size, sources, startIsa);
    BandwidthMeter meter(static_cast<std::size_t>(W) * H * 4, static_cast<std::size_t>(W) * 4);
    BandwidthSamples samples;
    std::vector<Row> rows;
    for (Op op : AllOps) {
        if (!options.Times(op)) continue;
        rows.push_back(MeasureOp(engines, op, size, options, meter, samples));
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");
    raster::UseIsa(startIsa);

    const std::string name = SizeName(size);
    const Bandwidths bw = samples.Medians();
    out.bandwidth << name << ",memset," << bw.memset << "\n"
                  << name << ",memcpy," << bw.memcpy << "\n"
                  << name << ",rowcopy," << bw.rowCopy << "\n";
    PrintHeading(size, engines, bw);
    for (const Row& row : rows) ReportRow(name, engines, row, bw, out);
    PrintMeans(engines, rows);
    for (const Row& row : rows)
        if (row.op == Op::Stretch)
            std::printf("stretch against memset's rate instead: %.0f%% of %.0f\n",
                        100 * row.med[0] * double(W) * H * 4 / bw.memset,
                        bw.memset / (double(W) * H * 4));
    std::fflush(stdout);
}

// What the table's rates and library calls stand for.
void PrintNotes() {
    std::fputs(R"(
Memory rates: box = memset bandwidth / (4 bytes x average clipped box area); copy = memcpy
bandwidth / (4 bytes x average clipped 200x200 area; memcpy counts each byte copied once); stretch =
row copy bandwidth / (4 bytes x W x H): memcpy of one cached row of W pixels into each of the H rows
of a window-sized buffer. They are what those memory rates give, not limits: work that stays in the
caches can pass them.
Sprite: ours BitBlt SRCPAINT then SRCAND; pixman OP_ADD then OP_MULTIPLY; cairo OPERATOR_ADD then
OPERATOR_MULTIPLY; SDL2 BLENDMODE_ADD then BLENDMODE_MOD (the same result for a mask of pure
black and white), shown but left out of the geometric mean. Circle: ours DrawCircle; the libraries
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
