#!/usr/bin/env bash
# record_set.sh BINARY: the real program started with --record and a playlist of one 440 Hz
# track plays it on the private PulseAudio null sink of `./dev test`. "Sair" leaves a WAV at the
# track's pitch and at the level the sink heard; a second run killed with SIGKILL 5 s into
# its sound leaves a WAV that opens and misses at most the last second (and a half, for the
# sink's own delay) of what the sink heard. A third run with the same name leaves the first
# set as it was and records into set-2.wav, saying so. Without that daemon there is no output
# device, and the test is skipped (status 77).
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 20 sine 440 gain -6
printf '%s\r\n' "$work/tone.wav" >"$work/a.IPK"
# Deck A's Play button in the window's client area.
PLAY_X=179
PLAY_Y=486

# play_recording FILE: starts the program recording into FILE, presses deck A's Play.
play_recording() {
  "$binary" --record "$1" "$work/a.IPK" 2>"$work/err" &
  PROGRAM_PID=$!
  wait_for_window
  xdotool mousemove --window "$WINDOW" "$PLAY_X" "$PLAY_Y" click 1
}

# stat_of FILE: sox's statistics of the left channel.
stat_of() { sox "$1" -n remix 1 stat 2>&1; }
field() { sed -n "s/^$1 *: *//p"; }

start_xvfb
trap end_sink_run EXIT
failures=0

play_recording "$work/set.wav"
# A loaded machine takes a moment before the first sound; the file holds sound from then on.
sleep 2
start_sink_recording "$work/heard.raw"
sleep 2
stop_sink_recording
click_sair
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || { echo "the program ended with status $EXIT_STATUS"; failures=$((failures + 1)); }
sink_rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard.raw" -n remix 1 stat 2>&1 |
  field "RMS *amplitude")
stat=$(stat_of "$work/set.wav")
length=$(field "Length (seconds)" <<<"$stat")
rms=$(field "RMS *amplitude" <<<"$stat")
hz=$(field "Rough *frequency" <<<"$stat")
echo "after Sair: set.wav holds $length s, RMS $rms (the sink heard $sink_rms), rough $hz Hz"
awk -v l="$length" -v r="$rms" -v s="$sink_rms" -v hz="$hz" \
  'BEGIN { exit !(l >= 2 && s > 0.05 && r > s * 0.9 && r < s * 1.1 && hz > 420 && hz < 460) }' ||
  { echo "set.wav is not the track as the sink heard it"; failures=$((failures + 1)); }

# Killed 5 s into its sound, the file misses at most the last second of what was played. What was
# played is what the sink heard up to the kill: on a busy machine the deck takes a while to
# start, and its sound can stall, so the file is measured against that, not against the clock.
start_sink_recording "$work/heard_killed.raw"
play_recording "$work/killed.wav"
for _ in $(seq 100); do
  [ "$(stat -c %s "$work/killed.wav" 2>/dev/null || echo 0)" -gt 44 ] && break
  sleep 0.1
done
sleep 5
kill -KILL "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=""
sleep 0.5
stop_sink_recording
# The sink's sound from its first to its last sample above 1% of full scale.
played=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard_killed.raw" -n remix 1 \
  silence 1 0.01 1% reverse silence 1 0.01 1% reverse stat 2>&1 | field "Length (seconds)")
length=$(stat_of "$work/killed.wav" | field "Length (seconds)")
echo "killed 5 s into its sound: the sink heard ${played:-nothing} s, killed.wav opens and holds" \
  "${length:-nothing} s"
awk -v l="${length:-0}" -v p="${played:-0}" 'BEGIN { exit !(p >= 2 && l >= 1 && l >= p - 1.5) }' ||
  { echo "killed.wav is not readable or misses more than the last second"; failures=$((failures + 1)); }

# The same name again: the set recorded first stays, the new one goes beside it.
before=$(md5sum <"$work/set.wav")
play_recording "$work/set.wav"
for _ in $(seq 100); do
  [ "$(stat -c %s "$work/set-2.wav" 2>/dev/null || echo 0)" -gt 44 ] && break
  sleep 0.1
done
click_sair
wait_for_exit
[ "$(md5sum <"$work/set.wav")" = "$before" ] ||
  { echo "a second --record set.wav replaced the first set"; failures=$((failures + 1)); }
[ "$(stat -c %s "$work/set-2.wav" 2>/dev/null || echo 0)" -gt 44 ] ||
  { echo "the second set did not go to set-2.wav"; failures=$((failures + 1)); }
grep -qxF "sorvelo-turnova: $work/set.wav já existe: a gravação vai para $work/set-2.wav" \
  "$work/err" || { echo "the program did not say where: $(cat "$work/err")"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "the set was recorded: finished by Sair, readable after SIGKILL, and never replaced"
