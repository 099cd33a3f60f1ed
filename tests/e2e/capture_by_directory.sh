#!/usr/bin/env bash
# capture_by_directory.sh BINARY: in the real program, "Captura Geral" is unchecked, "Capturar"
# opens the directory window on the music folder, OK captures it, and the
# catalog grid turns white with its rows; the window is saved as capture_by_directory.png in the
# working directory.
set -euo pipefail
binary=$(realpath "$1")
shots=$PWD
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
for i in $(seq -w 1 12); do : >"$work/Faixa $i.mp3"; done
: >"$work/notas.txt"
mkdir "$work/sub" && : >"$work/sub/not this.mp3"

# Places in the main window: the catalog panel at (238, 3); in it "Captura Geral" at (90, 207)
# and "Capturar" at (4, 204), 80 x 24; the grid at (241, 7), 305 x 195.
GENERAL_X=$((238 + 90 + 8)) GENERAL_Y=$((3 + 207 + 9))
CAPTURE_X=$((238 + 4 + 40)) CAPTURE_Y=$((3 + 204 + 12))

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
# The directory window opens on the drive selector's first place: the music folder.
music_folder_is "$work"
(cd "$work" && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shoot "$shots/capture_by_directory.png"
before=$(pixels_like "$shots/capture_by_directory.png" 241 7 305 195 "#FFFFFF")
xdotool mousemove --window "$WINDOW" "$GENERAL_X" "$GENERAL_Y" click 1
xdotool mousemove --window "$WINDOW" "$CAPTURE_X" "$CAPTURE_Y" click 1

dir_window=$(find_window "directory window" --name "^Captura por Diret")
# OK lies at (40, 299), 100 x 22, in the directory window.
sleep 0.5
xdotool mousemove --window "$dir_window" 90 310 click 1

# The light grey grid turns white under its rows: at least ten rows of 17 pixels by 200.
wait_for_pixels "$shots/capture_by_directory.png" 241 7 305 195 "#FFFFFF" $((before + 10 * 17 * 200))
click_sair
wait_for_exit
echo "the directory window captured the starting folder into the grid; saved capture_by_directory.png"
