#!/usr/bin/env bash
# installed_program.sh SOURCE_DIR BUILD_DIR MIME_PROBE: installs into a temporary prefix as the
# README tells a user to (`cmake --install --strip`), checks the desktop integration as the
# install left it, its caches built (a playlist named *.ipk is ours, a package named so is not;
# M3U lists open with the console too), then starts the installed program
# and tool with the source and build trees out of reach and no sound server, as a new user on a
# machine without JACK or PulseAudio would. Their stderr carries nothing but their own messages.
set -euo pipefail
source_dir=$1
build_dir=$2
mime_probe=$3
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d /tmp/turnova-install.XXXXXX)
prefix=$work/prefix
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$prefix" --strip >/dev/null

fail() {
  echo "$*"
  exit 1
}

for file in bin/sorvelo-turnova bin/turnova-tool share/applications/sorvelo-turnova.desktop \
  share/icons/hicolor/scalable/apps/sorvelo-turnova.svg share/mime/packages/sorvelo-turnova.xml; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

for program in sorvelo-turnova turnova-tool; do
  if readelf -S "$prefix/bin/$program" | grep -q '\.debug_info'; then
    fail "the installed $program keeps its debugging symbols"
  fi
done

entry=$prefix/share/applications/sorvelo-turnova.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=sorvelo-turnova %F' "$entry" || fail "the entry does not start sorvelo-turnova %F"
grep -qx 'Categories=AudioVideo;Audio;Mixer;' "$entry" || fail "the entry's categories differ"

# A file manager's view: *.ipk is our playlist type, and our entry handles it and the M3U
# types, from the caches the install built.
type=audio/x-sorvelo-turnova-playlist
[ -f "$prefix/share/mime/globs2" ] || fail "the install left the MIME database unbuilt"
grep -qx "50:$type:\*\.ipk" "$prefix/share/mime/globs2" || fail "*.ipk is not $type"
[ -f "$prefix/share/applications/mimeinfo.cache" ] || fail "the install left the handlers' cache unbuilt"
for handled in "$type" audio/x-mpegurl application/vnd.apple.mpegurl; do
  grep -qx "$handled=sorvelo-turnova.desktop;" "$prefix/share/applications/mimeinfo.cache" ||
    fail "sorvelo-turnova does not handle $handled"
done
# Packages are named *.ipk too (ipkg's and opkg's ar archives, OpenWrt's gzip'd tarballs): the
# content tells them from a playlist.
printf '/home/dj/Música/a.mp3\r\n/home/dj/Música/b.mp3\r\n' >"$work/set.ipk"
printf '#EXTM3U\n/home/dj/Música/a.mp3\n' >"$work/set.m3u"
printf '#EXTM3U\n/home/dj/Música/a.mp3\n' >"$work/set.m3u8"
printf '2.0\n' >"$work/debian-binary"
printf 'Package: tool\n' >"$work/control"
tar -czf "$work/openwrt.ipk" -C "$work" debian-binary control
(cd "$work" && ar qc ipkg.ipk debian-binary control)
types=$(XDG_DATA_DIRS="$prefix/share:/usr/share" "$mime_probe" "$work/set.ipk" "$work/openwrt.ipk" \
  "$work/ipkg.ipk" "$work/set.m3u" "$work/set.m3u8" | tr '\n' ' ')
[ "$types" = "$type application/gzip application/vnd.debian.binary-package audio/x-mpegurl audio/x-mpegurl " ] ||
  fail "the types of a playlist, a gzip'd and an ar package named *.ipk, an M3U and an M3U8: $types"

# No sound server: a fresh runtime directory, PulseAudio's address gone, no daemon started on
# demand.
unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_COOKIE
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG=$work/client.conf

# run_installed COMMAND...: runs an installed command from an empty directory in a private mount
# namespace where the source and build trees are empty (the build tree first: it may lie inside
# the source tree).
hidden=("$(realpath "$build_dir")" "$(realpath "$source_dir")")
run_installed() {
  # shellcheck disable=SC2016
  unshare --map-root-user --mount sh -c \
    'for dir in $HIDDEN; do mount -t tmpfs none "$dir"; done; cd "$WORK" && exec "$@"' \
    sh "$@"
}
export HIDDEN="${hidden[*]}" WORK=$work

# The tool lists the devices or says, in its own words, that there are none.
status=0
run_installed "$prefix/bin/turnova-tool" devices >"$work/devices.out" 2>"$work/devices.err" ||
  status=$?
said=$(cat "$work/devices.err")
if ! { [ "$status" -eq 0 ] && [ -z "$said" ]; } &&
  ! { [ "$status" -eq 1 ] && [ "$said" = "No DirectSound drivers installed in the system." ]; }; then
  fail "turnova-tool devices ended with status $status and printed on stderr:
$said"
fi

# The program: its window shows, carries the desktop's icon, and "Sair" ends it quietly.
start_xvfb
trap 'stop_xvfb; rm -rf "$work"' EXIT
run_installed "$prefix/bin/sorvelo-turnova" 2>"$work/program.err" &
PROGRAM_PID=$!
wait_for_window
[ "$(net_wm_name "$WINDOW")" = "$TITLE" ] || fail "the main window is titled '$(net_wm_name "$WINDOW")'"
icon=$(xprop -id "$WINDOW" -len 64 _NET_WM_ICON)
[[ "$icon" == "_NET_WM_ICON(CARDINAL) = "* ]] || fail "the main window has no icon: $icon"
click_sair
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the installed program ended with status $EXIT_STATUS"
[ ! -s "$work/program.err" ] || fail "the installed program printed on stderr:
$(cat "$work/program.err")"
echo "installed into $prefix; entry valid; *.ipk opens with sorvelo-turnova; the installed" \
  "program started without the trees, showed its window and ended quietly with status 0"
