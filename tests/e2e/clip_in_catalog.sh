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

start_xvfb
trap 'kill "${PROGRAM_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
music_folder_is "$work"
(cd "$work" && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shot=$work/shot.png
capture_clips "$shot"

# area FILE: the video panel's part of a shot of the window.
area() {
  convert "$1" -crop "${VIDEO_W}x${VIDEO_H}+${VIDEO_X}+${VIDEO_Y}" +repage "$1.area.png"
}

play_clip_row 1 "$shot"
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
if [ "${changed%%.*}" -lt 1000 ] || [ "$white" -ge $((LISTED / 2)) ]; then
  echo "the clip does not play where the grid was"
  exit 1
fi

stop_clip
wait_for_grid "$shot"

# The short clip runs to its end; the watcher stops it and the grid returns by itself.
play_clip_row 2 "$shot"
wait_for_grid "$shot"

click_sair
wait_for_exit
echo "a clip played in the catalog's place and Stop brought the grid back; a short clip ended by" \
  "itself; saved clip_in_catalog.png"
