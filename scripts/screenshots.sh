#!/usr/bin/env bash
# Makes the README's screenshots from a real run: the program plays
# tests/tools/harness/data/screenshots.harness headless with the harness
# module, and its captures of the main menu and the study are copied to
# docs/screenshots/.
#
#   scripts/screenshots.sh [build folder]     (default build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
work=$(mktemp -d /tmp/hm-shots.XXXXXX)
data="$root/tests/tools/harness/data"

# The pictures are checked with the layouts the installed playthrough uses
# for the same two screens (its folder also holds screens this run never
# reaches).
layouts=$(mktemp -d /tmp/hm-shot-layouts.XXXXXX)
for shot in menu study; do
  ln -s "$data/layouts/$shot.layout" "$layouts/"
done
sh "$root/tests/tools/harness/playthrough.sh" loose "$build" "$build/harness/qzHarness.dll" \
  "$build/tools/harness/capturecheck" "$data/screenshots.harness" "$layouts" "$work"
mkdir -p "$root/docs/screenshots"
rm -f "$root/docs/screenshots/start.png" "$root/docs/screenshots/map.png"
for shot in menu study; do
  cp "$work/out/$shot.png" "$root/docs/screenshots/$shot.png"
done
rm -rf "$work" "$layouts"
echo "screenshots: docs/screenshots/menu.png, docs/screenshots/study.png"
