"""Shared pieces of the benchmark scripts: headless lesson scripts, child
processes measured with wait4, Google Benchmark runs read as JSON, and the
figure lines every script prints.

A figure line reads
    FIGURE <name> <value> <unit> <target> <pass|MISS|info>
so that run_all.sh can gather them into one table.
"""

import json
import os
import statistics
import subprocess
import sys
import time

# The board's items 1 to 10: x, y, width - 1, height - 1 (as the lesson's catalogue holds them).
ITEMS = [(32, 48, 271, 71), (328, 48, 159, 63), (504, 48, 107, 55), (32, 152, 127, 55),
         (176, 144, 79, 71), (272, 160, 112, 79), (544, 128, 64, 124), (40, 224, 136, 63),
         (408, 152, 84, 58), (400, 216, 119, 71)]

TITLE_WAITS = "0C09"
BOARD_WAITS = "0E13"


def drag_path(item, steps):
    """Moves from the drag's start (7, 7) to a drop point inside the item's range, 3 ms apart."""
    x, y, w, h = item
    to_x = 7 + (x * 3) % (625 - w - 7)
    to_y = 7 + (y * 5) % (290 - h - 7)
    lines = []
    for i in range(1, steps + 1):
        lines.append(f"move {7 + (to_x - 7) * i // steps} {7 + (to_y - 7) * i // steps}")
        lines.append("wait 3")
    return lines


def attempt(first=True, again=False, items=range(7), drag_steps=30):
    """One attempt: Enter once the title waits (an attempt started with Enter
    from the end of the one before passes the title at once); each item
    opened, taken, dragged into the pond and dropped by the press that
    commits it; Enter at the prompt, Esc in the first scene; at the final
    wait Enter for a new attempt (again) or Esc to leave."""
    s = [f"wait-step {TITLE_WAITS}", "key enter"] if first else []
    s.append(f"wait-step {BOARD_WAITS}")
    items = list(items)
    for n, k in enumerate(items):
        x, y, w, h = ITEMS[k]
        s += [f"click left {x + w // 2} {y + h // 2}", "wait-step 151F",
              "click left 90 312", "wait-step 1524"]
        s += drag_path(ITEMS[k], drag_steps)
        s += ["down left", "wait-step 1918" if n + 1 < len(items) else "wait-step 191C",
              "up left"]
    s += ["wait 1500", "key enter", "wait-step 0A3C", "key esc", "wait-step 0C49",
          "key enter" if again else "key esc"]
    return "\n".join(s) + "\n"


def attempts_then_exit(count):
    """count whole attempts in one run; the next one is left at once through
    the board's Exit button."""
    return (attempt(first=True, again=True) + attempt(first=False, again=True) * (count - 1) +
            f"wait-step {BOARD_WAITS}\nclick left 540 320\n")


def title_then_exit():
    """Up to the title's first wait for input, then Exit at once."""
    return f"wait-step {TITLE_WAITS}\nkey ctrl-break\n"


def build_from_command_line(usage, tool):
    """The one argument, a build tree: (its path, its program, its English picture set);
    the usage text or a message naming the tool when it is not that."""
    if len(sys.argv) != 2:
        sys.exit(usage)
    build = os.path.abspath(sys.argv[1])
    pictures = os.path.join(build, "pictures", "en")
    if not os.path.isdir(pictures):
        sys.exit(f"{tool}: no picture set at {pictures} (build picture-sets)")
    return build, os.path.join(build, "morvanel"), pictures


def run_measured(argv, env=None, stdin=subprocess.DEVNULL):
    """Runs a child; answers (exit status, wall s, user + system CPU s, peak RSS KiB)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    return child.returncode, wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, err


def google_benchmark(binary, filter_regex, repetitions=5, env=None, min_time=None):
    """Runs a Google Benchmark program with its cases interleaved at random
    across the repetitions, so that both sides of a ratio meet the same noise;
    answers {name: median record}."""
    argv = [binary, f"--benchmark_filter={filter_regex}", "--benchmark_format=json",
            f"--benchmark_repetitions={repetitions}"]
    if repetitions > 1:
        argv += ["--benchmark_enable_random_interleaving=true",
                 "--benchmark_report_aggregates_only=true"]
    if min_time is not None:
        argv.append(f"--benchmark_min_time={min_time}")
    out = subprocess.run(argv, env=env, check=True, capture_output=True, text=True).stdout
    records = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median" or (repetitions == 1 and b["run_type"] == "iteration"):
            records[b["run_name"]] = b
    return records


def seconds(record, key="real_time"):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[record["time_unit"]]
    return record[key] * scale


def median(values):
    return statistics.median(values)


def figure(name, value, unit, target, passed):
    verdict = "info" if passed is None else ("pass" if passed else "MISS")
    text = f"{value:.3g}" if isinstance(value, float) else str(value)
    print(f"FIGURE {name} {text} {unit} {target.replace(' ', '_')} {verdict}", flush=True)
