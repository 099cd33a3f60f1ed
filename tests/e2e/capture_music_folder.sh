#!/usr/bin/env bash
# capture_music_folder.sh BINARY: the real program, with HOME pointed at a scratch home whose
# desktop music folder is ~/Música, captures with the window's defaults ("Captura Geral", Mp3,
# the drive it starts on) and finds the seven songs of ~/Música/Artist/Album, three levels below
# the home, and nothing else: the catalog grid turns white, its seventh row shows a counter and
# its eighth none.
set -euo pipefail
binary=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
export HOME=$work XDG_CONFIG_HOME=$work/.config
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Música/Artista/Álbum"
# shellcheck disable=SC2016 # the desktop's own file names the folder from $HOME
printf 'XDG_MUSIC_DIR="$HOME/Música"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
for i in $(seq -w 1 7); do : >"$HOME/Música/Artista/Álbum/Faixa $i.mp3"; done

# "Capturar" lies at (4, 204), 80 x 24, in the catalog panel at (238, 3); the grid at (241, 7),
# 305 x 195.
CAPTURE_X=$((238 + 4 + 40)) CAPTURE_Y=$((3 + 204 + 12))

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
(cd / && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shoot "$work/before.png"
before=$(pixels_like "$work/before.png" 241 7 305 195 "#FFFFFF")
xdotool mousemove --window "$WINDOW" "$CAPTURE_X" "$CAPTURE_Y" click 1
# The grid turns white; its rows of 17 pixels lie under the header row, the counter in the first
# 48 pixels of each.
wait_for_pixels "$work/after.png" 241 7 305 195 "#FFFFFF" $((before + 8 * 17 * 200))
sleep 0.5
shoot "$work/after.png"
# dark_in_counter N: the dark (text) pixels of row N's counter; pixels_like counts the white
# ones with those close to the colour asked for.
dark_in_counter() {
  local y=$((7 + $1 * 17 + 2))
  echo $(($(pixels_like "$work/after.png" 243 $y 44 13 "#000000") -
    $(pixels_like "$work/after.png" 243 $y 44 13 "#FFFFFF")))
}
seventh=$(dark_in_counter 7)
eighth=$(dark_in_counter 8)
[ "$seventh" -ge 20 ] && [ "$eighth" -eq 0 ] || {
  echo "not the seven songs of ~/Música: $seventh dark pixels in row 7's counter, $eighth in row 8's"
  exit 1
}
[ -z "$(other_window)" ] || { echo "the capture showed a box"; exit 1; }
click_sair
wait_for_exit
echo "the default capture found the songs of ~/Música/Artista/Álbum"
