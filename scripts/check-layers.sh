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
# It also checks that a parameter is looked up by its name in the parameter table (params::id), never
# by its id typed again as a string: a misspelt string finds no parameter and fails silently.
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

ids=$(sed -n 's/^QL_PARAMETER_ID (\([A-Za-z]*\))$/\1/p' processor/Parameters.h | paste -sd '|' -)
if [ -z "$ids" ]; then
    echo "parameter ids: no QL_PARAMETER_ID lines found in processor/Parameters.h"
    exit 1
fi
spelt=$(grep -rnE "Parameter[A-Za-z]*[[:space:]]*\([^)]*\"($ids)\"" core i18n instruments analysis processor ui standalone \
            --include='*.h' --include='*.cpp' | grep -v '^processor/Parameters\.' || true)
if [ -n "$spelt" ]; then
    echo "$spelt"
    echo "parameter ids: look a parameter up by its name in params::id (processor/Parameters.h), not by a string"
    exit 1
fi
echo "parameter ids: every lookup names the parameter table"
