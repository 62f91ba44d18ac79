#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the outputs of one scripts/bench run.

    results.py OUT_DIR RESULTS_MD BUILD_DIR

OUT_DIR holds compare.csv, limits.csv, bandwidth.csv, ops_bench.json and whole_run.csv. The
section of RESULTS_MD from the line "## Notes" on is written by hand and kept as it stands.
"""
import csv
import datetime
import json
import math
import os
import re
import statistics
import subprocess
import sys

ENGINES = ["ours", "pixman", "cairo", "sdl2"]
LIBRARIES = ENGINES[1:]
NOTES_HEADING = "## Notes"
# Rows beside the ten compared operations, left out of the geometric mean.
EXTRA_OPS = {"sprite_alpha"}


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def command_line(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def machine_facts(build_dir):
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
    modules = ["pixman-1", "cairo", "sdl2", "benchmark"]
    versions = ", ".join(f"{m} {command_line(['pkg-config', '--modversion', m])}" for m in modules)
    return [
        ("CPU", model),
        ("cores", str(os.cpu_count())),
        ("compiler", command_line([os.path.realpath(compiler), "--version"]).splitlines()[0]),
        ("build", "Release, -O3 -DNDEBUG, no -march (the x86-64 baseline)"),
        ("kernel", command_line(["uname", "-sr"])),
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


def main():
    out_dir, results_md, build_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    compare = read_csv(os.path.join(out_dir, "compare.csv"))
    limits = read_csv(os.path.join(out_dir, "limits.csv"))
    bandwidth = read_csv(os.path.join(out_dir, "bandwidth.csv"))
    with open(os.path.join(out_dir, "ops_bench.json")) as f:
        ops = json.load(f)
    whole = read_csv(os.path.join(out_dir, "whole_run.csv"))

    notes = ""
    if os.path.exists(results_md):
        with open(results_md) as f:
            text = f.read()
        at = text.find(NOTES_HEADING)
        if at >= 0:
            notes = text[at:]

    lines = []
    w = lines.append
    w("# Benchmark results")
    w("")
    w("Written by `scripts/bench` from one run on this machine; the tables below are replaced on every")
    w("run, the notes at the end are kept.")
    w("")
    w("| | |")
    w("|---|---|")
    for key, value in machine_facts(build_dir):
        w(f"| {key} | {value} |")
    w("")

    # ---- The comparison ----------------------------------------------------------------------
    sizes = list(dict.fromkeys(r["size"] for r in compare))
    table = {(r["size"], r["op"], r["engine"]): float(r["ops_per_s"]) for r in compare}
    ops_order = list(dict.fromkeys(r["op"] for r in compare))
    limit = {(r["size"], r["op"]): float(r["limit_ops_per_s"]) for r in limits}
    bw = {(r["size"], r["kind"]): float(r["bytes_per_s"]) for r in bandwidth}

    w("## Our surface against pixman, cairo and SDL2 (`compare`)")
    w("")
    w("Operations per second, median of interleaved rounds (every round times each engine in turn on the")
    w("same precomputed random shapes). *ours/best* is ours divided by the best library; *limit* is what")
    w("the machine's memset or memcpy bandwidth on a buffer of the window's size allows (box: memset /")
    w("average clipped box bytes; copy: memcpy / average clipped 200x200 bytes, each byte copied once;")
    w("stretch: row copy / window bytes, where the row copy is memcpy of one cached row of the window's")
    w("width into every row of a window-sized buffer, the least that writing every pixel of the window")
    w("with content costs; below each table the stretch is also set against memset's rate).")
    w("")
    w("How the libraries do each operation: lines and boxes are solid rectangles (`pixman_fill`,")
    w("`cairo_rectangle` + `cairo_fill` with `CAIRO_OPERATOR_SOURCE`, `SDL_FillRect`); dots and circles")
    w("are discs as row spans (`pixman_fill` per span, `SDL_FillRects`) or `cairo_arc` fills, with")
    w("`CAIRO_ANTIALIAS_NONE`; a circle is the disc in white, then the disc one pixel smaller in the fill")
    w("colour. Copies are `pixman_image_composite32(PIXMAN_OP_SRC)`, a cairo surface source, and")
    w("`SDL_BlitSurface`. The sprite's OR and AND have no bitwise equal in the libraries; they use the")
    w("closest operators, which give the same pixels for a pure black-and-white mask: pixman")
    w("`PIXMAN_OP_ADD` then `PIXMAN_OP_MULTIPLY`, cairo `CAIRO_OPERATOR_ADD` then")
    w("`CAIRO_OPERATOR_MULTIPLY`, SDL2 `SDL_BLENDMODE_ADD` then `SDL_BLENDMODE_MOD`. The stretch is a")
    w("nearest-neighbour scale: pixman transform with `PIXMAN_FILTER_NEAREST`, cairo")
    w("`CAIRO_FILTER_NEAREST`, `SDL_BlitScaled`. *sprite_alpha* (not in the geometric mean) is the sprite")
    w("drawn the way each library draws a sprite best, one OVER of a 200x40 picture with an alpha channel")
    w("(`PIXMAN_OP_OVER`, `CAIRO_OPERATOR_OVER`, `SDL_BLENDMODE_BLEND`); ours makes its two bitwise copies.")
    w("Each engine draws into its own target with its natural row stride: ours pads rows so that none")
    w("spans a multiple of 4 KiB (at 1024 pixels wide a row of 4096 bytes gets a pad), the libraries use")
    w("width x 4, so a column walk at 1024 wide thrashes their cache sets.")
    w("")
    geomeans = {}
    flagged = []
    for size in sizes:
        set_bw, copy_bw = bw.get((size, "memset"), 0), bw.get((size, "memcpy"), 0)
        row_bw = bw.get((size, "rowcopy"), 0)
        w(f"### {size} (memset {set_bw / 1e9:.1f} GB/s, memcpy {copy_bw / 1e9:.1f} GB/s, "
          f"row copy {row_bw / 1e9:.1f} GB/s)")
        w("")
        w("| op | ours | pixman | cairo | sdl2 | ours/best | limit | ours/limit |")
        w("|---|---:|---:|---:|---:|---:|---:|---:|")
        ratios = []
        for op in ops_order:
            vals = {e: table.get((size, op, e), 0.0) for e in ENGINES}
            best = max(vals[e] for e in LIBRARIES)
            ratio = vals["ours"] / best if best else 0.0
            if op not in EXTRA_OPS:
                ratios.append(ratio)
            lim = limit.get((size, op))
            share = vals["ours"] / lim if lim else None
            cells = [rate(vals[e]) for e in ENGINES]
            w(f"| {op} | " + " | ".join(cells) + f" | {ratio:.2f}x | "
              + (rate(lim) if lim else "") + " | " + (f"{100 * share:.0f} %" if share is not None else "") + " |")
            if ratio < 1.0:
                best_name = max(LIBRARIES, key=lambda e: vals[e])
                flagged.append(f"{size} {op}: {ratio:.2f}x of {best_name}")
            if share is not None and share < 0.7:
                flagged.append(f"{size} {op}: {100 * share:.0f} % of its bandwidth limit")
        geomeans[size] = math.exp(sum(math.log(r) for r in ratios) / len(ratios)) if all(ratios) else 0.0
        w("")
        stretch = table.get((size, "stretch", "ours"), 0.0)
        width, height = (int(v) for v in size.split("x"))
        if stretch and set_bw:
            memset_limit = set_bw / (width * height * 4)
            w(f"The stretch against memset's rate instead of the row copy's: {100 * stretch / memset_limit:.0f} % "
              f"of {rate(memset_limit)}.")
            w("")
        w(f"Geometric mean of ours/best over the {len(ratios)} operations: **{geomeans[size]:.2f}x**.")
        w("")
    w("Below 1.0x the best library or below 70 % of the bandwidth limit:")
    w("")
    for item in flagged or ["none"]:
        w(f"- {item}")
    w("")

    # ---- The operations as the program does them -------------------------------------------
    w("## One operation, the panel, the clock (`ops_bench`, 1920x1080)")
    w("")
    w("*Test k* rows are one operation as the test performs it: its random draws, each `RandomUnit`")
    w("followed by `Reseed` from the real clock, then the drawing. *Draw* rows are the drawing alone on")
    w("precomputed random shapes. The panel is one `DrawResultsPanel` on the window, with the same")
    w("counts on every pass (the menu) and with a count and the total changing on every pass (a run).")
    w("Times are CPU time of the one benchmark thread, so other work on the machine weighs less on them.")
    w("")
    w("| benchmark | time per operation | operations per second |")
    w("|---|---:|---:|")
    for b in ops.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        ns = float(b["cpu_time"]) * scale
        name = b["name"].replace("BM_", "")
        name = re.sub(r"/iterations:\d+", "", name)
        w(f"| {name} | {duration(ns)} | {rate(1e9 / ns) if ns else ''} |")
    w("")

    # ---- The whole run ----------------------------------------------------------------------
    w("## Whole runs (`whole_run`)")
    w("")
    w("The real window's eight tests, 160 slices with the results panel between them, on an off-screen")
    w("back image with the real clock and the build's frame files; no present and no event pump, so")
    w("these are the drawing's counts without the screen's cost. Median of the runs; spread is")
    w("(highest - lowest) / median.")
    w("")
    keys = [f"test{k}" for k in range(1, 9)] + ["total"]
    for size in list(dict.fromkeys(r["size"] for r in whole)):
        rows = [r for r in whole if r["size"] == size]
        w(f"### {size}, {len(rows)} runs")
        w("")
        w("| | " + " | ".join(f"test {k}" for k in range(1, 9)) + " | total |")
        w("|---|" + "---:|" * 9)
        med, spread = [], []
        for key in keys:
            values = [int(r[key]) for r in rows]
            m = statistics.median(values)
            med.append(f"{m:,.0f}")
            spread.append(f"{100 * (max(values) - min(values)) / m:.1f} %" if m else "")
        w("| median | " + " | ".join(med) + " |")
        w("| spread | " + " | ".join(spread) + " |")
        if rows and "cpu_share" in rows[0]:
            shares = [float(r["cpu_share"]) for r in rows]
            w("")
            w(f"The runs had the processor {100 * min(shares):.0f} to {100 * max(shares):.0f} % of their time"
              " (below about 97 %, other work on the machine lowered the counts).")
        w("")

    text = "\n".join(lines) + "\n"
    if notes:
        text += "\n" + notes if not notes.startswith("\n") else notes
    with open(results_md, "w") as f:
        f.write(text)
    print(f"wrote {results_md}")


if __name__ == "__main__":
    main()
