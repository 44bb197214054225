#!/usr/bin/env bash
# Starts the application under the test display with a fresh home, lets it quit by itself, and checks
# that it ran and saved its settings on the way out.
set -uo pipefail
app="$1"
[ -x "$app" ] || { echo "no application at $app"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share"
export QL_QUIT_AFTER=3
# JUCE unloads the X11 library at shutdown, so what Xlib keeps for the process can no longer be traced
# to a library and cannot be suppressed by name; the unit tests watch our own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
timeout 120 "$app" > "$home/out.txt" 2>&1
status=$?
if [ $status -ne 0 ]; then
    cat "$home/out.txt"; echo "the application exited with $status"; exit 1
fi
settings="$XDG_CONFIG_HOME/Quellory/Quellory.settings"
[ -s "$settings" ] || { cat "$home/out.txt"; echo "no settings saved at $settings"; exit 1; }
grep -q "filterState" "$settings" || { echo "the plug-in state was not saved"; exit 1; }
echo "the application started, quit by itself and saved its settings"
