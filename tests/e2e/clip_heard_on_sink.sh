#!/usr/bin/env bash
# clip_heard_on_sink.sh BINARY TOOL: in the real program, a clip made here with ffmpeg, a test
# picture with a 440 Hz tone, plays in the catalog's place and its tone is heard on the private
# PulseAudio null sink of `./dev test`: first on the default output device, then on the sink's
# own device ("pulse") chosen in the master panel's menu, as the decks' and the preview's sound
# would be. Without that daemon the test is skipped (status 77).
set -euo pipefail
binary=$(realpath "$1")
tool=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""
ffmpeg -v error -f lavfi -i testsrc=duration=30:size=320x240:rate=25 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=30 -c:v mpeg4 -c:a mp2 \
  "$work/a tone.avi"

# The menu's place of the sink's own ALSA device, as turnova-tool lists the devices.
pulse=$("$tool" devices | sed -n 's/^\([0-9]*\)=pulse$/\1/p')
[ -n "$pulse" ] || { echo "no device named pulse among: $("$tool" devices)"; exit 1; }

start_xvfb
trap end_sink_run EXIT
music_folder_is "$work"
(cd "$work" && exec "$binary") &
PROGRAM_PID=$!
wait_for_window
shot=$work/shot.png
capture_clips "$shot"

# heard_while_playing NAME: plays the clip, records the sink's monitor for two seconds of it,
# stops it; sets RMS and HZ to sox's RMS amplitude and rough frequency of what was heard.
heard_while_playing() {
  play_clip_row 1 "$shot"
  start_sink_recording "$work/$1.raw"
  sleep 2
  stop_sink_recording
  stop_clip
  wait_for_grid "$shot"
  local stat
  stat=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/$1.raw" -n remix 1 stat 2>&1)
  RMS=$(sed -n 's/^RMS *amplitude: *//p' <<<"$stat")
  HZ=$(sed -n 's/^Rough *frequency: *//p' <<<"$stat")
}

# heard_the_tone: whether the sink heard the 440 Hz tone.
heard_the_tone() {
  awk -v rms="$RMS" -v hz="$HZ" 'BEGIN { exit !(rms > 0.02 && hz > 420 && hz < 460) }'
}

failures=0
heard_while_playing default
echo "the default device: RMS amplitude $RMS of full scale, rough frequency $HZ Hz"
heard_the_tone || { echo "the clip's tone was not heard"; failures=$((failures + 1)); }

# The master panel's menu opens with a right click on its background; the items follow in
# device order, so the device numbered N is N + 1 steps down.
xdotool mousemove --window "$WINDOW" $((238 + 2 + 270)) $((443 + 1 + 85)) click 3
sleep 0.5
xdotool key --repeat $((pulse + 1)) --delay 50 Down key Return
sleep 0.5
heard_while_playing pulse
echo "the device pulse (item $pulse): RMS amplitude $RMS of full scale, rough frequency $HZ Hz"
heard_the_tone ||
  { echo "the clip's tone was not heard on the chosen device"; failures=$((failures + 1)); }

click_sair
wait_for_exit
if [ "$failures" -ne 0 ] || [ "$EXIT_STATUS" -ne 0 ]; then
  echo "$failures of the clip's plays unheard; the program ended with status $EXIT_STATUS"
  exit 1
fi
echo "a clip's 440 Hz tone was heard on the sink, on the default device and on the one chosen"
