#!/usr/bin/env bash
# What the whole program costs while the player looks at it: the release
# game on an X server (Xvfb, or the one in $DISPLAY with --display), driven
# by real X11 input (xdotool) to the main menu, where nothing moves, to the
# credits, which roll on every frame (each frame drawn and presented: the
# cost of a picture that really changes), to the map of the scenes, where
# nothing moves either until the pointer comes over a plaque, and then into
# the study scene, at rest and with the pointer swept across it. For each,
# over a fixed span, it prints the CPU time taken from /proc/<pid>/stat as
# % of one core, the context switches of all its threads per second
# (/proc/<pid>/task/*/status), and the pictures presented and frames drawn
# per second with the CPU time per each, from the "Presents: N drawn: M"
# lines the program logs once a second when HM_PRESENT_STATS is set (a
# frame drawn that changed nothing is not presented).
# Last, the time a SIGTERM takes to end the program.
#
#   bench/idle_cpu.sh [--build DIR] [--display :N] [--seconds S] [--cpu LIST]
#
# Defaults: build/release, a private Xvfb on :57, 10 s, cores 0-5. The
# goals: menu and map < 3% of a core, drawing nothing; credits and the
# swept study <= 1.5 ms of CPU per present; the study at rest draws a
# frame only when it changed (its countdown, once a second), so its CPU per
# present is mostly what the idle program costs in a second.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
display=""
seconds=10
cpus="0-5"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --display) display=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --cpu) cpus=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--display :N] [--seconds S] [--cpu LIST]"; exit 2 ;;
  esac
done
for tool in xdotool xdpyinfo taskset "$build/hollowmere"; do
  command -v "$tool" >/dev/null || { echo "idle_cpu: $tool is missing"; exit 1; }
done

work=$(mktemp -d /tmp/hm-idlecpu.XXXXXX)
xvfb=""
game=""
sweeper=""
stop() {
  [ -n "$sweeper" ] && kill "$sweeper" 2>/dev/null || true
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
if [ -z "$display" ]; then
  display=:57
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
fi
export DISPLAY=$display XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} HM_PRESENT_STATS=1
unset SDL_VIDEODRIVER
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

taskset -c "$cpus" "$build/hollowmere" >"$work/game.log" 2>&1 &
game=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$game" | head -n 1)
[ -n "$window" ] || { echo "idle_cpu: no window"; exit 1; }

ticks=$(getconf CLK_TCK)
# User and system time of the whole process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
switches() {
  cat /proc/"$game"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
# The last present and drawn-frame counts the program logged ("0 0"
# before any).
counts() {
  local log
  log=$(find "$work/data" -name logfile.txt 2>/dev/null | head -n 1)
  [ -n "$log" ] || { echo "0 0"; return; }
  awk '/Presents: / { p = $(NF - 2); d = $NF } END { print p + 0, d + 0 }' "$log"
}

# measure NAME: CPU and switches over the span, and presents and frames
# when logged.
measure() {
  local c0 s0 p0 d0 t0 c1 s1 p1 d1 t1
  c0=$(cpu_ticks); s0=$(switches); read -r p0 d0 <<<"$(counts)"; t0=$(date +%s.%N)
  sleep "$seconds"
  # The present count is logged once a second: wait for the line that
  # covers the end of the span.
  sleep 1.2
  c1=$(cpu_ticks); s1=$(switches); read -r p1 d1 <<<"$(counts)"; t1=$(date +%s.%N)
  awk -v name="$1" -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v p="$((p1 - p0))" -v d="$((d1 - d0))" \
      -v t0="$t0" -v t1="$t1" -v hz="$ticks" 'BEGIN {
    span = t1 - t0; cpu = c / hz
    printf "%-7s cpu %.2f%% of a core, %.0f context switches/s", name, 100 * cpu / span, s / span
    printf ", %.1f frames drawn/s, %.1f presents/s", d / span, p / span
    if (d > 0) printf ", %.2f ms CPU per frame drawn", 1000 * cpu / d
    if (p > 0) printf ", %.2f ms per present", 1000 * cpu / p
    printf "\n"
  }'
}

. "$root/scripts/xsteps.sh"
xsteps_windowed
# A new player's name, then the main menu's welcome; the pointer rests.
xsteps_name Bench
xdotool mousemove --window "$window" 700 560
sleep 4
measure menu

# The menu's Credits (the first click may only bring the window to the
# front): the roll moves up over its picture for a minute, on every frame,
# so each frame is drawn and presented. Escape closes them again.
xdotool mousemove --window "$window" 400 348 click 1
sleep 0.5
xdotool click 1
sleep 3
xdotool mousemove --window "$window" 700 560
measure credits
xdotool key --window "$window" Escape
sleep 2

xsteps_new_game
# The map, its fade-in over, the pointer beside the plaques.
xdotool mousemove --window "$window" 700 560
sleep 2
measure map

xsteps_study
xdotool mousemove --window "$window" 700 560
sleep 2
measure study

# The pointer swept to and fro across the study, as a player looking for
# things moves it: the cursor changes on every frame the pointer moves
# while the scene itself stands still.
sweep() {
  local x
  while :; do
    for x in $(seq 100 10 700) $(seq 700 -10 100); do
      xdotool mousemove --window "$window" "$x" 300
      sleep 0.02
    done
  done
}
sweep &
sweeper=$!
sleep 1
measure sweep
kill "$sweeper" 2>/dev/null || true
sweeper=""

# Running until it is gone or a zombie (which has ended, waiting only for
# this script to collect it).
running() { [ -r "/proc/$game/stat" ] && [ "$(awk '{ print $3 }' "/proc/$game/stat" 2>/dev/null)" != Z ]; }
start=$(date +%s.%N)
kill -TERM "$game"
for _ in $(seq 400); do running || break; sleep 0.01; done
if running; then
  echo "SIGTERM: the program did not end within 4 s"
else
  awk -v t0="$start" -v t1="$(date +%s.%N)" 'BEGIN { printf "SIGTERM: ended after %.0f ms\n", 1000 * (t1 - t0) }'
  game=""
fi
rm -rf "$work"
