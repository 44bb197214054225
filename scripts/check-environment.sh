#!/usr/bin/env bash
# The README lists every environment variable the program reads. Run by `make check` and by `make test`
# before the build: prints each variable read in the program's sources (a name literal given to
# getenv, getEnvironmentVariable or watchdog::isSet, or any "QL_…" or "XDG_…" literal) that the README's
# "Environment variables" section does not name, and each QL_ variable it names for the program that
# the program no longer reads, and fails.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
program=(core i18n instruments processor ui analysis standalone tools)
existing=()
for folder in "${program[@]}"; do [ -d "$folder" ] && existing+=("$folder"); done

read_names=$( { grep -rhoE '"(QL|XDG)_[A-Z0-9_]+"' "${existing[@]}" --include='*.h' --include='*.cpp'
                grep -rhoE '(getenv|getEnvironmentVariable|isSet)[[:space:]]*\([[:space:]]*"[A-Za-z_][A-Za-z0-9_]*"' \
                     "${existing[@]}" --include='*.h' --include='*.cpp' | grep -oE '"[^"]+"'; } | tr -d '"' | sort -u)

# The section, and its part about the program (before "For building and testing").
section=$(awk '/^## / { inside = ($0 == "## Environment variables") } inside' README.md)
[ -n "$section" ] || { echo "environment: README.md has no \"## Environment variables\" section"; exit 1; }
for_program=$(awk '/^For building and testing/ { exit } { print }' <<< "$section")
named=$(grep -oE '`[A-Za-z_][A-Za-z0-9_]*(=[^`]*)?`' <<< "$for_program" | sed -E 's/^`//; s/[=`].*//' | sort -u)

bad=0
for name in $read_names; do
    if ! grep -qx "$name" <<< "$named"; then
        echo "environment: the program reads $name, which README.md's \"Environment variables\" does not list"
        bad=1
    fi
done
for name in $(grep -E '^QL_' <<< "$named"); do
    if ! grep -qx "$name" <<< "$read_names"; then
        echo "environment: README.md lists $name, which the program does not read"
        bad=1
    fi
done
exit $bad
