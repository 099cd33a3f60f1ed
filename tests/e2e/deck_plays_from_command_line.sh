#!/usr/bin/env bash
# deck_plays_from_command_line.sh BINARY: the real program started with a playlist of one real
# MP3 for deck A, named in Latin-1 in a Latin-1 folder (bytes that are not UTF-8), shows it in
# the list and loaded: deck A's track name, total time and Play button no longer look like deck
# B's, which has nothing. Play, pressed with xdotool, is heard on the private PulseAudio null sink
# of `./dev test` at the song's pitch, and two screenshots a second apart differ in deck A's time
# display, level meter and both graph boxes. Without that daemon there is no output device to
# load on, and the test is skipped (status 77). The shots are saved as deck_plays_*.png in the
# working directory.
set -euo pipefail
binary=$1
shots=$PWD
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

# 12 s of 440 Hz swelling linearly from silence, so the level meter climbs while it plays.
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 12 sine 440 fade t 12 gain -3
song="$work/"$'M\xfasica/Subida can\xe7\xe3o.mp3'
mkdir "${song%/*}"
lame --quiet --noreplaygain -b 192 "$work/tone.wav" "$song"
printf '%s\r\n' "$song" >"$work/a.IPK"

# Deck A's controls in the window's client area; deck B's lie 551 pixels to the right.
DECK_B=551
declare -A PLACE=(
  [list]="5 6 226 178"
  [track-name]="5 248 226 18"
  [total]="135 283 92 24"
  [play]="163 474 33 25"
  [time]="11 274 118 46"
  [level-meter]="8 367 219 16"
  [graph-left]="10 402 101 63"
  [graph-right]="125 402 101 63"
)
# against_deck_b FILE CONTROL: how many pixels of deck A's control differ from deck B's.
against_deck_b() {
  local x y w h
  read -r x y w h <<<"${PLACE[$2]}"
  differing_pixels "$1" "$x" "$y" "$1" $((x + DECK_B)) "$y" "$w" "$h"
}
# between FILE1 FILE2 CONTROL: how many pixels of deck A's control differ between two shots.
between() {
  local x y w h
  read -r x y w h <<<"${PLACE[$3]}"
  differing_pixels "$1" "$x" "$y" "$2" "$x" "$y" "$w" "$h"
}

start_xvfb
trap end_sink_run EXIT
"$binary" "$work/a.IPK" &
PROGRAM_PID=$!
wait_for_window
loaded=$shots/deck_plays_loaded.png
# deck_a_loaded FILE: deck A's list, track name, total time and Play button all differ from
# empty deck B's; the list fills before the load has painted the rest, so a shot can fall between.
deck_a_loaded() {
  at_least 200 against_deck_b "$1" list || return 1
  local control
  for control in track-name total play; do
    at_least 20 against_deck_b "$1" "$control" || return 1
  done
}
shoot_until "$loaded" deck_a_loaded "$loaded"
for control in track-name total play; do
  echo "loaded: deck A's $control differs from empty deck B's in $(against_deck_b "$loaded" "$control") pixels"
done

read -r x y w h <<<"${PLACE[play]}"
xdotool mousemove --window "$WINDOW" $((x + w / 2)) $((y + h / 2)) click 1
# Playing shows once the time display leaves the loaded deck's "00:00".
first=$shots/deck_plays_1.png
second=$shots/deck_plays_2.png
shoot_until "$first" at_least 1 between "$loaded" "$first" time

start_sink_recording "$work/heard.raw"
sleep 1
shoot "$first"
sleep 1
shoot "$second"
stop_sink_recording

failures=0
for control in time level-meter graph-left graph-right; do
  differ=$(between "$first" "$second" "$control")
  echo "playing: deck A's $control changed in $differ pixels over a second"
  [ "$differ" -gt 0 ] || failures=$((failures + 1))
done

# sox's rough frequency of the left channel: from the ratio of the signal's slope to its level,
# which the silence before Play leaves alone. Within 5%: a song played at another rate than its
# own (48000 for 44100 Hz, say) is 9% off.
stat=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/heard.raw" -n remix 1 stat 2>&1)
rms=$(sed -n 's/^RMS *amplitude: *//p' <<<"$stat")
hz=$(sed -n 's/^Rough *frequency: *//p' <<<"$stat")
echo "heard on the sink: RMS amplitude $rms of full scale, rough frequency $hz Hz"
awk -v rms="$rms" -v hz="$hz" 'BEGIN { exit !(rms > 0.02 && hz > 420 && hz < 460) }' ||
  { echo "the sink did not hear the 440 Hz song"; failures=$((failures + 1)); }

click_sair
wait_for_exit
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
echo "deck A loaded from the command line, played on the sink and its monitor moved"
