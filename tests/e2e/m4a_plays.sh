#!/usr/bin/env bash
# m4a_plays.sh BINARY TOOL: M4A files written by ffmpeg, a quiet 440 Hz tone in AAC and in ALAC.
# turnova-tool info states each one's length as the container does, and render writes it out as
# that tone. Then the real program is started with a playlist of the AAC one for deck A; Play,
# pressed with xdotool, is heard on the private PulseAudio null sink of `./dev test` as that
# tone: at its pitch and below its peak, never the noise of the file's coded bytes played as
# samples. Without that daemon there is no output device, and that part is skipped (status 77).
set -euo pipefail
binary=$1
tool=$2
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
PAREC_PID=""
trap 'rm -rf "$work"' EXIT
failures=0

# the_tone FILE WHAT: whether FILE (16-bit stereo at 44100 Hz, raw or a WAV) holds the tone:
# sound (not silence), at most the file's peak, and at its pitch by sox's rough frequency of the
# left channel.
the_tone() {
  local stat rms peak hz
  if [[ $1 == *.wav ]]; then
    stat=$(sox "$1" -n remix 1 stat 2>&1)
  else
    stat=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n remix 1 stat 2>&1)
  fi
  rms=$(sed -n 's/^RMS *amplitude: *//p' <<<"$stat")
  peak=$(sed -n 's/^Maximum amplitude: *//p' <<<"$stat")
  hz=$(sed -n 's/^Rough *frequency: *//p' <<<"$stat")
  echo "$2: RMS $rms, peak $peak of full scale, rough frequency $hz Hz"
  awk -v rms="${rms:-0}" -v peak="${peak:-1}" -v hz="${hz:-0}" \
    'BEGIN { exit !(rms > 0.005 && peak <= 0.11 && hz > 420 && hz < 460) }'
}

# A tenth of full scale, so noise stands out by its level as well as its pitch.
for codec in aac alac; do
  ffmpeg -nostdin -v error -y -f lavfi -i "aevalsrc=0.1*sin(440*2*PI*t):s=44100:d=20" \
    -ac 2 -c:a "$codec" -f ipod "$work/tone_$codec.m4a"
  frames=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 \
    "$work/tone_$codec.m4a")
  info=$("$tool" info "$work/tone_$codec.m4a")
  echo "turnova-tool info tone_$codec.m4a: $(tr '\n' ' ' <<<"$info")"
  grep -qx "frames=$frames" <<<"$info" && grep -qx "rate=44100" <<<"$info" &&
    grep -qx "channels=2" <<<"$info" && grep -qx "bits=16" <<<"$info" ||
    { echo "info does not state the container's $frames frames of 16-bit stereo"; failures=$((failures + 1)); }
  "$tool" render "$work/tone_$codec.m4a" --out "$work/rendered_$codec.wav" >/dev/null
  the_tone "$work/rendered_$codec.wav" "turnova-tool render tone_$codec.m4a" ||
    { echo "the rendered $codec file is not the tone"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] || exit 1
needs_test_pulse
printf '%s\r\n' "$work/tone_aac.m4a" >"$work/tone.IPK"
# Deck A's Play button in the window's client area.
PLAY_X=179
PLAY_Y=486

start_xvfb
trap end_sink_run EXIT
"$binary" "$work/tone.IPK" &
PROGRAM_PID=$!
wait_for_window
xdotool mousemove --window "$WINDOW" "$PLAY_X" "$PLAY_Y" click 1
# A loaded machine takes a moment before the first sound.
sleep 2
start_sink_recording "$work/heard.raw"
sleep 3
stop_sink_recording
click_sair
wait_for_exit
[ "$EXIT_STATUS" -eq 0 ] || { echo "the program ended with status $EXIT_STATUS"; failures=$((failures + 1)); }
the_tone "$work/heard.raw" "the sink, deck A playing tone_aac.m4a" ||
  { echo "the M4A did not play as its tone"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "M4A files, AAC and ALAC, are read at their stated length and play as the tone they hold"
