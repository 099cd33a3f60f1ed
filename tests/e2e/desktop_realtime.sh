#!/usr/bin/env bash
# desktop_realtime.sh TOOL: `turnova-tool play` in a process the system refuses real-time
# scheduling (it runs without CAP_SYS_NICE, with RLIMIT_RTPRIO at 0) asks the desktop's real-time
# service for its audio thread. A private system bus carries the real RealtimeKit daemon, and a
# monitor on that bus sees the request name a thread of the tool's process. With no desktop
# session (and no PolicyKit on that bus) the service refuses; the tool plays its tone to its end
# all the same and says nothing about it.
# Skipped (status 77) without the private PulseAudio daemon of `./dev test`, or when not run as
# root (the service must run as root).
set -euo pipefail
tool=$1
. "$(dirname "$0")/lib.sh"
needs_test_pulse
[ "$(id -u)" -eq 0 ] || { echo "skipped: the real-time service needs root"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork 2>"$work/bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
/usr/libexec/rtkit-daemon --stderr --no-canary --no-drop-privileges --no-chroot \
  --no-limit-resources 2>"$work/rtkit.log" &
pids+=($!)
for _ in $(seq 50); do
  dbus-send --system --print-reply --dest=org.freedesktop.RealtimeKit1 /org/freedesktop/RealtimeKit1 \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.RealtimeKit1 \
    string:MaxRealtimePriority >/dev/null 2>&1 && break
  sleep 0.1
done
dbus-monitor --address "$DBUS_SYSTEM_BUS_ADDRESS" "interface='org.freedesktop.RealtimeKit1'" \
  >"$work/monitor.log" 2>&1 &
pids+=($!)
sleep 0.5

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 2 sine 440 gain -6
(ulimit -r 0 && exec setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice \
  "$tool" play "$work/tone.wav" --stats) >"$work/out.txt" 2>"$work/err.txt" &
tool_pid=$!
# Every thread the tool has had, gathered while it plays.
threads=""
while kill -0 "$tool_pid" 2>/dev/null; do
  threads=$(printf '%s\n' $threads $(ls "/proc/$tool_pid/task" 2>/dev/null) | sort -u)
  sleep 0.1
done
status=0
wait "$tool_pid" || status=$?

failures=0
[ "$status" -eq 0 ] || { echo "the tool ended with status $status"; failures=$((failures + 1)); }
grep -q "underruns=" "$work/out.txt" || { echo "the tool did not play to its end"; failures=$((failures + 1)); }
asked=$({ grep -A1 "member=MakeThreadRealtime" "$work/monitor.log" || true; } |
  sed -n 's/^ *uint64 //p' | head -n 1)
if [ -z "$asked" ]; then
  echo "the desktop's real-time service was not asked"
  failures=$((failures + 1))
elif ! grep -qx "$asked" <<<"$threads"; then
  echo "the service was asked for thread $asked, which is not the tool's ($threads)"
  failures=$((failures + 1))
else
  echo "the service was asked for thread $asked of the tool"
fi
if [ -s "$work/err.txt" ]; then
  echo "the tool said something:"
  cat "$work/err.txt"
  failures=$((failures + 1))
fi
echo "the service's log:"
cat "$work/rtkit.log"
[ "$failures" -eq 0 ] || exit 1
echo "refused real-time scheduling, the tool asked the desktop's service and played on quietly"
