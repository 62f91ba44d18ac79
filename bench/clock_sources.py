#!/usr/bin/env python3
"""Whether the score depends on the clock: headless whole runs (whole_run) side by side, in turn,
with the time-stamp counter (MIRDOVA_CLOCK=tsc, "normal"), with the system clock
(MIRDOVA_CLOCK=system: every reading a clock_gettime, as on a CPU without an invariant counter)
and as they are with every clock_gettime made a real system call by a preloaded library
(bench/syscall_clock_shim.cpp), as on a machine whose kernel cannot read its clock source in
user space ("slowed": the counter still serves between the anchors). Prints the totals of each round and their ratios to the
normal run, and the medians with each test's ratio; writes OUT_DIR/clock_sources.csv
(pair,clock,total,test1..test8,seconds,cpu_share,clock_source,clock_gettime_ns). Where the CPU
has no invariant counter the normal run is the system clock's too.

    clock_sources.py --whole-run BUILD/bench/whole_run --shim BUILD/bench/libsyscall_clock_shim.so
                     [--pairs N] [--size 1920x1080] [--out DIR]
"""
import argparse
import csv
import os
import re
import statistics
import subprocess
import sys
import tempfile


def test_columns(row):
    """The numbers of the drawing tests whose counts a row has, as its columns test1 ... testN."""
    return [int(key[4:]) for key in row if re.fullmatch(r"test\d+", key)]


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

    base_env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "MIRDOVA_CLOCK")}
    variants = [("normal", base_env),
                ("system", dict(base_env, MIRDOVA_CLOCK="system")),
                ("slowed", dict(base_env, LD_PRELOAD=shim))]
    names = [name for name, _ in variants]
    rows = []
    print(f"Headless whole runs at {options.size}, in turn: with the time-stamp counter (normal), "
          "with the system clock (MIRDOVA_CLOCK=system), and as they are with every clock_gettime "
          "a system call (slowed)")
    print(f"{'round':>5} " + " ".join(f"{n + ' total':>14}" for n in names) +
          f" {'system/normal':>14} {'slowed/normal':>14}   clock in use, clock_gettime ns")
    for pair in range(1, options.pairs + 1):
        # The order turns from round to round, so that none always runs first.
        order = variants[pair % len(variants):] + variants[:pair % len(variants)]
        results = {}
        for name, env in order:
            row = one_run(whole_run, options.size, env)
            results[name] = row
            rows.append({"pair": pair, "clock": name, "total": row["total"],
                         **{f"test{k}": row[f"test{k}"] for k in test_columns(row)},
                         "seconds": row["seconds"], "cpu_share": row["cpu_share"],
                         "clock_source": row["clock_source"],
                         "clock_gettime_ns": row["clock_gettime_ns"]})
        totals = {n: int(results[n]["total"]) for n in names}
        normal = totals["normal"] or 1
        print(f"{pair:>5} " + " ".join(f"{totals[n]:>14,}" for n in names) +
              f" {totals['system'] / normal:>14.3f} {totals['slowed'] / normal:>14.3f}   " +
              ", ".join(f"{results[n]['clock_source']} {float(results[n]['clock_gettime_ns']):.0f}"
                        for n in names))
        sys.stdout.flush()
    medians = {n: statistics.median(int(r["total"]) for r in rows if r["clock"] == n) for n in names}
    print(f"{'median':>5} " + " ".join(f"{medians[n]:>14,.0f}" for n in names) +
          f" {medians['system'] / medians['normal']:>14.3f} {medians['slowed'] / medians['normal']:>14.3f}")
    for k in test_columns(rows[0]):
        test = {n: statistics.median(int(r[f"test{k}"]) for r in rows if r["clock"] == n) for n in names}
        if test["normal"]:
            print(f"  test {k}: system/normal {test['system'] / test['normal']:.3f}, "
                  f"slowed/normal {test['slowed'] / test['normal']:.3f}")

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
