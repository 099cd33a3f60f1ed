#!/usr/bin/env bash
# screenshot.sh BINARY OUT.png: starts the program under Xvfb and saves its main window as PNG.
set -euo pipefail
if [ -z "${TURNOVA_INSIDE_XVFB:-}" ]; then
  TURNOVA_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
binary=$1
out=$2
. "$(dirname "$0")/lib.sh"
start_program "$binary"
wait_for_window
# Let the first paint reach the screen.
sleep 1
import -window "$WINDOW" "$out"
click_sair
wait_for_exit
echo "saved $out"
