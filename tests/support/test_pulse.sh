# The private PulseAudio daemon of the tests, with two null sinks (the room's, its default, and
# the headphones' of the cue tests), on the socket in
# $PULSE_RUNTIME_PATH. Sourced by ./dev, which makes the folder and starts it once, and by the
# end-to-end scripts that stop it and start it again under a playing program.

# launch_test_pulse: starts the daemon and waits until it answers; status 1 if it never does.
launch_test_pulse() {
  local dir=$PULSE_RUNTIME_PATH
  # The socket opens last: a client that comes in at once (a program waiting for the server's
  # return) finds the sink already there.
  # Sound goes over the socket, not shared memory: the daemon's shared-memory blocks from
  # clients that come and go quickly (bug 824 in its log) have brought it down under the tests.
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit --use-pid-file=yes \
    --disable-shm=yes --system=no -n --load="module-null-sink sink_name=turnova_test rate=44100" \
    --load="module-null-sink sink_name=turnova_phones rate=44100" \
    --load="module-always-sink" \
    --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    --log-target=file:"$dir/log" 2>/dev/null || true
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || return 1
  pactl set-default-sink turnova_test
}

# end_test_pulse: ends the daemon by its pid (it refuses `pactl exit`) and waits until it is gone.
end_test_pulse() {
  local pid
  pid=$(cat "$PULSE_RUNTIME_PATH/pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}
