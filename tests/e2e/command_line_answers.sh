#!/usr/bin/env bash
# command_line_answers.sh BINARY: --help and --version are answered on standard output with
# status 0 and no window: with no display to connect to, the program still answers. An option
# it does not know ends it with status 2 and the usage on standard error; so does a recording
# that cannot be made (a FIFO among them), or a broadcast address that is not one (its password masked), before
# anything plays.
set -euo pipefail
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nowhere to show a window: a program that tried would fail to start.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

fail() {
  echo "$*"
  exit 1
}

for option in --help -h; do
  status=0
  "$binary" "$option" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$option ended with status $status: $(cat "$work/err")"
  head -n 1 "$work/out" |
    grep -qx 'usage: sorvelo-turnova \[--record FILE\] \[--broadcast URL\] \[--cue-device NAME\]' ||
    fail "$option printed: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "$option printed on stderr: $(cat "$work/err")"
done

for option in --version -v; do
  status=0
  "$binary" "$option" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$option ended with status $status: $(cat "$work/err")"
  [ "$(cat "$work/out")" = "Sorvelo Turnova 3.0" ] || fail "$option printed: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "$option printed on stderr: $(cat "$work/err")"
done

# An unknown option is looked at once Qt has taken its own, so it needs a display (offscreen).
status=0
QT_QPA_PLATFORM=offscreen "$binary" --loud >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "--loud ended with status $status"
grep -q "^sorvelo-turnova: unknown option '--loud'$" "$work/err" || fail "--loud: $(cat "$work/err")"
grep -q '^usage: sorvelo-turnova' "$work/err" || fail "--loud: no usage on stderr"
[ ! -s "$work/out" ] || fail "--loud printed on stdout: $(cat "$work/out")"
# A FIFO would hold the recording's writer until someone reads it: it is refused at once.
mkfifo "$work/fifo.wav"
for record in "$work/set.xyz" "$work/missing/set.wav" "$work/fifo.wav"; do
  status=0
  QT_QPA_PLATFORM=offscreen timeout 20 "$binary" --record "$record" >"$work/out" 2>"$work/err" ||
    status=$?
  [ "$status" -eq 2 ] || fail "--record $record ended with status $status"
  grep -Eq '^sorvelo-turnova: (Formato de gravação desconhecido|Não é possível gravar)' \
    "$work/err" || fail "--record $record: $(cat "$work/err")"
  [ ! -e "$record" ] || [ -p "$record" ] || fail "--record $record created the file"
done
for url in "icecast://dj:sekret@localhost:8000/live.wav" "http://dj:sekret@localhost/live.ogg"; do
  status=0
  QT_QPA_PLATFORM=offscreen "$binary" --broadcast "$url" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "--broadcast $url ended with status $status"
  grep -q '^sorvelo-turnova: Endereço de transmissão inválido (.*dj:\*\*\*@localhost' "$work/err" ||
    fail "--broadcast $url: $(cat "$work/err")"
  ! grep -q sekret "$work/err" || fail "--broadcast $url showed the password"
done
# After "--", "--help", "--version" and "--loud" name playlists: the recording that cannot be made
# is what ends the program.
for option in --help --version --loud; do
  status=0
  QT_QPA_PLATFORM=offscreen "$binary" --record "$work/missing/set.wav" -- "$option" \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "-- $option ended with status $status"
  grep -q '^sorvelo-turnova: Não é possível gravar na pasta' "$work/err" ||
    fail "-- $option: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "-- $option printed on stdout: $(cat "$work/out")"
done
# Headphones on a device nobody has: said before the window shows, and the program ends.
status=0
QT_QPA_PLATFORM=offscreen "$binary" --cue-device "No Such Headphones" >"$work/out" 2>"$work/err" ||
  status=$?
[ "$status" -eq 1 ] || fail "--cue-device ended with status $status"
grep -q "^sorvelo-turnova: no output device is named 'No Such Headphones'$" "$work/err" ||
  fail "--cue-device: $(cat "$work/err")"
# A FIFO where the settings file should be is not read: the console starts on its defaults (it
# reaches the headphones' device, which nobody has, instead of blocking on the FIFO). The
# remembered headphones are read once the sound card shows its volumes, as the private sound
# server of ./dev test gives it.
mkdir -p "$work/config/Sorvelo"
mkfifo "$work/config/Sorvelo/Turnova.conf"
status=0
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen timeout 60 "$binary" \
  --cue-device "No Such Headphones" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "a FIFO as the settings file: status $status (124: blocked)"
grep -q "^sorvelo-turnova: no output device is named 'No Such Headphones'$" "$work/err" ||
  fail "a FIFO as the settings file: $(cat "$work/err")"
[ -p "$work/config/Sorvelo/Turnova.conf" ] || fail "the FIFO was replaced"
echo "--help and --version answered without a window; an unknown option ends with status 2;" \
  "options end at --; a settings file that is a FIFO is left unread"
