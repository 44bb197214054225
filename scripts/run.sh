#!/usr/bin/env bash
# Starts the application from the release build.
set -euo pipefail
dir="$1"
app=$(find "$dir" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)
[ -n "$app" ] || { echo "the application was not built in $dir"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting Quellory under a virtual display (xvfb-run)."
    exec xvfb-run -a "$app"
fi
exec "$app"
