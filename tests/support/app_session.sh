#!/usr/bin/env bash
# Runs the built application the way a user's session would, under the test display with a fresh
# home, and checks one behaviour of the application object and its window:
#   jack      - on a private JACK server (dummy backend) with QL_DIAG, QL_AUTOPLAY and QL_QUIT_AFTER:
#               it plays, writes the audio log, shows no warning and quits by itself
#   silent    - without any audio device: the no-audio warning comes once; without QL_DIAG no log
#   second    - a second start while one runs hands over to the first and ends at once
#   dialogs   - without any audio device, quits by itself while the settings dialog that the no-audio
#               warning opens is still open: the exit is clean
#   quitkey   - on a private JACK server, Ctrl+Q saves the state and quits, as the close button does
#   quitmenu  - the same through the menu bar: the File menu's last item
#   takediscard - on a private JACK server, a take recorded with Ctrl+R whose save is cancelled:
#               Ctrl+Q asks whether to save it, Escape stays; the window's close button asks again,
#               "Don't save" removes the take's files and quits
#   takesave  - the same take: Ctrl+Q, "Save", the save dialog's Return saves it and the program quits
#   takeunattended - the same take left unsaved: QL_QUIT_AFTER quits without asking, as before
# A screenshot of the window goes to $QL_TEST_OUTPUT when that is set.
set -uo pipefail
app="$1"
mode="$2"
[ -x "$app" ] || { echo "no application at $app"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

source "$(dirname "$0")/../../scripts/jack-server.sh"

home=$(mktemp -d)
pids=() apps=()
jack_pid=""
# The applications first, each waited for, then the JACK server: a server stopped while its client
# goes can die of SIGPIPE and leave its entry in JACK's registry of eight servers for good.
finish()
{
    for pid in "${apps[@]}"; do
        stop_application "$pid"
    done
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    jack_stop
    wait 2> /dev/null
    rm -rf "$home"
}
trap finish EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# As in run_app.sh: what Xlib keeps cannot be traced once JUCE has unloaded it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset QL_DIAG QL_AUTOPLAY QL_QUIT_AFTER
log="$XDG_STATE_HOME/Quellory/Quellory audio.log"

fail() { echo "$*"; for f in "$home"/*.txt; do echo "--- $f"; cat "$f"; done; [ -f "$log" ] && { echo "--- audio log"; cat "$log"; }; exit 1; }

# Ends a background application that has not quit by itself after two minutes.
limit()
{
    (sleep 120; kill "$1" 2> /dev/null) > /dev/null 2>&1 &
    pids+=($!)
}

# The window of a process, once it is mapped.
window_of()
{
    for _ in $(seq 200); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name '^Quellory$' 2> /dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The application's visible windows whose name matches (its own name when none is given), and those
# named after it, widest last: the main window (whose id changes while it is set up) and the alerts
# and questions in front of it. Both read app_pid when called.
shown() { xdotool search --all --onlyvisible --pid $app_pid --name "${1:-^Quellory\$}" 2> /dev/null; }
by_width()
{
    for w in $(shown '^Quellory$'); do
        echo "$(xdotool getwindowgeometry --shell "$w" 2> /dev/null | sed -n 's/^WIDTH=//p') $w"
    done | sort -n | cut -d' ' -f2
}

# The application ends within 20 s of what made it quit, with status 0 and its state saved.
ended_cleanly()
{
    for _ in $(seq 100); do
        kill -0 $app_pid 2> /dev/null || break
        sleep 0.2
    done
    kill -0 $app_pid 2> /dev/null && fail "still running 20 s after $1"
    wait $app_pid
    status=$?
    [ $status -eq 0 ] || fail "the application exited with $status"
    grep -q filterState "$settings" || fail "the state was not saved on quitting"
}

screenshot()
{
    [ -n "${QL_TEST_OUTPUT:-}" ] || return 0
    mkdir -p "$QL_TEST_OUTPUT"
    # The whole screen: the window's id changes while it is set up, and its alerts are windows of their own.
    timeout 20 import -window root "$QL_TEST_OUTPUT/application-$mode.png" 2> /dev/null || echo "no screenshot"
}

case "$mode" in
jack)
    command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 77; }
    # The application starts once the server answers: before that it would find no JACK at all.
    jack_start "quellory-app-$$" "$home/jackd.txt" || fail "the JACK server did not start"
    # Not under `timeout`: the window is found by the application's own process id. The exit trap
    # ends it should it hang.
    QL_DIAG=1 QL_AUTOPLAY=1 QL_QUIT_AFTER=6 "$app" > "$home/app.txt" 2>&1 &
    app_pid=$!
    apps+=($app_pid)
    limit $app_pid
    if id=$(window_of $app_pid); then
        sleep 2
        screenshot
        # Our client on the server goes by the application's name.
        clients=$(jack_lsp 2> /dev/null)
        grep -q '^Quellory:' <<< "$clients" || fail "no JACK client named Quellory: $clients"
    fi
    wait $app_pid
    status=$?
    [ $status -eq 0 ] || fail "the application exited with $status"
    [ -f "$log" ] || fail "no audio log at $log"
    [ "$(grep -c '^types:' "$log")" -eq 1 ] || fail "not one header line"
    grep '^types:' "$log" | grep -q 'JACK (' || fail "the header does not list JACK"
    grep -q '^second .* | type JACK | device .* | playing yes | rate 48000 | buffer 512 | outputs 2 | blocks [0-9]* | peak ' "$log" \
        || fail "no status line of a playing JACK device"
    grep -q 'warning: no audio' "$log" && fail "the no-audio warning came although audio ran"
    seconds=$(grep -c '^second ' "$log")
    [ "$seconds" -ge 8 ] && [ "$seconds" -le 30 ] || fail "$seconds status lines"
    # Blocks move from line to line of the window's series.
    first=$(grep '^second 2 ' "$log" | tail -n 1 | sed 's/.*blocks \([0-9]*\).*/\1/')
    last=$(grep '^second 5 ' "$log" | tail -n 1 | sed 's/.*blocks \([0-9]*\).*/\1/')
    [ "${last:-0}" -gt "${first:-0}" ] || fail "the block counter stood still ($first, $last)"
    echo "played on JACK, wrote the audio log and quit by itself"
    ;;
silent)
    export JACK_DEFAULT_SERVER="quellory-none-$$"
    export JACK_NO_START_SERVER=1
    QL_DIAG=1 QL_QUIT_AFTER=7 timeout 120 "$app" > "$home/app.txt" 2>&1
    status=$?
    [ $status -eq 0 ] || fail "the application exited with $status"
    [ "$(grep -c 'warning: no audio' "$log")" -eq 1 ] || fail "the no-audio warning did not come exactly once"
    grep -q '^second 2 .*device none' "$log" || fail "no status line without a device"
    rm -f "$log"
    QL_QUIT_AFTER=2 timeout 120 "$app" > "$home/app2.txt" 2>&1
    [ ! -e "$log" ] || fail "a log without QL_DIAG"
    echo "warned once without audio, and wrote no log without QL_DIAG"
    ;;
second)
    QL_QUIT_AFTER=12 "$app" > "$home/first.txt" 2>&1 &
    first_pid=$!
    apps+=($first_pid)
    limit $first_pid
    window_of $first_pid > /dev/null || fail "the first start showed no window"
    start=$(date +%s)
    QL_QUIT_AFTER=60 timeout 30 "$app" > "$home/second.txt" 2>&1
    status=$?
    took=$(($(date +%s) - start))
    [ $status -eq 0 ] || fail "the second start exited with $status"
    [ $took -le 10 ] || fail "the second start took $took s to end"
    grep -q "already running" "$home/second.txt" || fail "the second start did not say why it ended"
    kill -0 $first_pid 2> /dev/null || fail "the first start is gone"
    wait $first_pid
    status=$?
    [ $status -eq 0 ] || fail "the first start exited with $status"
    echo "the second start handed over to the first and ended"
    ;;
