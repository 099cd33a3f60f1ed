#!/usr/bin/env bash
# broadcast_set.sh TOOL: turnova-tool plays a 440 Hz track on deck A of the console, on the
# private PulseAudio null sink of `./dev test`, and streams it with --broadcast to a real Icecast
# server on loopback, configured here. ffmpeg reads the tone back from the mount, whose title is
# the track's name; the server is stopped and started again, the stream is back within 10 s, and
# the sink heard the track all along. The password comes from TURNOVA_BROADCAST_PASSWORD, never
# on a command line; then once more in the address itself, where its "/" and "@" stand as they
# are, and the server takes it. Without the PulseAudio daemon there is no output device, and the test is
# skipped (status 77).
set -euo pipefail
tool=$1
here=$(dirname "$0")
. "$here/lib.sh"
needs_test_pulse
work=$(mktemp -d)
PAREC_PID=""
ICECAST_PID=""

# write_icecast_config DIR PORT PASSWORD: a server on 127.0.0.1:PORT with source password
# PASSWORD, its logs in DIR/log. A listener hears the stream from the moment it joins, not a
# burst of what came before (the silence before the deck started).
write_icecast_config() {
  local dir=$1 security=""
  mkdir -p "$dir/log"
  # Icecast refuses to run as root unless it becomes another user once its port is open; that
  # user then writes the logs.
  if [ "$(id -u)" -eq 0 ]; then
    security="<security><chroot>0</chroot><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>"
    chmod 755 "$work" "$dir"
    chmod 777 "$dir/log"
  fi
  cat >"$dir/icecast.xml" <<XML
<icecast>
  <limits><clients>10</clients><sources>2</sources><source-timeout>10</source-timeout>
    <burst-size>0</burst-size></limits>
  <authentication><source-password>$3</source-password>
    <admin-user>admin</admin-user><admin-password>$3</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$2</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>$dir</basedir><logdir>$dir/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>
  </logging>
  $security
</icecast>
XML
}

# status_json: the server's status page, or nothing while it is not up.
status_json() {
  python3 -c 'import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1], timeout=2).read().decode())' \
    "http://127.0.0.1:$port/status-json.xsl" 2>/dev/null || true
}

start_icecast() {
  icecast2 -c "$work/icecast/icecast.xml" >"$work/icecast/out.log" 2>&1 &
  ICECAST_PID=$!
  local until=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$until" ]; do
    [ -n "$(status_json)" ] && return 0
    sleep 0.1
  done
  echo "icecast2 did not start: $(cat "$work/icecast/out.log" "$work/icecast/log/error.log")"
  return 1
}

stop_icecast() {
  kill "$ICECAST_PID" 2>/dev/null || true
  wait "$ICECAST_PID" 2>/dev/null || true
  ICECAST_PID=""
}

# wait_for_status PATTERN SECONDS: waits until the server's status matches PATTERN, or fails
# after SECONDS.
wait_for_status() {
  local until=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$until" ]; do
    status_json | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}
# The server lists the mount; the server shows the track's name as the stream's title.
mount_listed='"listenurl":"[^"]*/live.ogg"'
titled='"title":"tone.wav"'

# listen NAME: four seconds of the mount, as a listener's player decodes them, into NAME.wav;
# prints how many of its half seconds from the first second on hold the 440 Hz tone (a fitted
# sine at the track's level, -6 dB, and little else), of six. Icecast gives an Ogg stream whose
# title changed a new beginning (a chained stream), and a decoder joins the two with a jump that
# spoils the half second it falls in, or two when it falls between them.
listen() {
  timeout 30 ffmpeg -v error -y -i "http://127.0.0.1:$port/live.ogg" -t 4 -ac 2 -ar 44100 \
    -c:a pcm_s16le "$work/$1.wav"
  local from toned=0 fit
  for from in 1 1.5 2 2.5 3 3.5; do
    fit=$("$here/sine_residual.py" "$work/$1.wav" 440 "$from" 0.5)
    awk -v a="$(sed -n 's/.*amplitude=\([0-9.]*\).*/\1/p' <<<"$fit")" \
      -v r="$(sed -n 's/.*residual_rms=\([0-9.]*\).*/\1/p' <<<"$fit")" \
      'BEGIN { exit !(a > 12000 && r < a / 20) }' && toned=$((toned + 1))
  done
  echo "$toned"
}

