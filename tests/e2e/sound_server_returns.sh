#!/usr/bin/env bash
# sound_server_returns.sh BINARY: the real program plays a song of 3 s steps (300, 450, 600 ...
# Hz) on deck A into the private PulseAudio null sink of `./dev test`. Within the 450 Hz step,
# the daemon is ended; one box says the sound device stopped, and the program stays under 15% of a
# core while the daemon is gone. Three seconds later the daemon starts again on the same socket:
# within three seconds the sink hears the song again near where it stopped (450 Hz, then 600 Hz;
# not its first step again), with no second box, and the program is back under 15% of a core (the
# sound card panel no longer listens to a connection that went). The master panel shows itself
# disabled while the daemon is gone and enabled again once it is back. The box answered, "Sair"
# ends the program normally. The program prints nothing on stderr all the while: neither the
# sound libraries' complaints at the loss nor at each try to open the device again.
# With `stays-away` the daemon is not started again: ten seconds after its end there is still
# one box, the program is still under 15% of a core, and once the box is answered "Sair" ends
# it normally.
# Skipped (status 77) without that daemon.
set -euo pipefail
binary=$1
mode=${2:-returns}
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../support/test_pulse.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""

steps=()
for hz in 300 450 600 750 900 1050 1200 1350; do
  sox -n -r 44100 -c 2 -b 16 "$work/step$hz.wav" synth 3 sine "$hz" gain -6
  steps+=("$work/step$hz.wav")
done
sox "${steps[@]}" "$work/song.wav"
printf '%s\r\n' "$work/song.wav" >"$work/a.IPK"

# The daemon ends under the program, so make sure it runs again for the tests after this one.
restart_on_exit() {
  end_sink_run
  pactl info >/dev/null 2>&1 || launch_test_pulse || true
}
start_xvfb
trap restart_on_exit EXIT
"$binary" "$work/a.IPK" 2>"$work/program.err" &
PROGRAM_PID=$!
wait_for_window

since() { awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }
wait_until() { while awk -v e="$(since "$1")" -v t="$2" 'BEGIN { exit !(e < t) }'; do sleep 0.1; done; }
# The program's processor time so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat"; }
boxes() { xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -cvx "$WINDOW" || true; }
# The share of a core the program used since `cpu_ticks` said TICKS at the time MEASURED.
cpu_since() {
  awk -v d=$(($(cpu_ticks) - $1)) -v hz="$(getconf CLK_TCK)" -v e="$(since "$2")" \
    'BEGIN { printf "%.1f", 100 * d / hz / e }'
}

# The master panel's "Equalizador" caption, which greys out with the panel.
panel_caption=(422 514 62 14)
panel_changed() {
  differing_pixels "$1" "${panel_caption[0]}" "${panel_caption[1]}" \
    "$2" "${panel_caption[0]}" "${panel_caption[1]}" "${panel_caption[2]}" "${panel_caption[3]}"
}
# The window may be mapped before it is first painted: the caption's dark text says it is.
wait_for_pixels "$work/panel_enabled.png" "${panel_caption[@]}" "#353535" 40

start_sink_recording "$work/before.raw"
# Deck A's Play button.
xdotool mousemove --window "$WINDOW" 179 486 click 1
started=$(date +%s.%N)
# The daemon ends a second after the sink has heard the song's 450 Hz step, inside that step
# however long the sound took to start on a busy machine.
step_at=""
for _ in $(seq 100); do
  seconds=$(($(stat -c %s "$work/before.raw") / 176400))
  if [ "$seconds" -ge 1 ] && heard "$work/before.raw" $((seconds - 1)) "$seconds" 450 >/dev/null; then
    step_at=$(date +%s.%N)
    break
  fi
  sleep 0.2
done
[ -n "$step_at" ] || { echo "the song's 450 Hz step was never heard"; exit 1; }
echo "the 450 Hz step heard $(since "$started") s after Play"
wait_until "$step_at" 1
end_test_pulse
stopped=$(date +%s.%N)
stop_sink_recording
echo "the daemon ended $(since "$started") s after Play"

