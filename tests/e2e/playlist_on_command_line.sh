#!/usr/bin/env bash
# playlist_on_command_line.sh BINARY FIXTURES: the real program started with two playlist files
# shows both deck lists filled (yellow names on the black lists); the window is saved as
# playlist_on_command_line.png in the working directory.
set -euo pipefail
binary=$1
fixtures=$2
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
cleanup_work() { rm -rf "$work"; }

mkdir -p "$work/Música"
for name in "Abertura.mp3" "Canção dois.mp3" "três.mp3"; do
  cp "$fixtures/tone_44k_stereo.mp3" "$work/Música/$name"
done
printf '%s\r\n' "$work/Música/Abertura.mp3" "$work/Música/Canção dois.mp3" "$work/Música/três.mp3" \
  >"$work/a.IPK"
printf '%s\n' "#EXTM3U" "Música/três.mp3" "Música/Abertura.mp3" >"$work/b.m3u"

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; cleanup_work' EXIT
"$binary" "$work/a.IPK" "$work/b.m3u" &
PROGRAM_PID=$!
wait_for_window
# Deck A's list lies at (5, 6), 226 x 178; deck B's at (556, 6).
# The first item of each is selected; the others show in yellow.
wait_for_pixels playlist_on_command_line.png 5 6 226 178 "#FFFF00" 40
wait_for_pixels playlist_on_command_line.png 556 6 226 178 "#FFFF00" 20
click_sair
wait_for_exit
echo "both deck lists filled from the command line; saved playlist_on_command_line.png"
