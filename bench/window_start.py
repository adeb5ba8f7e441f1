#!/usr/bin/python3
"""How heavy the window is to start on a computer without a GPU: the time
from launch to the first frame presented, against the lightest SDL2 window
(bench/bare_window.cpp) of the same size started in the same rounds; and the
program's resident set and threads once the title waits for input.

Both programs print or log the steady clock (CLOCK_MONOTONIC) when their
first frame is presented; the launch time is that clock just before the
process is started. Runs on a fresh Xvfb (1920 x 1080, which has no GPU and
no window manager), the program at --scale 2 (1280 x 960).

Usage: bench/window_start.py BUILD_DIR
"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

ROUNDS = 9
WIDTH, HEIGHT = 1280, 960


def wait_for(predicate, limit_s=10.0):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None:
            return value
        time.sleep(0.002)
    return None


def start_xvfb(work):
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "1920x1080x24", "-nolisten", "tcp", "-noreset"], pass_fds=(out.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    number = wait_for(lambda: open(display_file).read().strip() or None)
    if number is None:
        sys.exit("window_start.py: Xvfb did not start")
    return xvfb, ":" + number


def status_of(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return int(fields["VmRSS"].split()[0]), int(fields["Threads"])


def first_frame_of_lesson(program, pictures, work, env):
    log = os.path.join(work, "latency.log")
    comm = os.path.join(work, "comm")
    for path in (log, comm):
        if os.path.exists(path):
            os.remove(path)
    env = dict(env, MORVANEL_LATENCY_LOG=log)
    launched = time.monotonic_ns() // 1000
    child = subprocess.Popen([program, "--scale", "2", "--chdir", pictures, "--module-dir", work,
                              "--comm-area", comm], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def frame_time():
        try:
            with open(log) as f:
                for line in f:
                    if line.startswith("frame "):
                        return int(line.split()[1])
        except FileNotFoundError:
            pass
        return None

    def title_waits():
        try:
            with open(comm, "rb") as f:
                data = f.read(4)
            return True if len(data) == 4 and data[2:4] == bytes([0x09, 0x0C]) else None
        except FileNotFoundError:
            return None

    try:
        if not wait_for(title_waits):
            sys.exit("window_start.py: the title never waited for input")
        # The log is written when the program is quiet, as it is at the title.
        shown = wait_for(frame_time)
        if shown is None:
            sys.exit("window_start.py: no frame in the latency log")
        rss_kib, threads = status_of(child.pid)
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait()
    return (shown - launched) / 1e3, rss_kib, threads


def first_frame_of_bare(bare, env):
    launched = time.monotonic_ns() // 1000
    child = subprocess.Popen([bare, str(WIDTH), str(HEIGHT)], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    try:
        line = child.stdout.readline()
        if not line.strip():
            sys.exit("window_start.py: the bare window showed nothing")
        rss_kib, threads = status_of(child.pid)
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait()
    return (int(line) - launched) / 1e3, rss_kib, threads


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "morvanel")
    bare = os.path.join(build, "bench", "bare_window")
    pictures = os.path.join(build, "pictures", "en")
    for path in (program, bare, pictures):
        if not os.path.exists(path):
            sys.exit(f"window_start.py: no {path} (build morvanel, bare_window, picture-sets)")
    with tempfile.TemporaryDirectory(prefix="morvanel_window_start_") as work:
        xvfb, display = start_xvfb(work)
        try:
            env = dict(os.environ, DISPLAY=display)
            ours, theirs, rss, threads, bare_rss, bare_threads = [], [], [], [], [], []
            for _ in range(ROUNDS):
                for side in random.sample(["ours", "bare"], 2):
                    if side == "ours":
                        ms, kib, count = first_frame_of_lesson(program, pictures, work, env)
                        ours.append(ms)
                        rss.append(kib)
                        threads.append(count)
                    else:
                        ms, kib, count = first_frame_of_bare(bare, env)
                        theirs.append(ms)
                        bare_rss.append(kib)
                        bare_threads.append(count)
        finally:
            xvfb.terminate()
            xvfb.wait()
    print("# each round, the lesson:", " ".join(f"{v:.1f}" for v in ours), "bare:", " ".join(f"{v:.1f}" for v in theirs))
    mine, base = benchlib.median(ours), benchlib.median(theirs)
    print(f"# first frame from launch over {ROUNDS} rounds: the lesson {mine:.1f} ms "
          f"({min(ours):.1f}-{max(ours):.1f}), a bare SDL2 window {base:.1f} ms "
          f"({min(theirs):.1f}-{max(theirs):.1f}), both {WIDTH} x {HEIGHT} on Xvfb")
    benchlib.figure("window_first_frame_over_bare_sdl2", mine / base, "x", "<= 1.25",
                    mine / base <= 1.25)
    rss_mb = benchlib.median(rss) / 1024
    print(f"# the bare window: {benchlib.median(bare_rss) / 1024:.1f} MiB resident, "
          f"{max(bare_threads)} thread(s)")
    benchlib.figure("window_rss_at_title", rss_mb, "MiB", "<= 25", rss_mb <= 25)
    benchlib.figure("window_threads_at_title", max(threads), "threads", "<= 3", max(threads) <= 3)


if __name__ == "__main__":
    main()