dialogs)
    export JACK_DEFAULT_SERVER="quellory-none-$$"
    export JACK_NO_START_SERVER=1
    QL_QUIT_AFTER=15 "$app" > "$home/app.txt" 2>&1 &
    app_pid=$!
    apps+=($app_pid)
    limit $app_pid
    window_of $app_pid > /dev/null || fail "the application showed no window"
    # The missing samples alert comes first, then the no-audio warning, whose one button (Return) opens
    # the framework's settings dialog.
    settings_dialog='^Audio/MIDI Settings$'
    for _ in $(seq 60); do
        kill -0 $app_pid 2> /dev/null || break
        [ -n "$(shown "$settings_dialog")" ] && break
        alert=$(by_width | head -n -1 | head -n 1)
        [ -n "$alert" ] && xdotool key --window "$alert" Return 2> /dev/null
        sleep 0.5
    done
    [ -n "$(shown "$settings_dialog")" ] || fail "the no-audio warning did not open the settings dialog"
    screenshot
    wait $app_pid
    status=$?
    [ $status -eq 0 ] || fail "the application exited with $status"
    grep -q 'ERROR: AddressSanitizer' "$home/app.txt" && fail "the exit was not clean"
    echo "quit by itself with the settings dialog open and exited cleanly"
    ;;
