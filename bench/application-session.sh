# The set-up the application benchmarks share: the built application, a scratch folder, and a JACK
# server and an X display of their own. Sourced by startup-application.sh and idle-application.sh.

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

# Makes the scratch folder `work`; at exit, the application (app_pid), the X server and the JACK
# server are ended and the folder removed.
make_work_folder()
{
    work=$(mktemp -d)
    jack_pid="" xvfb_pid="" app_pid=""
    trap end_session EXIT
}

end_session()
{
    for pid in $app_pid $xvfb_pid $jack_pid; do
        kill "$pid" 2> /dev/null || true
    done
    wait 2> /dev/null || true
    rm -rf "$work"
}

# A JACK server of our own (dummy backend, 48 kHz, 512-sample periods), named after $1, so nothing
# else on the machine plays into it or is disturbed.
start_jack()
{
    export JACK_DEFAULT_SERVER="quellory-$1-$$"
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
    jack_pid=$!
}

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
