#!/usr/bin/env python3
"""Writes the tables of one scripts/bench run as OUT_DIR/RESULTS.md; with --update, also
rewrites the tables of a tracked results file (bench/RESULTS.md), keeping its section from the
line "## Notes" on, which is written by hand.

    results.py OUT_DIR BUILD_DIR [--update bench/RESULTS.md]

OUT_DIR holds what scripts/bench wrote: compare.csv, rates.csv, bandwidth.csv, ops_bench.json,
op_costs.csv, whole_run.csv, test2_widths.csv, clock_sources.csv and program_costs.txt. A part
that is missing is reported as not measured.
"""
import argparse
import csv
import datetime
import json
import math
import os
import re
import statistics
import subprocess

LIBRARIES = ["pixman", "cairo", "sdl2", "agg", "qt5"]
RASTER_OPS = {"qt5"}  # the libraries with the sprite's own OR and AND
LIMITS = ["memset", "store_loop"]
SETS = ["baseline", "avx2", "avx512"]
NOTES_HEADING = "## Notes"
# The sprite as the libraries without bitwise operators draw one, shown apart; the sprite itself
# is in the mean, against the libraries that have those operators.
NOT_IN_MEAN = {"sprite_alpha"}
VLINE_WIDTHS = [1024, 1025, 1280, 1281, 1366, 1440, 1536, 1537, 1600, 1920, 2048, 2560, 3840]


def test_columns(row):
    """The numbers of the drawing tests whose counts a row has, as its columns test1 ... testN."""
    return [int(key[4:]) for key in row if re.fullmatch(r"test\d+", key)]


def read_csv(path):
    try:
        with open(path, newline="") as f:
            return list(csv.DictReader(f))
    except OSError:
        return None