quitkey|quitmenu)
    command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 77; }
    # Through jack_start, as in the jack mode: the server answers before the application starts, and
    # the application ends before it, so that neither is stopped while the other goes.
    jack_start "quellory-quit-$$" "$home/jackd.txt" || fail "the JACK server did not start"
    settings="$XDG_CONFIG_HOME/Quellory/Quellory.settings"
    "$app" > "$home/app.txt" 2>&1 &
    app_pid=$!
    apps+=($app_pid)
    limit $app_pid
    window_of $app_pid > /dev/null || fail "the application showed no window"
    # Any alert (the missing samples pack's) in front of the main window is answered first.
    sleep 2
    for _ in $(seq 10); do
        alert=$(by_width | head -n -1 | head -n 1)
        [ -z "$alert" ] && break
        xdotool key --window "$alert" Return 2> /dev/null
        sleep 0.5
    done
    main=$(by_width | tail -n 1)
    grep -q filterState "$settings" 2> /dev/null && fail "the state was saved before quitting"
    if [ "$mode" = quitkey ]; then
        # A click on the header's empty middle gives the panel the keys.
        xdotool windowfocus --sync "$main" mousemove --window "$main" 700 60 click 1 sleep 0.5 key ctrl+q
    else
        # The menu bar's first title, then the last item of its menu, at the foot of the menu's window.
        xdotool windowfocus --sync "$main" mousemove --window "$main" 20 10 click 1
        menu=
        for _ in $(seq 50); do
            # The tallest window named "menu": the File menu itself.
            menu=$(for w in $(xdotool search --all --onlyvisible --pid $app_pid --name '^menu$' 2> /dev/null); do
                echo "$(xdotool getwindowgeometry --shell "$w" 2> /dev/null | sed -n 's/^HEIGHT=//p') $w"
            done | sort -n | tail -n 1 | cut -d' ' -f2)
            [ -n "$menu" ] && break
            sleep 0.1
        done
        [ -n "$menu" ] || fail "the menu bar's File menu did not open"
        sleep 1
        screenshot
        # The menu takes a click on an item the pointer has moved onto (it ignores clicks at first).
        height=$(xdotool getwindowgeometry --shell "$menu" | sed -n 's/^HEIGHT=//p')
        xdotool mousemove --window "$menu" 40 $((height - 12)) sleep 0.3 mousemove --window "$menu" 44 $((height - 10)) sleep 0.5 click 1
    fi
    ended_cleanly "the quit"
    echo "quit through $mode and saved its state"
    ;;
takediscard|takesave|takeunattended)
    command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 77; }
    jack_start "quellory-take-$$" "$home/jackd.txt" || fail "the JACK server did not start"
    settings="$XDG_CONFIG_HOME/Quellory/Quellory.settings"
    takes="$XDG_CACHE_HOME/Quellory/Takes"
    take_files() { find "$takes" -name '*.wav' 2> /dev/null | wc -l; }
    # The framework looks the window manager's atoms up only if they exist, and a display without a
    # window manager has none: then its windows offer no close button. A client that makes them and
    # stays connected (the server would forget them with its last client) stands in for one.
    python3 - << 'PY' &
import ctypes, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW"):
    x.XInternAtom(d, name, 0)
