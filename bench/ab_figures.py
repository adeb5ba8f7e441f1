#!/usr/bin/python3
"""The whole-process figures of two builds side by side, in one run: each
round runs every measurement on both builds in a random order, so both meet
the same load. Prints, for each figure and build, the median and the range,
and the ratio of the medians.

- attempt: one whole scripted attempt (bench/benchlib.attempt), CPU time
  (user + system, from wait4);
- bare: start, the title's first wait for input, Ctrl-Break, end: CPU time;
- rss_1000: the peak resident set of a run of 1,000 attempts in one script
  (fewer rounds: each run takes seconds);
- and, when valgrind is installed, the instructions the attempt and the bare
  run execute in user space (callgrind: the same on a busy machine as on an
  idle one; the kernel's share is not in it).

Usage: bench/ab_figures.py BUILD_A BUILD_B [ROUNDS]   (default 11 rounds)
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

LONG_ATTEMPTS = 1000
LONG_ROUNDS = 3


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    builds = [os.path.abspath(b) for b in sys.argv[1:3]]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 11
    with tempfile.TemporaryDirectory(prefix="morvanel_ab_") as work:
        scripts = {"attempt": benchlib.attempt(), "bare": benchlib.title_then_exit(),
                   "long": benchlib.attempts_then_exit(LONG_ATTEMPTS)}
        for name, text in scripts.items():
            with open(os.path.join(work, name + ".txt"), "w") as f:
                f.write(text)

        def argv(build, script):
            module_dir = os.path.join(work, "module-" + str(builds.index(build)))
            os.makedirs(module_dir, exist_ok=True)
            return [os.path.join(build, "morvanel"), "--headless", "--script",
                    os.path.join(work, script + ".txt"), "--chdir",
                    os.path.join(build, "pictures", "en"), "--module-dir", module_dir]

        expected = {"attempt": 0, "bare": 255, "long": 0}
        samples = {(b, f): [] for b in builds for f in ("attempt", "bare", "rss_1000")}

        report = os.path.join(work, "rss.txt")

        def measure(build, script, figure):
            # A child's own maxrss from wait4 would count what it shared with
            # this (large) Python process before its exec.
            time_prefix = ["/usr/bin/time", "-f", "%M", "-o", report] if figure == "rss_1000" else []
            status, _, cpu, _, err = benchlib.run_measured(time_prefix + argv(build, script))
            if status != expected[script]:
                sys.exit(f"ab_figures.py: {build}: {script} ended with {status}: {err}")
            if figure == "rss_1000":
                with open(report) as f:
                    samples[(build, figure)].append(int(f.read().split()[-1]) / 1024)
            else:
                samples[(build, figure)].append(cpu * 1e3)

        for r in range(rounds):
            for build in random.sample(builds, len(builds)):
                for script in random.sample(["attempt", "bare"], 2):
                    measure(build, script, script)
            if r < LONG_ROUNDS:
                for build in random.sample(builds, len(builds)):
                    measure(build, "long", "rss_1000")

        units = {"attempt": "ms CPU", "bare": "ms CPU", "rss_1000": "MiB peak RSS"}
        for figure in ("attempt", "bare", "rss_1000"):
            medians = []
            for build in builds:
                values = samples[(build, figure)]
                medians.append(benchlib.median(values))
                print(f"{figure:10} {build:50} median {medians[-1]:8.2f} {units[figure]} "
                      f"(range {min(values):.2f}-{max(values):.2f}, n={len(values)})")
            print(f"{figure:10} B / A: {medians[1] / medians[0]:.2f}")

        if shutil.which("valgrind"):
            for script in ("attempt", "bare"):
                counts = []
                for build in builds:
                    out = subprocess.run(["valgrind", "--tool=callgrind",
                                          "--callgrind-out-file=/dev/null"] + argv(build, script),
                                         capture_output=True, text=True).stderr
                    found = re.search(r"Collected : (\d+)", out)
                    counts.append(int(found.group(1)) if found else 0)
                    print(f"{script + '_Ir':10} {build:50} {counts[-1]:,} instructions")
                if counts[0]:
                    print(f"{script + '_Ir':10} B / A: {counts[1] / counts[0]:.2f}")


if __name__ == "__main__":
    main()
