#!/usr/bin/env bash
# Runs the samples pack builder on one recording with stand-ins for fluidsynth that go wrong:
#   hangs  - a render that never ends is killed at its deadline: the builder says so, writes no pack,
#            ends, and leaves no render running
#   nofile - a render that ends well but writes no recording: a clear failure, and the framework
#            never reads a file that did not open
# Usage: packbuilder_session.sh <quellory_packbuilder> <mode>
set -uo pipefail
builder="$1"
mode="$2"
[ -x "$builder" ] || { echo "no builder at $builder"; exit 1; }
[ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || { echo "FluidR3_GM.sf2 is missing (scripts/packages.txt)"; exit 1; }

work=$(mktemp -d)
trap '[ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; echo "--- builder's output"; cat "$work/out.txt"; exit 1; }

case "$mode" in
    hangs) printf '#!/bin/sh\necho $$ > "%s/pid"\nexec sleep 3600\n' "$work" > "$work/fake" ;;
    nofile) printf '#!/bin/sh\nexit 0\n' > "$work/fake" ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
chmod +x "$work/fake"

"$builder" --fluidsynth "$work/fake" --only violin_solo_v0 --render-deadline 2 --out "$work/pack.samples" \
    > "$work/out.txt" 2>&1
status=$?

[ "$status" != 0 ] || fail "the builder reported success"
[ ! -e "$work/pack.samples" ] || fail "a pack was written"
! grep -q "JUCE Assertion" "$work/out.txt" || fail "the framework was asked to read a file that did not open"
case "$mode" in
    hangs)
        grep -q "violin_solo_v0: fluidsynth did not finish within 2 s" "$work/out.txt" || fail "no word of the render that did not end"
        [ -s "$work/pid" ] || fail "the stand-in for fluidsynth never ran"
        ! kill -0 "$(cat "$work/pid")" 2> /dev/null || fail "the render is still running"
        ;;
    nofile)
        grep -q "violin_solo_v0: fluidsynth failed" "$work/out.txt" || fail "no word of the missing recording"
        ;;
esac
echo "ok: $mode"
