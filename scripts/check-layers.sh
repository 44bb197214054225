#!/usr/bin/env bash
# Dependencies point down: a lower folder never includes a header of a folder above it. Run by
# `make test` before the build (a few milliseconds); prints every wrong include and fails.
#   core/, i18n/      may include core/, i18n/ and the framework
#   instruments/      may include core/, i18n/, instruments/ and the framework
#   analysis/         nothing of the interface or the application
#   ui/look/          nothing of the other interface folders
#   ui/palettes/      ui/look/ and itself; ui/chain/ and ui/editors/ may use the palettes' labels
#   ui/results/       ui/look/, ui/palettes/ (chord labels) and itself
#   ui/panel/         wires everything below it; only standalone/ sits above it
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bad=0
check() # folder, forbidden folders (regex alternation)
{
    local folder="$1" forbidden="$2" hits
    [ -d "$folder" ] || return 0
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($forbidden)/" "$folder" \
               --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' || true)
    if [ -n "$hits" ]; then
        echo "$hits"
        echo "layers: $folder/ must not include $(sed 's/|/\/, /g' <<<"$forbidden")/"
        bad=1
    fi
}

check core        'instruments|processor|ui|analysis|standalone'
check i18n        'instruments|processor|ui|analysis|standalone'
check instruments 'processor|ui|analysis|standalone'
check analysis    'ui|standalone'
check ui/look     'ui/palettes|ui/chain|ui/editors|ui/results|ui/panel|analysis|standalone'
check ui/palettes 'ui/chain|ui/editors|ui/results|ui/panel|standalone'
check ui/chain    'ui/editors|ui/results|ui/panel|standalone'
check ui/editors  'ui/chain|ui/results|ui/panel|standalone'
check ui/results  'ui/chain|ui/editors|ui/panel|standalone'
check ui/panel    'standalone'

if [ $bad -ne 0 ]; then
    echo "layers: wrong includes found (see ARCHITECTURE.md, \"Layers\"); move the shared piece down a layer"
    exit 1
fi
echo "layers: includes point down"
