#!/usr/bin/env bash
# Sets up, builds the release program and runs it with the bundled demo content.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHM_BUILD_TESTS=OFF
cmake --build "$root/build/release" --target hollowmere
exec "$root/build/release/hollowmere" "$@"
