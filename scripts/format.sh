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
# One clang-format per file, four at a time; each prints the name of a file it would change.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 4 sh -c \
    'clang-format --style=file --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' sh | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
    printf '  %s\n' "${unformatted[@]}"
    echo "format: ${#unformatted[@]} files are not formatted; run \`make format\` to format them"
    exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
