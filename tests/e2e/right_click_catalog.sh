#!/usr/bin/env bash
# right_click_catalog.sh BINARY FIXTURES: in the real program, a right click on a catalog row
# opens the grid's menu; after Escape the pointer passes over both deck lists and neither takes
# the row (their black stays free of yellow names). A row dragged with the left button onto deck
# B's list is added there, which shows that a name added would have been seen. The window is
# saved as right_click_catalog.png in the working directory.
set -euo pipefail
binary=$(realpath "$1")
fixtures=$(realpath "$2")
shots=$PWD
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
for name in "Faixa 1.mp3" "Faixa 2.mp3" "Faixa 3.mp3"; do
  cp "$fixtures/tone_44k_stereo.mp3" "$work/$name"
done

# Places in the main window: the catalog panel at (238, 3), "Captura Geral" at (90, 207) and
# "Capturar" at (4, 204) in it; the grid at (241, 7) with rows of 17 pixels under its header
# row; deck A's list at (5, 6) and deck B's at (556, 6), both 226 x 178.
GENERAL_X=$((238 + 90 + 8)) GENERAL_Y=$((3 + 207 + 9))
CAPTURE_X=$((238 + 4 + 40)) CAPTURE_Y=$((3 + 204 + 12))
ROW_X=340 ROW2_Y=$((7 + 2 * 17 + 8)) ROW3_Y=$((7 + 3 * 17 + 8))
LIST_A="5 6 226 178" LIST_B="556 6 226 178"
shot=$shots/right_click_catalog.png

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
music_folder_is "$work"
(cd "$work" && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shoot "$shot"
before=$(pixels_like "$shot" 241 7 305 195 "#FFFFFF")
xdotool mousemove --window "$WINDOW" "$GENERAL_X" "$GENERAL_Y" click 1
xdotool mousemove --window "$WINDOW" "$CAPTURE_X" "$CAPTURE_Y" click 1
dir_window=$(find_window "directory window" --name "^Captura por Diret")
sleep 0.5
xdotool mousemove --window "$dir_window" 90 310 click 1
wait_for_pixels "$shot" 241 7 305 195 "#FFFFFF" $((before + 3 * 17 * 200))

# yellow_in LIST: how many pixels of the list are the yellow of its names.
yellow_in() {
  # shellcheck disable=SC2086
  pixels_like "$shot" $1 "#FFFF00"
}
visible_windows() {
  xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l
}

windows=$(visible_windows)
xdotool mousemove --window "$WINDOW" "$ROW_X" "$ROW2_Y" click 3
for _ in $(seq 50); do
  [ "$(visible_windows)" -gt "$windows" ] && break
  sleep 0.1
done
[ "$(visible_windows)" -gt "$windows" ] || { echo "the grid's menu did not open"; exit 1; }
xdotool key Escape
for _ in $(seq 50); do
  [ "$(visible_windows)" -eq "$windows" ] && break
  sleep 0.1
done
# The pointer crosses deck B's list, then deck A's, without a button held.
for x in 600 650 700 650 60 100 150 100; do
  xdotool mousemove --window "$WINDOW" "$x" 60
  sleep 0.1
done
sleep 0.5
shoot "$shot"
for list in "$LIST_A" "$LIST_B"; do
  yellow=$(yellow_in "$list")
  echo "after the menu: $yellow yellow pixels in the list at ($list)"
  [ "$yellow" -lt 10 ] || { echo "a deck list took the right-clicked row"; exit 1; }
done

# The left button's drag onto deck B's list adds the row there.
xdotool mousemove --window "$WINDOW" "$ROW_X" "$ROW3_Y" mousedown 1
for x in 400 480 560 620 660; do
  xdotool mousemove --window "$WINDOW" "$x" 60
  sleep 0.1
done
xdotool mouseup 1
shoot_until "$shot" at_least 20 yellow_in "$LIST_B"
echo "the dragged row shows in deck B's list ($LAST_COUNT yellow pixels)"
# Without a sound device the load that follows the drop says so in a box, which has the
# keyboard: close it.
for _ in $(seq 50); do
  [ "$(visible_windows)" -gt "$windows" ] || break
  xdotool key Return
  sleep 0.1
done
click_sair
wait_for_exit
echo "a right click never armed a drag; saved right_click_catalog.png"
