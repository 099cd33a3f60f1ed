#!/usr/bin/env bash
# screenshot.sh BINARY OUT.png: starts the program under Xvfb and saves its main window as PNG.
set -euo pipefail
binary=$1
out=$2
. "$(dirname "$0")/lib.sh"
start_xvfb
start_program "$binary"
wait_for_window
# Let the first paint reach the screen.
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$WINDOW" "$out"
click_sair
wait_for_exit
echo "saved $out"
