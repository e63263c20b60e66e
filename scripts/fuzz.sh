#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) with their seed corpora, and runs them.
#
#   scripts/fuzz.sh TARGET SECONDS     fuzz one target (xml, png, chunk, ...);
#                                      what it finds stays in build/fuzz/findings/TARGET
#   scripts/fuzz.sh --replay SECONDS   every target over its seeds and the
#                                      reproducers of fixed faults, SECONDS each
#                                      from a fresh corpus (CI replays the seeds
#                                      and reproducers in the test build instead)
#   scripts/fuzz.sh --list             the targets
#
# A crash leaves its input as build/fuzz/findings/TARGET/crash-*; replay it
# with build/fuzz/tests/fuzz/fuzz_TARGET <file>.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
fuzz="$build/tests/fuzz"

usage() {
  sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 1 ] || usage
"$root/scripts/setup.sh"
# HM_HOST_TOOLS: a build folder whose content tools (fonts, pictures) to run
# instead of building them here (scripts/test.sh passes its own).
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHM_BUILD_TESTS=OFF -DHM_BUILD_BENCH=OFF -DHM_FUZZ=ON -DHM_HOST_TOOLS="${HM_HOST_TOOLS:-}" >/dev/null
cmake --build "$build" -j "${HM_JOBS:-$(nproc)}" --target fuzz_targets

mapfile -t targets <"$fuzz/targets.txt"

# run TARGET SECONDS CORPUS: new inputs are written to CORPUS; the seeds and
# the reproducers are read as well.
run() {
  local name="$1" seconds="$2" corpus="$3"
  local inputs=("$corpus" "$fuzz/corpus/$name")
  [ -d "$root/tests/fuzz/reproducers/$name" ] && inputs+=("$root/tests/fuzz/reproducers/$name")
  mkdir -p "$corpus" "$build/findings/$name"
  local log="$build/findings/$name/last.log"
  if ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=262144 \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz: $name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds}s, clean"
  else
    tail -n 80 "$log" >&2
    echo "fuzz: $name FAILED (whole output: $log)" >&2
    return 1
  fi
}

case "$1" in
--list)
  printf '%s\n' "${targets[@]}"
  ;;
--replay)
  [ $# -eq 2 ] || usage
  failed=()
  for name in "${targets[@]}"; do
    scratch="$(mktemp -d)"
    run "$name" "$2" "$scratch" || failed+=("$name")
    rm -rf "$scratch"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
  fi
  ;;
*)
  [ $# -eq 2 ] || usage
  printf '%s\n' "${targets[@]}" | grep -qx "$1" || { echo "fuzz: no target $1 (see --list)" >&2; exit 2; }
  run "$1" "$2" "$build/findings/$1/corpus"
  ;;
esac
