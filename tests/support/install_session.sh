#!/usr/bin/env bash
# Installs the build folder's artefacts with scripts/install.sh as `make install` does, in a fresh
# home or under a staging folder, checks that each lands where its reader finds it, and uninstalls:
#   user     - for one user: the desktop entry is valid and starts the installed application, which
#              maps the installed samples pack; lv2ls lists the plug-in from ~/.lv2; installing again
#              replaces the old files; uninstalling removes exactly what the manifest lists and keeps
#              the user's settings, presets and styles and everything else that was there
#   system   - PREFIX=/usr/local under DESTDIR: the system's places; uninstalling leaves the staging
#              folder as it was before
#   refusals - another PREFIX, a system install by a user who may not write there, and a manifest
#              that names files outside the install's places (or parent folders) are refused and
#              change nothing
# Usage: install_session.sh <build folder> <mode>
set -uo pipefail
build="$1"
mode="$2"
here="$(cd "$(dirname "$0")" && pwd)"
install_script="$here/../../scripts/install.sh"
[ -d "$build" ] || { echo "no build folder $build"; exit 1; }
[ -s "$build/Quellory.samples" ] || { echo "no samples pack in $build (scripts/build-pack.sh $build): skipped"; exit 77; }
for tool in lv2ls desktop-file-validate xdotool; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/packages.txt)"; exit 1; }
done

