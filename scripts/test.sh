#!/usr/bin/env bash
# Builds everything in the sanitizer build and runs every test, window tests under a virtual display.
set -euo pipefail
dir="$1"; jobs="${2:-$(nproc)}"
# The fast source checks first: wrong includes across layers, unformatted code.
bash "$(dirname "$0")/check-layers.sh"
bash "$(dirname "$0")/format.sh" --check
start=$(date +%s)
cmake --build "$dir" -j "$jobs"
echo "build time: $(( $(date +%s) - start )) s"
# The samples pack is built once per build folder; the pack-content tests read it there.
bash "$(dirname "$0")/build-pack.sh" "$dir"
built=$(date +%s)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_odr_violation=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QL_TEST_OUTPUT="$(cd "$dir" && pwd)/test-output"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)"; exit 1; }
status=0
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?
echo "test time: $(( $(date +%s) - built )) s"
# Then the tests whose code crosses threads, again under ThreadSanitizer, in a build folder of their own
# beside this one (QL_SKIP_TSAN=1 leaves them out of one run).
if [ "${QL_SKIP_TSAN:-0}" != 1 ]; then
    bash "$(dirname "$0")/test-tsan.sh" "$(dirname "$dir")/tsan" "$jobs" || status=$?
fi
exit $status
