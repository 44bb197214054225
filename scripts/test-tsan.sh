#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the threaded ones (tests/support/threaded-tests.txt).
set -euo pipefail
dir="$1"; jobs="${2:-$(nproc)}"
root="$(cd "$(dirname "$0")/.." && pwd)"
start=$(date +%s)
[ -f "$dir/build.ninja" ] || cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_TSAN=ON -DQL_UNITY=ON
cmake --build "$dir" -j "$jobs" --target quellory_tests
built=$(date +%s)
echo "thread sanitizer build time: $(( built - start )) s"

pattern=$(grep -v -E '^\s*(#|$)' "$root/tests/support/threaded-tests.txt" | paste -sd '|')
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp}"
export QL_TEST_OUTPUT="$(cd "$dir" && pwd)/test-output"
status=0
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$pattern" || status=$?
echo "thread sanitizer test time: $(( $(date +%s) - built )) s"
exit $status
