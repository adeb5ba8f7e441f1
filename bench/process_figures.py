#!/usr/bin/python3
"""Whole-process figures of the headless program, each the median of several runs:

- a whole scripted attempt (title, seven items dragged into the pond, the
  outcome, exit): CPU time (user + system, from wait4);
- a bare run: start-up to the title screen's first wait for input, then
  Ctrl-Break at once: wall time and CPU time of the whole process;
- the peak resident set of a whole attempt, and of 1,000 attempts in one
  script (from /usr/bin/time -f %M);
- the machine's heap in use after the first and after the last of 200 attempts
  in one run (attempts_heap, the lesson in-process on the headless front-end).

The pictures are the en set artgen draws into BUILD_DIR/pictures/en.

Usage: bench/process_figures.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

RUNS = 11
START_RUNS = 21
HEAP_ATTEMPTS = 200
LONG_ATTEMPTS = 1000


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "morvanel")
    pictures = os.path.join(build, "pictures", "en")
    if not os.path.isdir(pictures):
        sys.exit(f"process_figures.py: no picture set at {pictures} (build picture-sets)")
    with tempfile.TemporaryDirectory(prefix="morvanel_figures_") as work:
        module_dir = os.path.join(work, "module")
        os.mkdir(module_dir)
        scripts = {"attempt": benchlib.attempt(), "title": benchlib.title_then_exit(),
                   "attempts": benchlib.attempts_then_exit(HEAP_ATTEMPTS),
                   "long": benchlib.attempts_then_exit(LONG_ATTEMPTS)}
        for name, text in scripts.items():
            with open(os.path.join(work, name + ".txt"), "w") as f:
                f.write(text)

        def argv(script):
            return [program, "--headless", "--script", os.path.join(work, script + ".txt"),
                    "--chdir", pictures, "--module-dir", module_dir]

        attempt_cpu, start_wall, start_cpu, rss = [], [], [], []
        for _ in range(RUNS):
            status, _, cpu, _, err = benchlib.run_measured(argv("attempt"))
            if status != 0:
                sys.exit(f"process_figures.py: the attempt ended with status {status}: {err}")
            attempt_cpu.append(cpu)
        for _ in range(START_RUNS):
            # Ctrl-Break ends the program with exit code 255.
            status, wall, cpu, _, err = benchlib.run_measured(argv("title"))
            if status != 255:
                sys.exit(f"process_figures.py: the title run ended with status {status}: {err}")
            start_wall.append(wall)
            start_cpu.append(cpu)
        for _ in range(5):
            report = os.path.join(work, "rss.txt")
            status, _, _, _, err = benchlib.run_measured(
                ["/usr/bin/time", "-f", "%M", "-o", report] + argv("attempt"))
            if status != 0:
                sys.exit(f"process_figures.py: the attempt ended with status {status}: {err}")
            with open(report) as f:
                rss.append(int(f.read().split()[-1]))

        long_rss = []
        for _ in range(2):
            # /usr/bin/time, since wait4's maxrss would count what the child
            # shared with this process before its exec.
            status, _, _, _, err = benchlib.run_measured(
                ["/usr/bin/time", "-f", "%M", "-o", report] + argv("long"))
            if status != 0:
                sys.exit(f"process_figures.py: {LONG_ATTEMPTS} attempts ended with {status}: {err}")
            with open(report) as f:
                long_rss.append(int(f.read().split()[-1]))

        cpu = benchlib.median(attempt_cpu) * 1e3
        print(f"# whole attempt CPU ms over {RUNS} runs: min {min(attempt_cpu) * 1e3:.1f}, "
              f"max {max(attempt_cpu) * 1e3:.1f}")
        benchlib.figure("attempt_cpu", cpu, "ms", "< 10", cpu < 10)
        wall = benchlib.median(start_wall) * 1e3
        benchlib.figure("startup_to_title_wall", wall, "ms", "< 15", wall < 15)
        start = benchlib.median(start_cpu) * 1e3
        print(f"# bare run CPU ms over {START_RUNS} runs: min {min(start_cpu) * 1e3:.2f}, "
              f"max {max(start_cpu) * 1e3:.2f}")
        benchlib.figure("bare_headless_run_cpu", start, "ms", "< 2", start < 2)
        peak = benchlib.median(rss) / 1024
        benchlib.figure("attempt_peak_rss", peak, "MiB", "< 20", peak < 20)
        long_peak = max(long_rss) / 1024
        benchlib.figure(f"peak_rss_of_{LONG_ATTEMPTS}_attempts", long_peak, "MiB", "< 8",
                        long_peak < 8)

        heap = subprocess.run([os.path.join(build, "bench", "attempts_heap"),
                               os.path.join(work, "attempts.txt"), pictures],
                              capture_output=True, text=True)
        values = dict(line.split() for line in heap.stdout.splitlines() if line.strip())
        if "heap_after_last" not in values:
            sys.exit(f"process_figures.py: attempts_heap failed: {heap.stderr}")
        print(f"# heap in use at the first attempt's start: {values['heap_at_first_start']} bytes")
        benchlib.figure("heap_after_first_attempt", int(values["heap_after_first"]), "bytes",
                        "-", None)
        benchlib.figure(f"heap_after_{values['attempts']}_attempts",
                        int(values["heap_after_last"]), "bytes", "= after the first",
                        values["heap_after_last"] == values["heap_after_first"])


if __name__ == "__main__":
    main()
