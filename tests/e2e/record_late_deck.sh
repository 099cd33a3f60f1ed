#!/usr/bin/env bash
# record_late_deck.sh BINARY: the real program records (--record) deck A's 440 Hz on the private
# PulseAudio null sink of `./dev test`, and deck B's Play is pressed while the sound server is
# held still for half a second (SIGSTOP), so deck B's stream starts late while deck A's has
# sound in hand. The console keeps running, "Sair" ends it normally (once a box about the sound
# device, if the held server brought one, is answered), and the recording holds
# deck A's tone and deck B's 660 Hz with it at its end. Skipped (status 77) without that daemon.
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 30 sine 440 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/b.wav" synth 30 sine 660 gain -6
printf '%s\r\n' "$work/a.wav" >"$work/a.IPK"
printf '%s\r\n' "$work/b.wav" >"$work/b.IPK"
# The decks' Play buttons in the window's client area.
PLAY_A=(179 486)
PLAY_B=(730 486)

daemon=$(cat "$PULSE_RUNTIME_PATH/pid")
# The daemon runs on for the tests after this one, whatever happens here.
resume_daemon() {
  kill -CONT "$daemon" 2>/dev/null || true
  end_sink_run
}
start_xvfb
trap resume_daemon EXIT
"$binary" --record "$work/set.wav" "$work/a.IPK" "$work/b.IPK" &
PROGRAM_PID=$!
wait_for_window
xdotool mousemove --window "$WINDOW" "${PLAY_A[@]}" click 1
sleep 2
kill -STOP "$daemon"
xdotool mousemove --window "$WINDOW" "${PLAY_B[@]}" click 1
sleep 0.5
kill -CONT "$daemon"
sleep 5
if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
  status=0
  wait "$PROGRAM_PID" || status=$?
  PROGRAM_PID=""
  echo "the console ended (status $status) after deck B started late"
  exit 1
fi
# A sound server that held still may have left a box about the sound device; it is answered.
for box in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -vx "$WINDOW"); do
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
done
sleep 1
click_sair
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || { echo "the program ended with status $EXIT_STATUS"; exit 1; }

sox "$work/set.wav" -t raw -r 44100 -e signed -b 16 -c 2 "$work/set.raw"
length=$(sox "$work/set.wav" -n stat 2>&1 | sed -n 's/^Length (seconds): *//p')
last=$(awk -v l="$length" 'BEGIN { printf "%d", l }')
echo "set.wav holds $length s"
[ "$last" -ge 6 ] || { echo "set.wav is too short"; exit 1; }
for hz in 440 660; do
  heard "$work/set.raw" $((last - 3)) "$last" "$hz" >/dev/null ||
    { echo "set.wav does not hold $hz Hz at its end"; exit 1; }
done
echo "deck B started late under the recording: the console ran on and the set holds both decks"
