#!/usr/bin/env bash
# load_while_playing.sh BINARY: the real program plays a rising sweep on deck A into the private
# PulseAudio null sink of `./dev test` while deck B loads an MP3 whose open takes seconds (one
# good frame and then 400 MB of zeros, which libmpg123 searches through for more frames). What
# the sink hears of deck A meanwhile only ever rises in pitch, without silence: nothing of it is
# heard twice. Skipped (status 77) without that daemon.
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

# 40 s of a linear sweep from 300 Hz to 6 kHz, 142.5 Hz higher each second: a stretch heard
# again sounds lower than the one before, and one missed or heard late leaves the pitch behind.
sox -n -r 44100 -c 2 -b 16 "$work/sweep.wav" synth 40 sine 300:6000 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 1 sine 440 gain -6
lame --quiet --noreplaygain -b 192 "$work/short.wav" "$work/damaged.mp3"
head -c 400M /dev/zero >>"$work/damaged.mp3"
printf '%s\r\n' "$work/sweep.wav" >"$work/a.IPK"
printf '%s\r\n' "$work/short.wav" "$work/damaged.mp3" >"$work/b.IPK"

# Deck A's Play button, and deck B's list (551 pixels to the right of deck A's) in the window's
# client area: its second entry lies 22 pixels below the list's top whatever the font's height.
PLAY_A="179 486"
SECOND_ENTRY_B="$((551 + 60)) $((6 + 22))"

start_xvfb
trap end_sink_run EXIT
"$binary" "$work/a.IPK" "$work/b.IPK" &
PROGRAM_PID=$!
wait_for_window
sleep 2

read -r x y <<<"$PLAY_A"
xdotool mousemove --window "$WINDOW" "$x" "$y" click 1
sleep 1
start_sink_recording "$work/heard.raw"
sleep 2
read -r x y <<<"$SECOND_ENTRY_B"
xdotool mousemove --window "$WINDOW" "$x" "$y" click 1
sleep 12
stop_sink_recording

failures=0
python3 - "$work/heard.raw" <<'EOF' || failures=$((failures + 1))
"""Zero crossings of the left channel in 250 ms windows: the sweep's pitch, which must never
fall back (a stretch heard again) nor stop (silence), and must rise as fast as the sweep."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
left = struct.unpack("<%dh" % (len(data) // 4 * 2), data[: len(data) // 4 * 4])[0::2]
window = 11025
rates = []
for start in range(0, len(left) - window, window):
    chunk = left[start:start + window]
    crossings = sum(1 for a, b in zip(chunk, chunk[1:]) if a < 0 <= b)
    rates.append(crossings * 4)
silent = sum(1 for r in rates if r == 0)
falls = sum(1 for i in range(1, len(rates)) if rates[i] < rates[i - 1] - 20)
rise = (rates[-2] - rates[1]) / ((len(rates) - 3) / 4.0) if len(rates) > 3 else 0
print("heard %.1f s: %d Hz to %d Hz, rising %.1f Hz a second (the sweep 142.5); %d windows of "
      "250 ms silent, %d falling back" % (len(rates) / 4.0, rates[0], rates[-1], rise, silent, falls))
sys.exit(1 if silent or falls or len(rates) < 40 or abs(rise - 142.5) > 10 else 0)
EOF

click_sair
wait_for_exit
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
echo "deck A played on, heard once and in order, while deck B opened the damaged MP3"
