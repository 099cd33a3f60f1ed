#!/usr/bin/env bash
# library_window.sh BINARY: in the real program, "Biblioteca..." in the catalog's menu (opened
# with a right click, the item taken with the keyboard) opens the window "Biblioteca"; "Adicionar
# pasta..." opens Qt's directory dialog, where the music folder's path is typed, and the scan
# lists its songs; "jose" typed in the search leaves only "José Ramos - Canção.wav"; that row,
# dragged with the mouse onto deck A's list, shows there, and Play makes its 440 Hz heard on the
# private PulseAudio null sink of `./dev test` (skipped, status 77, without that daemon). The
# window is saved as library_window.png in the working directory.
set -euo pipefail
binary=$1
shots=$PWD
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""
music=$work/Música
mkdir -p "$music/Samba" "$music/Rock"
sox -n -r 44100 -c 2 -b 16 "$music/Samba/José Ramos - Canção.wav" synth 20 sine 440 gain -3
sox -n -r 44100 -c 2 -b 16 "$music/Rock/Outra.wav" synth 20 sine 660 gain -3
sox -n -r 44100 -c 2 -b 16 "$music/Maria.wav" synth 20 sine 880 gain -3
# No music folder of the desktop: the collection starts without folders, and the one typed into
# the dialog is its only one.
music_folder_is "$work/none"
export XDG_DATA_HOME=$work/.home/.local/share
shot=$shots/library_window.png

# Deck A's list and Play button in the main window; the grid's first rows.
LIST_A="5 6 226 178"
PLAY_A_X=$((163 + 16)) PLAY_A_Y=$((474 + 12))
GRID_X=340 GRID_Y=60

start_xvfb
trap end_sink_run EXIT
"$binary" &
PROGRAM_PID=$!
wait_for_window

xdotool mousemove --window "$WINDOW" "$GRID_X" "$GRID_Y" click 3
sleep 0.5
# The menu's last item is "Biblioteca...".
xdotool key Up Return
LIBRARY=$(find_window "window \"Biblioteca\"" --name "^Biblioteca\$")
echo "the catalog's menu opened the window \"Biblioteca\""
# Away from the main window's deck lists.
xdotool windowmove "$LIBRARY" 0 440
sleep 0.5
shoot_library() { import -window "$LIBRARY" "$1"; }

# "Adicionar pasta...": the folder list's first button, under the list on the left.
shoot_library "$shot"
xdotool mousemove --window "$LIBRARY" 110 481 click 1
dialog=$(find_window "directory dialog" --name "^Adicionar pasta")
sleep 0.5
# The dialog's name field has the keyboard: the folder's path, then Return chooses it.
# The folder's path goes into the dialog's name field ("Pasta:", across the middle of the
# dialog, 52 pixels above its foot), clicked first: without a window manager the keys go where
# the pointer is. Return chooses it. A dialog still drawing its first frame can miss the first
# keys: the field is emptied and the path typed again, up to three times.
read -r dw dh <<<"$(xdotool getwindowgeometry "$dialog" | sed -n 's/ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
dialog_open() { xdotool search --onlyvisible --name "^Adicionar pasta" >/dev/null 2>&1; }
for _ in 1 2 3; do
  xdotool mousemove --window "$dialog" $((dw / 2)) $((dh - 52)) click 1
  sleep 0.2
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "$music"
  xdotool key Return
  for _ in $(seq 30); do
    dialog_open || break
    sleep 0.1
  done
  dialog_open || break
done
if dialog_open; then
  echo "the directory dialog did not take the folder"
  exit 1
fi
echo "the folder was chosen in Qt's directory dialog"

# dark_pixels FILE X Y W H: how many pixels of the rectangle are dark (text on the table's
# light rows).
dark_pixels() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -threshold 50% -negate \
    -format '%[fx:round(mean*w*h)]' info:
}
# The title column of the table's rows, below its header: its first row, and the next two.
FIRST_ROW="370 58 190 18"
NEXT_ROWS="370 78 190 40"
rows_listed() {
  shoot_library "$shot"
  # shellcheck disable=SC2086
  dark_pixels "$shot" $NEXT_ROWS
}
shoot_until "$shot" at_least 60 rows_listed
echo "the scan listed the folder's songs ($LAST_COUNT dark pixels in the titles)"

# The search has the keyboard when the window opens: click it all the same, then type.
xdotool mousemove --window "$LIBRARY" 600 20 click 1
xdotool type --delay 50 "jose"
one_row() {
  shoot_library "$shot"
  # Text in the first row only.
  local first second
  # shellcheck disable=SC2086
  first=$(dark_pixels "$shot" $FIRST_ROW)
  # shellcheck disable=SC2086
  second=$(dark_pixels "$shot" $NEXT_ROWS)
  LAST_COUNT="$first/$second"
  [ "$first" -gt 20 ] && [ "$second" -lt 5 ]
}
shoot_until "$shot" one_row
echo "\"jose\" left one row (dark pixels in the first row and below: $LAST_COUNT)"

# The row, dragged onto deck A's list.
read -r lx ly _ <<<"$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
xdotool mousemove --window "$LIBRARY" 480 67 mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$LIBRARY" $((480 - step * 30)) $((67 - step * 60))
  sleep 0.1
done
xdotool mousemove $((lx + 100)) $((ly + 80))
sleep 0.1
xdotool mousemove $((lx + 110)) $((ly + 90))
sleep 0.1
xdotool mouseup 1

yellow_in() {
  # shellcheck disable=SC2086
  pixels_like "$main_shot" $1 "#FFFF00"
}
main_shot=$work/main.png
shoot_until "$main_shot" at_least 20 yellow_in "$LIST_A"
cp "$main_shot" "$shots/library_window_deck_a.png"
echo "the dragged row shows in deck A's list ($LAST_COUNT yellow pixels)"

# The window "Biblioteca" lies over the deck's buttons: the console comes to the front.
xdotool windowraise "$WINDOW"
sleep 0.5
xdotool mousemove --window "$WINDOW" "$PLAY_A_X" "$PLAY_A_Y" click 1
start_sink_recording "$work/heard.raw"
sleep 3
stop_sink_recording
failures=0
if at=$(heard "$work/heard.raw" 0 3 440); then
  echo "deck A's song was heard on the sink $at"
else
  echo "the sink did not hear the 440 Hz song"
  failures=1
fi
if heard "$work/heard.raw" 0 3 660 >/dev/null || heard "$work/heard.raw" 0 3 880 >/dev/null; then
  echo "another song was heard"
  failures=1
fi

click_sair
wait_for_exit
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
echo "the library's row went to deck A by a drag and played; saved library_window.png"
