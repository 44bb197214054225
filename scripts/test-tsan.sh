#!/usr/bin/env bash
# Builds the threaded tests (tests/support/threaded-tests.txt) with ThreadSanitizer and runs them.
# Usage: test-tsan.sh <build folder> [jobs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
dir="$1"; jobs="${2:-$(nproc)}"
timed() { bash "$here/timed.sh" "$@"; }

[ -f "$dir/build.ninja" ] || timed "configure (thread sanitizer)" \
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_TSAN=ON -DQL_UNITY=ON >/dev/null
timed "build (thread sanitizer)" cmake --build "$dir" -j "$jobs" --target quellory_tests

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp}"
export QL_TEST_OUTPUT="$(cd "$dir" && pwd)/test-output"
# The threaded tests are few and slow: in processes of at most thirty they still run side by side.
export QL_TESTS_PER_PROCESS="${QL_TESTS_PER_PROCESS:-30}"
# The build registers only the threaded tests.
timed "tests (thread sanitizer)" xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