x.XFlush(d)
time.sleep(300)
PY
    pids+=($!)
    sleep 0.5
    if [ "$mode" = takeunattended ]; then
        QL_QUIT_AFTER=45 "$app" > "$home/app.txt" 2>&1 &
    else
        "$app" > "$home/app.txt" 2>&1 &
    fi
    app_pid=$!
    apps+=($app_pid)
    limit $app_pid
    window_of $app_pid > /dev/null || fail "the application showed no window"
    in_front() { by_width | head -n -1 | head -n 1; }
    save_dialog() { shown '^Save recording'; }
    wait_for() # a command that prints a window id; up to 20 s
    {
        local found
        for _ in $(seq 200); do
            found=$("$@")
            [ -n "$found" ] && { echo "$found"; return 0; }
            sleep 0.1
        done
        return 1
    }
    # The window's close button, as a window manager reports a click on it.
    close_window()
    {
        python3 - "$1" << 'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = int(sys.argv[1])
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
    }
    sleep 2
    for _ in $(seq 10); do
        alert=$(in_front)
        [ -z "$alert" ] && break
        xdotool key --window "$alert" Return 2> /dev/null
        sleep 0.5
    done
    main=$(by_width | tail -n 1)

    # A take of two seconds (Ctrl+R starts and stops it); its save, offered after its tail, is
    # cancelled with the dialog's Cancel button (its file name box keeps Escape for itself), which
    # sits 145 and 25 pixels inside the dialog's bottom right corner.
    xdotool windowfocus --sync "$main" mousemove --window "$main" 700 60 click 1 sleep 0.5 key ctrl+r sleep 2 key ctrl+r
    dialog=$(wait_for save_dialog) || fail "no save dialog after the take"
    [ "$(take_files)" -eq 5 ] || fail "$(take_files) take files instead of the mix and four stems"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog" | grep -E '^(WIDTH|HEIGHT)=')"
    xdotool mousemove --window "$dialog" $((WIDTH - 145)) $((HEIGHT - 25)) sleep 0.3 click 1
    for _ in $(seq 50); do
        [ -z "$(save_dialog)" ] && break
        sleep 0.1
    done
    [ -z "$(save_dialog)" ] || fail "the save dialog did not close"
    [ "$(take_files)" -eq 5 ] || fail "the take's files went when its save was cancelled"
    sleep 1

    case "$mode" in
    takeunattended)
        # Nothing is asked: the run ends by itself, and the unsaved take goes with it.
        while kill -0 $app_pid 2> /dev/null; do
            [ -n "$(in_front)" ] && { screenshot; fail "an unattended quit asked a question"; }
            sleep 0.2
        done
        ;;
    takediscard)
        xdotool windowfocus --sync "$main" mousemove --window "$main" 700 60 click 1 sleep 0.5 key ctrl+q
        question=$(wait_for in_front) || fail "Ctrl+Q did not ask about the unsaved take"
        screenshot
        xdotool key --window "$question" Escape
        sleep 2
        kill -0 $app_pid 2> /dev/null || fail "the program quit although the user cancelled"
        [ -z "$(in_front)" ] || fail "the question stayed open after Escape"
        [ "$(take_files)" -eq 5 ] || fail "the take's files went while the program stays"
        close_window "$main"
        question=$(wait_for in_front) || fail "the close button did not ask about the unsaved take"
        # "Don't save", by its first letter.
        xdotool key --window "$question" d
        ;;
    takesave)
        xdotool windowfocus --sync "$main" mousemove --window "$main" 700 60 click 1 sleep 0.5 key ctrl+q
        question=$(wait_for in_front) || fail "Ctrl+Q did not ask about the unsaved take"
        # "Save", by its first letter: the save dialog opens on the suggested file in the home folder
        # (there is no Desktop), and Return saves it there.
        xdotool key --window "$question" s
        dialog=$(wait_for save_dialog) || fail "\"Save\" offered no save dialog"
        kill -0 $app_pid 2> /dev/null || fail "the program quit before the take was saved"
        sleep 1
        xdotool key --window "$dialog" Return
        ;;
    esac

    ended_cleanly "the answer"
    [ "$(take_files)" -eq 0 ] || fail "the take's files are left behind"
    case "$mode" in
    takesave)
        saved=$(find "$home" -maxdepth 1 -name '*.wav' -size +100k | head -n 1)
        [ -n "$saved" ] || fail "the take was not saved in the home folder: $(ls -la "$home")"
        echo "asked before quitting, saved the take as $(basename "$saved") and quit" ;;
    takediscard) echo "asked before quitting, stayed on Cancel, discarded the take on \"Don't save\" and quit" ;;
    takeunattended) echo "quit after its time without asking, the unsaved take gone with it" ;;
    esac
    ;;
*)
    echo "unknown mode $mode"; exit 1 ;;
esac
