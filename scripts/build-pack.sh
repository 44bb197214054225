#!/usr/bin/env bash
# Builds "Quellory.samples" once, from Debian's General MIDI SoundFont, into a build folder, and puts it
# beside the application where the program looks for it first. Never committed.
set -euo pipefail
dir="$1"
pack="$dir/Quellory.samples"
if [ ! -s "$pack" ]; then
    command -v fluidsynth >/dev/null || { echo "pack: fluidsynth is missing (Debian package fluidsynth)"; exit 1; }
    [ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || { echo "pack: FluidR3_GM.sf2 is missing (Debian package fluid-soundfont-gm)"; exit 1; }
    cmake --build "$dir" --target quellory_packbuilder
    # fluidsynth on a busy machine now and then renders a note silent; the builder refuses such a
    # pack, and a second render of the same notes is as good as the first. Two runs to a core: each
    # waits for its fluidsynth and its files part of the time (two cores: 90 -> 72 s). Each holds
    # its whole recording twice at once, the file's bytes and the samples read from them: 140 MB for
    # the longest (190 s of 32-bit stereo), after a fluidsynth of 50 MB; so at most eight.
    runs=$(( $(nproc) * 2 )); [ "$runs" -le 8 ] || runs=8
    # The builder kills a render that does not end (it has happened); the whole attempt still has a
    # limit of its own, far above its minutes on two cores, so that nothing in it can hold up a build.
    for attempt in 1 2 3; do
        timeout --kill-after=10 900 "$dir/tools/packbuilder/quellory_packbuilder" --jobs "$runs" --out "$pack" && break
        [ "$attempt" = 3 ] && { echo "pack: the samples pack could not be built"; exit 1; }
        echo "pack: attempt $attempt failed; rendering again"
    done
fi
# The sounds' licence travels with them.
cp -f /usr/share/doc/fluid-soundfont-gm/copyright "$dir/Quellory.samples.copyright" 2>/dev/null || true
app=$(find "$dir" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)
if [ -n "$app" ]; then
    ln -sf "$(cd "$dir" && pwd)/Quellory.samples" "$(dirname "$app")/Quellory.samples"
fi
echo "pack: $pack"
