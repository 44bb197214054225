# A private JACK server with the dummy backend, and a clean end for it and for the application on it.
# Sourced by the application benchmarks (bench/application-session.sh) and the application tests
# (tests/support/app_session.sh).
#
# JACK keeps one registry of at most 8 servers for the whole machine (/dev/shm/jack-shm-registry). A
# server that does not end cleanly (killed, or dead of SIGPIPE because its clients went at the same
# moment) leaves its entry there, and a later server of another name never takes it back: once 8 are
# left, every new server on the machine fails with "Too many servers already active". So the server
# ends last, after its clients, on SIGTERM, and is waited for; one that ended any other way is started
# once more under its own name, which frees its old entry, and stopped cleanly.

# Servers that start or stop at the same moment as another have left a client unable to open on a
# server that answered. Under CTest only the tests holding its "jack-server" lock may start one, and
# CTest tells every other test QL_JACK_LOCK=none (tests/support/jack-server-tests.txt).

# jack_start NAME LOG [jackd options after "-d dummy"]: starts the server NAME (48 kHz and 512-sample
# periods unless the options say otherwise), exports JACK_DEFAULT_SERVER=NAME and JACK_NO_START_SERVER=1
# so that no client starts a server of its own, and returns once the server answers, with its process
# id in `jack_pid`. Returns 1 with the server's log on standard error when it does not answer within
# 15 s, or at once when it runs in a test without the JACK lock.
jack_start()
{
    if [ "${QL_JACK_LOCK:-}" = none ]; then
        echo "this test starts a JACK server without CTest's lock \"jack-server\": give it the lock" \
             "(tests/support/jack-server-tests.txt, tests/CMakeLists.txt)" >&2
        return 1
    fi
    jack_name="$1" jack_log="$2"
    shift 2
    jack_options=("$@")
    [ ${#jack_options[@]} -gt 0 ] || jack_options=(-r 48000 -p 512)
    export JACK_DEFAULT_SERVER="$jack_name" JACK_NO_START_SERVER=1
    jack_launch
}

jack_launch()
{
    jackd -n "$jack_name" --no-realtime -d dummy "${jack_options[@]}" >> "$jack_log" 2>&1 &
    jack_pid=$!
    local _
    for _ in $(seq 150); do
        [ "$(jack_wait -s "$jack_name" -c 2> /dev/null)" = running ] && return 0
        kill -0 "$jack_pid" 2> /dev/null || break
        sleep 0.1
    done
    if grep -q "Too many servers" "$jack_log" 2> /dev/null; then
        echo "JACK's registry of 8 servers is full of servers that did not end cleanly; with no JACK server" \
             "running, remove /dev/shm/jack-shm-registry to empty it" >&2
    fi
    cat "$jack_log" >&2
    echo "the JACK server $jack_name did not start" >&2
    jack_stop
    return 1
}

# Waits up to $2 seconds (10 by default) for the child process $1 to end; its exit status in
# `ended_status`. Returns 1 if it is still running.
wait_for_end()
{
    local pid="$1" tenths=$((${2:-10} * 10)) _
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2> /dev/null && return 1
    ended_status=0
    wait "$pid" 2> /dev/null || ended_status=$?
    return 0
}

# stop_application PID: asks the application to quit as Ctrl+C in its terminal would (SIGINT, which
# the framework turns into a normal quit: it leaves JACK as a client should), then SIGTERM, and kills
# it only if it hangs. Returns once it has ended.
stop_application()
{
    local pid="$1" signal
    [ -n "$pid" ] || return 0
    for signal in INT TERM KILL; do
        kill -0 "$pid" 2> /dev/null || break
        kill -s "$signal" "$pid" 2> /dev/null || true
        wait_for_end "$pid" 10 && return 0
    done
    wait "$pid" 2> /dev/null || true
}

# jack_stop: ends the server that jack_start started, after its clients have gone.
jack_stop()
{
    [ -n "${jack_pid:-}" ] || return 0
    local pid="$jack_pid" clean=0
    jack_pid=""
    if kill -0 "$pid" 2> /dev/null; then
        kill -TERM "$pid" 2> /dev/null || true
        if wait_for_end "$pid" 10; then
            [ "$ended_status" = 0 ] && clean=1
        else
            kill -KILL "$pid" 2> /dev/null || true
            wait "$pid" 2> /dev/null || true
            ended_status=killed
        fi
    else
        ended_status=0
        wait "$pid" 2> /dev/null || ended_status=$?
        # A server that ended on its own before we asked did not end cleanly, whatever its status.
    fi
    [ $clean = 1 ] && return 0
    echo "the JACK server $jack_name ended uncleanly (status $ended_status); freeing its registry entry" >&2
    jackd -n "$jack_name" --no-realtime -d dummy "${jack_options[@]}" >> "$jack_log" 2>&1 &
    pid=$!
    local _
    for _ in $(seq 150); do
        [ "$(jack_wait -s "$jack_name" -c 2> /dev/null)" = running ] && break
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2> /dev/null || true
    wait_for_end "$pid" 10 || { kill -KILL "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; }
    return 0
}
