#!/usr/bin/env bash
# `make install` and `make uninstall`: puts the built application, its samples pack, its desktop entry
# and icon, and the LV2 and VST3 bundles where the desktop, the program and plug-in hosts look for
# them, and takes them away again.
#
#   install.sh install <build folder>     # the artefacts of that build (make install: build/release)
#   install.sh uninstall
#   install.sh check                      # only whether PREFIX is allowed and its places writable
#
# PREFIX unset: for this user, without root: ~/.local/bin, $XDG_DATA_HOME (default ~/.local/share),
# ~/.lv2 and ~/.vst3. PREFIX=/usr/local or /usr: for the system (as root): $PREFIX/bin, $PREFIX/share,
# $PREFIX/lib/lv2 and $PREFIX/lib/vst3. Another PREFIX is refused: the program looks for its samples
# pack beside itself, in $XDG_DATA_HOME/Quellory, /usr/local/share/Quellory and /usr/share/Quellory
# only. DESTDIR puts a system install under a staging folder (packages, tests); the files name the
# final places.
#
# Every file written and every folder made is listed in a manifest beside the samples pack; uninstall
# removes exactly those (folders only when nothing else is in them), and refuses a manifest that
# names anything an install does not write: another program's file, another plug-in's bundle, a file
# of the user's data folder. Installing again first takes the previous install away, so files an older
# version had and this one has not go too.
#
# Root without PREFIX is refused: `sudo make install` would install into root's own home, where the
# user's hosts never look, and `sudo -E make install` would leave folders of root's in the user's
# home that the user could no longer install into.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

action="${1:-}"
app_name=Quellory
desktop_id=app.quellory.Quellory
pack_name=Quellory.samples
lv2_bundle="Quellory MIDI.lv2"
vst3_bundle="Quellory MIDI.vst3"

fail() { echo "install: $*" >&2; exit 1; }