def command_line(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def machine_facts(build_dir, kernels, clock_source):
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = "c++"
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    compiler = line.split("=", 1)[1].strip()
    except OSError:
        pass
    kernel_clock = "unknown"
    try:
        with open("/sys/devices/system/clocksource/clocksource0/current_clocksource") as f:
            kernel_clock = f.read().strip()
    except OSError:
        pass
    modules = ["pixman-1", "cairo", "sdl2", "benchmark"]
    versions = ", ".join(f"{m} {command_line(['pkg-config', '--modversion', m])}" for m in modules)
    return [
        ("CPU", model),
        ("cores", str(os.cpu_count())),
        ("compiler", command_line([os.path.realpath(compiler), "--version"]).splitlines()[0]),
        ("build", "Release, -O3 -DNDEBUG, no -march (the x86-64 baseline; wider kernels chosen at start)"),
        ("kernel", f"{command_line(['uname', '-sr'])}, clock source {kernel_clock}"),
        ("drawing kernels chosen at start", kernels),
        ("the program's clock", clock_source),
        ("libraries", versions),
        ("date", datetime.datetime.now().strftime("%Y-%m-%d %H:%M")),
    ]


def rate(v):
    v = float(v)
    if v >= 1e6:
        return f"{v / 1e6:.2f} M"
    if v >= 1e3:
        return f"{v / 1e3:.1f} k"
    return f"{v:.0f}"


def duration(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.1f} ns"


def verdict(ok):
    return "met" if ok else "**missed**"


class Tables:
    def __init__(self, out_dir):
        self.out = out_dir
        self.lines = []
        self.targets = []  # (what, figure, met)

    def w(self, line=""):
        self.lines.append(line)

    def target(self, what, figure, met):
        self.targets.append((what, figure, met))

    def section(self, title, measured):
        """The section's heading; whether it has figures (else it says so)."""
        self.w(title)
        self.w("")
        if not measured:
            self.w("Not measured.")
            self.w("")
        return bool(measured)

    # ---- compare -------------------------------------------------------------------------------
    def comparison(self):
        compare = read_csv(os.path.join(self.out, "compare.csv"))
        w = self.w
        if not self.section("## Our surface against pixman, cairo, SDL2, AGG and Qt 5 (`compare`)", compare):
            return
        rates = read_csv(os.path.join(self.out, "rates.csv")) or []
        bandwidth = read_csv(os.path.join(self.out, "bandwidth.csv")) or []
        w("Operations per second, median of interleaved rounds (every round times each engine in turn on the")
        w("same precomputed random shapes; 21 rounds for an operation where ours is within 15 % of the best")
        w("library). *ours* draws with the kernel set chosen at start; *baseline*, *avx2* and *avx512* are ours")
        w("again with each set this CPU has. Every engine draws into one shared target, made once for the size as")
        w("our back image is (the same row stride, an odd number of 64-byte lines, alignment and pages) and")
        w("reused by all in turn. *ours/best* is ours over the best of the five libraries (for *sprite*, the")
        w("test's OR then AND, over the libraries that have those operators: Qt 5), with the middle half of the")
        w("rounds' ratios as its *spread*; *twin* is ours over the same kernel set timed under its own name, the")
        w("comparison's own noise. *limit* is the operation's physical bound measured in the same rounds on the")
        w("same target: for the rows (the horizontal line, the box, the copy, the stretch) the same rows written")
        w("warm by memset or memcpy per row and by a plain loop of unaligned vector stores at the CPU's widest")
        w("vector, the faster (the stretch's: one cached row copied into every row; the sprite's: that loop's OR")
        w("then AND); for the column, the dots and the circles one store into each 64-byte line they touch (the")
        w("column eight rows a step by a scatter, the dots through a list of the lines' offsets made before the")
        w("timing). *ours/limit* is the share of it that ours reaches.")
        w("")
        w("The libraries' operations: lines and boxes are solid rectangles (`pixman_fill`, `cairo_rectangle` +")
        w("`cairo_fill` with `CAIRO_OPERATOR_SOURCE`, `SDL_FillRect`, Qt's `QPainter::fillRect`); dots and circles")
        w("are discs as row spans (a fill per span, `SDL_FillRects`) or `cairo_arc` fills without antialiasing; a")
        w("circle is the disc in white, then the disc one pixel smaller in the fill colour. Copies are")
        w("`pixman_image_composite32` (`PIXMAN_OP_SRC`), a cairo surface source, `SDL_BlitSurface`, AGG's")
        w("`copy_from` and Qt's same-format `drawImage` in Source mode. Qt 5 draws the sprite exactly, with")
        w("`RasterOp_SourceOrDestination` then `RasterOp_SourceAndDestination`; pixman, cairo and SDL2 use the")
        w("closest blends (`ADD` then `MULTIPLY`, `BLENDMODE_ADD` then `BLENDMODE_MOD`, the same pixels for a")
        w("black-and-white mask), shown but not compared. *sprite_alpha*, one `OVER` of a 200x40 picture with an")
        w("alpha channel against ours with its two bitwise copies, is shown apart, out of the mean. The stretch is")
        w("a nearest-neighbour scale (pixman transform with `PIXMAN_FILTER_NEAREST`, cairo `CAIRO_FILTER_NEAREST`,")
        w("`SDL_BlitScaled`, AGG's `span_image_filter_rgba_nn`, Qt's scaled `drawImage` without smoothing). AGG")
        w("draws no sprite (-). The pixels of every library are checked against ours in each run.")
        w("")
        table = {(r["size"], r["op"], r["engine"]): float(r["ops_per_s"]) for r in compare}
        spread = {(r["size"], r["op"]): (float(r.get("ratio_q1") or 0), float(r.get("ratio_q3") or 0),
                                         int(r.get("rounds") or 0))
                  for r in compare if r["engine"] == "ours"}
        sizes = list(dict.fromkeys(r["size"] for r in compare))
        ops = list(dict.fromkeys(r["op"] for r in compare))
        engines = list(dict.fromkeys(r["engine"] for r in compare))
        sets = [s for s in SETS if f"ours_{s}" in engines]
        libraries = [l for l in LIBRARIES if l in engines]
        rate_of = {(r["size"], r["op"]): float(r["rate_ops_per_s"]) for r in rates}
        bw = {(r["size"], r["kind"]): float(r["bytes_per_s"]) for r in bandwidth}
        best_set = sets[-1] if sets else None
        get = lambda size, op, e: table.get((size, op, e), 0.0)

        def best(size, op):
            counted = [l for l in libraries if op != "sprite" or l in RASTER_OPS]
            return max([get(size, op, l) for l in counted] or [0.0])

        for size in sizes:
            w(f"### {size} (on the operations' own rows: memset {bw.get((size, 'memset'), 0) / 1e9:.1f} GB/s, memcpy "
              f"{bw.get((size, 'memcpy'), 0) / 1e9:.1f} GB/s, row copy {bw.get((size, 'rowcopy'), 0) / 1e9:.1f} GB/s; "
              f"the circles' lines {bw.get((size, 'lines'), 0) / 1e9:.2f} G lines/s)")
            w("")
            head = ["op", "ours"] + sets + libraries + ["ours/best", "spread", "rounds"] + \
                [f"{s}/best" for s in sets] + ["twin", "limit", "ours/limit"]
            w("| " + " | ".join(head) + " |")
            w("|---|" + "---:|" * (len(head) - 1))
            logs = {e: [] for e in ["ours"] + sets}
            for op in ops:
                b = best(size, op)
                ours = {e: get(size, op, "ours" if e == "ours" else f"ours_{e}") for e in ["ours"] + sets}
                if op not in NOT_IN_MEAN and b > 0:
                    for e, v in ours.items():
                        if v > 0:
                            logs[e].append(math.log(v / b))
                r = rate_of.get((size, op))
                q1, q3, rounds = spread.get((size, op), (0, 0, 0))
                twin = ours["ours"] / ours[best_set] if best_set and ours[best_set] else 0
                cells = [op, rate(ours["ours"])] + [rate(ours[s]) for s in sets] + \
                    [rate(get(size, op, l)) if get(size, op, l) else "-" for l in libraries] + \
                    [f"{ours['ours'] / b:.2f}x" if b else "", f"{q1:.2f}-{q3:.2f}", str(rounds)] + \
                    [f"{ours[s] / b:.2f}x" if b else "" for s in sets] + \
                    [f"{twin:.3f}", rate(r) if r else "", f"{100 * ours['ours'] / r:.0f} %" if r else ""]
                if op in NOT_IN_MEAN:
                    cells[0] += " (not in the mean)"
                w("| " + " | ".join(cells) + " |")
            w("")
            means = {k: math.exp(sum(v) / len(v)) if v else 0.0 for k, v in logs.items()}
            w("Geometric mean of ours over the best of the five libraries (the sprite against Qt 5, "
              "*sprite_alpha* left out): " + ", ".join(f"{e} **{means[e]:.2f}x**" for e in ["ours"] + sets) + ".")
            w("")
            # The targets: every operation of the best set at least 1.1x the best library or at
            # least 95 % of its limit, a mean of 2.5x; the shapes' and the stretch's shares of
            # their limits; the baseline set at least the best library's speed; ours and its
            # twin within 3 % of each other.
            if best_set:
                lows = []
                for op in ops:
                    if op in NOT_IN_MEAN:
                        continue
                    v, b, r = get(size, op, f"ours_{best_set}"), best(size, op), rate_of.get((size, op))
                    if v < 1.1 * b and not (r and v >= 0.95 * r):
                        lows.append(f"{op} {v / b:.2f}x" + (f", {100 * v / r:.0f} % of its limit" if r else ""))
                self.target(f"{size}: the {best_set} set at least 1.1x the best of five or 95 % of its limit "
                            "on every operation", "all" if not lows else "below: " + ", ".join(lows), not lows)
                self.target(f"{size}: geometric mean of the {best_set} set at least 2.5x the best of five",
                            f"{means[best_set]:.2f}x", means[best_set] >= 2.5)
                shares = []
                met = True
                for op, need in (("circle", 0.60), ("dot5", 0.50), ("dot20", 0.50), ("stretch", 0.95)):
                    v, r = get(size, op, f"ours_{best_set}"), rate_of.get((size, op))
                    if r:
                        shares.append(f"{op} {100 * v / r:.0f} %")
                        met = met and v >= need * r
                self.target(f"{size}: circles at least 60 %, dot5 and dot20 50 %, the stretch 95 % of their limits",
                            ", ".join(shares), met and bool(shares))
                twins = [(op, get(size, op, "ours") / get(size, op, f"ours_{best_set}"))
                         for op in ops if get(size, op, f"ours_{best_set}")]
                worst = max(twins, key=lambda t: abs(t[1] - 1.0), default=None)
                if worst:
                    self.target(f"{size}: ours and its twin (the same set under its own name) within 3 % on every "
                                "operation", f"farthest {worst[0]} {worst[1]:.3f}", abs(worst[1] - 1.0) <= 0.03)
            if "baseline" in sets:
                lows = [f"{op} {get(size, op, 'ours_baseline') / best(size, op):.2f}x"
                        for op in ops if op not in NOT_IN_MEAN and best(size, op) and
                        get(size, op, "ours_baseline") < best(size, op)]
                self.target(f"{size}: the baseline set at least 1.0x the best of five on every operation",
                            "all" if not lows else "below: " + ", ".join(lows), not lows)

    # ---- op_costs ------------------------------------------------------------------------------
    def operation_costs(self):
        rows = read_csv(os.path.join(self.out, "op_costs.csv"))
        w = self.w
        if not self.section("## Where a counted operation's time goes (`op_costs`)", rows):
            return
        w("The loop of a slice as the tests run it, timed whole and again with one part taken away at a time:")
        w("*drawing* is what the drawing adds, *clock* what all clock readings add (one per random draw for its")
        w("reseed, one for the deadline), *random draws* what `RandomUnit` and the mixing of `Reseed` add, and")
        w("*counter* the loop with its counter alone. Parts that overlap in the processor go to the part taken")
        w("away first, so the four add up to the whole. Thread processor time per drawn operation; test 3")
        w(f"over its pen widths 1 to 20. Window {rows[0]['size']}.")
        w("")
        w("| test | whole | clock | random draws and reseeds | counter | drawing |")
        w("|---|---:|---:|---:|---:|---:|")
        for r in rows:
            whole = float(r["whole_ns"])
            cell = lambda key: f"{float(r[key]):.1f} ns ({100 * float(r[key]) / whole:.0f} %)"
            w(f"| {r['test']} | {whole:.1f} ns | {cell('clock_ns')} | {cell('random_ns')} | "
              f"{cell('counter_ns')} | {cell('drawing_ns')} |")
        w("")

    # ---- ops_bench -----------------------------------------------------------------------------
    def operations(self):
        w = self.w
        try:
            with open(os.path.join(self.out, "ops_bench.json")) as f:
                ops = json.load(f)
        except OSError:
            ops = None
        w("## A vertical line at thirteen window widths (`ops_bench`)")
        w("")
        benchmarks = [b for b in (ops or {}).get("benchmarks", []) if b.get("run_type") != "aggregate"]
        widths = {0: {}, 1: {}}  # columns among the first 1024, or among all
        for b in benchmarks:
            m = re.match(r"BM_DrawVerticalLineAtWidth/(\d+)/(\d)", b["name"])
            if m and "ns_per_pixel" in b:
                widths[int(m.group(2))][int(m.group(1))] = float(b["ns_per_pixel"]) * 1e9
        if widths[0]:
            w("`DrawVerticalLine` down a window of each width, 1080 high: ns per pixel of the line, and against")
            w("the median of the other widths. The columns are random among the window's first 1024, so that")
            w("every width has as many columns in use and only the row stride differs (the target); below, random")
            w("among all its columns, as test 2 draws them, where a wider window also has more memory in use.")
            w("")
            w("| width | " + " | ".join(str(x) for x in sorted(widths[0])) + " |")
            w("|---|" + "---:|" * len(widths[0]))
            shares = {}
            for spread, what in [(0, "first 1024 columns"), (1, "all columns")]:
                got = widths[spread]
                if not got:
                    continue
                share = {x: got[x] / statistics.median(v for k, v in got.items() if k != x) for x in got}
                w(f"| {what}: ns per pixel | " + " | ".join(f"{got[x]:.2f}" for x in sorted(got)) + " |")
                w(f"| {what}: / median of the others | " + " | ".join(f"{share[x]:.2f}" for x in sorted(got)) + " |")
                if spread == 0:
                    shares = share
            w("")
            worst = max(shares, key=shares.get)
            self.target("vertical line (the first 1024 columns): no width above 1.3x the median of the others",
                        f"highest {shares[worst]:.2f}x at {worst}", shares[worst] <= 1.3)
        else:
            w("Not measured.")
            w("")
        test2 = read_csv(os.path.join(self.out, "test2_widths.csv"))
        if test2:
            w("Test 2 alone (20 slices of real vertical lines, headless) at two widths a pixel apart:")
            w("")
            w("| size | runs | test 2, median | lowest | highest |")
            w("|---|---:|---:|---:|---:|")
            medians = {}
            for size in dict.fromkeys(r["size"] for r in test2):
                counts = [int(r["test2"]) for r in test2 if r["size"] == size]
                medians[size] = statistics.median(counts)
                w(f"| {size} | {len(counts)} | {medians[size]:,.0f} | {min(counts):,} | {max(counts):,} |")
            w("")
            if len(medians) == 2:
                a, b = medians.values()
                apart = abs(a - b) / min(a, b) if min(a, b) else float("inf")
                self.target("test 2 at 1280x800 and 1281x800 within 20 % of each other",
                            f"{100 * apart:.1f} % apart", apart <= 0.2)
        if not self.section("## One operation, the panel, the clock (`ops_bench`, 1920x1080)", benchmarks):
            return
        w("*Test k* rows are one operation as the test performs it: its random draws, each `RandomUnit`")
        w("followed by `Reseed` from the real clock, then the drawing. *Draw* rows are the drawing alone on")
        w("precomputed random shapes. The panel is one `DrawResultsPanel` on the window, with the same")
        w("counts on every pass (the menu) and with a count and the total changing on every pass (a run).")
        w("Times are CPU time of the one benchmark thread, so other work on the machine weighs less on them.")
        w("")
        w("| benchmark | time per operation | operations per second |")
        w("|---|---:|---:|")
        figures = {}
        for b in benchmarks:
            if b["name"].startswith("BM_DrawVerticalLineAtWidth"):
                continue
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            ns = float(b["cpu_time"]) * scale
            name = re.sub(r"/iterations:\d+", "", b["name"].replace("BM_", ""))
            figures[name] = ns
            w(f"| {name} | {duration(ns)} | {rate(1e9 / ns) if ns else ''} |")
        w("")
        if "ServicesClock" in figures:
            self.target("`Clock` at most 12 ns a reading (ops_bench, through the services)",
                        f"{figures['ServicesClock']:.1f} ns", figures["ServicesClock"] <= 12)
        if "RandomUnitAndReseed" in figures:
            self.target("`RandomUnit` + `Reseed` at most 20 ns (ops_bench)",
                        f"{figures['RandomUnitAndReseed']:.1f} ns", figures["RandomUnitAndReseed"] <= 20)

    # ---- whole runs ----------------------------------------------------------------------------
    def whole_runs(self):
        whole = read_csv(os.path.join(self.out, "whole_run.csv"))
        w = self.w
        if not self.section("## Whole runs (`whole_run`)", whole):
            return
        tests = test_columns(whole[0]) if whole else []
        w(f"The real window's {len(tests)} tests, 20 slices each with the results panel between them, on an off-screen")
        w("back image with the real clock and the build's frame files; no present and no event pump, so")
        w("these are the drawing's counts without the screen's cost. Median of the runs; spread is")
        w("(highest - lowest) / median.")
        w("")
        keys = [f"test{k}" for k in tests] + ["total"]
        for size in dict.fromkeys(r["size"] for r in whole):
            rows = [r for r in whole if r["size"] == size]
            w(f"### {size}, {len(rows)} runs")
            w("")
            w("| | " + " | ".join(f"test {k}" for k in tests) + " | total |")
            w("|---|" + "---:|" * len(keys))
            med, spread = [], []
            for key in keys:
                values = [int(r[key]) for r in rows]
                m = statistics.median(values)
                med.append(f"{m:,.0f}")
                spread.append(f"{100 * (max(values) - min(values)) / m:.1f} %" if m else "")
            w("| median | " + " | ".join(med) + " |")
            w("| spread | " + " | ".join(spread) + " |")
            shares = [float(r["cpu_share"]) for r in rows]
            w("")
            w(f"The runs had the processor {100 * min(shares):.0f} to {100 * max(shares):.0f} % of their time"
              " (below about 97 %, other work on the machine lowered the counts).")
            w("")

    # ---- clock sources -------------------------------------------------------------------------
    def clock_sources(self):
        rows = read_csv(os.path.join(self.out, "clock_sources.csv"))
        w = self.w
        if not self.section("## The score and the clock (`clock_sources.py`)", rows):
            return
        w("Headless whole runs at 1920x1080 in turn: with the time-stamp counter (*normal*), with the system")
        w("clock (`MIRDOVA_CLOCK=system`, every reading a `clock_gettime`, as on a CPU without an invariant")
        w("counter), and as they are with every `clock_gettime` made a real system call by a preloaded library")
        w("(`bench/syscall_clock_shim.cpp`), as where the kernel cannot read its clock source in user space")
        w("(*slowed*; the counter still serves between its anchors).")
        w("")
        names = [n for n in ["normal", "system", "slowed"] if any(r["clock"] == n for r in rows)]
        w("| round | " + " | ".join(f"{n} total" for n in names) + " | " +
          " | ".join(f"{n} / normal" for n in names[1:]) + " | clock in use |")
        w("|---:|" + "---:|" * (2 * len(names) - 1) + "---|")
        for pair in dict.fromkeys(r["pair"] for r in rows):
            got = {r["clock"]: r for r in rows if r["pair"] == pair}
            n = int(got["normal"]["total"]) or 1
            w(f"| {pair} | " + " | ".join(f"{int(got[k]['total']):,}" for k in names) + " | " +
              " | ".join(f"{int(got[k]['total']) / n:.3f}" for k in names[1:]) + " | " +
              " / ".join(got[k]["clock_source"] for k in names) + " |")
        med = {k: statistics.median(int(r["total"]) for r in rows if r["clock"] == k) for k in names}
        w("")
        w("Medians: " + ", ".join(f"{k} {med[k]:,.0f}" for k in names) + "; " +
          ", ".join(f"{k}/normal **{med[k] / med['normal']:.3f}**" for k in names[1:]) + ".")
        if rows and "test1" in rows[0]:
            per_test = []
            for t in test_columns(rows[0]):
                m = {k: statistics.median(int(r[f"test{t}"]) for r in rows if r["clock"] == k) for k in names}
                if m["normal"]:
                    per_test.append(f"test {t} " + " / ".join(f"{m[k] / m['normal']:.2f}" for k in names[1:]))
            w("Each test's median over the normal one (" + " / ".join(names[1:]) + "): " + ", ".join(per_test) + ".")
        w("")
        if "slowed" in med:
            self.target("whole run with every clock_gettime a system call at least 0.9 of the normal one",
                        f"{med['slowed'] / med['normal']:.3f}", med["slowed"] / med["normal"] >= 0.9)

    # ---- program costs -------------------------------------------------------------------------
    def program_costs(self):
        w = self.w
        try:
            with open(os.path.join(self.out, "program_costs.txt")) as f:
                text = f.read()
        except OSError:
            text = ""
        if not self.section("## The program's own costs (`program_costs.py`)", text):
            return
        values = dict(re.findall(r"^(\w+)=(\S+)$", text, re.MULTILINE))
        w("On a private `Xvfb -screen 0 1920x1080x24` (the x11 driver). The start: from just before the")
        w("process starts to the moments that a library preloaded into the real program notes")
        w("(`bench/first_frame_shim.cpp`); between two slices: the panel, the present and one pump through the")
        w("program's SDL services (`bench/window_costs.cpp`); memory: VmHWM after START and a whole run.")
        w("")
        block = re.search(r"^start, .*?(?=^start_drawn_ms=)", text, re.MULTILINE | re.DOTALL)
        if block:
            w("```")
            w(block.group(0).rstrip())
            w("```")
            w("")
        if "start_drawn_ms" in values:
            drawn = [float(v) for v in values["start_drawn_ms"].split(",")]
            beyond = [d - 100 for d in drawn]
            w(f"Start to the first menu frame on the screen, beyond the designed 0.1 s wait: median "
              f"{statistics.median(beyond):.0f} ms, highest {max(beyond):.0f} ms of {len(beyond)}.")
            w("")
            self.target("start to the first menu frame at most 150 ms beyond the 0.1 s wait, highest of "
                        f"{len(beyond)}", f"{max(beyond):.0f} ms (median {statistics.median(beyond):.0f})",
                        max(beyond) <= 150)
        w("| | median | 90th percentile | 99th percentile | highest |")
        w("|---|---:|---:|---:|---:|")
        for key, what in [("panel_us", "DrawResultsPanel"), ("present_us", "Present"),
                          ("pump_us", "PumpEvents"), ("between_us", "between two slices, all three")]:
            if key in values:
                w(f"| {what} | " + " | ".join(f"{float(v):.0f} µs" for v in values[key].split(",")) + " |")
        w("")
        facts = []
        if "clock_ns" in values:
            facts.append(f"`Clock` {float(values['clock_ns']):.1f} ns and `RandomUnit` + `Reseed` "
                         f"{float(values.get('random_reseed_ns', 0)):.1f} ns through the program's SDL services")
        if "vmhwm_run_kib" in values:
            facts.append(f"peak resident memory {int(values['vmhwm_menu_kib']) / 1024:.1f} MiB at the menu, "
                         f"{int(values['vmhwm_run_kib']) / 1024:.1f} MiB after a whole run")
        if facts:
            w("; ".join(facts) + ".")
            w("")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out_dir")
    parser.add_argument("build_dir")
    parser.add_argument("--update", metavar="RESULTS_MD",
                        help="also rewrite the tables of this file, keeping its notes")
    options = parser.parse_args()

    whole = read_csv(os.path.join(options.out_dir, "whole_run.csv")) or []
    kernels = whole[0]["kernels"] if whole and "kernels" in whole[0] else "unknown"
    clock_source = whole[0]["clock_source"] if whole and "clock_source" in whole[0] else "unknown"
    t = Tables(options.out_dir)
    t.comparison()
    t.operation_costs()
    t.operations()
    t.clock_sources()
    t.whole_runs()
    t.program_costs()

    head = ["# Benchmark results", "",
            "Written by `scripts/bench` from one run on this machine; `scripts/bench --update-results` replaces",
            "the tables of `bench/RESULTS.md` and keeps its notes.", "", "| | |", "|---|---|"]
    head += [f"| {k} | {v} |" for k, v in machine_facts(options.build_dir, kernels, clock_source)]
    head += ["", "## The targets", "", "| target | this run | |", "|---|---|---|"]
    head += [f"| {what} | {figure} | {verdict(met)} |" for what, figure, met in t.targets]
    head += [""]
    tables = "\n".join(head + t.lines) + "\n"

    path = os.path.join(options.out_dir, "RESULTS.md")
    with open(path, "w") as f:
        f.write(tables + "\n" + NOTES_HEADING + "\n\nThe notes on these figures are in bench/RESULTS.md.\n")
    print(f"wrote {path}")
    if options.update:
        notes = ""
        if os.path.exists(options.update):
            with open(options.update) as f:
                text = f.read()
            at = text.find(NOTES_HEADING)
            if at >= 0:
                notes = text[at:]
        with open(options.update, "w") as f:
            f.write(tables + ("\n" + notes if notes else ""))
        print(f"wrote {options.update}")


if __name__ == "__main__":
    main()
