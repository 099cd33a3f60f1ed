#!/usr/bin/env bash
# The real program under Xvfb: its window carries the title and the fixed client size, and a
# click on "Sair" ends it with status 0.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
start_xvfb
start_program "$1"
wait_for_window
info=$(xwininfo -id "$WINDOW")
width=$(sed -n 's/^ *Width: *//p' <<<"$info")
height=$(sed -n 's/^ *Height: *//p' <<<"$info")
if [ "$width" != 788 ] || [ "$height" != 551 ]; then
  echo "client area is ${width} x ${height}, expected 788 x 551"
  kill "$PROGRAM_PID"
  exit 1
fi
click_sair
wait_for_exit
if [ "$EXIT_STATUS" -ne 0 ]; then
  echo "the program ended with status $EXIT_STATUS"
  exit 1
fi
echo "window found, 788 x 551, Sair ended the program with status 0"
