#!/usr/bin/env bash
# Makes the README's screenshots from a real run: the program plays the
# CI's path (tests/tools/harness/data/levels.harness) headless with the
# harness module, and its captures of the start screen and the map are
# copied to docs/screenshots/.
#
#   scripts/screenshots.sh [build folder]     (default build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
work=$(mktemp -d /tmp/hm-shots.XXXXXX)
data="$root/tests/tools/harness/data"

sh "$root/tests/tools/harness/playthrough.sh" loose "$build" "$build/harness/qzHarness.dll" \
  "$build/tools/harness/capturecheck" "$data/levels.harness" "$data/levels-layouts" "$work"
mkdir -p "$root/docs/screenshots"
for shot in start map; do
  cp "$work/out/$shot.png" "$root/docs/screenshots/$shot.png"
done
rm -rf "$work"
echo "screenshots: docs/screenshots/start.png, docs/screenshots/map.png"
