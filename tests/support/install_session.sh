#!/usr/bin/env bash
# Installs the build folder's artefacts with scripts/install.sh as `make install` does, in a fresh
# home or under a staging folder, checks that each lands where its reader finds it, and uninstalls:
#   user     - for one user: the desktop entry is valid and starts the installed application, which
#              maps the installed samples pack; lv2ls lists the plug-in from ~/.lv2; installing again
#              replaces the old files; uninstalling removes exactly what the manifest lists and keeps
#              the user's settings, presets and styles and everything else that was there
#   system   - PREFIX=/usr/local under DESTDIR: the system's places; uninstalling leaves the staging
#              folder as it was before
#   refusals - another PREFIX, a system install by a user who may not write there, an install by
#              root without PREFIX, and a manifest that names anything an install does not write
#              (another program's file, another plug-in's bundle, the user's data, parent folders)
#              are refused and change nothing
#   private  - the refusals again from a copy of the checkout and the build in a folder only root
#              may read (a clone in root's home, as in most containers)
# The installs for one user run as that user; as root, that is `nobody` (root without PREFIX is
# refused), from copies it may read wherever the checkout lives.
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
# Others may pass through, so that an unprivileged user reaches the copies and the homes made in it.
chmod 755 "$work"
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

# Each manifest made of the true one and one foreign entry is refused: the uninstall fails, says that
# nothing was removed, and removes nothing. The true manifest then uninstalls.
refuses_foreign() # folder to watch, manifest, uninstall command... -- entries...
{
    local folder="$1" manifest="$2" command=() foreign
    shift 2
    while [ "$1" != -- ]; do command+=("$1"); shift; done
    shift
    cp "$manifest" "$work/manifest"
    listing "$folder" > "$work/before.list"
    for foreign in "$@"; do
        { cat "$work/manifest"; echo "$foreign"; } > "$manifest"
        "${command[@]}" > "$work/refused.txt" 2>&1 && fail "a manifest naming '$foreign' was not refused"
        grep -q "nothing removed" "$work/refused.txt" || fail "the refusal of '$foreign' does not say that nothing was removed"
        listing "$folder" > "$work/after.list"
        diff "$work/before.list" "$work/after.list" > "$work/difference.txt" || fail "a refused uninstall ('$foreign') removed files"
    done
    cp "$work/manifest" "$manifest"
    "${command[@]}" > "$work/uninstall.txt" 2>&1 || fail "uninstall with the true manifest failed"
}

# A file or folder at a new place where others may read it: hard links to the files they may read
# already, copies of the others.
readable_file() # source, target
{
    [ $((0$(stat -c %a "$1") & 4)) != 0 ] && ln "$1" "$2" 2> /dev/null && return 0
    cp --preserve=mode "$1" "$2" && chmod a+rX "$2"
}
readable_copy() # source, target
{
    [ -d "$1" ] || { readable_file "$1" "$2"; return; }
    local relative
    while IFS= read -r -d '' relative; do
        if [ -d "$1/$relative" ]; then
            mkdir -p "$2/$relative" && chmod 755 "$2/$relative"
        else
            readable_file "$1/$relative" "$2/$relative"
        fi
    done < <(cd "$1" && find . \( -type d -o -type f \) -print0)
}

