# The set-up the application benchmarks share: the built application, a scratch folder, and a JACK
# server and an X display of their own. Sourced by startup-application.sh and idle-application.sh.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/jack-server.sh"

# Sets `app` to the standalone application built in the folder $1, or stops.
find_application()
{
    app=$(find "$1" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)
    [ -n "$app" ] || { echo "the application was not built in $1"; exit 1; }
}

# Stops unless every command named is installed.
require_tools()
{
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "$tool is not installed (scripts/packages.txt)"; exit 1; }
    done
}

# Makes the scratch folder `work`; at exit the application (app_pid) is asked to quit and waited for,
# then the JACK server is stopped and waited for, then the X server, and the folder is removed.
# Ending them all at once once killed the JACK server by SIGPIPE while its client went.
make_work_folder()
{
    work=$(mktemp -d)
    jack_pid="" xvfb_pid="" app_pid=""
    trap end_session EXIT
    trap 'exit 130' INT TERM
}

end_session()
{
    stop_application "$app_pid"
    app_pid=""
    jack_stop
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}

# A JACK server of our own (dummy backend, 48 kHz, 512-sample periods), named after $1, so nothing
# else on the machine plays into it or is disturbed; returns once it answers.
start_jack()
{
    require_tools jackd jack_wait jack_lsp
    jack_start "quellory-$1-$$" "$work/jackd.log" || { echo "no JACK server: no figures"; exit 1; }
}

# Stops, printing why, unless the application (process $1, its output in $2) has its JACK client on
# our server: without it there is no audio thread, and a figure would measure another program. Waits
# up to $3 seconds (default 10) for the client to appear.
require_on_jack()
{
    local tenths=$((${3:-10} * 10)) _
    for _ in $(seq "$tenths"); do
        jack_lsp 2> /dev/null | grep -q '^Quellory:' && return 0
        kill -0 "$1" 2> /dev/null || break
        sleep 0.1
    done
    echo "--- the application's output"; cat "$2"
    echo "--- the JACK server's log"; cat "$work/jackd.log"
    echo "the application is not on the JACK server $JACK_DEFAULT_SERVER: no figure"
    exit 1
}

# The machine's load average over the last minute, printed beside every figure: the same idle run
# measured 2.8 % of a core at load 1 and 8.6 % at load 5 to 12.
machine_load() { cut -d ' ' -f 1 /proc/loadavg; }

# How busy all cores were, in jiffies: "busy total" from /proc/stat (user to steal; the guest times
# are inside user and nice), for a span's two ends.
cpu_jiffies() { awk '$1 == "cpu" { total = 0; for (i = 2; i <= 9; i++) total += $i; print total - $5 - $6, total; exit }' /proc/stat; }

# A display of our own: Xvfb picks a free number and writes it to us.
start_display()
{
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n 1 "$work/display")"
    sleep 1
}
