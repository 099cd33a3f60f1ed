# Shared steps of the end-to-end scripts: run the program on the current X display, find its
# main window, click its exit button. Every wait is a bounded poll.

TITLE="Sorvelo Turnova 3.0"
# The "Sair" button's centre in the main window's client area: the catalog panel at (238, 3),
# its search strip at (3, 294), the button at (232, 6) with size 70 x 20.
SAIR_X=$((238 + 3 + 232 + 35))
SAIR_Y=$((3 + 294 + 6 + 10))

# start_program BINARY: starts it in the background; sets PROGRAM_PID.
start_program() {
  "$1" &
  PROGRAM_PID=$!
}

# wait_for_window: sets WINDOW to the id of the main window, or fails after 30 s.
wait_for_window() {
  WINDOW=""
  for _ in $(seq 300); do
    WINDOW=$(xdotool search --onlyvisible --name "^${TITLE}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$WINDOW" ] && return 0
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended before its window showed"; return 1; }
    sleep 0.1
  done
  echo "no window titled '$TITLE' appeared"
  return 1
}

click_sair() {
  xdotool mousemove --window "$WINDOW" "$SAIR_X" "$SAIR_Y" click 1
}

# wait_for_exit: waits up to 15 s for the program to end; sets EXIT_STATUS.
wait_for_exit() {
  for _ in $(seq 150); do
    if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
      wait "$PROGRAM_PID"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  echo "the program did not end"
  kill "$PROGRAM_PID" 2>/dev/null || true
  return 1
}
