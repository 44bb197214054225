#!/usr/bin/env bash
# `make test`: sets the machine up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in <build root>/test and runs every test there, window tests under a virtual display; then the
# threaded tests again under ThreadSanitizer (test-tsan.sh, <build root>/tsan). Prints the time of each
# phase as it ends, and all of them at the end.
# Usage: test.sh <build root> [jobs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$1"; jobs="${2:-$(nproc)}"
dir="$build/test"
mkdir -p "$build"
export QL_PHASE_LOG="$(cd "$build" && pwd)/phase-times.txt"
: > "$QL_PHASE_LOG"
timed() { bash "$here/timed.sh" "$@"; }
begin=$(date +%s)

status=0
summary() {
    echo "time of each phase (wall clock; processor time of all it ran):"
    sed 's/^/  /' "$QL_PHASE_LOG"
    echo "  total $(( $(date +%s) - begin )) s"
}
trap 'code=$?; summary; [ $code != 0 ] || code=$status; exit $code' EXIT

timed "set-up" bash "$here/setup.sh" "$build"
# The fast source checks first: wrong includes across layers, environment variables the README does
# not list, unformatted code.
timed "source checks" bash -c 'bash "$1/check-layers.sh" && bash "$1/check-environment.sh" && bash "$1/format.sh" --check' checks "$here"
# On a few cores the tests compile in larger unity units: each unit parses the framework's headers
# once, and two cores gain nothing from many small units (measured: 657 -> 562 s of processor time).
unity=8
[ "$jobs" -gt 4 ] || unity=16
[ -f "$dir/build.ninja" ] || timed "configure (sanitizer build)" \
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_UNITY=ON \
          -DQL_TEST_UNITY_SIZE=$unity >/dev/null
timed "build (sanitizer build)" cmake --build "$dir" -j "$jobs"
# The samples pack is built once per build folder; the pack-content tests read it there.
timed "samples pack" bash "$here/build-pack.sh" "$dir"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_odr_violation=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QL_TEST_OUTPUT="$(cd "$dir" && pwd)/test-output"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)"; exit 1; }
# A test without a limit of its own fails after 15 minutes instead of holding up the run.
timed "tests (sanitizer build)" xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs" || status=$?

# Then the tests whose code crosses threads, again under ThreadSanitizer, in a build folder of their own
# beside this one (QL_SKIP_TSAN=1 leaves them out of one run). Compiled beside these tests at the lowest
# priority, that build made them slower by more than it gained.
if [ "${QL_SKIP_TSAN:-0}" != 1 ]; then
    bash "$here/test-tsan.sh" "$build/tsan" "$jobs" || status=$?
fi
exit $status
