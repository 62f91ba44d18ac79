// Times our drawing surface against pixman, cairo, SDL2, AGG and Qt 5's raster engine doing the
// same operations on the same precomputed random shapes into one shared target (made once for a
// window size, with our back image's stride), engines interleaved round by round, and sets
// every operation beside its limit: the same rows written by memset or memcpy per row and by a
// plain vector store loop, or, for the column, the dots and the circles, one store into each
// cache line they touch, timed in the same rounds on the same shapes.
//
//   compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes 1920x1080,1024x768] [--ops hline,box]
//           [--thread-time]
//
// --thread-time times on the thread's own processor clock rather than the wall clock: on a
// busy machine the time this process waits for the processor is left out (its caches are
// still shared), for figures to compare within a change, never for the tables.
//
// An operation whose ratio to the best library lies within 15 % of 1.0 after N rounds (9 unless
// told) gets CloseRounds; each ratio is printed with the spread of its rounds (the ratio of the
// two engines in each round: the middle half of them).
//
// Writes DIR/compare.csv (size,op,engine,ops_per_s,ratio_to_best_library,ratio_q1,ratio_q3,
// rounds: the best of the five libraries; the limits' rows too, as engines "memset" and
// "store_loop"), DIR/rates.csv (size,op,rate_ops_per_s: the faster limit) and DIR/bandwidth.csv
// (size,kind,bytes_per_s; kinds memset, memcpy and rowcopy, from the "memset" limit's box, copy
// and stretch, and lines, in cache lines a second, from the circle's line touch).
//
// Our engine is timed with the drawing kernels chosen at start ("ours": the CPU's best, or what
// MIRDOVA_KERNELS names) and once more with each set this CPU has ("ours_baseline",
// "ours_avx2", "ours_avx512"); "ours" against its twin of the same set is the comparison's own
// noise. The sprite (OR then AND) is compared with the libraries that have those operators (Qt);
// the others draw it with their closest blend, shown apart. The engines are in bench/compare/,
// one file each; this file holds the rounds, the timing, the agreement check and the tables.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "raster/surface.hpp"
#include "system/program.hpp"
#include "system/services.hpp"

