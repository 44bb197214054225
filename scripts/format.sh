#!/usr/bin/env bash
# Formats our own C++ sources with .clang-format (`make format`), or with --check lists the files that
# it would change and fails (`make test` runs the check; QL_SKIP_FORMAT_CHECK=1 skips it).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)"; exit 1; }

# Tracked and new files alike, never what lies in build folders.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
                         'core' 'i18n' 'instruments' 'processor' 'ui' 'analysis' 'standalone' \
                         'tests' 'bench' 'tools' \
                     | grep -E '\.(cpp|h|hpp)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || { echo "format: no sources found"; exit 0; }

if [ "${1:-}" != "--check" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 4 clang-format -i --style=file
    echo "format: ${#files[@]} files formatted"
    exit 0
fi

if [ "${QL_SKIP_FORMAT_CHECK:-0}" = 1 ]; then
    echo "format: check skipped (QL_SKIP_FORMAT_CHECK=1)"
    exit 0
fi
# Forty files to a clang-format, four at a time (its start costs more than a file does): each
# names the places it would change as "file:line:column: error: code should be clang-formatted".
report=$(mktemp)
trap 'rm -f "$report"' EXIT
printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 4 clang-format --style=file --dry-run -Werror > /dev/null 2> "$report"
status=$?
mapfile -t unformatted < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' "$report" | sort -u)
if [ $status -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    cat "$report"
    echo "format: clang-format failed"
    exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
    printf '  %s\n' "${unformatted[@]}"
    echo "format: ${#unformatted[@]} files are not formatted; run \`make format\` to format them"
    exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
