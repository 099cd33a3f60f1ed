#!/usr/bin/env bash
# flac_plays.sh BINARY: the real program started with --record SET.flac and a playlist of one
# 16-bit FLAC for deck A, a quiet 440 Hz tone. Play, pressed with xdotool, is heard on the private
# PulseAudio null sink of `./dev test` as that tone: at its pitch and below its peak, never the
# full-scale noise of the file's coded bytes played as samples. At the next start the FLAC the
# console recorded is loaded and heard the same way. Without that daemon there is no output
# device, and the test is skipped (status 77).
set -euo pipefail
binary=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

# A tenth of full scale, so noise at the sink stands out by its level as well as its pitch.
sox -n -r 44100 -c 2 -b 16 "$work/tone.flac" synth 20 sine 440 gain -20
printf '%s\r\n' "$work/tone.flac" >"$work/tone.IPK"
printf '%s\r\n' "$work/set.flac" >"$work/set.IPK"
# Deck A's Play button in the window's client area.
PLAY_X=179
PLAY_Y=486

# play_and_hear RAW SECONDS ARGS...: starts the program with ARGS, presses deck A's Play, records
# the sink into RAW for SECONDS once the sound has had time to start, and ends with "Sair".
play_and_hear() {
  local raw=$1 seconds=$2
  shift 2
  "$binary" "$@" &
  PROGRAM_PID=$!
  wait_for_window
  xdotool mousemove --window "$WINDOW" "$PLAY_X" "$PLAY_Y" click 1
  # A loaded machine takes a moment before the first sound.
  sleep 2
  start_sink_recording "$raw"
  sleep "$seconds"
  stop_sink_recording
  click_sair
  wait_for_exit
  [ "$EXIT_STATUS" -eq 0 ] || { echo "the program ended with status $EXIT_STATUS"; return 1; }
}

# the_tone RAW WHAT: whether the sink heard the tone in RAW: sound (not silence), at most the
# file's peak, and at its pitch by sox's rough frequency of the left channel.
the_tone() {
  local stat rms peak hz
  stat=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n remix 1 stat 2>&1)
  rms=$(sed -n 's/^RMS *amplitude: *//p' <<<"$stat")
  peak=$(sed -n 's/^Maximum amplitude: *//p' <<<"$stat")
  hz=$(sed -n 's/^Rough *frequency: *//p' <<<"$stat")
  echo "$2: the sink heard RMS $rms, peak $peak of full scale, rough frequency $hz Hz"
  awk -v rms="${rms:-0}" -v peak="${peak:-1}" -v hz="${hz:-0}" \
    'BEGIN { exit !(rms > 0.005 && peak <= 0.11 && hz > 420 && hz < 460) }'
}

start_xvfb
trap end_sink_run EXIT
failures=0

play_and_hear "$work/heard_tone.raw" 3 --record "$work/set.flac" "$work/tone.IPK"
the_tone "$work/heard_tone.raw" "tone.flac" ||
  { echo "the FLAC did not play as its tone"; failures=$((failures + 1)); }

play_and_hear "$work/heard_set.raw" 1 "$work/set.IPK"
the_tone "$work/heard_set.raw" "the recorded set.flac" ||
  { echo "the console's own FLAC did not play as its tone"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "a FLAC, and a FLAC the console recorded, play as the tone they hold"