namespace {

// The wall clock, or the thread's processor time (--thread-time), in seconds.
bool thread_time = false;

double Now() {
    if (thread_time) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- Options --------------------------------------------------------------------------------

struct Options {
    std::filesystem::path Out = "build/bench";
    int Rounds = 9;
    // The rounds of an operation whose ratio to the best library is within 15 % of 1.0.
    static constexpr int CloseRounds = 21;
    double Slot = 0.02;
    std::vector<WindowSize> Sizes = {{1920, 1080}, {1024, 768}};
    std::string Ops;  // a list of operation names to time; empty: all

    bool Times(Op op) const {
        return Ops.empty() ||
               ("," + Ops + ",").find(std::string(",") + OpName(op) + ",") != std::string::npos;
    }
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--out" && has_value) {
            o.Out = argv[++i];
        } else if (arg == "--rounds" && has_value) {
            o.Rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--slot-ms" && has_value) {
            o.Slot = std::max(1, std::atoi(argv[++i])) / 1000.0;
        } else if (arg == "--ops" && has_value) {
            o.Ops = argv[++i];
        } else if (arg == "--thread-time") {
            thread_time = true;
        } else if (arg == "--sizes" && has_value) {
            o.Sizes = ParseSizes(argv[++i], "--sizes");
        } else {
            throw std::runtime_error(
                "usage: compare [--out DIR] [--rounds N] [--slot-ms MS] [--sizes WxH,...] "
                "[--ops NAME,...] [--thread-time]");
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
    const double start = Now();
    double now = start;
    // The thread's clock is a system call: read it after many batches.
    const int batches = thread_time ? 64 : 1;
    do {
        for (int b = 0; b < batches; ++b) {
            if (next + batch > ShapesPerOp) next = 0;
            engine.Run(op, &shapes[next], batch);
            next += batch;
            done += batch;
        }
        now = Now();
    } while (now - start < slot);
    return done / (now - start);
}

// After the first 64 shapes of the operation on a black target, the share of the pixels that
// either engine drew on which a library agrees with ours: a check that the engines draw the
// same thing (edges may differ by a pixel). The engines share the target, so each draws and is
// read in turn.
double Agreement(Engine& ours, Engine& other, Op op, const std::vector<Shape>& shapes) {
    ours.Clear();
    ours.Run(op, shapes.data(), 64);
    const std::vector<Pixel> a = ours.Pixels();
    other.Clear();
    other.Run(op, shapes.data(), 64);
    const std::vector<Pixel> b = other.Pixels();
    std::size_t drawn = 0, same = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Pixel pa = a[i] & 0xFFFFFF, pb = b[i] & 0xFFFFFF;
        if (pa == 0 && pb == 0) continue;
        ++drawn;
        same += pa == pb;
    }
    return drawn ? 100.0 * same / drawn : 100.0;
}

// The value below which the given share of the sorted samples lies (by the nearest rank).
double Quantile(std::vector<double> samples, double share) {
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(std::lround(share * (samples.size() - 1)));
    return samples[at];
}

// ---- One window size ------------------------------------------------------------------------

// The shared target, then ours with the kernels chosen at start first, then ours with each
// kernel set, then the five libraries from firstLibrary on, then the limits from firstLimit on.
struct Engines {
    std::unique_ptr<Surface> Target;
    std::vector<std::unique_ptr<Engine>> All;
    std::size_t FirstLibrary = 0;
    std::size_t FirstLimit = 0;
    std::size_t Twin = 0;  // ours again under its set's name
};

Engines MakeEngines(WindowSize size, Sources& sources, raster::Isa start_isa) {
    Engines engines;
    engines.Target = std::make_unique<Surface>(size.Width, size.Height);
    Surface& surface = *engines.Target;
    Picture& target = surface.Image();
    engines.All.push_back(MakeOursEngine(surface, sources, start_isa, "ours"));
    for (int set = 0; set <= static_cast<int>(raster::BestIsa()); ++set) {
        const auto isa = static_cast<raster::Isa>(set);
        if (isa == start_isa) engines.Twin = engines.All.size();
        engines.All.push_back(
            MakeOursEngine(surface, sources, isa, std::string("ours_") + raster::IsaName(isa)));
    }
    engines.FirstLibrary = engines.All.size();
    engines.All.push_back(MakePixmanEngine(target, sources));
    engines.All.push_back(MakeCairoEngine(target, sources));
    engines.All.push_back(MakeSdlEngine(target, sources));
    engines.All.push_back(MakeAggEngine(target, sources));
    engines.All.push_back(MakeQtEngine(target, sources));
    engines.FirstLimit = engines.All.size();
    engines.All.push_back(MakeLimitEngine(target, sources, true));
    engines.All.push_back(MakeLimitEngine(target, sources, false));
    target.Fill(colours::Black.ToPixel());
    return engines;
}

// Whether the library's drawing of the operation counts against ours: the sprite only where it
// has the sprite's own operators.
bool Counts(const Engine& library, Op op) {
    return library.Draws(op) && (op != Op::Sprite || library.HasRasterOps());
}

// An operation's figures: every engine's rate in each round and their medians, in the engines'
// order.
struct Row {
    Op Kind;
    std::vector<std::vector<double>> Rates;
    std::vector<double> Med;
    double PixelsWritten = 0;
    double LinesTouched = 0;
    std::size_t Best = 0;   // the library with the highest median that counts, 0 where none
    double Q1 = 0, Q3 = 0;  // the middle half of the rounds' ratios of ours to that library
    std::string Agree;      // the libraries' agreement with ours, "99.8/100.0/99.9/..."
};

// The medians, the best library and the spread of ours against it, from the rounds so far.
void Summarise(const Engines& engines, Row& row) {
    row.Med.clear();
    for (const auto& r : row.Rates) row.Med.push_back(r.empty() ? 0.0 : Median(r));
    row.Best = 0;
    for (std::size_t e = engines.FirstLibrary; e < engines.FirstLimit; ++e)
        if (Counts(*engines.All[e], row.Kind) && (!row.Best || row.Med[e] > row.Med[row.Best]))
            row.Best = e;
    if (!row.Best) return;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < row.Rates[0].size(); ++i)
        ratios.push_back(row.Rates[0][i] / row.Rates[row.Best][i]);
    row.Q1 = Quantile(ratios, 0.25);
    row.Q3 = Quantile(ratios, 0.75);
}