# What the installs for one user run as, and from where: as root, `nobody`, with the install script,
# the icon beside it and the build's artefacts copied where it may read them (a checkout in a home of
# mode 700 is closed to it); otherwise this user, from the checkout.
user_run=()
user_script="$install_script"
user_build="$build"
unprivileged()
{
    [ "$(id -u)" = 0 ] || return 0
    command -v setpriv > /dev/null || { echo "setpriv is missing (Debian package util-linux)"; exit 1; }
    user_run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    local tree="$work/tree" found
    # One by one: `mkdir -p -m` would give the folders above the last the mode of a private umask.
    mkdir -m 755 "$tree" "$tree/scripts" "$tree/standalone" "$tree/build" "$tree/build/Standalone" "$tree/build/LV2" "$tree/build/VST3"
    readable_copy "$install_script" "$tree/scripts/install.sh"
    readable_copy "$here/../../standalone/Quellory.svg" "$tree/standalone/Quellory.svg"
    found=$(find "$build" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)
    [ -n "$found" ] && readable_copy "$found" "$tree/build/Standalone/Quellory"
    found=$(find "$build" -type d -name "Quellory MIDI.lv2" -path '*/LV2/*' | head -n 1)
    [ -n "$found" ] && readable_copy "$found" "$tree/build/LV2/Quellory MIDI.lv2"
    found=$(find "$build" -type d -name "Quellory MIDI.vst3" -path '*/VST3/*' | head -n 1)
    [ -n "$found" ] && readable_copy "$found" "$tree/build/VST3/Quellory MIDI.vst3"
    for found in "$build/Quellory.samples" "$build/Quellory.samples.copyright"; do
        [ -f "$found" ] && readable_copy "$found" "$tree/build/$(basename "$found")"
    done
    user_script="$tree/scripts/install.sh"
    user_build="$tree/build"
    "${user_run[@]}" test -r "$user_script" || fail "nobody cannot read the copy at $user_script"
}

