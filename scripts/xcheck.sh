#!/usr/bin/env bash
# The start of a new player's path as a person sees it: the program on a
# real X server (Xvfb) with real X11 input (xdotool), its window captured
# (xwd) and checked for the layout it should have. Not part of CI.
#
#   scripts/xcheck.sh [build folder] [display]
#
# Defaults: build/release and :26. The path: a new player's name, the main
# menu's welcome, a new game, the map and the study. The build folder
# must hold the program and tools/harness/capturecheck (every build makes
# it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
display=${2:-:26}
layouts="$root/tests/tools/harness/data/xcheck-layouts"
check="$build/tools/harness/capturecheck"
convert=/usr/bin/convert
work=$(mktemp -d /tmp/hm-xcheck.XXXXXX)

for tool in Xvfb xdotool xwd "$convert" "$check" "$build/hollowmere"; do
  command -v "$tool" >/dev/null || { echo "xcheck: $tool is missing (scripts/setup.sh)"; exit 1; }
done

game=""
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
stop() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
# A sanitizer build reports the system D-Bus library's own allocation, which
# SDL's X11 video opens; nothing of ours.
echo "leak:libdbus-1.so" >"$work/lsan.supp"
export DISPLAY=$display XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy LSAN_OPTIONS="suppressions=$work/lsan.supp"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$build/hollowmere" >"$work/game.log" 2>&1 &
game=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$game" | head -n 1)
[ -n "$window" ] || { echo "xcheck: no window"; exit 1; }

. "$root/scripts/xsteps.sh"
xsteps_windowed

# shot NAME LAYOUT [FOLDER]
shot() {
  xwd -silent -id "$window" | "$convert" xwd:- "$work/$1.png"
  "$check" "$work/$1.png" "${3:-$layouts}/$2.layout"
}

failed=0
xsteps_name Ada
sleep 2
shot menu menu || failed=1
xsteps_new_game
shot map map || failed=1
xsteps_study
shot study study || failed=1

# SIGTERM (a logout, kill) ends the game at once, saving as a quit does:
# nothing is asked, and the window is gone; it must end before the X
# server goes.
kill -TERM "$game"
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then
  echo "xcheck: the program did not end within 10 s of SIGTERM"
  failed=1
elif wait "$game"; then
  game=""
else
  echo "xcheck: the program did not end cleanly (see $work/game.log)"
  failed=1
fi
if grep -q "Sanitizer" "$work/game.log"; then
  echo "xcheck: sanitizer report in $work/game.log"
  failed=1
fi

echo "xcheck: screenshots in $work"
[ "$failed" -eq 0 ] && echo "xcheck: passed"
exit "$failed"