Row MeasureOp(Engines& engines, Op op, WindowSize size, const Options& options) {
    const int w = size.Width, h = size.Height;
    const std::size_t count = engines.All.size();
    const std::vector<Shape> shapes = MakeShapes(op, w, h, 0x5EED0000u + static_cast<unsigned>(op));
    Row row{op,
            std::vector<std::vector<double>>(count),
            {},
            AveragePixelsWritten(op, shapes, w, h),
            AverageLinesTouched(op, shapes, w, h),
            0,
            0,
            0,
            {}};
    for (auto& e : engines.All) {
        e->Prepare(op, shapes);
        if (e->Draws(op)) TimeSlot(*e, op, shapes, options.Slot / 4);  // warm-up
    }
    for (int round = 0;; ++round) {
        if (round >= options.Rounds) {
            Summarise(engines, row);
            const double ratio = row.Best ? row.Med[0] / row.Med[row.Best] : 0;
            const bool close = ratio > 0.85 && ratio < 1.15;
            if (!close || round >= Options::CloseRounds) break;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t e = (k + round) % count;  // rotate who goes first
            if (engines.All[e]->Draws(op))
                row.Rates[e].push_back(TimeSlot(*engines.All[e], op, shapes, options.Slot));
        }
    }
    for (std::size_t e = engines.FirstLibrary; e < engines.FirstLimit; ++e) {
        char text[16] = "-";
        if (engines.All[e]->Draws(op))
            std::snprintf(text, sizeof text, "%.1f",
                          Agreement(*engines.All[0], *engines.All[e], op, shapes));
        if (e > engines.FirstLibrary) row.Agree += "/";
        row.Agree += text;
    }
    engines.Target->Image().Fill(colours::Black.ToPixel());
    return row;
}

// ---- Tables and files -----------------------------------------------------------------------

struct Outputs {
    std::ofstream Compare, Rates, Bandwidth;

    explicit Outputs(const std::filesystem::path& folder)
        : Compare(folder / "compare.csv"),
          Rates(folder / "rates.csv"),
          Bandwidth(folder / "bandwidth.csv") {
        if (!Compare || !Rates || !Bandwidth)
            throw std::runtime_error("cannot write into " + folder.string());
        Compare << "size,op,engine,ops_per_s,ratio_to_best_library,ratio_q1,ratio_q3,rounds\n";
        Rates << "size,op,rate_ops_per_s\n";
        Bandwidth << "size,kind,bytes_per_s\n";
    }
};

// The operations in the geometric mean: all but sprite_alpha, the sprite as the libraries
// without bitwise operators draw one, which is shown apart.
bool InMean(Op op) {
    return op != Op::SpriteAlpha;
}

// The best rate among the libraries that count for the operation.
double BestLibrary(const Row& row) {
    return row.Best ? row.Med[row.Best] : 0.0;
}

// The operation's limit: the faster of the limits, 0 where none draws it.
double Limit(const Engines& engines, const Row& row) {
    return *std::max_element(row.Med.begin() + engines.FirstLimit, row.Med.end());
}

// The bandwidths that the "memset" limit (memset and memcpy per row) reached, and the cache
// lines a second of the circle's line touch.
Bandwidths LimitBandwidths(const Engines& engines, const std::vector<Row>& rows) {
    Bandwidths bw;
    for (const Row& row : rows) {
        const double bytes = row.PixelsWritten * 4 * row.Med[engines.FirstLimit];
        if (row.Kind == Op::Box) bw.Memset = bytes;
        if (row.Kind == Op::Copy) bw.Memcpy = bytes;
        if (row.Kind == Op::Stretch) bw.RowCopy = bytes;
        if (row.Kind == Op::Circle) bw.Lines = row.LinesTouched * row.Med[engines.FirstLimit + 1];
    }
    return bw;
}

