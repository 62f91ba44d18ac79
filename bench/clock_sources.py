#!/usr/bin/env python3
"""Whether the score depends on the kernel's clock source: headless whole runs (whole_run) side
by side, in turn, once as they are and once with every clock_gettime made a real system call
by a preloaded library (bench/syscall_clock_shim.cpp), as on a machine whose kernel cannot read
its clock source in user space. Prints both totals of each pair and their ratio, and the
medians; writes OUT_DIR/clock_sources.csv (pair,clock,total,seconds,cpu_share,clock_source,
clock_gettime_ns).

    clock_sources.py --whole-run BUILD/bench/whole_run --shim BUILD/bench/libsyscall_clock_shim.so
                     [--pairs N] [--size 1920x1080] [--out DIR]
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile


def one_run(whole_run, size, env):
    """The row of one whole run's CSV."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "run.csv")
        subprocess.run([whole_run, "--runs", "1", "--sizes", size, "--csv", path], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        with open(path, newline="") as f:
            return next(csv.DictReader(f))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--whole-run", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--pairs", type=int, default=2)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--out", default=".")
    options = parser.parse_args()
    whole_run, shim = os.path.abspath(options.whole_run), os.path.abspath(options.shim)

    normal_env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    slowed_env = dict(normal_env, LD_PRELOAD=shim)
    rows = []
    print(f"Headless whole runs at {options.size}, in turn: as they are, and with every clock_gettime "
          "a system call")
    print(f"{'pair':>4} {'normal total':>14} {'slowed total':>14} {'ratio':>7}   clock_gettime ns "
          "(normal / slowed), clock in use, processor share")
    ratios = []
    for pair in range(1, options.pairs + 1):
        # The order turns from pair to pair, so that neither always runs first.
        order = [("normal", normal_env), ("slowed", slowed_env)]
        if pair % 2 == 0:
            order.reverse()
        results = {}
        for name, env in order:
            row = one_run(whole_run, options.size, env)
            results[name] = row
            rows.append({"pair": pair, "clock": name, "total": row["total"], "seconds": row["seconds"],
                         "cpu_share": row["cpu_share"], "clock_source": row["clock_source"],
                         "clock_gettime_ns": row["clock_gettime_ns"]})
        normal, slowed = int(results["normal"]["total"]), int(results["slowed"]["total"])
        ratio = slowed / normal if normal else 0.0
        ratios.append(ratio)
        print(f"{pair:>4} {normal:>14,} {slowed:>14,} {ratio:>7.3f}   "
              f"{float(results['normal']['clock_gettime_ns']):.0f} / "
              f"{float(results['slowed']['clock_gettime_ns']):.0f}, "
              f"{results['normal']['clock_source']} / {results['slowed']['clock_source']}, "
              f"{100 * float(results['normal']['cpu_share']):.0f} / "
              f"{100 * float(results['slowed']['cpu_share']):.0f} %")
        sys.stdout.flush()
    normals = [int(r["total"]) for r in rows if r["clock"] == "normal"]
    sloweds = [int(r["total"]) for r in rows if r["clock"] == "slowed"]
    print(f"median {statistics.median(normals):>14,.0f} {statistics.median(sloweds):>14,.0f} "
          f"{statistics.median(sloweds) / statistics.median(normals):>7.3f}   "
          f"(ratio of the medians; the pairs' ratios {min(ratios):.3f} to {max(ratios):.3f})")

    os.makedirs(options.out, exist_ok=True)
    path = os.path.join(options.out, "clock_sources.csv")
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
        writer.writeheader()
        writer.writerows(rows)
    print(f"wrote {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
