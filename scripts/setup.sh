#!/usr/bin/env bash
# Installs what the build, the tests and the run need, from scripts/packages.txt and scripts/npm-packages.txt.
# Idempotent: asks apt only for what is missing. Run as root or with sudo available.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build_dir="${1:-$root/build}"

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
        echo "setup: not root and no sudo: cannot install packages" >&2; exit 1; fi
fi

missing=()
while read -r line; do
    line="${line%%#*}"
    read -r pkg cond <<<"$line" || true
    [ -n "${pkg:-}" ] || continue
    if [[ "${cond:-}" == cmd:* ]] && command -v "${cond#cmd:}" >/dev/null 2>&1; then continue; fi
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done < "$here/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Several checkouts may set up at once; apt takes one at a time.
    "${sudo_cmd[@]}" flock /tmp/quellory-setup.lock sh -c 'apt-get update -q && apt-get install -y -q --no-install-recommends "$@"' apt "${missing[@]}"
else
    echo "setup: all Debian packages present"
fi

# npm assets (the music font) go into the build folder, never into the source tree.
npm_dir="$build_dir/npm"
mkdir -p "$npm_dir"
need_npm=0
while read -r line; do
    line="${line%%#*}"; pkg="$(echo "$line" | xargs)"
    [ -n "$pkg" ] || continue
    name="$pkg"; [[ "${pkg:1}" == *@* ]] && name="${pkg%@*}"   # drop a version, keep a scope
    [ -d "$npm_dir/node_modules/$name" ] || need_npm=1
done < "$here/npm-packages.txt"
if [ $need_npm = 1 ]; then
    echo "setup: fetching npm assets into $npm_dir"
    [ -f "$npm_dir/package.json" ] || echo '{ "name": "quellory-assets", "private": true }' > "$npm_dir/package.json"
    pkgs=$(grep -v '^\s*#' "$here/npm-packages.txt" | sed 's/#.*//' | xargs)
    (cd "$npm_dir" && npm install --no-audit --no-fund --silent $pkgs)
fi

for tool in cmake ninja g++ pkg-config xvfb-run sord_validate; do
    command -v "$tool" >/dev/null 2>&1 || { echo "setup: required tool '$tool' is missing after install" >&2; exit 1; }
done
[ -f /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake ] || [ -n "$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake 2>/dev/null)" ] \
    || { echo "setup: JUCE's CMake package (juce-modules-source) is missing" >&2; exit 1; }
echo "setup: done"
