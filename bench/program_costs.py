#!/usr/bin/env python3
"""The program's own costs, measured from outside on a private Xvfb display of 1920 x 1080 x 24
(the x11 driver, as on a desktop):

- start: from just before the program is started to its first image on the window (the black
  one that shows the window) and to its first image with anything drawn (the menu, after the
  designed 0.1 s wait), over several starts. The times come from a library preloaded into the
  real program (bench/first_frame_shim.cpp), which notes when SDL_UpdateWindowSurface returns;
  the program itself is the shipped one.
- between two slices: the results panel, the present and one pump of events on a real window,
  and one clock reading and one random draw with its reseed (window_costs).
- memory: the peak resident memory (VmHWM) of the real program through a whole run: START
  clicked, then read when the end-of-run message box stands.

    program_costs.py --exe BUILD/mirdova --shim BUILD/bench/libfirst_frame_shim.so
                     --window-costs BUILD/bench/window_costs [--starts N] [--no-run]

The program needs its frame files beside it (the build writes them, target sample_frames).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
DESIGNED_WAIT_MS = 100


def values(text):
    """The key=value lines of a text, as a dict of strings."""
    return dict(re.findall(r"^(\w+)=(\S+)$", text, re.MULTILINE))


# The moments that the preloaded library notes, in the order they come.
MOMENTS = [
    ("shim_loaded_ns", "libraries loaded (the preloaded one's constructor)"),
    ("sdl_init_begin_ns", "SDL_Init called"),
    ("sdl_init_end_ns", "SDL_Init returned"),
    ("create_window_begin_ns", "SDL_CreateWindow called"),
    ("create_window_end_ns", "SDL_CreateWindow returned"),
    ("show_window_begin_ns", "SDL_ShowWindow called"),
    ("show_window_end_ns", "SDL_ShowWindow returned"),
    ("window_surface_begin_ns", "SDL_GetWindowSurface called (first image)"),
    ("window_surface_end_ns", "SDL_GetWindowSurface returned"),
    ("first_present_begin_ns", "SDL_UpdateWindowSurface called (black image)"),
    ("first_present_ns", "first image on the window (black)"),
    ("fontconfig_begin_ns", "fontconfig's first call"),
    ("fontconfig_end_ns", "fontconfig's first call returned"),
    ("open_font_begin_ns", "TTF_OpenFont called"),
    ("open_font_end_ns", "TTF_OpenFont returned"),
    ("first_drawn_present_begin_ns", "SDL_UpdateWindowSurface called (menu)"),
    ("first_drawn_present_ns", "first drawn image on the window (menu)"),
]


def measure_starts(display, exe, shim, starts):
    """Per start, {moment: ms from just before the program was started}."""
    results = []
    for _ in range(starts):
        program = harness.Program(display, exe=exe, env={"LD_PRELOAD": shim})
        start_ns = time.monotonic_ns()
        program.start()
        try:
            harness.wait_until(lambda: "first_drawn_present_ns" in values(program.stderr()), 10,
                               interval=0.01, what="the program's first drawn image")
            seen = values(program.stderr())
            results.append({key: (int(seen[key]) - start_ns) / 1e6 for key, _ in MOMENTS if key in seen})
        finally:
            program.stop()
        time.sleep(0.3)
    return results


def measure_window_costs(display, window_costs):
    result = subprocess.run([window_costs], env=display.env(), capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise harness.HarnessError(f"window_costs failed ({result.returncode}): {result.stderr}")
    return result.stdout


def measure_run_memory(display, exe):
    """(VmHWM at the menu, VmHWM at the end of a run in KiB, the run's seconds)."""
    with harness.Program(display, exe=exe) as program:
        program.find_window()
        harness.wait_for_screen(display, lambda s: s.count(lambda c: c != (0, 0, 0), 0, 0, 400, 300) > 0,
                                15, "the menu")
        at_menu = harness.peak_memory_kb(program.process.pid)
        x, y = harness.menu_item_centre(WIDTH, HEIGHT, 0)
        display.click(x, y)
        started = time.monotonic()
        harness.wait_for_screen(display, lambda s: harness.MessageBoxOnScreen.find(s) is not None, 90,
                                "the end-of-run message box", interval=0.5)
        seconds = time.monotonic() - started
        at_end = harness.peak_memory_kb(program.process.pid)
    return at_menu, at_end, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--window-costs", required=True)
    parser.add_argument("--starts", type=int, default=9)
    parser.add_argument("--no-run", action="store_true", help="leave out the whole run (memory)")
    options = parser.parse_args()
    exe, shim = os.path.abspath(options.exe), os.path.abspath(options.shim)

    with harness.Xvfb(WIDTH, HEIGHT, 24) as display:
        print(f"Xvfb {display.name}, {WIDTH} x {HEIGHT} x 24")

        starts = measure_starts(display, exe, shim, options.starts)
        print(f"\nstart, {len(starts)} starts (ms from just before the process was started; median, "
              "lowest, highest):")
        for key, what in MOMENTS:
            times = [s[key] for s in starts if key in s]
            if times:
                print(f"  {what:52s} {statistics.median(times):7.1f} {min(times):7.1f} {max(times):7.1f}")
        drawn = [s["first_drawn_present_ns"] for s in starts]
        print(f"  beyond the designed {DESIGNED_WAIT_MS} ms wait: median "
              f"{statistics.median(drawn) - DESIGNED_WAIT_MS:.1f}, highest {max(drawn) - DESIGNED_WAIT_MS:.1f}")
        print("start_drawn_ms=" + ",".join(f"{v:.1f}" for v in drawn))

        print("\nbetween two slices (window_costs):")
        print(measure_window_costs(display, os.path.abspath(options.window_costs)))

        if not options.no_run:
            at_menu, at_end, seconds = measure_run_memory(display, exe)
            print(f"memory: VmHWM {at_menu / 1024:.1f} MiB at the menu, {at_end / 1024:.1f} MiB after a "
                  f"whole run ({seconds:.1f} s from the click to the message box)")
            print(f"vmhwm_menu_kib={at_menu}\nvmhwm_run_kib={at_end}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
