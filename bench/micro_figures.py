#!/usr/bin/python3
"""In-process figures from the Google Benchmark programs, medians of
repetitions run with their cases interleaved at random:

- the shown page to RGB pixels (RenderScreen, graphics mode) against a plain
  memcpy of the same 672,000 bytes, both in screen_bench;
- one drag step of DragSprite with the board's widest item, on the overlapping
  path (two page copies) and on the direct one (drag_bench).

Usage: bench/micro_figures.py BUILD_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

REPETITIONS = 9


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = os.path.join(os.path.abspath(sys.argv[1]), "bench")

    screen = benchlib.google_benchmark(os.path.join(bench, "screen_bench"),
                                       "BM_(Memcpy672000|RenderScreenGraphics)$", REPETITIONS)
    render = benchlib.seconds(screen["BM_RenderScreenGraphics"])
    copy = benchlib.seconds(screen["BM_Memcpy672000"])
    print(f"# RenderScreen {render * 1e6:.1f} us, memcpy {copy * 1e6:.1f} us per frame")
    benchlib.figure("render_rgb_vs_memcpy", render / copy, "x_the_copy", "<= 3",
                    render / copy <= 3)

    drag = benchlib.google_benchmark(os.path.join(bench, "drag_bench"), "BM_DragStep",
                                     REPETITIONS)
    for path in ("Overlapping", "Direct"):
        step_us = drag[f"BM_DragStep{path}"]["per_step"] * 1e6
        benchlib.figure(f"drag_step[{path.lower()}]", step_us, "us", "< 20", step_us < 20)


if __name__ == "__main__":
    main()
