#!/usr/bin/env bash
# What the window costs: with the title screen waiting for input, the share of
# one core the program uses over 10 seconds (read from /proc; the goal is
# under 2 %); and, while the pointer sweeps across the screen at 100 moves a
# second, the share it uses and whether the arrow stands at the pointer's last
# place two frames after the sweep ends (frames keep pace, no backlog).
#
# Usage: bench/window_idle.sh [BUILD_DIR]   (default: build; needs the window
# front-end and the picture set built there). Runs on $DISPLAY, or on a fresh
# Xvfb when there is none. Exits 1 when a goal is missed.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
program=$build/morvanel
[[ -x $program ]] || { echo "no program at $program" >&2; exit 2; }
for tool in xdotool xwd xwdtopnm pnmcut pnmtoplainpnm xwininfo; do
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

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", 100 * t / (hz * s)}'; }
step_code() { od -An -tx1 -j2 -N2 "$work/comm" 2>/dev/null | awk '{print toupper($2 $1)}'; }

SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$program" --lang en --scale 2 \
  --comm-area "$work/comm" >"$work/out" 2>"$work/err" &
program_pid=$!
for _ in $(seq 200); do [[ $(step_code) == 0C09 ]] && break; sleep 0.05; done
[[ $(step_code) == 0C09 ]] || { echo "the title screen never waited for input" >&2; exit 1; }
window=$(xdotool search --sync --all --pid "$program_pid" --name '^The Living Pond$' | head -1)
sleep 1

idle_seconds=10
t0=$(ticks "$program_pid")
sleep "$idle_seconds"
idle=$(percent $(($(ticks "$program_pid") - t0)) "$idle_seconds")
echo "idle on the title screen: $idle % of one core over $idle_seconds s (goal: under 2 %)"

# A sweep of 100 moves, 10 ms apart, along the middle of the screen.
moves=()
for i in $(seq 0 99); do
  moves+=(mousemove --window "$window" $((100 + i * 10)) $((200 + i * 4)) sleep 0.01)
done
t0=$(ticks "$program_pid")
start_ns=$(date +%s%N)
xdotool "${moves[@]}"
sweep_s=$(awk -v ns=$(($(date +%s%N) - start_ns)) 'BEGIN {printf "%.2f", ns / 1e9}')
sweep=$(percent $(($(ticks "$program_pid") - t0)) "$sweep_s")
sleep 0.035

# The arrow's tip is outline-black, and white two rows below; the picture
# pixel under the last place is (1090 / 2, 596 * 350 / 960) = (545, 217).
read -r left top < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
xwd -root -silent | xwdtopnm 2>/dev/null >"$work/screen.ppm"
pixel() {
  pnmcut -left $((left + $1)) -top $((top + $2)) -width 1 -height 1 "$work/screen.ppm" |
    pnmtoplainpnm | tail -1 |
    awk '{print ($1 + $2 + $3 == 0) ? "black" : ($1 == $2 && $2 == $3 && $1 >= 255) ? "white" : "colour"}'
}
tip=$(pixel $((545 * 2 + 1)) $((217 * 960 / 350 + 1)))
body=$(pixel $((546 * 2 + 1)) $((220 * 960 / 350 + 1)))
kept_pace=no
[[ $tip == black && $body == white ]] && kept_pace=yes
echo "pointer sweep: $sweep % of one core over $sweep_s s; arrow at the last place 35 ms after: $kept_pace"

kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
echo "closed: exit status $status (Ctrl-Break's is 255)"

awk -v p="$idle" 'BEGIN {exit !(p < 2)}' && [[ $kept_pace == yes ]]