work=$(mktemp -d)
app_pid=""
finish()
{
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null
    wait 2> /dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "$*"; for f in "$work"/*.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }
uri="https://quellory.app/lv2/midi"
desktop_id=app.quellory.Quellory

# Every path below a folder, one a line, the folder's own name left off.
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }

# A manifest's entries as paths relative to a base folder ($2), one a line.
manifest_paths() { sed -e 's/^[a-z]* //' -e "s|^$2/||" "$1"; }

# What uninstalling must leave: the listing before, less the files the manifest names and less the
# folders it names that nothing else is left in.
expected_after_uninstall() # listing before, manifest paths
{
    python3 - "$1" "$2" << 'EOF'
import sys
before = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
installed = set(l.rstrip("\n") for l in open(sys.argv[2]) if l.strip())
left = set(p for p in before if p not in installed)
# A folder of the manifest stays while something that was not installed is inside it.
for p in sorted(set(before) & installed, key=len, reverse=True):
    if any(q.startswith(p + "/") for q in left):
        left.add(p)
print("\n".join(sorted(left, key=lambda s: s.encode())))
EOF
}

lv2_lists() { LV2_PATH="$1" lv2ls 2> /dev/null | grep -qx "$uri"; }

# The Exec line of a desktop entry, unquoted as a launcher does, for a single quoted path.
exec_of() { sed -n 's/^Exec="\(.*\)"$/\1/p' "$1" | sed -e 's/\\\\/\\/g' -e 's/\\\(["`$\\]\)/\1/g' -e 's/%%/%/g'; }

case "$mode" in
user)
    home="$work/home"
    mkdir -p "$home"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
    unset PREFIX DESTDIR LV2_PATH
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    # What a user has before installing: settings, a preset, a style, another program and plug-in.
    mkdir -p "$XDG_CONFIG_HOME/Quellory/Presets/Kestrane" "$XDG_CONFIG_HOME/Quellory/Styles" \
        "$home/.local/bin" "$home/.lv2/other.lv2"
    echo '<?xml version="1.0"?><PROPERTIES><VALUE name="guideSeen" val="1"/></PROPERTIES>' \
        > "$XDG_CONFIG_HOME/Quellory/Quellory preferences.settings"
    echo mine > "$XDG_CONFIG_HOME/Quellory/Presets/Kestrane/Mine.aupreset"
    echo mine > "$XDG_CONFIG_HOME/Quellory/Styles/Mine.qlstyle"
    printf '#!/bin/sh\n' > "$home/.local/bin/other" && chmod +x "$home/.local/bin/other"
    echo other > "$home/.lv2/other.lv2/manifest.ttl"

    bash "$install_script" install "$build" > "$work/install.txt" 2>&1 || fail "install failed"
    manifest="$XDG_DATA_HOME/Quellory/installed-files.txt"
    [ -s "$manifest" ] || fail "no manifest at $manifest"
    pack="$XDG_DATA_HOME/Quellory/Quellory.samples"
    entry="$XDG_DATA_HOME/applications/$desktop_id.desktop"
    for path in "$home/.local/bin/Quellory" "$pack" "$entry" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/$desktop_id.svg" \
        "$home/.lv2/Quellory MIDI.lv2/manifest.ttl" "$home/.vst3/Quellory MIDI.vst3/Contents/x86_64-linux/Quellory MIDI.so"; do
        [ -f "$path" ] || fail "not installed: $path"
        grep -qxF "file $path" "$manifest" || fail "not in the manifest: $path"
    done
    [ -x "$home/.local/bin/Quellory" ] || fail "the installed application is not executable"
    cmp -s "$pack" "$build/Quellory.samples" || fail "the installed samples pack differs from the built one"
    desktop-file-validate "$entry" > "$work/validate.txt" 2>&1 || fail "the desktop entry is not valid"
    grep -qx "Icon=$desktop_id" "$entry" || fail "the desktop entry does not name the installed icon"
    program=$(exec_of "$entry")
    [ "$program" = "$home/.local/bin/Quellory" ] || fail "the desktop entry starts '$program'"

    # Hosts: lilv's default path (no LV2_PATH) includes ~/.lv2, and ~/.lv2 alone holds the plug-in.
    lv2ls 2> /dev/null | grep -qx "$uri" || { lv2ls > "$work/lv2ls.txt" 2>&1; fail "lv2ls does not list $uri"; }
    lv2_lists "$home/.lv2" || fail "lv2ls does not list $uri in ~/.lv2"

    # The application as the menu starts it, from the home folder, with no sound device: it finds
    # and maps the installed pack, then quits by itself.
    [ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    (cd "$home" && JACK_DEFAULT_SERVER="quellory-none-$$" JACK_NO_START_SERVER=1 QL_QUIT_AFTER=4 \
        exec "$program" > "$work/app.txt" 2>&1) &
    app_pid=$!
    mapped=0
    for _ in $(seq 600); do
        grep -qF " $pack" "/proc/$app_pid/maps" 2> /dev/null && { mapped=1; break; }
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.2
    done
    [ $mapped = 1 ] || fail "the installed application did not map its samples pack at $pack"
    # Docks match its windows to the entry by their class.
    class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    matched=0
    for _ in $(seq 200); do
        [ -n "$(xdotool search --all --pid "$app_pid" --class "^$class\$" 2> /dev/null)" ] && { matched=1; break; }
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    [ $matched = 1 ] || fail "no window of the installed application has the class '$class' its desktop entry names"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ $status -eq 0 ] || fail "the installed application exited with $status"

    # Installing again replaces the old files: a stale file in the bundle goes, the files are the new ones.
    echo stale > "$home/.lv2/Quellory MIDI.lv2/stale.ttl"
    echo stale > "$home/.local/bin/Quellory"
    bash "$install_script" install "$build" > "$work/install-again.txt" 2>&1 || fail "installing again failed"
    [ ! -e "$home/.lv2/Quellory MIDI.lv2/stale.ttl" ] || fail "installing again left a stale file in the LV2 bundle"
    cmp -s "$home/.local/bin/Quellory" "$(find "$build" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)" \
        || fail "installing again did not replace the application"
    [ "$(sort "$manifest" | uniq -d)" = "" ] || fail "the manifest lists a path twice"

    listing "$home" > "$work/before.list"
    manifest_paths "$manifest" "$home" > "$work/installed.list"
    echo ".local/share/Quellory/installed-files.txt" >> "$work/installed.list"
    expected_after_uninstall "$work/before.list" "$work/installed.list" > "$work/expected.list"
    bash "$install_script" uninstall > "$work/uninstall.txt" 2>&1 || fail "uninstall failed"
    listing "$home" > "$work/after.list"
    diff "$work/expected.list" "$work/after.list" > "$work/difference.txt" || fail "uninstall did not remove exactly what was installed"
    for kept in ".config/Quellory/Presets/Kestrane/Mine.aupreset" ".config/Quellory/Styles/Mine.qlstyle" \
        ".config/Quellory/Quellory preferences.settings" ".local/bin/other" ".lv2/other.lv2/manifest.ttl"; do
        [ -e "$home/$kept" ] || fail "uninstall removed $kept, which was not installed"
    done
    lv2_lists "$home/.lv2" && fail "lv2ls still lists $uri after uninstall"
    echo "installed for one user where the menu, the program and LV2 hosts find it; uninstalled exactly that"
    ;;
system)
    stage="$work/stage"
    mkdir -p "$stage/usr/local/bin" "$stage/usr/local/lib/lv2/other.lv2" "$stage/usr/local/share/applications"
    printf '#!/bin/sh\n' > "$stage/usr/local/bin/other"
    echo other > "$stage/usr/local/lib/lv2/other.lv2/manifest.ttl"
    echo "[Desktop Entry]" > "$stage/usr/local/share/applications/other.desktop"
    listing "$stage" > "$work/before.list"
    export HOME="$work/home"
    mkdir -p "$HOME"
    PREFIX=/usr/local DESTDIR="$stage" bash "$install_script" install "$build" > "$work/install.txt" 2>&1 || fail "install failed"
    for path in bin/Quellory share/Quellory/Quellory.samples "share/applications/$desktop_id.desktop" \
        "share/icons/hicolor/scalable/apps/$desktop_id.svg" "lib/lv2/Quellory MIDI.lv2/manifest.ttl" \
        "lib/vst3/Quellory MIDI.vst3/Contents/x86_64-linux/Quellory MIDI.so"; do
        [ -f "$stage/usr/local/$path" ] || fail "not installed: /usr/local/$path"
    done
    manifest="$stage/usr/local/share/Quellory/installed-files.txt"
    grep -qx "file /usr/local/bin/Quellory" "$manifest" || fail "the manifest does not name the final places"
    grep -q "$stage" "$manifest" && fail "the manifest names the staging folder"
    entry="$stage/usr/local/share/applications/$desktop_id.desktop"
    desktop-file-validate "$entry" > "$work/validate.txt" 2>&1 || fail "the desktop entry is not valid"
    [ "$(exec_of "$entry")" = /usr/local/bin/Quellory ] || fail "the desktop entry does not start /usr/local/bin/Quellory"
    lv2_lists "$stage/usr/local/lib/lv2" || fail "lv2ls does not list $uri in lib/lv2"
    [ -z "$(ls -A "$HOME")" ] || fail "a system install wrote into the home folder"
    PREFIX=/usr/local DESTDIR="$stage" bash "$install_script" uninstall > "$work/uninstall.txt" 2>&1 || fail "uninstall failed"
    listing "$stage" > "$work/after.list"
    diff "$work/before.list" "$work/after.list" > "$work/difference.txt" || fail "uninstall did not leave the system as it was"
    echo "installed under /usr/local in the system's places; uninstalled exactly that"
    ;;
refusals)
    export HOME="$work/home"
    mkdir -p "$HOME"
    unset XDG_DATA_HOME
    stage="$work/stage"
    mkdir -p "$stage"
    for prefix in /opt/quellory /usr/local/quellory /home; do
        PREFIX="$prefix" DESTDIR="$stage" bash "$install_script" install "$build" > "$work/refused.txt" 2>&1 \
            && fail "PREFIX=$prefix was not refused"
        grep -q "refused" "$work/refused.txt" || fail "PREFIX=$prefix was refused without saying why"
        [ -z "$(ls -A "$stage")$(ls -A "$HOME")" ] || fail "PREFIX=$prefix wrote files"
    done
    # A system install by a user who may not write there says that it needs root, and writes nothing.
    if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
        chmod 755 "$work" "$stage"
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent PREFIX=/usr/local DESTDIR="$stage" \
            bash "$install_script" install "$build" > "$work/refused.txt" 2>&1 && fail "a user who may not write there installed"
        grep -q "needs root (sudo make install PREFIX=/usr/local)" "$work/refused.txt" || fail "the refusal does not say that it needs root"
        [ -z "$(ls -A "$stage")" ] || fail "the refused install wrote files"
    fi
    bash "$install_script" install "$build" > "$work/install.txt" 2>&1 || fail "install failed"
    manifest="$HOME/.local/share/Quellory/installed-files.txt"
    cp "$manifest" "$work/manifest"
    mkdir -p "$HOME/.config/Quellory" && echo mine > "$HOME/.config/Quellory/Quellory.settings"
    listing "$HOME" > "$work/before.list"
    for foreign in "file $HOME/.config/Quellory/Quellory.settings" "file $HOME/.local/share/../../.config/Quellory/Quellory.settings" \
        "dir $HOME" "file $HOME/.lv2" "file /etc/hostname" "dir $HOME/.local/bin/../../.config" "erase $HOME/.lv2/x"; do
        { cat "$work/manifest"; echo "$foreign"; } > "$manifest"
        bash "$install_script" uninstall > "$work/refused.txt" 2>&1 && fail "a manifest naming '$foreign' was not refused"
        grep -q "nothing removed" "$work/refused.txt" || fail "the refusal of '$foreign' does not say that nothing was removed"
        listing "$HOME" > "$work/after.list"
        diff "$work/before.list" "$work/after.list" > "$work/difference.txt" || fail "a refused uninstall ('$foreign') removed files"
    done
    cp "$work/manifest" "$manifest"
    bash "$install_script" uninstall > "$work/uninstall.txt" 2>&1 || fail "uninstall failed"
    [ "$(listing "$HOME")" = "$(printf '.config\n.config/Quellory\n.config/Quellory/Quellory.settings')" ] \
        || { listing "$HOME" > "$work/left.txt"; fail "uninstall left files"; }
    echo "refused other prefixes and manifests naming what an install does not write"
    ;;
*)
    echo "unknown mode $mode"; exit 1 ;;
esac