# A path without a trailing slash, "." or ".." parts or doubled slashes, so that "is it under this
# folder" is a plain prefix test.
tidy()
{
    local path="$1"
    while [[ "$path" == *//* ]]; do path="${path//\/\//\/}"; done
    [ "$path" = / ] || path="${path%/}"
    echo "$path"
}
plain_path()
{
    [[ "$1" == /* ]] && [[ "/$1/" != */./* ]] && [[ "/$1/" != */../* ]] && [[ "$1" != *$'\n'* ]]
}

# Where everything goes: bin, data (desktop entry, icon, samples pack, manifest), lv2, vst3; `stage`
# is DESTDIR, put in front of every final path when writing.
prefix="$(tidy "${PREFIX:-}")"
stage=""
if [ -z "$prefix" ]; then
    [ -n "${HOME:-}" ] && plain_path "$HOME" || fail "HOME is not an absolute path"
    [ -z "${DESTDIR:-}" ] || fail "DESTDIR stages a system install: give PREFIX=/usr/local or PREFIX=/usr with it"
    home="$(tidy "$HOME")"
    if [ "$(id -u)" = 0 ] && { [ "$action" = install ] || [ "$action" = check ]; }; then
        fail "as root without PREFIX, Quellory would be installed for root into $home: where your plug-in" \
             "hosts do not look, or, in your own home, in folders you could no longer change. Install for" \
             "everyone with: sudo make install PREFIX=/usr/local; or for yourself, without sudo: make install"
    fi
    data="$home/.local/share"
    # The program reads $XDG_DATA_HOME the same way: an absolute path, or else ~/.local/share.
    if [ -n "${XDG_DATA_HOME:-}" ] && plain_path "$XDG_DATA_HOME"; then data="$(tidy "$XDG_DATA_HOME")"; fi
    bin="$home/.local/bin" lv2="$home/.lv2" vst3="$home/.vst3"
    where="for $(id -un 2> /dev/null || echo this user)"
else
    case "$prefix" in
    /usr/local | /usr) ;;
    *)
        fail "PREFIX=$prefix is refused: Quellory finds its samples pack beside the program, in" \
             "\$XDG_DATA_HOME/Quellory, /usr/local/share/Quellory or /usr/share/Quellory, not in $prefix/share." \
             "Install for yourself (no PREFIX), or with PREFIX=/usr/local or PREFIX=/usr (and DESTDIR to stage)." ;;
    esac
    if [ -n "${DESTDIR:-}" ]; then
        plain_path "$DESTDIR" || fail "DESTDIR=$DESTDIR is not an absolute path"
        stage="$(tidy "$DESTDIR")"
        [ "$stage" != / ] || stage=""
    fi
    bin="$prefix/bin" data="$prefix/share" lv2="$prefix/lib/lv2" vst3="$prefix/lib/vst3"
    where="in ${stage}$prefix"
fi
roots=("$bin" "$data" "$lv2" "$vst3")
pack_dir="$data/Quellory"
manifest="$pack_dir/installed-files.txt"

# The nearest existing folder above a path must take our files: a clear word instead of a trail of
# "Permission denied".
check_writable()
{
    local folder="$stage$1"
    while [ ! -e "$folder" ]; do folder="$(dirname "$folder")"; done
    [ -w "$folder" ] && return 0
    if [ -n "$prefix" ]; then
        fail "cannot write to $folder: installing into $prefix needs root (sudo make ${action/check/install} PREFIX=$prefix)"
    fi
    fail "cannot write to $folder"
}

# The folder an install may make folders below: PREFIX, or for one user the home folder (or the data
# folder itself when $XDG_DATA_HOME lies outside home).
base_of()
{
    if [ -n "$prefix" ]; then
        echo "$prefix"
    elif [[ "$1" == "$home"/* ]]; then
        echo "$home"
    else
        echo "$data"
    fi
}

# A folder that is one of the install's places or above one of them, below the base: one the install
# may have made on the way.
holds_root()
{
    local root
    [[ "$1" == "$(base_of "$1")"/* ]] || return 1
    for root in "${roots[@]}"; do
        [ "$1" = "$root" ] || [[ "$root" == "$1"/* ]] && return 0
    done
    return 1
}

# The names an install writes: the program, the pack folder and what is in it, the desktop entry and
# the icon, the two bundles and what is in them; and as folders, those and the ones above them that
# an install may have made. Anything else in the install's places is another program's or the
# user's (the data folder holds keyrings, other programs' entries and icons), so a manifest that
# names it was not written by an install and is not followed.
icon_dir="$data/icons/hicolor/scalable/apps"
owned_file()
{
    case "$1" in
    "$bin/$app_name" | "$data/applications/$desktop_id.desktop" | "$icon_dir/$desktop_id.svg") return 0 ;;
    "$pack_dir"/* | "$lv2/$lv2_bundle"/* | "$vst3/$vst3_bundle"/*) return 0 ;;
    esac
    return 1
}
owned_dir()
{
    case "$1" in
    "$pack_dir" | "$pack_dir"/* | "$lv2/$lv2_bundle" | "$lv2/$lv2_bundle"/* | "$vst3/$vst3_bundle" | "$vst3/$vst3_bundle"/*) return 0 ;;
    "$data/applications" | "$data/icons" | "$data/icons/hicolor" | "$data/icons/hicolor/scalable" | "$icon_dir") return 0 ;;
    esac
    holds_root "$1"
}

# Reads the manifest into `entries` ("file PATH" or "dir PATH", in the order they were made) after
# checking every line: an absolute, plain path that is one of the install's own names.
read_manifest()
{
    entries=()
    local line kind path n=0
    while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        [ -n "$line" ] || continue
        kind="${line%% *}" path="${line#* }"
        case "$kind" in file | dir) ;; *) fail "$manifest line $n is not a file or dir entry: nothing removed" ;; esac
        plain_path "$path" && [ "$(tidy "$path")" = "$path" ] && "owned_$kind" "$path" \
            || fail "$manifest line $n names $path, which is not one of the ${kind}s an install of Quellory writes" \
                    "(the program, its pack folder, desktop entry, icon and plug-in bundles): nothing removed"
        entries+=("$kind $path")
    done < "$stage$manifest"
}

# Removes what the manifest lists: the files, then the folders, deepest first, each only when empty.
remove_installed()
{
    local entry path i kept=()
    for entry in "${entries[@]}"; do
        [ "${entry%% *}" = file ] || continue
        path="$stage${entry#* }"
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            echo "install: left $path: a folder where the manifest has a file" >&2
            continue
        fi
        rm -f "$path"
    done
    rm -f "$stage$manifest"
    for ((i = ${#entries[@]} - 1; i >= 0; i--)); do
        entry="${entries[$i]}"
        [ "${entry%% *}" = dir ] || continue
        path="$stage${entry#* }"
        [ -d "$path" ] || continue
        rmdir "$path" 2> /dev/null || kept+=("$path")
    done
    for path in "${kept[@]}"; do
        echo "install: kept $path: it holds files that were not installed"
    done
}

uninstall()
{
    if [ ! -f "$stage$manifest" ]; then
        echo "install: nothing installed $where (no $stage$manifest)"
        if [ -z "$prefix" ] && [ "$(id -u)" = 0 ]; then
            echo "install: an install for everyone is removed with: sudo make uninstall PREFIX=/usr/local"
        fi
        return 0
    fi
    check_writable "$manifest"
    read_manifest
    remove_installed
    echo "install: removed Quellory $where (settings, presets and styles are kept)"
}

# --- install ----------------------------------------------------------------------------------------

listed=()
note_file() { listed+=("file $1"); }

# Makes a folder and the missing ones above it. Those below the base (the home folder, or PREFIX) are
# noted so that uninstall can take them away again; the base itself and what is above it are the
# system's or the user's and stay.
make_folder()
{
    local folder="$1" missing=() base
    base="$(base_of "$folder")"
    while [ ! -d "$stage$folder" ] && [[ "$folder" == "$base"/* ]]; do
        missing=("$folder" "${missing[@]}")
        folder="$(dirname "$folder")"
    done
    [ -d "$stage$folder" ] || mkdir -p "$stage$folder"
    for folder in "${missing[@]}"; do
        mkdir -m 755 "$stage$folder"
        listed+=("dir $folder")
    done
}

# Copies one file to its final place through a temporary name beside it: a running Quellory keeps
# the old executable and the old pack it has mapped, and never sees half a file.
put_file() # source, final path, mode
{
    make_folder "$(dirname "$2")"
    local target="$stage$2" temporary
    temporary="$(dirname "$target")/.$(basename "$target").new-$$"
    if ! { cp "$1" "$temporary" && chmod "$3" "$temporary" && mv -f "$temporary" "$target"; }; then
        rm -f "$temporary"
        fail "could not write $target"
    fi
    note_file "$2"
}

# Writes a file from standard input to its final place, as put_file does.
put_text() # final path
{
    local temporary
    temporary="$(mktemp)"
    cat > "$temporary"
    put_file "$temporary" "$1" 644
    rm -f "$temporary"
}

# A plug-in bundle replaces whatever bundle of the same name is there (an earlier copy made by hand
# included): its files are read together by hosts, and old ones beside new ones would be read too.
put_bundle() # source folder, final folder
{
    local source="$1" bundle="$2" relative
    if [ -e "$stage$bundle" ]; then
        echo "install: replacing $stage$bundle"
        rm -rf "$stage$bundle"
    fi
    make_folder "$bundle"
    while IFS= read -r -d '' relative; do
        relative="${relative#./}"
        if [ -d "$source/$relative" ]; then
            make_folder "$bundle/$relative"
        else
            local mode=644
            [ -x "$source/$relative" ] && mode=755
            put_file "$source/$relative" "$bundle/$relative" "$mode"
        fi
    done < <(cd "$source" && find . -mindepth 1 \( -type d -o -type f \) -print0 | sort -z)
}

# Desktop entry strings: a backslash doubles; inside Exec's quotes `"`, backquote, `$` and `\` take
# a backslash first, and `%` doubles.
exec_quoted()
{
    local s="$1"
    s="${s//\\/\\\\}" s="${s//\"/\\\"}" s="${s//\`/\\\`}" s="${s//\$/\\\$}" s="${s//%/%%}"
    s="\"$s\""
    echo "${s//\\/\\\\}"
}

install_from()
{
    local build="$1"
    [ -d "$build" ] || fail "no build folder $build: build first (make)"
    local app lv2_source vst3_source
    app=$(find "$build" -type f -name "$app_name" -perm -u+x -path '*Standalone*' | head -n 1)
    lv2_source=$(find "$build" -type d -name "$lv2_bundle" -path '*/LV2/*' | head -n 1)
    vst3_source=$(find "$build" -type d -name "$vst3_bundle" -path '*/VST3/*' | head -n 1)
    [ -n "$app" ] || fail "the application was not built in $build (make)"
    [ -n "$lv2_source" ] && [ -f "$lv2_source/manifest.ttl" ] || fail "the LV2 bundle was not built in $build (make)"
    [ -n "$vst3_source" ] || fail "the VST3 bundle was not built in $build (make)"
    [ -s "$build/$pack_name" ] || fail "no samples pack in $build (make pack)"
    local icon="$root/standalone/$app_name.svg"
    [ -f "$icon" ] || fail "no icon at $icon"

    for folder in "${roots[@]}"; do check_writable "$folder"; done
    listed=()
    if [ -f "$stage$manifest" ]; then
        read_manifest
        remove_installed > /dev/null
        # Folders an earlier install made and that stay (something else is in them) are still ours.
        local entry
        for entry in "${entries[@]}"; do
            [ "${entry%% *}" = dir ] && [ -d "$stage${entry#* }" ] && listed+=("$entry")
        done
    fi
    # Should a copy fail part way, what was written so far is still listed for uninstall.
    trap 'status=$?; [ ${#listed[@]} -eq 0 ] || write_manifest; exit $status' EXIT

    put_file "$app" "$bin/$app_name" 755
    put_file "$build/$pack_name" "$pack_dir/$pack_name" 644
    # The sounds' licence travels with them.
    if [ -f "$build/$pack_name.copyright" ]; then
        put_file "$build/$pack_name.copyright" "$pack_dir/$pack_name.copyright" 644
    fi
    put_file "$icon" "$icon_dir/$desktop_id.svg" 644
    # The menu starts the program by its full path: ~/.local/bin is not on every session's PATH. Its
    # windows' class is the application's name, which docks match to this entry.
    put_text "$data/applications/$desktop_id.desktop" << EOF
[Desktop Entry]
Type=Application
Version=1.4
Name=Quellory
GenericName=Chord Progression Composer
GenericName[ru]=Композитор последовательностей аккордов
Comment=Build chord progressions, hear them in styles, see them as a score and export them as MIDI
Comment[ru]=Собирайте последовательности аккордов, слушайте их в разных стилях, смотрите ноты и сохраняйте в MIDI
Icon=$desktop_id
TryExec=$bin/$app_name
Exec=$(exec_quoted "$bin/$app_name")
Terminal=false
Categories=AudioVideo;Audio;Music;Midi;
Keywords=chords;progression;harmony;composer;MIDI;score;
StartupNotify=true
StartupWMClass=$app_name
EOF
    put_bundle "$lv2_source" "$lv2/$lv2_bundle"
    put_bundle "$vst3_source" "$vst3/$vst3_bundle"

    write_manifest
    trap - EXIT
    echo "install: installed Quellory $where:"
    echo "  the application  $stage$bin/$app_name (in the desktop's menu as Quellory)"
    echo "  its samples pack $stage$pack_dir/$pack_name"
    echo "  the plug-ins     $stage$lv2/$lv2_bundle, $stage$vst3/$vst3_bundle"
    if [ -z "$prefix" ] && [[ ":${PATH:-}:" != *":$bin:"* ]]; then
        echo "  ($bin is not on your PATH: start Quellory from the menu or as $bin/$app_name)"
    fi
}

# The manifest itself, written last and not listed in itself.
write_manifest()
{
    make_folder "$pack_dir"
    local temporary
    temporary="$stage$pack_dir/.installed-files.txt.new-$$"
    # A folder kept from the install before may have been made again (a bundle replaced whole).
    printf '%s\n' "${listed[@]}" | awk '!seen[$0]++' > "$temporary"
    chmod 644 "$temporary"
    mv -f "$temporary" "$stage$manifest"
}

case "$action" in
check)
    # What `make install` asks before it builds: whether the places are allowed and writable.
    for folder in "${roots[@]}"; do check_writable "$folder"; done ;;
install)
    [ $# -eq 2 ] || fail "usage: install.sh install <build folder>"
    install_from "$2" ;;
uninstall) uninstall ;;
*) fail "usage: install.sh install <build folder> | install.sh uninstall | install.sh check" ;;
esac
