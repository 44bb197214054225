#!/usr/bin/env bash
# Runs the samples pack builder on one recording with stand-ins for fluidsynth that go wrong:
#   hangs  - a render that never ends is killed at its deadline: the builder says so, writes no pack,
#            ends, and leaves no render running
#   nofile - a render that ends well but writes no recording: a clear failure, and the framework
#            never reads a file that did not open
#   signal - a render that writes a whole recording and is then ended by a signal (the framework
#            reports such a run as exit code 0) fails, naming the signal
#   status - a render that ends with an error status fails, naming the status and what it said
#   garbage - a recording that is not a WAV file fails, naming the file and its size
#   missing - a fluidsynth that is not there fails, naming the program and why it cannot run
# Every failure names the sound, a file and a cause.
# Usage: packbuilder_session.sh <quellory_packbuilder> <mode>
set -uo pipefail
builder="$1"
mode="$2"
[ -x "$builder" ] || { echo "no builder at $builder"; exit 1; }
[ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || { echo "FluidR3_GM.sf2 is missing (scripts/packages.txt)"; exit 1; }

work=$(mktemp -d)
trap '[ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; echo "--- builder's output"; cat "$work/out.txt"; exit 1; }

# The recording the builder asks for: the argument after -F.
recording='for a; do [ "$taken" = 1 ] && { recording=$a; break; }; [ "$a" = -F ] && taken=1; done'
fluidsynth="$work/fake"
deadline=2
case "$mode" in
    hangs) printf '#!/bin/sh\necho $$ > "%s/pid"\nexec sleep 3600\n' "$work" > "$work/fake" ;;
    nofile) printf '#!/bin/sh\nexit 0\n' > "$work/fake" ;;
    signal)
        command -v fluidsynth > /dev/null || { echo "fluidsynth is missing (scripts/packages.txt)"; exit 1; }
        printf '#!/bin/sh\nfluidsynth "$@" || exit 1\nkill -KILL $$\n' > "$work/fake"
        deadline=120 ;;
    status) printf '#!/bin/sh\necho "fluidsynth: error: the synthesizer stalled"\nexit 3\n' > "$work/fake" ;;
    garbage) printf '#!/bin/sh\n%s\necho "not a recording" > "$recording"\n' "$recording" > "$work/fake" ;;
    missing) fluidsynth="$work/no-such-fluidsynth" ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac
[ -f "$work/fake" ] && chmod +x "$work/fake"

"$builder" --fluidsynth "$fluidsynth" --only violin_solo_v0 --render-deadline "$deadline" --out "$work/pack.samples" \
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
        grep -q "violin_solo_v0: fluidsynth failed: it wrote no recording at /.*/violin_solo_v0\.wav" "$work/out.txt" \
            || fail "the failure does not name the recording that is missing"
        ;;
    signal)
        grep -q "violin_solo_v0: fluidsynth failed: ended by signal 9 (Killed) rendering /.*/violin_solo_v0\.wav" "$work/out.txt" \
            || fail "no word of the render that a signal ended"
        ;;
    status)
        grep -q "violin_solo_v0: fluidsynth failed: exit status 3 rendering /.*/violin_solo_v0\.wav; it said: fluidsynth: error: the synthesizer stalled" \
            "$work/out.txt" || fail "no word of the render's exit status and what it said"
        ;;
    garbage)
        grep -q "violin_solo_v0: fluidsynth failed: its recording /.*/violin_solo_v0\.wav (16 bytes) is not a WAV file" "$work/out.txt" \
            || fail "no word of the recording that cannot be read"
        ;;
    missing)
        grep -q "violin_solo_v0: fluidsynth failed: $fluidsynth cannot be run: No such file or directory" "$work/out.txt" \
            || fail "no word of the fluidsynth that is not there"
        ;;
esac
# No failure without its cause.
! grep -q "fluidsynth failed: *$" "$work/out.txt" || fail "a failure gives no reason"
echo "ok: $mode"
