#!/usr/bin/python3
"""Whole-process figures of the headless program, each the median of several runs:

- a whole scripted attempt (title, seven items dragged into the pond, the
  outcome, exit): CPU time (user + system, from wait4);
- a bare run: start-up to the title screen's first wait for input, then
  Ctrl-Break at once: wall time and CPU time of the whole process;
- the whole attempt's wall time over its CPU time, and a bare run's wall time
  over that of a static program that only writes a line (both in the same
  rounds), so that waits which are no work show;
- attempts one after another from one runner, and from as many runners at
  once as there are cores: how much of the CPU the attempts keep busy;
- the peak resident set of a whole attempt, and of 1,000 attempts in one
  script (from /usr/bin/time -f %M);
- the machine's heap in use after the first and after the last of 200 attempts
  in one run (attempts_heap, the lesson in-process on the headless front-end).

The pictures are the en set artgen draws into BUILD_DIR/pictures/en.

Usage: bench/process_figures.py BUILD_DIR
"""

import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

RUNS = 11
START_RUNS = 21
HEAP_ATTEMPTS = 200
LONG_ATTEMPTS = 1000
SEQUENTIAL_ATTEMPTS = 60
PARALLEL_ATTEMPTS = 100  # for each runner, in one batch


def attempt_cpu(argv):
    """One attempt's CPU time, in seconds; an attempt that fails stops the figures."""
    status, _, used, _, err = benchlib.run_measured(argv)
    if status != 0:
        raise RuntimeError(f"an attempt ended with status {status}: {err}")
    return used


def run_attempts(argv, count):
    """One runner: count attempts one after another; answers their CPU time
    and this runner's wall time, in seconds."""
    cpu = 0.0
    start = time.perf_counter()
    for _ in range(count):
        cpu += attempt_cpu(argv)
    return cpu, time.perf_counter() - start


_batch = None  # the attempts left, in each runner


def share_batch(batch):
    global _batch
    _batch = batch


def run_attempts_from(argv, ready):
    """One of several runners: attempts one after another while the batch
    they share has any left, once every runner is ready; answers their CPU
    time and when the first began and the last ended (seconds on the
    monotonic clock, which all processes share)."""
    ready.wait()
    cpu = 0.0
    start = time.perf_counter()
    while True:
        with _batch.get_lock():
            if _batch.value == 0:
                break
            _batch.value -= 1
        cpu += attempt_cpu(argv)
    return cpu, start, time.perf_counter()


def busy_share(argv_in, work, runners, count):
    """runners at once, each in a process of its own with a module directory
    of its own (a run holds its directory's lock from start to end), taking
    the count attempts of one batch as a host grading them would: the
    attempts' CPU time over the time from the first attempt's start to the
    last one's end, per core they could have had. The runners' own start and
    end are no part of it, and a runner slowed by other work on its core
    leaves the batch to the others rather than a tail of its own."""
    with multiprocessing.Manager() as manager:
        ready = manager.Barrier(runners)
        batch = multiprocessing.Value("i", count)
        argvs = []
        for n in range(runners):
            module_dir = os.path.join(work, f"runner{n}")
            os.mkdir(module_dir)
            argvs.append((argv_in(module_dir), ready))
        with multiprocessing.Pool(runners, initializer=share_batch, initargs=(batch,)) as pool:
            results = pool.starmap(run_attempts_from, argvs)
    wall = max(end for _, _, end in results) - min(start for _, start, _ in results)
    return sum(cpu for cpu, _, _ in results) / wall / runners


def main():
    build, program, pictures = benchlib.build_from_command_line(__doc__, "process_figures.py")
    with tempfile.TemporaryDirectory(prefix="morvanel_figures_") as work:
        module_dir = os.path.join(work, "module")
        os.mkdir(module_dir)
        scripts = {"attempt": benchlib.attempt(), "title": benchlib.title_then_exit(),
                   "attempts": benchlib.attempts_then_exit(HEAP_ATTEMPTS),
                   "long": benchlib.attempts_then_exit(LONG_ATTEMPTS)}
        for name, text in scripts.items():
            with open(os.path.join(work, name + ".txt"), "w") as f:
                f.write(text)

        def argv(script, module=module_dir):
            return [program, "--headless", "--script", os.path.join(work, script + ".txt"),
                    "--chdir", pictures, "--module-dir", module]

        attempt_cpu, attempt_wall, start_wall, start_cpu, hello_wall, rss = [], [], [], [], [], []
        for _ in range(RUNS):
            status, wall, cpu, _, err = benchlib.run_measured(argv("attempt"))
            if status != 0:
                sys.exit(f"process_figures.py: the attempt ended with status {status}: {err}")
            attempt_cpu.append(cpu)
            attempt_wall.append(wall)
        hello = os.path.join(build, "bench", "static_hello")
        for _ in range(START_RUNS):
            # Ctrl-Break ends the program with exit code 255.
            status, wall, cpu, _, err = benchlib.run_measured(argv("title"))
            if status != 255:
                sys.exit(f"process_figures.py: the title run ended with status {status}: {err}")
            start_wall.append(wall)
            start_cpu.append(cpu)
            status, wall, _, _, err = benchlib.run_measured([hello])
            if status != 0:
                sys.exit(f"process_figures.py: {hello} ended with status {status}: {err}")
            hello_wall.append(wall)
        sequential_cpu, sequential_wall = run_attempts(argv("attempt"), SEQUENTIAL_ATTEMPTS)
        runners = os.cpu_count()
        parallel_share = busy_share(lambda module: argv("attempt", module), work, runners,
                                    runners * PARALLEL_ATTEMPTS)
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
        ratio = benchlib.median(attempt_wall) / benchlib.median(attempt_cpu)
        print(f"# whole attempt wall ms over {RUNS} runs: median "
              f"{benchlib.median(attempt_wall) * 1e3:.2f}, max {max(attempt_wall) * 1e3:.2f}")
        benchlib.figure("attempt_wall_over_cpu", ratio, "x", "<= 1.5", ratio <= 1.5)
        rate = SEQUENTIAL_ATTEMPTS / sequential_wall
        share = sequential_cpu / sequential_wall
        print(f"# one sequential runner: {rate:.0f} attempts a second, "
              f"{sequential_cpu / SEQUENTIAL_ATTEMPTS * 1e3:.2f} ms of CPU each")
        benchlib.figure("sequential_rate_over_cpu_bound", share, "x", ">= 0.67", share >= 0.67)
        print(f"# {runners} runners at once, {runners * PARALLEL_ATTEMPTS} attempts in one batch")
        benchlib.figure("parallel_cores_busy_over_nproc", parallel_share, "x", ">= 0.75",
                        parallel_share >= 0.75)
        wall = benchlib.median(start_wall) * 1e3
        benchlib.figure("startup_to_title_wall", wall, "ms", "< 15", wall < 15)
        start = benchlib.median(start_cpu) * 1e3
        print(f"# bare run CPU ms over {START_RUNS} runs: min {min(start_cpu) * 1e3:.2f}, "
              f"max {max(start_cpu) * 1e3:.2f}")
        benchlib.figure("bare_headless_run_cpu", start, "ms", "< 2", start < 2)
        hello_ms = benchlib.median(hello_wall) * 1e3
        print(f"# a static program's run: {hello_ms:.2f} ms wall (median of {START_RUNS})")
        over = wall / hello_ms
        benchlib.figure("bare_run_wall_over_static_hello", over, "x", "<= 2", over <= 2)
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
