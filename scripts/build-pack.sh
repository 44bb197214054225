#!/usr/bin/env bash
# Builds "Quellory.samples" once, from Debian's General MIDI SoundFont, beside the application.
set -euo pipefail
dir="$1"
if ! grep -q "quellory_packbuilder" "$dir/build.ninja" 2>/dev/null; then
    echo "pack: the pack builder is not part of this build yet; the program runs with synthesised sounds"
    exit 0
fi
app_dir=$(dirname "$(find "$dir" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)")
pack="$app_dir/Quellory.samples"
if [ -s "$pack" ]; then echo "pack: $pack is there"; exit 0; fi
cmake --build "$dir" --target quellory_packbuilder
"$dir/tools/packbuilder/quellory_packbuilder" /usr/share/sounds/sf2/FluidR3_GM.sf2 "$pack"
