#!/usr/bin/env bash
# midi_controller_plays.sh BINARY: a MIDI controller plays the real program. A JACK server with
# its dummy driver (no sound card) is started here, and midi_controller.py opens a port on it
# that a mapping file in the user's folder names. Once the console has taken the port (it sends
# its lamps), a note starts deck A, loaded from the command line, which the private PulseAudio
# null sink of `./dev test` hears; the "playing" lamp comes back on the test's port; a control
# change on the crossfader takes deck A down, and the sink hears it. Without that daemon there is
# no output device, and the test is skipped (status 77).
set -euo pipefail
# JACK keeps one shared memory registry and one metadata store in /dev/shm for all of a user's
# servers, and a client that goes away at a bad moment can leave them in a state every program
# linked with JACK then complains of on stderr. The run gets a /dev/shm of its own, which goes
# with it. Where no private mount can be made (it takes root), the test is skipped.
if [ -z "${TURNOVA_PRIVATE_SHM:-}" ]; then
  if unshare -m true 2>/dev/null; then
    exec unshare -m env TURNOVA_PRIVATE_SHM=1 bash -c \
      'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
  fi
  echo "a private /dev/shm cannot be mounted here (unshare -m): skipped"
  exit 77
fi
binary=$1
here=$(dirname "$0")
. "$here/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""
JACK_PID=""
CONTROLLER_PID=""

end_run() {
  end_sink_run_keep_work
  # The controller ends at the end of its commands and closes its JACK clients itself: a client
  # killed leaves JACK's shared metadata store in a state the next client complains of.
  exec 7>&- 2>/dev/null || true
  [ -z "$CONTROLLER_PID" ] || wait "$CONTROLLER_PID" 2>/dev/null || true
  [ -z "$JACK_PID" ] || { kill "$JACK_PID" 2>/dev/null || true; wait "$JACK_PID" 2>/dev/null || true; }
  rm -rf "$work"
}
end_sink_run_keep_work() {
  [ -z "${PAREC_PID:-}" ] || kill "$PAREC_PID" 2>/dev/null || true
  kill "${PROGRAM_PID:-}" 2>/dev/null || true
  stop_xvfb
}

# A JACK server of this run's own, never a desktop's.
export JACK_DEFAULT_SERVER=turnova-e2e-$$ JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 >"$work/jackd.log" 2>&1 &
JACK_PID=$!
trap end_run EXIT
for _ in $(seq 100); do
  /usr/bin/python3 -c 'import rtmidi; rtmidi.MidiOut(rtmidi.API_UNIX_JACK).get_ports()' \
    >/dev/null 2>&1 && grep -q "dummy" "$work/jackd.log" && break
  kill -0 "$JACK_PID" 2>/dev/null || { echo "jackd did not start: $(cat "$work/jackd.log")"; exit 1; }
  sleep 0.1
done

# The controller: a note for deck A's Play, a control change for the crossfader, a lamp for
# deck A playing.
music_folder_is "$work"
mkdir -p "$XDG_CONFIG_HOME/Sorvelo/Turnova/controllers"
cat >"$XDG_CONFIG_HOME/Sorvelo/Turnova/controllers/e2e.json" <<'JSON'
{
  "name": "Controlador do teste",
  "port": "Turnova E2E Pad",
  "inputs": [
    { "status": "0x90", "data1": 11, "action": "deckA.play" },
    { "status": "0xB0", "data1": 8, "action": "crossfader" }
  ],
  "outputs": [
    { "action": "deckA.playing", "status": "0x90", "data1": 11, "on": 127, "off": 0 }
  ]
}
JSON

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 30 sine 440 gain -3
printf '%s\r\n' "$work/tone.wav" >"$work/a.IPK"

# expect WORD: waits (15 s at most) for the controller to print WORD.
expect() {
  for _ in $(seq 150); do
    grep -q "^$1" "$work/controller.log" && return 0
    grep -q "^timeout" "$work/controller.log" && break
    kill -0 "$CONTROLLER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "the controller did not see '$1': $(cat "$work/controller.log")"
  return 1
}
start_xvfb
# start_xvfb set its own exit trap; this run's covers it.
trap end_run EXIT
"$binary" "$work/a.IPK" 2>"$work/program.err" &
PROGRAM_PID=$!
wait_for_window
# The controller is plugged in once the console runs: its housekeeping tick takes it. Started
# last, so that nothing else holds its command pipe open.
mkfifo "$work/commands"
/usr/bin/python3 "$here/midi_controller.py" "Turnova E2E Pad" <"$work/commands" \
  >"$work/controller.log" 2>&1 &
CONTROLLER_PID=$!
exec 7>"$work/commands"
expect ready
echo wait-open >&7
expect open
echo "the console took the controller's port and sent its lamps"

echo "send 144 11 127" >&7
echo "wait-lamp 144 11 127" >&7
expect lamp
echo "the playing lamp came back"
# Three seconds each: the machine may be busy, and the sound server late with its first second.
start_sink_recording "$work/playing.raw"
sleep 3
stop_sink_recording
failures=0
if at=$(heard "$work/playing.raw" 0 3 440); then
  echo "deck A started by the note: the sink heard its 440 Hz tone $at"
else
  echo "the sink did not hear deck A after the note"
  failures=$((failures + 1))
fi

# The crossfader all the way to deck B takes deck A to silence.
echo "send 176 8 127" >&7
sleep 0.5
start_sink_recording "$work/faded.raw"
sleep 3
stop_sink_recording
bytes=$(stat -c %s "$work/faded.raw")
if [ "$bytes" -ge $((2 * 44100 * 4)) ] && ! heard "$work/faded.raw" 0 2 440 >/dev/null; then
  echo "crossfader at deck B's end: the sink hears deck A no more"
else
  echo "the sink still heard deck A with the crossfader at deck B's end ($bytes bytes recorded)"
  failures=$((failures + 1))
fi

click_sair
wait_for_exit
[ "$failures" -eq 0 ] && [ "$EXIT_STATUS" -eq 0 ] || exit 1
[ ! -s "$work/program.err" ] || { echo "the program printed on stderr: $(cat "$work/program.err")"; exit 1; }
echo "a MIDI controller started deck A, saw its lamp and moved the crossfader"
