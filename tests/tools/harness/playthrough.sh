#!/bin/sh
# A playthrough as a new player would make it, headless, driven by a
# harness script, with a fresh data folder. The program runs either from a
# folder of its own with the build's loose assets linked in ("loose"), or
# from what `cmake --install` lays out, its assets in packs ("installed"),
# the scenes' manifests (which the installation leaves out) read from the
# build's assets folder.
# The harness module is put into the assets folder. Further scripts, when
# given, play later sessions: the program starts again on the same data
# folder, as a player who quit comes back. It passes when every session
# ends with status 0, its harness passed every step and its log has no
# "ERROR" line, and every capture named in the layouts folder has the
# layout it should.
#
#   playthrough.sh loose|installed BUILD HARNESS CAPTURECHECK SCRIPT LAYOUTS WORK [SCRIPT...]
set -u
mode=$1 build=$2 harness=$3 check=$4 script=$5 layouts=$6 work=$7
shift 7

rm -rf "$work"
mkdir -p "$work/out" "$work/data"
options=
if [ "$mode" = installed ]; then
  cmake --install "$build" --prefix "$work/install" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
  program="$work/install/bin/hollowmere"
  game=$(dirname "$(readlink -f "$program")")
  if find "$game/assets" -name '*.lua' | grep -q .; then
    echo "playthrough: the installation has loose scripts"
    exit 1
  fi
  # Where every hidden object lies is no part of what players get; the
  # harness reads the scenes' manifests from the build.
  if find "$game/assets" -name '*.objects' | grep -q . || grep -q '\.objects' "$game/assets/assets.qzp"; then
    echo "playthrough: the installation ships the scenes' manifests"
    exit 1
  fi
  options="--harness-assets=$build/assets/"
else
  game="$work/game"
  mkdir -p "$game/assets"
  cp "$build/hollowmere" "$game/"
  for entry in "$build/assets"/*; do
    ln -s "$entry" "$game/assets/"
  done
  program="$game/hollowmere"
fi
cp "$harness" "$game/assets/qzHarness.dll"

export XDG_DATA_HOME="$work/data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# A session that has not ended after `limit` seconds (a minute or two is
# usual on a loaded machine) shows where each of its threads stands, when
# gdb is there, and is killed: a hang says where it hangs, and the next
# session or test goes on.
limit=${HM_PLAYTHROUGH_SESSION_LIMIT:-400}
watch_session() {
  waited=0
  while kill -0 "$1" 2>/dev/null; do
    if [ "$waited" -ge "$limit" ]; then
      echo "playthrough: session $session still runs after ${limit}s"
      if command -v gdb >/dev/null 2>&1; then
        gdb -p "$1" -batch -ex "thread apply all bt" </dev/null 2>&1 | grep -E '^(Thread |#)'
      fi
      kill -KILL "$1" 2>/dev/null
      return
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

failed=0
session=0
for played in "$script" "$@"; do
  session=$((session + 1))
  rm -f "$work/out/harness-result.txt"
  "$program" "--harness=$played" "--harness-out=$work/out" ${options:+"$options"} &
  pid=$!
  watch_session "$pid" &
  watchdog=$!
  wait "$pid"
  status=$?
  wait "$watchdog"
  if [ "$status" -ne 0 ]; then
    echo "playthrough: session $session: the program ended with status $status"
    failed=1
  fi
  if ! grep -qx passed "$work/out/harness-result.txt" 2>/dev/null; then
    echo "playthrough: session $session: harness: $(cat "$work/out/harness-result.txt" 2>/dev/null || echo 'no result')"
    failed=1
  fi
  # Each start keeps only the run before's log beside its own.
  log=$(find "$work/data" -name logfile.txt | head -n 1)
  if [ -z "$log" ]; then
    echo "playthrough: session $session: no logfile.txt"
    failed=1
  elif grep -n "ERROR" "$log"; then
    echo "playthrough: session $session: the log has ERROR lines"
    failed=1
  fi
  [ "$failed" -eq 0 ] || break
done
for layout in "$layouts"/*.layout; do
  capture="$work/out/$(basename "$layout" .layout).png"
  "$check" "$capture" "$layout" || failed=1
done
[ "$failed" -eq 0 ] && echo "playthrough: passed"
exit "$failed"
