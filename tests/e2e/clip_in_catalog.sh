#!/usr/bin/env bash
# clip_in_catalog.sh BINARY: in the real program, a capture by directory with only "Clips"
# checked lists two clips made here with ffmpeg; a double click on the first plays it where the
# catalog grid was (two shots of that area a second apart differ), Stop brings the grid back;
# the second, shorter clip plays to its end and the grid comes back by itself. The window is
# saved as clip_in_catalog.png in the working directory while the first clip plays.
set -euo pipefail
binary=$(realpath "$1")
shots=$PWD
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
# A moving test picture: a colour pattern with a running counter and a sweeping bar.
ffmpeg -v error -f lavfi -i testsrc=duration=30:size=320x240:rate=25 -c:v mpeg4 "$work/a moving.avi"
ffmpeg -v error -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -c:v mpeg1video \
  "$work/b short.mpg"

# Places in the main window: the catalog panel at (238, 3); in it "Captura Geral" at (90, 207),
# "Capturar" at (4, 204), "Clips" at (100, 232), Stop at (60, 258); the video panel at (3, 3),
# 306 x 197, and the grid on it at (0, 1) with rows of 17 pixels under its header row.
GENERAL_X=$((238 + 90 + 8)) GENERAL_Y=$((3 + 207 + 9))
CAPTURE_X=$((238 + 4 + 40)) CAPTURE_Y=$((3 + 204 + 12))
CLIPS_X=$((238 + 100 + 8)) CLIPS_Y=$((3 + 232 + 9))
STOP_X=$((238 + 60 + 13)) STOP_Y=$((3 + 258 + 13))
VIDEO_X=241 VIDEO_Y=6 VIDEO_W=306 VIDEO_H=197
ROW_X=300 ROW1_Y=$((7 + 17 + 8)) ROW2_Y=$((7 + 2 * 17 + 8))

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
(cd "$work" && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shot=$work/shot.png
shoot "$shot"
grey=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
xdotool mousemove --window "$WINDOW" "$GENERAL_X" "$GENERAL_Y" click 1
xdotool mousemove --window "$WINDOW" "$CLIPS_X" "$CLIPS_Y" click 1
xdotool mousemove --window "$WINDOW" "$CAPTURE_X" "$CAPTURE_Y" click 1
dir_window=""
for _ in $(seq 100); do
  dir_window=$(xdotool search --onlyvisible --name "^Captura por Diret" 2>/dev/null | head -n 1 || true)
  [ -n "$dir_window" ] && break
  sleep 0.1
done
[ -n "$dir_window" ] || { echo "the directory window did not open"; exit 1; }
# OK lies at (40, 299), 100 x 22, in the directory window.
sleep 0.5
xdotool mousemove --window "$dir_window" 90 310 click 1
# The grid turns white with its rows; how white it is then tells it from a clip later.
wait_for_pixels "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF" $((grey + 2 * 17 * 200))
sleep 0.5
shoot "$shot"
listed=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")

# area FILE: the video panel's part of a shot of the window.
area() {
  convert "$1" -crop "${VIDEO_W}x${VIDEO_H}+${VIDEO_X}+${VIDEO_Y}" +repage "$1.area.png"
}
# wait_for_grid: the grid shows again, or fails after 15 s.
wait_for_grid() {
  wait_for_pixels "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF" $((listed * 3 / 4))
}
# wait_for_clip: the grid gives way to a clip (less than half its white is left), or fails
# after 15 s.
wait_for_clip() {
  local white=$listed
  for _ in $(seq 75); do
    shoot "$shot"
    white=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
    [ "$white" -lt $((listed / 2)) ] && return 0
    sleep 0.2
  done
  echo "the grid stayed in place ($white white pixels of $listed)"
  return 1
}

xdotool mousemove --window "$WINDOW" $ROW_X $ROW1_Y click --repeat 2 --delay 100 1
wait_for_clip
sleep 1
shoot "$work/first.png"
sleep 1
shoot "$work/second.png"
cp "$work/first.png" "$shots/clip_in_catalog.png"
area "$work/first.png"
area "$work/second.png"
changed=$(compare -metric AE -fuzz 5% "$work/first.png.area.png" "$work/second.png.area.png" \
  null: 2>&1 || true)
white=$(pixels_like "$work/second.png" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
echo "pixels changed in the video panel a second apart: $changed; white left: $white"
if [ "${changed%%.*}" -lt 1000 ] || [ "$white" -ge $((listed / 2)) ]; then
  echo "the clip does not play where the grid was"
  exit 1
fi

xdotool mousemove --window "$WINDOW" "$STOP_X" "$STOP_Y" click 1
wait_for_grid

# The short clip runs to its end; the watcher stops it and the grid returns by itself.
xdotool mousemove --window "$WINDOW" $ROW_X $ROW2_Y click --repeat 2 --delay 100 1
wait_for_clip
wait_for_grid

click_sair
wait_for_exit
echo "a clip played in the catalog's place and Stop brought the grid back; a short clip ended by" \
  "itself; saved clip_in_catalog.png"
