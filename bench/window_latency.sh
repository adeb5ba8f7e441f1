#!/usr/bin/env bash
# Input to frame in the window: the real program under Xvfb (or $DISPLAY),
# driven with xdotool to the board, item 1 taken into the pond, and the
# pointer swept across the pond at 100 moves a second while the item follows
# it. The window front-end logs every motion it takes and every frame it
# presents (MORVANEL_LATENCY_LOG); for each motion of the sweep the delay is
# the time to the first frame that shows it, until its present is done.
# Prints the median, 95th percentile and worst delay as figure lines (goals:
# p95 at most one refresh, 16.7 ms, the worst at most 20 ms), the worst delay
# to the start of that frame, what a present costs, how far apart frames
# begin, and the program's share of a core during the sweep (goal: under 4 %)
# with how often it was woken and the machine's load then; exits 1 when a
# delay misses its goal. MORVANEL_KEEP_LATENCY_LOG=FILE keeps
# the log.
#
# Usage: bench/window_latency.sh [BUILD_DIR]   (default: build; needs the
# window front-end and the picture set built there)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
program=$build/morvanel
[[ -x $program ]] || { echo "no program at $program" >&2; exit 2; }
for tool in xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb >/dev/null || { echo "no DISPLAY and no Xvfb" >&2; exit 2; }
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
  export DISPLAY=:$(head -1 "$work/display")
fi

step_code() { od -An -tx1 -j2 -N2 "$work/comm" 2>/dev/null | awk '{print toupper($2 $1)}'; }
wait_step() {
  for _ in $(seq 400); do [[ $(step_code) == "$1" ]] && return 0; sleep 0.025; done
  echo "step code $1 never came (last $(step_code))" >&2
  exit 1
}

# At scale 2 the 640 x 350 picture fills a 1280 x 960 face: x doubles, y grows by 960 / 350.
win_x() { echo $(($1 * 2 + 1)); }
win_y() { echo $(($1 * 960 / 350 + 1)); }

mkdir -p "$work/module"
MORVANEL_LATENCY_LOG=$work/latency.log SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  "$program" --lang en --scale 2 --module-dir "$work/module" --comm-area "$work/comm" \
  >"$work/out" 2>"$work/err" &
program_pid=$!
wait_step 0C09
window=$(xdotool search --sync --all --pid "$program_pid" --name '^The Living Pond$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.3

click() {  # picture x, y
  xdotool mousemove --window "$window" "$(win_x "$1")" "$(win_y "$2")" sleep 0.05 \
    mousedown 1 sleep 0.08 mouseup 1
}
xdotool key --window "$window" Return
wait_step 0E13
click 167 83  # item 1 on the board
wait_step 151F
click 90 312  # Take
wait_step 1524
sleep 0.3
sweep_from=$(grep -c '^move' "$work/latency.log" || true)
# The program's time on a CPU, in nanoseconds, and how many times it was put
# on one (the first and third fields of schedstat).
cpu_ns() { cut -d' ' -f1 "/proc/$program_pid/schedstat"; }
runs() { cut -d' ' -f3 "/proc/$program_pid/schedstat"; }
sweep_cpu_from=$(cpu_ns)
sweep_runs_from=$(runs)
sweep_wall_from=$(date +%s%N)

# Two passes across the pond and back, 10 ms apart, every place a new one.
moves=()
for i in $(seq 0 199); do
  t=$((i < 100 ? i : 199 - i))
  moves+=(mousemove --window "$window" "$(win_x $((10 + t * 3)))" "$(win_y $((10 + t * 2)))"
    sleep 0.01)
done
xdotool "${moves[@]}"
sweep_cpu_to=$(cpu_ns)
sweep_runs_to=$(runs)
sweep_wall_to=$(date +%s%N)
sleep 0.2
sweep_to=$(grep -c '^move' "$work/latency.log" || true)
awk -v cpu=$((sweep_cpu_to - sweep_cpu_from)) -v wall=$((sweep_wall_to - sweep_wall_from)) \
  -v runs=$((sweep_runs_to - sweep_runs_from)) -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  share = 100 * cpu / wall
  printf "# in the sweep the program was woken %.0f times a second; load average %s\n", runs * 1e9 / wall, load
  printf "FIGURE window_cpu_in_pointer_sweep %.3g %%_of_a_core <_4 %s\n", share, (share < 4 ? "pass" : "MISS")
}'

[[ -n ${MORVANEL_KEEP_LATENCY_LOG:-} ]] && cp "$work/latency.log" "$MORVANEL_KEEP_LATENCY_LOG"
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

/usr/bin/python3 - "$work/latency.log" "$sweep_from" "$sweep_to" <<'EOF'
import sys
log, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
moves, frames = {}, []
for line in open(log):
    f = line.split()
    if f[0] == "move" and len(f) == 5:
        moves[int(f[1])] = int(f[2])
    elif f[0] == "frame" and len(f) == 4:
        frames.append((int(f[1]), int(f[2]), int(f[3])))
# For each motion of the sweep, the first frame that shows it: the delay to
# the frame's start and to its present being done.
to_begin, to_done, present = [], [], []
for n in range(first + 1, last + 1):
    shown = next(((done, begun) for done, seen, begun in frames if seen >= n and done >= moves[n]),
                 None)
    if shown is not None:
        done, begun = shown
        to_done.append((done - moves[n]) / 1000)
        to_begin.append(max(0, begun - moves[n]) / 1000)
        present.append((done - begun) / 1000)
if len(to_done) < (last - first) // 2:
    sys.exit(f"only {len(to_done)} of {last - first} motions reached a frame")


def at(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * q))]


print(f"# {len(to_done)} motions of the sweep; a present takes {at(present, 0.5):.2f} ms "
      f"(median), {max(present):.2f} ms at worst")
starts = [begun for done, seen, begun in frames if begun >= moves[first + 1]]
gaps = [(b - a) / 1000 for a, b in zip(starts, starts[1:]) if b - a < 50_000]
if gaps:
    print(f"# frames of the sweep begin {at(gaps, 0.5):.2f} ms apart (median), "
          f"{at(gaps, 0.05):.2f}-{at(gaps, 0.95):.2f} ms (5th-95th percentile)")
print(f"# to the start of the frame that shows a motion: median {at(to_begin, 0.5):.3g}, "
      f"p95 {at(to_begin, 0.95):.3g} ms")
print(f"FIGURE window_input_to_frame_start[worst] {max(to_begin):.3g} ms - info")
goals = {"median": None, "p95": 16.7, "worst": 20.0}
for name, q in (("median", 0.5), ("p95", 0.95), ("worst", 1.0)):
    value = at(to_done, q)
    goal = goals[name]
    if goal is None:
        print(f"FIGURE window_input_to_frame[{name}] {value:.3g} ms - info")
    else:
        verdict = "pass" if value <= goal else "MISS"
        print(f"FIGURE window_input_to_frame[{name}] {value:.3g} ms <=_{goal:g} {verdict}")
sys.exit(0 if at(to_done, 0.95) <= 16.7 and max(to_done) <= 20 else 1)
EOF