end_run() {
  stop_icecast
  [ -z "${PAREC_PID:-}" ] || kill "$PAREC_PID" 2>/dev/null || true
  kill "${PROGRAM_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}

port=$((20000 + RANDOM % 20000))
export TURNOVA_BROADCAST_PASSWORD="pw/$RANDOM@$RANDOM"
write_icecast_config "$work/icecast" "$port" "$TURNOVA_BROADCAST_PASSWORD"
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 30 sine 440 gain -6
trap end_run EXIT
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}

start_icecast
start_sink_recording "$work/heard.raw"
"$tool" deck "$work/tone.wav" --broadcast "icecast://source@127.0.0.1:$port/live.ogg" \
  >"$work/tool.out" 2>"$work/tool.err" &
PROGRAM_PID=$!
wait_for_status "$mount_listed" 15 || { echo "the mount never came: $(cat "$work/tool.err")"; exit 1; }
wait_for_status "$titled" 5 || fail "the stream's title is not the track's name: $(status_json)"
toned=$(listen first)
echo "from the server: the tone in $toned half seconds of six"
[ "$toned" -ge 4 ] || fail "the stream is not the 440 Hz track"

stop_icecast
sleep 2
start_icecast
back=$(date +%s%N)
if wait_for_status "$mount_listed" 10; then
  echo "the stream came back $((($(date +%s%N) - back) / 1000000)) ms after the server"
  wait_for_status "$titled" 5 || fail "the stream came back without its title"
  toned=$(listen again)
  echo "from the server again: the tone in $toned half seconds of six"
  [ "$toned" -ge 4 ] || fail "the stream came back without the track"
else
  fail "the stream did not come back within 10 s"
fi

wait "$PROGRAM_PID" || fail "turnova-tool ended with status $?: $(cat "$work/tool.err")"
PROGRAM_PID=""
stop_sink_recording
echo "turnova-tool said: $(tr '\n' ';' <"$work/tool.err")"
[ "$(grep -c '^broadcast: down' "$work/tool.err")" -eq 1 ] ||
  fail "the stream was not reported down once"
[ "$(grep -c '^broadcast: on air' "$work/tool.err")" -eq 2 ] ||
  fail "the stream was not reported on air twice"
! grep -q "$TURNOVA_BROADCAST_PASSWORD" "$work/tool.out" "$work/tool.err" ||
  fail "turnova-tool showed the password"

# The sink heard the track in every second from its first to 20 s later, the server's absence
# included.
first=$(heard "$work/heard.raw" 0 10 440 | sed -n 's/^at \([0-9]*\) s$/\1/p')
[ -n "$first" ] || fail "the sink never heard the track"
for s in $(seq "${first:-0}" $((${first:-0} + 19))); do
  heard "$work/heard.raw" "$s" $((s + 1)) 440 >/dev/null || { fail "the sink was silent at $s s"; break; }
done

# The login ends at the last "@" before the host: the password is given whole.
password=$TURNOVA_BROADCAST_PASSWORD
env -u TURNOVA_BROADCAST_PASSWORD "$tool" deck "$work/tone.wav" \
  --broadcast "icecast://source:$password@127.0.0.1:$port/slash.ogg" \
  >"$work/slash.out" 2>"$work/slash.err" &
PROGRAM_PID=$!
wait_for_status '"listenurl":"[^"]*/slash.ogg"' 15 ||
  fail "a password with / and @ in the address was not taken: $(cat "$work/slash.err")"
kill "$PROGRAM_PID" 2>/dev/null || true
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=""
! grep -q "$password" "$work/slash.out" "$work/slash.err" || fail "turnova-tool showed the password"

[ "$failures" -eq 0 ] || exit 1
echo "the set was streamed, and came back after the server did, the sound never stopping"
