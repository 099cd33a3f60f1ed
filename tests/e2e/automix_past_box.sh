#!/usr/bin/env bash
# automix_past_box.sh BINARY: the real program in Auto Mix with deck A's list 300 Hz / a missing
# file / 500 Hz and deck B's 700 Hz / 800 Hz, 12 s songs at half of full scale, mix time 5 s. Deck A's first song
# ends at 12 s and the missing entry opens its box; nobody answers it until 20 s, after deck B's
# song has ended under it (at 19 s). Meanwhile deck B's trigger has played deck A's first song
# again. Once the box is answered the decks go on: the private PulseAudio null sink of
# `./dev test` hears deck B's 800 Hz (from about 21 s) and deck A's 500 Hz (from about 28 s).
# Skipped (status 77) without that daemon: a deck loads on an output device.
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

for hz in 300 500 700 800; do
  sox -n -r 44100 -c 2 -b 16 "$work/tone$hz.wav" synth 12 sine "$hz" gain -6
done
printf '%s\r\n' "$work/tone300.wav" "$work/missing.wav" "$work/tone500.wav" >"$work/a.IPK"
printf '%s\r\n' "$work/tone700.wav" "$work/tone800.wav" >"$work/b.IPK"

start_xvfb
trap end_sink_run EXIT
"$binary" "$work/a.IPK" "$work/b.IPK" &
PROGRAM_PID=$!
wait_for_window

start_sink_recording "$work/heard.raw"
# Deck A's Play button.
xdotool mousemove --window "$WINDOW" 179 486 click 1
started=$(date +%s.%N)
elapsed() { awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }'; }

box=$(wait_for_box 20) || { echo "no box for the missing entry within 20 s"; exit 1; }
echo "the missing entry's box opened at $(elapsed) s: '$(net_wm_name "$box")'"
while awk -v e="$(elapsed)" 'BEGIN { exit !(e < 20) }'; do sleep 0.2; done
xdotool windowfocus --sync "$box" key Return
echo "answered at $(elapsed) s"
sleep 0.5
[ -z "$(other_window)" ] || { echo "the box is still open"; exit 1; }

while awk -v e="$(elapsed)" 'BEGIN { exit !(e < 32) }'; do sleep 0.2; done
stop_sink_recording

failures=0
for song in "300 1 6 deck A's first song" "800 20 31 deck B's 800 Hz after the box" \
  "500 20 31 deck A's 500 Hz after the box"; do
  read -r hz from to what <<<"$song"
  if when=$(heard "$work/heard.raw" "$from" "$to" "$hz"); then
    echo "heard $what $when"
  else
    echo "never heard $what"
    failures=$((failures + 1))
  fi
done
click_sair
wait_for_exit
if [ "$failures" -ne 0 ] || [ "$EXIT_STATUS" -ne 0 ]; then exit 1; fi
echo "Auto Mix went on after a box left open past deck B's end"