# Gives what this script made in a home to the user the installs run as.
hand_over() # home
{
    [ ${#user_run[@]} = 0 ] || chown -R nobody:nogroup "$1"
}

as_user() { "${user_run[@]}" "$@"; }

# The Exec line of a desktop entry, unquoted as a launcher does, for a single quoted path.
exec_of() { sed -n 's/^Exec="\(.*\)"$/\1/p' "$1" | sed -e 's/\\\\/\\/g' -e 's/\\\(["`$\\]\)/\1/g' -e 's/%%/%/g'; }

case "$mode" in
user)
    unprivileged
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
    hand_over "$home"

    as_user bash "$user_script" install "$user_build" > "$work/install.txt" 2>&1 || fail "install failed"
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
    hand_over "$home"
    as_user bash "$user_script" install "$user_build" > "$work/install-again.txt" 2>&1 || fail "installing again failed"
    [ ! -e "$home/.lv2/Quellory MIDI.lv2/stale.ttl" ] || fail "installing again left a stale file in the LV2 bundle"
    cmp -s "$home/.local/bin/Quellory" "$(find "$build" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)" \
        || fail "installing again did not replace the application"
    [ "$(sort "$manifest" | uniq -d)" = "" ] || fail "the manifest lists a path twice"

    listing "$home" > "$work/before.list"
    manifest_paths "$manifest" "$home" > "$work/installed.list"
    echo ".local/share/Quellory/installed-files.txt" >> "$work/installed.list"
    expected_after_uninstall "$work/before.list" "$work/installed.list" > "$work/expected.list"
    as_user bash "$user_script" uninstall > "$work/uninstall.txt" 2>&1 || fail "uninstall failed"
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
    unprivileged
    export HOME="$work/home"
    mkdir -p "$HOME"
    unset XDG_DATA_HOME PREFIX DESTDIR
    stage="$work/stage"
    mkdir -m 755 "$stage"
    for prefix in /opt/quellory /usr/local/quellory /home; do
        PREFIX="$prefix" DESTDIR="$stage" bash "$install_script" install "$build" > "$work/refused.txt" 2>&1 \
            && fail "PREFIX=$prefix was not refused"
        grep -q "refused" "$work/refused.txt" || fail "PREFIX=$prefix was refused without saying why"
        [ -z "$(ls -A "$stage")$(ls -A "$HOME")" ] || fail "PREFIX=$prefix wrote files"
    done
    # A system install by a user who may not write there says that it needs root, and writes nothing.
    if [ ${#user_run[@]} -gt 0 ]; then
        as_user env HOME=/nonexistent PREFIX=/usr/local DESTDIR="$stage" bash "$user_script" install "$user_build" \
            > "$work/refused.txt" 2>&1 && fail "a user who may not write there installed"
        grep -q "needs root (sudo make install PREFIX=/usr/local)" "$work/refused.txt" || fail "the refusal does not say that it needs root"
        [ -z "$(ls -A "$stage")" ] || fail "the refused install wrote files"
    fi

    # Root without PREFIX (sudo make install, whose HOME is root's; sudo -E make install, whose HOME is
    # the user's) is refused before anything is written, naming both ways that work. Another user
    # plays root in a user namespace of its own.
    as_root=()
    if [ "$(id -u)" != 0 ]; then
        unshare --map-root-user true 2> /dev/null && as_root=(unshare --map-root-user)
    fi
    if [ "$(id -u)" = 0 ] || [ ${#as_root[@]} -gt 0 ]; then
        mkdir -p "$work/root-home"
        for case in "sudo:$work/root-home" "sudo -E:$HOME"; do
            for action in check install; do
                HOME="${case#*:}" "${as_root[@]}" bash "$install_script" "$action" "$build" > "$work/refused.txt" 2>&1 \
                    && fail "root without PREFIX ($action, as under ${case%%:*}) was not refused"
                grep -q "sudo make install PREFIX=/usr/local" "$work/refused.txt" && grep -q "without sudo: make install" "$work/refused.txt" \
                    || fail "the refusal of root without PREFIX ($action, as under ${case%%:*}) does not say what to do instead"
                [ -z "$(ls -A "$work/root-home")$(ls -A "$HOME")" ] || fail "root without PREFIX ($action, as under ${case%%:*}) wrote files"
            done
        done
        HOME="$work/root-home" "${as_root[@]}" bash "$install_script" uninstall > "$work/uninstall.txt" 2>&1 \
            || fail "uninstalling as root with nothing installed failed"
        grep -q "sudo make uninstall PREFIX=/usr/local" "$work/uninstall.txt" || fail "uninstalling as root does not point to an install for everyone"
    fi

    # A manifest that names anything an install does not write is refused whole: it says that nothing
    # was removed, and nothing is. The user's other files are there before the install.
    for mine in .config/Quellory/Quellory.settings .local/share/keyrings/login.keyring .local/bin/other .lv2/other.lv2/manifest.ttl \
        ".lv2/Quellory MIDI.lv2.old/manifest.ttl" .vst3/Other.vst3/Contents/x86_64-linux/Other.so \
        .local/share/applications/other.desktop .local/share/icons/hicolor/scalable/apps/other.svg; do
        mkdir -p "$(dirname "$HOME/$mine")"
        echo mine > "$HOME/$mine"
    done
    listing "$HOME" > "$work/mine.list"
    hand_over "$HOME"
    as_user bash "$user_script" install "$user_build" > "$work/install.txt" 2>&1 || fail "install failed"
    manifest="$HOME/.local/share/Quellory/installed-files.txt"
    refuses_foreign "$HOME" "$manifest" as_user bash "$user_script" uninstall -- \
        "file $HOME/.config/Quellory/Quellory.settings" "file $HOME/.local/share/../../.config/Quellory/Quellory.settings" \
        "dir $HOME" "file $HOME/.lv2" "file /etc/hostname" "dir $HOME/.local/bin/../../.config" "erase $HOME/.lv2/x" \
        "file $HOME/.local/share/keyrings/login.keyring" "dir $HOME/.local/share/keyrings" "file $HOME/.local/bin/other" \
        "file $HOME/.lv2/other.lv2/manifest.ttl" "dir $HOME/.lv2/other.lv2" "file $HOME/.lv2/Quellory MIDI.lv2.old/manifest.ttl" \
        "file $HOME/.vst3/Other.vst3/Contents/x86_64-linux/Other.so" "file $HOME/.lv2/Quellory MIDI.lv2" \
        "file $HOME/.local/share/applications/other.desktop" "file $HOME/.local/share/icons/hicolor/scalable/apps/other.svg" \
        "file $HOME/.local/share/Quellory"
    listing "$HOME" > "$work/left.list"
    diff "$work/mine.list" "$work/left.list" > "$work/difference.txt" || fail "uninstall did not leave exactly the user's other files"

    # The same for the system's places, under a staging folder.
    stage="$work/system"
    mkdir -p "$stage/usr/local/bin" "$stage/usr/local/lib/lv2/other.lv2" "$stage/usr/local/share/applications" "$stage/usr/local/share/man"
    echo other > "$stage/usr/local/bin/other"
    echo other > "$stage/usr/local/lib/lv2/other.lv2/manifest.ttl"
    echo other > "$stage/usr/local/share/applications/other.desktop"
    listing "$stage" > "$work/mine.list"
    PREFIX=/usr/local DESTDIR="$stage" bash "$install_script" install "$build" > "$work/install.txt" 2>&1 || fail "the system install failed"
    refuses_foreign "$stage" "$stage/usr/local/share/Quellory/installed-files.txt" \
        env PREFIX=/usr/local DESTDIR="$stage" bash "$install_script" uninstall -- \
        "file /usr/local/bin/other" "file /usr/local/lib/lv2/other.lv2/manifest.ttl" "dir /usr/local/lib/lv2/other.lv2" \
        "file /usr/local/share/applications/other.desktop" "dir /usr/local/share/man" "dir /usr/local/share/applications/../man"
    listing "$stage" > "$work/left.list"
    diff "$work/mine.list" "$work/left.list" > "$work/difference.txt" || fail "the system uninstall did not leave exactly the other files"
    echo "refused other prefixes, root without PREFIX, and manifests naming what an install does not write"
    ;;
private)
    # Most containers run as root from a clone in root's home, of mode 700, which `nobody` cannot
    # enter: the refusals, run from such a copy, must not depend on reading it.
    [ "$(id -u)" = 0 ] || { echo "not root: the installs for one user run as this user: skipped"; exit 77; }
    command -v setpriv > /dev/null || { echo "setpriv is missing (Debian package util-linux)"; exit 1; }
    mkdir -m 700 "$work/private"
    clone="$work/private/clone"
    mkdir -p "$clone/scripts" "$clone/standalone" "$clone/tests/support" "$clone/build"
    cp "$install_script" "$clone/scripts/install.sh"
    cp "$here/install_session.sh" "$clone/tests/support/install_session.sh"
    cp "$here/../../standalone/Quellory.svg" "$clone/standalone/Quellory.svg"
    for found in "$(find "$build" -type f -name Quellory -perm -u+x -path '*Standalone*' | head -n 1)" \
        "$(find "$build" -type d -name "Quellory MIDI.lv2" -path '*/LV2/*' | head -n 1)" \
        "$(find "$build" -type d -name "Quellory MIDI.vst3" -path '*/VST3/*' | head -n 1)"; do
        [ -n "$found" ] || fail "the application and its plug-ins are not built in $build"
        mkdir -p "$clone/build/$(basename "$(dirname "$found")")"
        readable_copy "$found" "$clone/build/$(basename "$(dirname "$found")")/$(basename "$found")"
    done
    readable_copy "$build/Quellory.samples" "$clone/build/Quellory.samples"
    setpriv --reuid=nobody --regid=nogroup --clear-groups test -r "$clone/scripts/install.sh" \
        && fail "nobody can read the private copy at $clone"
    bash "$clone/tests/support/install_session.sh" "$clone/build" refusals > "$work/private.txt" 2>&1 \
        || fail "the refusals failed when run from a checkout only root may read"
    echo "the refusals ran from a checkout only root may read"
    ;;
*)
    echo "unknown mode $mode"; exit 1 ;;
esac