void PrintHeading(WindowSize size, const Engines& engines, const Bandwidths& bw) {
    const std::vector<std::unique_ptr<Engine>>& all = engines.All;
    std::printf(
        "\n== %s  (on the operations' own rows: memset %.2f GB/s, memcpy %.2f GB/s, row copy "
        "%.2f GB/s; the circles' lines %.3f G lines/s; %.1f MB picture)\n",
        SizeName(size).c_str(), bw.Memset / 1e9, bw.Memcpy / 1e9, bw.RowCopy / 1e9, bw.Lines / 1e9,
        size.Width * size.Height * 4 / 1e6);
    std::printf("%-12s", "op");
    for (std::size_t e = 0; e < engines.FirstLimit; ++e) std::printf(" %13s", all[e]->Name());
    std::printf(" %9s %13s %7s", "ours/best", "spread", "rounds");
    for (std::size_t e = 1; e < engines.FirstLibrary; ++e)
        std::printf(" %9s", std::string(all[e]->Name()).substr(5).c_str());
    std::printf(" %6s %12s %9s  %s\n", "twin", "limit", "of limit",
                "same pixels ours~pixman/cairo/sdl2/agg/qt5");
}

// One operation's line of the table and its lines of compare.csv and rates.csv.
void ReportRow(const std::string& size, const Engines& engines, const Row& row, Outputs& out) {
    const std::vector<double>& med = row.Med;
    const double best = BestLibrary(row);
    for (std::size_t e = 0; e < engines.All.size(); ++e)
        if (engines.All[e]->Draws(row.Kind))
            out.Compare << size << "," << OpName(row.Kind) << "," << engines.All[e]->Name() << ","
                        << med[e] << "," << (best > 0 ? med[e] / best : 0) << ","
                        << (e == 0 ? row.Q1 : 0) << "," << (e == 0 ? row.Q3 : 0) << ","
                        << row.Rates[e].size() << "\n";
    const double limit = Limit(engines, row);
    if (limit > 0) out.Rates << size << "," << OpName(row.Kind) << "," << limit << "\n";
    char limit_text[32] = "", share_text[16] = "", spread[32] = "";
    if (limit > 0) {
        std::snprintf(limit_text, sizeof limit_text, "%12.0f", limit);
        std::snprintf(share_text, sizeof share_text, "%8.0f%%", 100 * med[0] / limit);
    }
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", row.Q1, row.Q3);
    std::printf("%-12s", OpName(row.Kind));
    for (std::size_t e = 0; e < engines.FirstLimit; ++e) std::printf(" %13.0f", med[e]);
    std::printf(" %8.2fx %13s %7zu", best > 0 ? med[0] / best : 0, spread, row.Rates[0].size());
    for (std::size_t e = 1; e < engines.FirstLibrary; ++e)
        std::printf(" %8.2fx", best > 0 ? med[e] / best : 0);
    std::printf(" %5.3f %12s %9s  %s%s\n", med[0] / med[engines.Twin], limit_text, share_text,
                row.Agree.c_str(), InMean(row.Kind) ? "" : "  (not in the mean)");
}

// Each of ours against the best library, as geometric means over the operations in the mean.
void PrintMeans(const Engines& engines, const std::vector<Row>& rows) {
    std::printf("geometric mean of ours/best of the five libraries (the sprite against qt5):");
    for (std::size_t e = 0; e < engines.FirstLibrary; ++e) {
        double sum = 0;
        std::size_t n = 0;
        for (const Row& row : rows) {
            if (!InMean(row.Kind) || !row.Best) continue;
            sum += std::log(row.Med[e] / BestLibrary(row));
            ++n;
        }
        std::printf(" %s %.2fx", engines.All[e]->Name(), n ? std::exp(sum / n) : 0.0);
    }
    std::printf("\n");
}

