#!/usr/bin/env bash
# seek_to_end.sh BINARY: the real program with deck A's list of two songs (440 Hz, then 660 Hz)
# and deck B's list empty, so Auto Mix plays deck A's list on. Play is pressed, then a middle
# click at the right end of deck A's position slider seeks to the song's very end, giving the
# slider the input focus. The song ends there as if it had played to its end: the private
# PulseAudio null sink of `./dev test` hears the second song right away, and not the first.
# Skipped (status 77) without that daemon: a deck loads on an output device.
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

sox -n -r 44100 -c 2 -b 16 "$work/first.wav" synth 20 sine 440 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/second.wav" synth 20 sine 660 gain -6
printf '%s\r\n' "$work/first.wav" "$work/second.wav" >"$work/a.IPK"

# level FROM SECONDS HZ: the RMS amplitude (of full scale) of the recording's left channel
# through a narrow band filter round HZ, over SECONDS from FROM. A song at half of full scale
# gives about 0.35 in its own band and under 0.01 in the other's.
level() {
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard.raw" -n trim "$1" "$2" remix 1 \
    sinc -n 8192 "$(($3 - 20))-$(($3 + 20))" stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'
}

start_xvfb
trap end_sink_run EXIT
"$binary" "$work/a.IPK" &
PROGRAM_PID=$!
wait_for_window
# Deck A's Play button, and its position slider (226 x 20) at (5, 328).
xdotool mousemove --window "$WINDOW" 179 486 click 1
sleep 1.5

start_sink_recording "$work/heard.raw"
sleep 1
xdotool mousemove --window "$WINDOW" 229 338 click 2
sleep 3
stop_sink_recording

read -r first second <<<"$(level 0.2 0.6 440) $(level 0.2 0.6 660)"
echo "before the seek: 440 Hz at $first, 660 Hz at $second"
failures=0
awk -v a="$first" -v b="$second" 'BEGIN { exit !(a > 0.1 && b < 0.02) }' || {
  echo "the first song was not heard before the seek"
  failures=$((failures + 1))
}
read -r first second <<<"$(level 2 1.5 440) $(level 2 1.5 660)"
echo "from a second after it: 440 Hz at $first, 660 Hz at $second"
awk -v a="$first" -v b="$second" 'BEGIN { exit !(b > 0.1 && a < 0.02) }' || {
  echo "after the seek to the end the second song did not take over"
  failures=$((failures + 1))
}
click_sair
wait_for_exit
if [ "$failures" -ne 0 ] || [ "$EXIT_STATUS" -ne 0 ]; then exit 1; fi
echo "a seek to the end of deck A's song went on to the next song"
