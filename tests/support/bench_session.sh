#!/usr/bin/env bash
# The application benchmarks' session (bench/application-session.sh, over scripts/jack-server.sh):
#   - start_jack returns once the server answers, so the application finds it at its start;
#   - the session's end stops the application before the server, and the server on SIGTERM: it
#     exits with status 0 and its entry in JACK's machine-wide registry of eight servers is gone;
#   - a server that died by a signal (as one did of SIGPIPE) is cleaned up too: its entry is freed;
#   - require_on_jack refuses, with no figure, an application that is not on the server.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in jackd jack_wait jack_lsp jack_midi_dump; do
    command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
registry=/dev/shm/jack-shm-registry

# Each case in a shell of its own, which sources the session as a benchmark does.
session()
{
    bash -c "set -euo pipefail; source '$here/../../bench/application-session.sh'; make_work_folder; $1" 2>&1
}

# In the registry: the server's name is in it while its entry is held.
registered() { [ -f "$registry" ] && grep -qaF ":$1:" "$registry"; }

out=$(session '
    start_jack answer
    [ "$(jack_wait -c 2> /dev/null)" = running ] || { echo "start_jack returned before the server answered"; exit 1; }
    echo "server $JACK_DEFAULT_SERVER"
    # A client of the server, as the application is one, stopped by the session before the server.
    jack_midi_dump client > /dev/null 2>&1 &
    app_pid=$!
    for _ in $(seq 100); do jack_lsp 2> /dev/null | grep -q "^client:" && break; sleep 0.1; done
    jack_lsp | grep -q "^client:" || { echo "the client did not join; the JACK server wrote:"; cat "$work/jackd.log"; exit 1; }
    end_session
    trap - EXIT
    echo "server status $ended_status"')
status=$?
name=$(sed -n 's/^server //p' <<< "$out")
[ $status -eq 0 ] || { echo "$out"; exit 1; }
grep -qx "server status 0" <<< "$out" || { echo "$out"; echo "the server did not end cleanly after its client"; exit 1; }
registered "$name" && { echo "$out"; echo "the server $name is still in JACK's registry"; exit 1; }

out=$(session '
    start_jack killed
    echo "server $JACK_DEFAULT_SERVER"
    kill -KILL "$jack_pid"
    sleep 0.2')
name=$(sed -n 's/^server //p' <<< "$out")
[ -n "$name" ] || { echo "$out"; exit 1; }
registered "$name" && { echo "$out"; echo "the killed server $name was left in JACK's registry"; exit 1; }

out=$(session '
    start_jack offjack
    # An application that runs but never joins the server; it quits on SIGINT as the real one does.
    python3 -c "import signal, sys, time; signal.signal(signal.SIGINT, lambda *_: sys.exit(0)); time.sleep(30)" \
        > "$work/app.log" 2>&1 &
    app_pid=$!
    require_on_jack "$app_pid" "$work/app.log" 1
    echo "a figure"')
status=$?
[ $status -ne 0 ] || { echo "$out"; echo "an application off JACK was measured"; exit 1; }
grep -q "a figure" <<< "$out" && { echo "$out"; echo "a figure was printed"; exit 1; }
grep -q "is not on the JACK server .*: no figure" <<< "$out" || { echo "$out"; echo "the refusal does not say why"; exit 1; }
echo "the server answers before the application starts, ends cleanly after it, is freed after a crash, and an application off JACK gets no figure"