box=$(wait_for_box 3) || { echo "no box within 3 s of the daemon's end"; exit 1; }
echo "box after $(since "$stopped") s: '$(net_wm_name "$box")'"
shoot "$work/panel_away.png"
ticks=$(cpu_ticks)
measured=$(date +%s.%N)
wait_until "$stopped" 3
cpu=$(cpu_since "$ticks" "$measured")
echo "processor use while the daemon was gone: about $cpu% of a core"

failures=0
# quiet_stderr: whether the program has printed nothing on stderr so far.
quiet_stderr() {
  [ ! -s "$work/program.err" ] && return 0
  echo "the program printed $(wc -l <"$work/program.err") lines on stderr:"
  head -n 5 "$work/program.err"
  return 1
}
if [ "$mode" = stays-away ]; then
  ticks=$(cpu_ticks)
  measured=$(date +%s.%N)
  wait_until "$stopped" 10
  cpu_later=$(cpu_since "$ticks" "$measured")
  echo "processor use 3 to 10 s after the daemon's end: about $cpu_later% of a core"
  [ "$(boxes)" -eq 1 ] || { echo "$(boxes) boxes are open, not one"; failures=$((failures + 1)); }
  for c in "$cpu" "$cpu_later"; do
    awk -v c="$c" 'BEGIN { exit !(c < 15) }' || { echo "too busy without a daemon"; failures=$((failures + 1)); }
  done
  xdotool windowfocus --sync "$box" key Return
  click_sair
  wait_for_exit || failures=$((failures + 1))
  quiet_stderr || failures=$((failures + 1))
  [ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
  echo "with the sound server gone for good: one box, a quiet program, and Sair ended it"
  exit 0
fi

launch_test_pulse
restarted=$(date +%s.%N)
start_sink_recording "$work/after.raw"
wait_until "$restarted" 3
ticks=$(cpu_ticks)
measured=$(date +%s.%N)
wait_until "$restarted" 6
cpu_back=$(cpu_since "$ticks" "$measured")
echo "processor use while playing again: about $cpu_back% of a core"
stop_sink_recording
shoot "$work/panel_back.png"

[ "$(boxes)" -eq 1 ] || { echo "$(boxes) boxes are open, not one"; failures=$((failures + 1)); }
awk -v c="$cpu" 'BEGIN { exit !(c < 15) }' || { echo "too busy without a daemon"; failures=$((failures + 1)); }
awk -v c="$cpu_back" 'BEGIN { exit !(c < 15) }' || { echo "too busy once it was back"; failures=$((failures + 1)); }
away=$(panel_changed "$work/panel_enabled.png" "$work/panel_away.png")
back=$(panel_changed "$work/panel_enabled.png" "$work/panel_back.png")
echo "master panel's caption: $away pixels changed while the daemon was gone, $back once it was back"
[ "$away" -ge 20 ] || { echo "the master panel did not show itself disabled"; failures=$((failures + 1)); }
[ "$back" -le 4 ] || { echo "the master panel did not come back enabled"; failures=$((failures + 1)); }
if when=$(heard "$work/after.raw" 0 3 450); then echo "450 Hz heard again $when of the restart"
else echo "450 Hz not heard within 3 s of the restart"; failures=$((failures + 1)); fi
if when=$(heard "$work/after.raw" 1 6 600); then echo "600 Hz heard next, $when"
else echo "600 Hz never heard after the restart"; failures=$((failures + 1)); fi
if when=$(heard "$work/after.raw" 0 3 300); then
  echo "300 Hz heard $when: the song started again from its beginning"
  failures=$((failures + 1))
fi

xdotool windowfocus --sync "$box" key Return
click_sair
wait_for_exit
quiet_stderr || failures=$((failures + 1))
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
echo "the song came back where it stopped after the sound server's return, with one box"