void MeasureSize(WindowSize size, const Options& options, Sources& sources, raster::Isa start_isa,
                 Outputs& out) {
    Engines engines = MakeEngines(size, sources, start_isa);
    std::vector<Row> rows;
    for (Op op : AllOps) {
        if (!options.Times(op)) continue;
        rows.push_back(MeasureOp(engines, op, size, options));
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");
    raster::UseIsa(start_isa);

    const std::string name = SizeName(size);
    const Bandwidths bw = LimitBandwidths(engines, rows);
    out.Bandwidth << name << ",memset," << bw.Memset << "\n"
                  << name << ",memcpy," << bw.Memcpy << "\n"
                  << name << ",rowcopy," << bw.RowCopy << "\n"
                  << name << ",lines," << bw.Lines << "\n";
    PrintHeading(size, engines, bw);
    for (const Row& row : rows) ReportRow(name, engines, row, out);
    PrintMeans(engines, rows);
    std::fflush(stdout);
}

// What the table's rates and library calls stand for.
void PrintNotes() {
    std::fputs(R"(
Limits: each operation's memory traffic in the same rounds, on the shared target: the rows of
the horizontal line, the box, the copy and the stretch written warm by memset or memcpy per row
("memset") and by a plain loop of unaligned vector stores at the CPU's widest vector
("store_loop"); the sprite's rows by that loop's OR then AND; the column, the dots and the
circles as one store into each 64-byte line they touch (the column eight rows a step by a
scatter where the CPU has one). An operation's limit is the faster of the two, and "of limit"
is ours over it. The box's rows are the boxes' clipped rows, the copy's the logo's clipped rows,
the stretch's one cached row of W pixels copied into each of the H rows.
ours/best: ours over the best of pixman, cairo, SDL2, AGG and Qt 5; spread: the middle half of
the rounds' ratios of ours to that library; twin: ours over the same kernel set timed under its
own name (the comparison's own noise).
Sprite: ours BitBlt SRCPAINT then SRCAND; Qt drawImage with RasterOp_SourceOrDestination then
RasterOp_SourceAndDestination, the same operators, the only library it is compared with; pixman
OP_ADD then OP_MULTIPLY, cairo OPERATOR_ADD then OPERATOR_MULTIPLY, SDL2 BLENDMODE_ADD then
BLENDMODE_MOD (the same result for a mask of pure black and white), shown. AGG draws no sprite.
AGG: renderer_base's copy_hline, copy_vline, copy_pixel (dot1), copy_hline per disc row,
copy_bar (box) and copy_from (copy); the stretch through its image span pipeline
(span_image_filter_rgba_nn, an affine scale, one rasterised rectangle). Qt 5: QPainter on a
QImage (RGB32) wrapping the target, fillRect for lines, boxes and each row span of a disc,
drawImage for the copy (Source), the sprite and sprite_alpha (SourceOver), and a scaled
drawImage without smoothing for the stretch. Circle: ours DrawCircle; the libraries fill the
disc white, then the disc one pixel smaller in the fill colour (row spans, or cairo_arc fills).
Dots: the libraries fill a disc of diameter n (row spans, or cairo_arc).
sprite_alpha: the sprite as the libraries without bitwise operators draw one best, one OVER of a
200x40 picture with an alpha channel; ours as sprite. Shown apart, not in the mean.
)",
               stdout);
}

int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    UseKernelsFromEnvironment();
    const raster::Isa start_isa = raster::ActiveIsa();
    std::filesystem::create_directories(options.Out);
    Outputs out(options.Out);

    Sources sources;
    std::printf(
        "%d rounds (%d where ours is within 15 %% of the best library) of %.0f ms per engine and "
        "operation, engines interleaved in each round, all drawing into one shared target; "
        "figures are medians in operations per second. ours: the %s kernels (chosen at start)."
        "\n",
        options.Rounds, std::max(options.Rounds, Options::CloseRounds), options.Slot * 1000,
        raster::IsaName(start_isa));
    for (const WindowSize size : options.Sizes) MeasureSize(size, options, sources, start_isa, out);
    PrintNotes();
    std::printf("Written: %s, %s, %s\n", (options.Out / "compare.csv").c_str(),
                (options.Out / "rates.csv").c_str(), (options.Out / "bandwidth.csv").c_str());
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
