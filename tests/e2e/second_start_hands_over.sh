#!/usr/bin/env bash
# second_start_hands_over.sh BINARY FIXTURES: one console per session. A second start of the real
# program with three lists hands the first two to the console already running and ends at once,
# saying on standard error that the third is left out; the console fills both deck lists (yellow
# names on the black lists) and no second console appears. A start with --record while a
# console runs is refused; --new-instance starts a second console all the same. The decks load
# their songs on the private PulseAudio null sink of `./dev test`; without it every load shows a
# box, and the test is skipped (status 77).
set -euo pipefail
binary=$(realpath "$1")
fixtures=$2
. "$(dirname "$0")/lib.sh"
needs_test_pulse
work=$(mktemp -d)
SECOND_PID=""

mkdir -p "$work/Música"
for name in "Abertura.mp3" "Canção dois.mp3" "três.mp3"; do
  cp "$fixtures/tone_44k_stereo.mp3" "$work/Música/$name"
done
printf '%s\r\n' "$work/Música/Abertura.mp3" "$work/Música/Canção dois.mp3" "$work/Música/três.mp3" \
  >"$work/a.IPK"
printf '%s\r\n' "$work/Música/três.mp3" "$work/Música/Abertura.mp3" >"$work/b.IPK"
cp "$work/b.IPK" "$work/c.IPK"

start_xvfb
trap 'kill "${PROGRAM_PID:-}" "${SECOND_PID:-}" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT

"$binary" &
PROGRAM_PID=$!
wait_for_window
shoot "$work/empty.png"
empty_a=$(pixels_like "$work/empty.png" 5 6 226 178 "#FFFF00")
empty_b=$(pixels_like "$work/empty.png" 556 6 226 178 "#FFFF00")

# The second start is handed over and ends by itself: a bounded wait.
(cd "$work" && timeout 20 "$binary" a.IPK b.IPK c.IPK 2>"$work/second.err") || {
  echo "the second start did not end well (status $?):"
  cat "$work/second.err"
  exit 1
}
grep -qF "'c.IPK' is left out" "$work/second.err" || {
  echo "the third list was dropped without a word:"
  cat "$work/second.err"
  exit 1
}
wait_for_pixels "$work/handed.png" 5 6 226 178 "#FFFF00" $((empty_a + 40))
wait_for_pixels "$work/handed.png" 556 6 226 178 "#FFFF00" $((empty_b + 20))
[ -z "$(other_window)" ] || { echo "a box or a window showed beside the console"; exit 1; }

status=0
timeout 20 "$binary" --record "$work/set.wav" 2>"$work/record.err" || status=$?
[ "$status" -eq 2 ] && grep -q "already running" "$work/record.err" || {
  echo "a --record start beside the running console was not refused (status $status):"
  cat "$work/record.err"
  exit 1
}
[ ! -e "$work/set.wav" ] || { echo "the refused start recorded"; exit 1; }

"$binary" --new-instance &
SECOND_PID=$!
PROGRAM_PID=$SECOND_PID find_window "second console" --pid "$SECOND_PID" >/dev/null
kill "$SECOND_PID"
wait "$SECOND_PID" 2>/dev/null || true
SECOND_PID=""

click_sair
wait_for_exit
echo "the second start handed its lists to the running console and ended"
