#!/usr/bin/env bash
# Runs one phase of `make test` and says how long it took: the wall-clock time, and the processor time
# of everything the phase ran (on a busy machine the first says little, the second stays put).
# Usage: timed.sh "<phase>" command [argument...]; the command's exit status is passed on. With
# QL_PHASE_LOG set, the line is also added to that file (test.sh prints the file at the end).
set -uo pipefail
phase="$1"; shift
ticks=$(getconf CLK_TCK)
start=$(date +%s%N)
status=0
"$@" || status=$?
wall=$(( ($(date +%s%N) - start) / 1000000 ))
# Fields 16 and 17 of /proc/<pid>/stat: user and system time of this shell's waited-for children,
# which include their own waited-for children (the compilers, the test processes).
read -r -a stat < "/proc/$$/stat"
cpu=$(( (stat[15] + stat[16]) * 1000 / ticks ))
line=$(printf '%-32s %7d.%d s   (processor time %6d s)%s' "$phase" $((wall / 1000)) $((wall % 1000 / 100)) $((cpu / 1000)) \
    "$([ $status = 0 ] || echo "   FAILED ($status)")")
echo "time: $line"
[ -z "${QL_PHASE_LOG:-}" ] || echo "$line" >> "$QL_PHASE_LOG"
exit $status
