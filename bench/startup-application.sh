#!/usr/bin/env bash
# How long the application takes from its start to its first shown window (goal: under 1.5 s),
# without a samples pack, on a private JACK server with the dummy backend under a virtual X display.
# Each run starts from a fresh home; the first run also pays for the system's file caches and is
# reported apart. A run whose application does not join the JACK server gives no figure; the machine's
# load at each run's start is printed beside the figures.
#
#   bash bench/startup-application.sh [build folder, default build/release] [runs, default 5]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/application-session.sh"

dir="${1:-build/release}"
runs="${2:-5}"

find_application "$dir"
require_tools jackd Xvfb xdotool
make_work_folder
start_jack startup
start_display

times=() loads=()
for run in $(seq "$runs"); do
    loads+=("$(machine_load)")
    home="$work/home-$run"
    mkdir -p "$home/run" && chmod 700 "$home/run"
    start=$(date +%s%N)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" QL_QUIT_AFTER=3 "$app" > "$work/app-$run.log" 2>&1 &
    app_pid=$!
    shown=""
    for _ in $(seq 1000); do
        if xdotool search --all --onlyvisible --pid "$app_pid" --name '^Quellory$' > /dev/null 2>&1; then
            shown=$(date +%s%N)
            break
        fi
        sleep 0.005
    done
    [ -n "$shown" ] || { cat "$work/app-$run.log"; echo "run $run showed no window"; exit 1; }
    require_on_jack "$app_pid" "$work/app-$run.log" 5
    wait "$app_pid" || true
    app_pid=""
    times+=($(( (shown - start) / 1000000 )))
done

echo "Start-up to the first shown window (no samples pack, JACK dummy server), $runs runs:"
echo "  first run: ${times[0]} ms, at load ${loads[0]}"
later_loads=$(printf '%s\n' "${loads[@]:1}" | sort -g | sed -n '1p;$p' | paste -sd ' ' | awk '{ print ($1 == $2 || $2 == "" ? $1 : $1 " to " $2) }')
printf '%s\n' "${times[@]:1}" | sort -n | awk -v load="$later_loads" '{ t[NR] = $1 } END { if (NR) printf "  later runs: median %d ms, slowest %d ms (goal: under 1500 ms), at load %s\n", t[int((NR + 1) / 2)], t[NR], load }'
