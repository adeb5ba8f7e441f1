#!/usr/bin/python3
"""PcxDisplay against Pillow's PCX decoder, per decode, on the same files.

Ours is timed in-process by pcx_bench (Google Benchmark), Pillow's in this
process with timeit; the two take turns for several rounds so that both meet
the same load, and the medians are compared. The files: the full-screen
four-plane picture pcx_bench makes (written once, then decoded by both) and
any pictures named on the command line (the title picture by default).

Usage: bench/pcx_peer.py BUILD_DIR [PICTURE ...]
Needs Debian's python3-pil for /usr/bin/python3.
"""

import os
import sys
import tempfile
import timeit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

try:
    from PIL import Image
except ImportError:
    sys.exit("pcx_peer.py: needs Pillow for this interpreter (apt-get install python3-pil)")

ROUNDS = 5
TARGET_RATIO = 15.0  # full-screen pictures
SMALL_TARGET_RATIO = 3.0  # a small picture's decode is mostly opening the file


def pillow_seconds_per_decode(path):
    def decode():
        with Image.open(path) as image:
            image.load()

    timer = timeit.Timer(decode)
    number, _ = timer.autorange()
    return benchlib.median(timer.repeat(5, number)) / number


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    pictures = [os.path.abspath(p) for p in sys.argv[2:]] or [
        os.path.join(build, "pictures", "en", "A-2.pcx")]
    pictures = [p for p in pictures if os.path.isfile(p)]
    bench = os.path.join(build, "bench", "pcx_bench")
    with tempfile.TemporaryDirectory(prefix="pcx_peer_") as work:
        env = dict(os.environ, MORVANEL_PCX_BENCH_DIR=work,
                   MORVANEL_PCX_BENCH_PICTURES=":".join(pictures))
        files = {"BM_PcxDisplayFullScreen": os.path.join(work, "full.pcx")}
        for p in pictures:
            files["BM_PcxDisplayFile/" + os.path.basename(p)] = p
        ours = {name: [] for name in files}
        theirs = {name: [] for name in files}
        copies = []
        for _ in range(ROUNDS):
            records = benchlib.google_benchmark(
                bench, "BM_(PcxDisplay(FullScreen|File/.*)|MemcpyOfAFullScreenDisplay)$",
                repetitions=1, env=env, min_time=0.2)
            copies.append(benchlib.seconds(records["BM_MemcpyOfAFullScreenDisplay"]))
            for name, path in files.items():
                ours[name].append(benchlib.seconds(records[name]))
                theirs[name].append(pillow_seconds_per_decode(path))
        for name, path in files.items():
            mine, peer = benchlib.median(ours[name]), benchlib.median(theirs[name])
            label = os.path.basename(path).replace(".pcx", "")
            print(f"# {os.path.basename(path)}: PcxDisplay {mine * 1e6:.1f} us, "
                  f"Pillow {peer * 1e6:.1f} us per decode ({os.path.getsize(path)} bytes)")
            ratio = peer / mine
            target = TARGET_RATIO if os.path.getsize(path) > 20000 else SMALL_TARGET_RATIO
            benchlib.figure(f"pcx_decode_vs_pillow[{label}]", ratio, "x_faster",
                            f">= {target:g}", ratio >= target)
        copy = benchlib.median(copies)
        full = benchlib.median(ours["BM_PcxDisplayFullScreen"])
        print(f"# memcpy of the 112,000 bytes a full-screen display writes: {copy * 1e6:.2f} us")
        # For reference only: the format's run-length tokens, not memory
        # bandwidth, set how near a decode comes to a copy.
        benchlib.figure("pcx_full_screen_vs_memcpy", full / copy, "x_the_copy", "-", None)


if __name__ == "__main__":
    main()
