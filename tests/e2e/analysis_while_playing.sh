#!/usr/bin/env bash
# analysis_while_playing.sh PROGRAM TOOL: the real program, held to two cores, plays two decks
# into the private PulseAudio null sink while it analyses a collection of 40 five-minute songs
# in the background. The sink hears both decks without a gap, the console counts no underrun,
# the analysis is still under way when the console closes, and deck A's display shows the tempo
# of its track (a click every half second over a hum: 120 BPM), read back from --stats.
# Skipped (status 77) without that daemon.
set -euo pipefail
program=$1
tool=$2
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""
export XDG_DATA_HOME=$work/data HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$work/music" "$XDG_CONFIG_HOME"

# The decks' tracks: deck A a click every 500 ms over a 440 Hz hum, deck B a 660 Hz tone; the
# sum of the two is never silent while both play.
sox -n -r 44100 -c 2 -b 16 "$work/click.wav" synth 0.03 sine 1500 gain -3 pad 0 0.47 repeat 59
sox -n -r 44100 -c 2 -b 16 "$work/hum.wav" synth 30 sine 440 gain -12
sox -m "$work/click.wav" "$work/hum.wav" "$work/music/deck-a.wav" trim 0 30
sox -n -r 44100 -c 2 -b 16 "$work/music/deck-b.wav" synth 30 sine 660 gain -12
# The rest of the collection: one five-minute MP3 under 40 names.
sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 300 pinknoise gain -20
lame --quiet -b 128 "$work/song.wav" "$work/music/song-00.mp3"
for i in $(seq -w 1 39); do ln "$work/music/song-00.mp3" "$work/music/song-$i.mp3"; done
"$tool" collection scan "$work/music" >/dev/null
printf '%s\r\n' "$work/music/deck-a.wav" >"$work/a.IPK"
printf '%s\r\n' "$work/music/deck-b.wav" >"$work/b.IPK"

# The decks' Play buttons in the window's client area.
PLAY_A="179 486"
PLAY_B="$((551 + 179)) 486"

start_xvfb
trap end_sink_run EXIT
taskset -c 0,1 "$program" --stats "$work/a.IPK" "$work/b.IPK" >"$work/stats.txt" &
PROGRAM_PID=$!
wait_for_window
sleep 2
for button in "$PLAY_A" "$PLAY_B"; do
  read -r x y <<<"$button"
  xdotool mousemove --window "$WINDOW" "$x" "$y" click 1
done
sleep 1
start_sink_recording "$work/heard.raw"
sleep 12
stop_sink_recording
click_sair
wait_for_exit

failures=0
cat "$work/stats.txt"
grep -qx "underruns=0" "$work/stats.txt" || { echo "the decks' output ran under"; failures=$((failures + 1)); }
grep -Eq "^deckA=120,0[0-5] BPM · " "$work/stats.txt" ||
  { echo "deck A does not show its track's 120 BPM"; failures=$((failures + 1)); }
grep -Eq "^analysis=Analisando [0-9]+ de 42$" "$work/stats.txt" ||
  { echo "the analysis was not under way all along"; failures=$((failures + 1)); }
python3 - "$work/heard.raw" <<'PY' || failures=$((failures + 1))
"""The sink's left channel in 10 ms windows: none may fall below a quarter of the typical level
(the hum and the tone together never do), so no gap of the output is heard."""
import math
import struct
import sys

data = open(sys.argv[1], "rb").read()
left = struct.unpack("<%dh" % (len(data) // 4 * 2), data[: len(data) // 4 * 4])[0::2]
window = 441
levels = []
for start in range(0, len(left) - window, window):
    chunk = left[start:start + window]
    levels.append(math.sqrt(sum(s * s for s in chunk) / window))
typical = sorted(levels)[len(levels) // 2] if levels else 0
gaps = sum(1 for level in levels if level < typical / 4)
print("heard %.1f s, typical level %.0f, %d windows of 10 ms below a quarter of it"
      % (len(levels) / 100.0, typical, gaps))
sys.exit(1 if gaps or len(levels) < 1000 or typical < 500 else 0)
PY
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
echo "two decks played on without a gap or an underrun while the collection was analysed"
