#!/usr/bin/env bash
# Validates an LV2 bundle's Turtle files against LV2's own vocabularies, then reads the plug-in as a
# host does (lv2info): its class, and a maintainer whose addresses are not the bundle's own files.
# JUCE 7.0.5's generator writes a few statements that the vocabularies do not allow and that hosts
# rely on or that JUCE's own code reads back (parameters carry port properties, which is how hosts
# know a choice or a switch; the UI lists features as extension data; the program property of the
# preset has no label). Those known kinds are reported and tolerated; any other error, or Turtle
# that does not parse, fails.
set -uo pipefail
bundle="$1"
[ -d "$bundle" ] || { echo "no LV2 bundle at $bundle"; exit 1; }
command -v sord_validate >/dev/null || { echo "sord_validate is missing (Debian package sordi)"; exit 1; }
spec_dir=/usr/lib/lv2
[ -d "$spec_dir" ] || { echo "LV2 vocabulary files missing (Debian package lv2-dev)"; exit 1; }
# Only LV2's own vocabularies (package lv2-dev), not the plug-ins installed beside them (mda-lv2).
mapfile -t spec < <( (dpkg -L lv2-dev 2>/dev/null | grep "^$spec_dir/.*\.ttl$" || find "$spec_dir" -name '*.ttl') \
                     | grep -v -e '/eg-' -e '/manifest.ttl$' | sort)
mapfile -t ours < <(find "$bundle" -name '*.ttl' | sort)
[ ${#ours[@]} -gt 0 ] || { echo "the bundle has no Turtle files"; exit 1; }
out=$(sord_validate "${spec[@]}" "${ours[@]}" 2>&1)
# One error is a line starting with "error:" and the indented lines that follow it.
unknown=$(awk '
    /^error:/ { if (block != "") print block; block = $0; next }
    /^[ \t]/ || /^$/ { if (block != "") block = block " | " $0; next }
              { if (block != "") print block; block = "" }
    END       { if (block != "") print block }' <<<"$out" \
  | grep -v -E 'lv2core#ExtensionData>.*:UI .*lv2core#extensionData' \
  | grep -v -E 'lv2core#Feature>.*:UI .*lv2core#optionalFeature' \
  | grep -v -E 'lv2core#Port>.*lv2core#portProperty.*lv2core#(enumeration|toggled|integer)' \
  | grep -v -E '(Use of undefined property|has no label).*:Program ')
if grep -qiE "^(error|warning).*(syntax|parse|unexpected|invalid)" <<<"$out"; then
    echo "$out"; echo "the bundle's Turtle does not parse"; exit 1
fi
if [ -n "$unknown" ]; then
    echo "$unknown"; echo "the bundle's Turtle breaks the LV2 vocabularies"; exit 1
fi
echo "$out" | tail -n 1
echo "LV2 Turtle valid apart from JUCE 7.0.5's known statements: ${#ours[@]} files"

# The plug-in as a host lists it. LV2's own bundles must be on the path for the class names.
command -v lv2info >/dev/null || { echo "lv2info is missing (Debian package lilv-utils)"; exit 1; }
uri=$(sed -n 's/^<\(http[^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)
info=$(LV2_PATH="$(dirname "$bundle"):$spec_dir" lv2info "$uri" 2>&1)
fail=0
grep -q "^[[:space:]]*Class:[[:space:]]*MIDI Plugin$" <<<"$info" || { echo "not listed as a MIDI plug-in"; fail=1; }
grep -q "^[[:space:]]*Author Homepage:[[:space:]]*https://" <<<"$info" || { echo "no author homepage"; fail=1; }
if grep -E "^[[:space:]]*Author (Email|Homepage):" <<<"$info" | grep -q "file:"; then
    echo "an author address points into the bundle"; fail=1
fi
if [ $fail -ne 0 ]; then echo "$info" | head -n 12; exit 1; fi
grep -E "^[[:space:]]*(Class|Author)" <<<"$info"
