#!/usr/bin/env bash
# Sets up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test headless (arguments go to that ctest), the fuzz
# targets' seeds and reproducers among them (fuzz_<target>, replayed by the
# test build's fuzz_replay); meanwhile builds the threaded test programs
# under ThreadSanitizer, and runs them after. Fuzzing itself (libFuzzer,
# clang) is scripts/fuzz.sh's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# Line tables are all the sanitizer reports need; full debug data only
# makes the compile and above all the links slower. The test programs share
# one precompiled header. The benchmarks are not run here (they are built
# and run with the release build), so this build leaves them out.
# Each test program is one ctest test; a position-dependent program has no
# start-up relocations to apply (a sanitized test program has over a
# million), which makes each start and each link markedly cheaper. gold
# (binutils' second linker) links a sanitized test program in half the time
# of the default one.
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_EXE_LINKER_FLAGS="-no-pie -fuse-ld=gold" -DHM_BUILD_TESTS=ON -DHM_BUILD_BENCH=OFF -DHM_TEST_PCH=ON -DHM_SANITIZE=ON \
  -DHM_WERROR=ON
cmake --build "$build" -j "$jobs"

# The programs that run several threads, under ThreadSanitizer: only what
# they link is built (target threaded_tests). Line tables are all the
# reports need, and much quicker to build than full debug data. The content
# they read is made by the sanitizer build's tools, not by tools built again.
# It is built while the sanitizer tests run, at a lower priority: many tests
# spend part of their time waiting (on sockets, on timeouts), and the build
# takes the processors they leave idle. Its output goes to build/tsan.log,
# shown when it is done.
tsan="$root/build/tsan"
(
  cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DHM_BUILD_TESTS=ON \
    -DCMAKE_EXE_LINKER_FLAGS="-no-pie -fuse-ld=gold" -DHM_BUILD_BENCH=OFF -DHM_TEST_PCH=ON -DHM_TSAN=ON -DHM_WERROR=ON \
    -DHM_HOST_TOOLS="$build"
  nice -n 10 cmake --build "$tsan" -j "$jobs" --target threaded_tests
) >"$tsan.log" 2>&1 &
tsan_build=$!

tests=0
(
  cd "$build"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure -j "$jobs" "$@"
) || tests=$?
echo "test.sh: sanitizer tests done after ${SECONDS}s"

built=0
wait "$tsan_build" || built=$?
cat "$tsan.log"
echo "test.sh: ThreadSanitizer build done after ${SECONDS}s"
[ "$tests" -eq 0 ] || exit "$tests"
[ "$built" -eq 0 ] || exit "$built"
(
  cd "$tsan"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --output-on-failure -j "$jobs" -L threaded
)
echo "test.sh: ThreadSanitizer tests done after ${SECONDS}s"
