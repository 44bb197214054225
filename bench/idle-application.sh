#!/usr/bin/env bash
# What the application costs while it waits: the built application runs with its window open and
# nothing playing, on a private JACK server with the dummy backend (48 kHz, 512-sample periods) under
# a virtual X display, with the samples pack where a user's installation keeps it. Once it has
# settled (its loaders done), its threads' CPU time over a span (30 s by default) is read from /proc
# and printed as a share of one core (goal: under 1 %), thread by thread, with how often each thread
# woke up. Threads the system names after the program appear as "Quellory": the busiest of them at
# about 94 wake-ups a second (48000 / 512) is JACK's audio thread, which runs processBlock. No figure
# is printed unless the application is on the JACK server before and after the span; the machine's
# load is printed beside the figure, which rises with it.
#
#   bash bench/idle-application.sh [build folder, default build/release] [seconds, default 30]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/application-session.sh"

dir="${1:-build/release}"
seconds="${2:-30}"
settle=8

find_application "$dir"
require_tools jackd Xvfb
make_work_folder
home="$work"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME/Quellory" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A returning user's window: the first-run tour, a layer over the whole panel that is painted again
# with everything beneath it, has been seen.
mkdir -p "$XDG_CONFIG_HOME/Quellory"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="guideSeen" val="1"/>\n</PROPERTIES>\n' \
    > "$XDG_CONFIG_HOME/Quellory/Quellory preferences.settings"
if [ -f "$dir/Quellory.samples" ]; then
    ln -s "$(cd "$dir" && pwd)/Quellory.samples" "$XDG_DATA_HOME/Quellory/Quellory.samples"
else
    echo "no samples pack in $dir (make pack): measuring without it"
fi

start_jack idle
start_display

# It quits by itself should this script be killed; it is stopped at the end, before the server.
QL_QUIT_AFTER=$((settle + 60 + seconds + 60)) "$app" > "$home/app.log" 2>&1 &
app_pid=$!
sleep "$settle"
kill -0 "$app_pid" 2> /dev/null || { cat "$home/app.log"; echo "the application did not keep running"; exit 1; }
require_on_jack "$app_pid" "$home/app.log"

# Per thread: id, name, nanoseconds on a CPU (schedstat), voluntary and involuntary context
# switches. One reader for all threads, so that both readings take equally long.
snapshot()
{
    awk -v main="$app_pid" '
        { split (FILENAME, part, "/"); tid = part[5] }
        FILENAME ~ /comm$/ { name[tid] = (tid == main ? "message_thread" : $0); gsub (/ /, "_", name[tid]); next }
        FILENAME ~ /schedstat$/ { ns[tid] = $1; next }
        /^voluntary_ctxt_switches/ { vol[tid] = $2 }
        /^nonvoluntary_ctxt_switches/ { invol[tid] = $2 }
        END { for (t in ns) print t, name[t], ns[t], vol[t] + 0, invol[t] + 0 }' \
        /proc/"$app_pid"/task/*/comm /proc/"$app_pid"/task/*/schedstat /proc/"$app_pid"/task/*/status 2> /dev/null
}

# Settled: the loaders have decoded the default sounds (under a tenth of a core over two seconds),
# or a minute has passed.
process_ns() { snapshot | awk '{ total += $3 } END { printf "%.0f", total }'; }
for _ in $(seq 30); do
    first=$(process_ns)
    sleep 2
    [ $(( $(process_ns) - first )) -lt 200000000 ] && break
done

load_before=$(machine_load)
read -r busy_before total_before <<< "$(cpu_jiffies)"
snapshot > "$home/before"
start=$(date +%s.%N)
sleep "$seconds"
snapshot > "$home/after"
end=$(date +%s.%N)
read -r busy_after total_after <<< "$(cpu_jiffies)"
load_after=$(machine_load)
kill -0 "$app_pid" 2> /dev/null || { cat "$home/app.log"; echo "the application ended during the measurement"; exit 1; }
require_on_jack "$app_pid" "$home/app.log" 1
jack_ports=$(jack_lsp 2> /dev/null | grep -c '^Quellory:' || true)

# The framework's timer thread hands every due timer to the message thread as one message, written
# as one byte into the message queue's socket: its writes over a further span, counted by strace
# after the CPU reading so that tracing does not weigh on it, are the timer messages a second.
messages=""
timer_thread=$(grep -lx "JUCE Timer" /proc/"$app_pid"/task/*/comm 2> /dev/null | head -n 1 | cut -d / -f 5 || true)
if command -v strace > /dev/null && [ -n "$timer_thread" ]; then
    count_seconds=10
    timeout -s INT "$count_seconds" strace -q -c -e trace=write -o "$home/strace" -p "$timer_thread" > /dev/null 2>&1 || true
    messages=$(awk -v s="$count_seconds" '$NF == "write" { printf "%.1f", $4 / s }' "$home/strace" 2> /dev/null || true)
    messages_load=$(machine_load)
fi

span=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
# Per thread: its share of one core and its wake-ups a second, busiest first.
awk -v span="$span" '
    FNR == NR { ns[$1] = $3; switches[$1] = $4 + $5; next }
    {
        printf "%s %.4f %.1f\n", $2, 100 * ($3 - ($1 in ns ? ns[$1] : 0)) / (span * 1e9), ($4 + $5 - ($1 in switches ? switches[$1] : 0)) / span
    }' "$home/before" "$home/after" | sort -k 2 -g -r > "$home/threads"

printf "The idle application over %.1f s (window open, nothing playing, JACK dummy server, %s JACK ports of Quellory):\n" "$span" "$jack_ports"
# Beside the figure: the load average at both ends of the span, and the cores that the rest of the
# machine kept busy meanwhile.
awk -v from="$load_before" -v to="$load_after" -v cores="$(nproc)" \
    -v busy=$((busy_after - busy_before)) -v total=$((total_after - total_before)) '
    { cpu += $2; wakes += $3 }
    END {
        elsewhere = (total > 0 ? cores * busy / total : 0) - cpu / 100
        if (elsewhere < 0) elsewhere = 0
        printf "  %.2f %% of one core (goal: under 1 %%), %.0f wake-ups a second, at load %s to %s (%.1f of %d cores busy elsewhere)\n",
               cpu, wakes, from, to, elsewhere, cores
    }' "$home/threads"
if [ -n "$messages" ]; then
    echo "  timer messages: $messages a second, at load $messages_load"
else
    echo "  timer messages: not counted (needs strace, scripts/packages.txt)"
fi
awk '$2 > 0 || $3 > 0 { printf "  %-16s %7.3f %% of a core, %7.1f wake-ups a second\n", $1, $2, $3 }' "$home/threads"
