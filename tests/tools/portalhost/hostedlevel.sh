#!/bin/sh
# The game started by the test host with "-wnd=" and "-msn", as a portal
# starts it, with a fresh data folder, plays its first level through the
# harness. The host answers every hand-over and goes once the game has
# ended its game. It passes when the host recorded the game's commands in
# order, byte for byte where they are fixed, and the game ended cleanly.
#
#   hostedlevel.sh BUILD PORTALHOST HARNESS SCRIPT WORK
set -u
build=$1 portalhost=$2 harness=$3 script=$4 work=$5

rm -rf "$work"
game="$work/game"
mkdir -p "$work/out" "$work/data" "$game/assets"
cp "$build/hollowmere" "$game/"
for entry in "$build/assets"/*; do
  ln -s "$entry" "$game/assets/"
done
cp "$harness" "$game/assets/qzHarness.dll"

export XDG_DATA_HOME="$work/data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$portalhost" --answer --seconds 240 --until "GameEnd(" "$game/hollowmere" -msn \
  "--harness=$script" "--harness-out=$work/out" >"$work/host.txt" 2>&1
status=$?
cat "$work/host.txt"
failed=0
[ "$status" -eq 0 ] || { echo "hostedlevel: the host ended with status $status"; failed=1; }

# The commands without their times, in the order they came.
sed -n 's/^ *[0-9]* ms  //p' "$work/host.txt" >"$work/commands.txt"
expect() {
  if ! grep -qxF "$1" "$work/commands.txt"; then
    echo "hostedlevel: no command $1"
    failed=1
  fi
}
expect 'LoadBroadcast("<data><percentcomplete>100</percentcomplete></data>")'
expect 'SessionReady("<data></data>")'
expect 'GameReady("<data><mode>marrowdale_gamemode1</mode></data>")'
expect 'GameEnd("<gamedata></gamedata>")'
# Scores carry the portal clock, which only the run itself knows.
grep -Eq '^ScoreBroadcast\("<game><score>[0-9]+</score><time>[0-9]+</time></game>"\)$' "$work/commands.txt" ||
  { echo "hostedlevel: no score broadcast"; failed=1; }
grep -Eq '^ScoreSubmit\("<game><score>[0-9]+</score><time>[0-9]+</time></game>"\)$' "$work/commands.txt" ||
  { echo "hostedlevel: no score submission"; failed=1; }
order=$(sed 's/(.*//' "$work/commands.txt" | tr '\n' ' ')
case "$order" in
"LoadBroadcast SessionReady GameReady ScoreBroadcast ScoreSubmit GameEnd ") ;;
*) echo "hostedlevel: commands in the order $order"; failed=1 ;;
esac
# The same score is broadcast and submitted.
broadcast=$(sed -n 's/^ScoreBroadcast("<game><score>\([0-9]*\)<.*/\1/p' "$work/commands.txt")
submitted=$(sed -n 's/^ScoreSubmit("<game><score>\([0-9]*\)<.*/\1/p' "$work/commands.txt")
[ -n "$broadcast" ] && [ "$broadcast" = "$submitted" ] ||
  { echo "hostedlevel: broadcast score '$broadcast', submitted '$submitted'"; failed=1; }
grep -q "host: game ended with 0" "$work/host.txt" || { echo "hostedlevel: the game did not end cleanly"; failed=1; }
[ "$failed" -eq 0 ] && echo "hostedlevel: passed"
exit "$failed"
