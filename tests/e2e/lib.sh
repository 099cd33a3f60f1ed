# Shared steps of the end-to-end scripts: a private X display, the program on it, its main
# window, its exit button. Every wait is a bounded poll.

TITLE="Sorvelo Turnova 3.0"
# The "Sair" button's centre in the main window's client area: the catalog panel at (238, 3),
# its search strip at (3, 294), the button at (232, 6) with size 70 x 20.
SAIR_X=$((238 + 3 + 232 + 35))
SAIR_Y=$((3 + 294 + 6 + 10))

# start_xvfb: starts a private Xvfb and points DISPLAY at it; it is stopped when the script ends.
# The script gets a runtime folder of its own as well: one console runs per session, and scripts
# that run side by side must not hand their lists to each other's console.
# The display number is picked at random from a wide range, and another is tried when it is
# taken: scripts run side by side, and a server still shutting down for one of them removes its
# display's socket late, so two runs must not take turns on the same low number. The server
# never resets: a reset after its last client left refuses the next one for a moment.
start_xvfb() {
  XVFB_DISPLAY_FILE=$(mktemp)
  E2E_RUNTIME_DIR=$(mktemp -d /tmp/turnova-runtime.XXXXXX)
  export XDG_RUNTIME_DIR=$E2E_RUNTIME_DIR
  trap stop_xvfb EXIT
  local display
  for _ in $(seq 10); do
    display=$((100 + RANDOM % 900))
    Xvfb ":$display" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      3>"$XVFB_DISPLAY_FILE" 2>/dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do
      [ -s "$XVFB_DISPLAY_FILE" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$XVFB_DISPLAY_FILE" ]; then
      export DISPLAY=":$(head -n 1 "$XVFB_DISPLAY_FILE")"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  echo "Xvfb did not start"
  return 1
}

stop_xvfb() {
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  rm -f "$XVFB_DISPLAY_FILE"
  rm -rf "${E2E_RUNTIME_DIR:-}"
}

# music_folder_is DIR: gives the program a home of its own (DIR/.home) whose desktop music
# folder is DIR, so the capture's drive selector and its directory window start there.
music_folder_is() {
  export HOME=$1/.home XDG_CONFIG_HOME=$1/.home/.config
  mkdir -p "$XDG_CONFIG_HOME"
  printf 'XDG_MUSIC_DIR="%s"\n' "$1" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# start_program BINARY: starts it in the background; sets PROGRAM_PID.
start_program() {
  "$1" &
  PROGRAM_PID=$!
}

# find_window WHAT SEARCH...: prints the id of the first visible window `xdotool search` finds
# with SEARCH; fails after 30 s, or as soon as PROGRAM_PID has ended.
find_window() {
  local what=$1 found
  shift
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended before its $what showed" >&2; return 1; }
    sleep 0.1
  done
  echo "no $what appeared" >&2
  return 1
}

# wait_for_window: sets WINDOW to the id of the main window, or fails after 30 s.
wait_for_window() {
  WINDOW=$(find_window "window titled '$TITLE'" --name "^${TITLE}\$")
}

# wait_for_window_of_pid: sets WINDOW to the first visible window of PROGRAM_PID, or fails
# after 30 s.
wait_for_window_of_pid() {
  WINDOW=$(find_window "window of process $PROGRAM_PID" --pid "$PROGRAM_PID") || {
    kill "$PROGRAM_PID" 2>/dev/null || true
    return 1
  }
}

# net_wm_name WINDOW: the title the X server holds for the window (_NET_WM_NAME, UTF-8).
net_wm_name() {
  LC_ALL=C.UTF-8 xprop -id "$1" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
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

# shoot FILE: saves the main window as it is on the screen.
shoot() {
  import -window "$WINDOW" "$1"
}

# pixels_like FILE X Y W H COLOUR: how many pixels of the rectangle are close to COLOUR.
pixels_like() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fuzz 8% -fill white -opaque "$6" \
    -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}

# differing_pixels FILE1 X1 Y1 FILE2 X2 Y2 W H: how many pixels of the W x H rectangle at
# (X1, Y1) of FILE1 differ from those of the one at (X2, Y2) of FILE2.
differing_pixels() {
  convert \( "$1" -crop "${7}x${8}+${2}+${3}" +repage \) \( "$4" -crop "${7}x${8}+${5}+${6}" +repage \) \
    -fuzz 8% -metric AE -compare -format '%[distortion]' info:
}

# at_least MIN COUNT_COMMAND...: whether the command prints a count of at least MIN; the count
# stays in LAST_COUNT.
at_least() {
  local min=$1
  shift
  LAST_COUNT=$("$@")
  [ "$LAST_COUNT" -ge "$min" ]
}

# shoot_until FILE CONDITION...: shoots the window into FILE until the condition holds, or fails
# after 15 s.
shoot_until() {
  local file=$1
  shift
  for _ in $(seq 75); do
    shoot "$file"
    "$@" && return 0
    sleep 0.2
  done
  echo "after 15 s still not: $* (last count ${LAST_COUNT:-none})"
  return 1
}

# wait_for_pixels FILE X Y W H COLOUR MIN: shoots the window until the rectangle holds at least
# MIN pixels close to COLOUR, or fails after 15 s.
wait_for_pixels() {
  shoot_until "$1" at_least "$7" pixels_like "$1" "$2" "$3" "$4" "$5" "$6"
}

# Clips in the catalog. Places in the main window: the catalog panel at (238, 3); in it "Captura
# Geral" at (90, 207), "Capturar" at (4, 204), "Clips" at (100, 232), Stop at (60, 258); the
# video panel at (3, 3), 306 x 197, and the grid on it at (0, 1) with rows of 17 pixels under its
# header row.
VIDEO_X=241 VIDEO_Y=6 VIDEO_W=306 VIDEO_H=197
CLIP_ROW_X=300
# clip_row_y N: the middle of the grid's row N (from 1).
clip_row_y() { echo $((7 + $1 * 17 + 8)); }

# capture_clips SHOT: in the main window of a program started in a folder of clips, a capture by
# directory with only "Clips" checked lists them in the grid. Sets LISTED to the white pixels of
# the video panel's area then, which tells the grid from a clip later; SHOT is the scratch file
# for the window's shots.
capture_clips() {
  local shot=$1 grey dir_window
  shoot "$shot"
  grey=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
  xdotool mousemove --window "$WINDOW" $((238 + 90 + 8)) $((3 + 207 + 9)) click 1
  xdotool mousemove --window "$WINDOW" $((238 + 100 + 8)) $((3 + 232 + 9)) click 1
  xdotool mousemove --window "$WINDOW" $((238 + 4 + 40)) $((3 + 204 + 12)) click 1
  dir_window=$(find_window "directory window" --name "^Captura por Diret")
  # OK lies at (40, 299), 100 x 22, in the directory window.
  sleep 0.5
  xdotool mousemove --window "$dir_window" 90 310 click 1
  # The grid turns white with its rows (two at least).
  wait_for_pixels "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF" $((grey + 2 * 17 * 200))
  sleep 0.5
  shoot "$shot"
  LISTED=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
}

# play_clip_row N SHOT: a double click on the grid's row N; waits until the grid gives way to a
# clip (less than half its white is left), or fails after 15 s.
play_clip_row() {
  local shot=$2 white=$LISTED
  xdotool mousemove --window "$WINDOW" $CLIP_ROW_X "$(clip_row_y "$1")" click --repeat 2 --delay 100 1
  for _ in $(seq 75); do
    shoot "$shot"
    white=$(pixels_like "$shot" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF")
    [ "$white" -lt $((LISTED / 2)) ] && return 0
    sleep 0.2
  done
  echo "the grid stayed in place ($white white pixels of $LISTED)"
  return 1
}

# stop_clip: the preview's Stop button.
stop_clip() {
  xdotool mousemove --window "$WINDOW" $((238 + 60 + 13)) $((3 + 258 + 13)) click 1
}

# wait_for_grid SHOT: the grid shows again, or fails after 15 s.
wait_for_grid() {
  wait_for_pixels "$1" $VIDEO_X $VIDEO_Y $VIDEO_W $VIDEO_H "#FFFFFF" $((LISTED * 3 / 4))
}

# start_sink_recording RAW: records the private sink's monitor into RAW (16-bit stereo at
# 44100 Hz) until stop_sink_recording; sets PAREC_PID for end_sink_run.
start_sink_recording() {
  parec -d turnova_test.monitor --format=s16le --rate=44100 --channels=2 --raw >"$1" &
  PAREC_PID=$!
}
stop_sink_recording() {
  kill -INT "$PAREC_PID" 2>/dev/null || true
  wait "$PAREC_PID" 2>/dev/null || true
  PAREC_PID=""
}

# heard RAW FROM TO HZ: whether a tone of HZ is heard in one of the whole seconds from FROM to TO
# of RAW (16-bit stereo at 44100 Hz, as parec records the sink): its left channel, through a
# narrow band filter round HZ, holds a tenth of full scale (another tone leaves under a hundredth).
heard() {
  local s rms
  for s in $(seq "$2" $(($3 - 1))); do
    rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n trim "$s" 1 remix 1 \
      sinc -n 8192 "$(($4 - 20))-$(($4 + 20))" stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
    if awk -v x="${rms:-0}" 'BEGIN { exit !(x > 0.1) }'; then
      echo "at $s s"
      return 0
    fi
  done
  return 1
}

# other_window: the id of a visible window of the program other than the main window, if any.
other_window() {
  xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | grep -vx "$WINDOW" | head -n 1 ||
    true
}

# wait_for_box SECONDS: prints the id of a box of the program (a window other than the main
# one) once one shows; fails after SECONDS.
wait_for_box() {
  local box
  for _ in $(seq $(($1 * 10))); do
    box=$(other_window)
    [ -n "$box" ] && { echo "$box"; return 0; }
    sleep 0.1
  done
  return 1
}

# needs_test_pulse: ends a script that plays into the private PulseAudio null sink of ./dev test
# with status 77 (skipped) when that daemon is not there; without it there is no output device.
needs_test_pulse() {
  [ -n "${TURNOVA_TEST_PULSE:-}" ] && return 0
  echo "skipped: needs the private PulseAudio daemon of ./dev test (there is no output device)"
  exit 77
}

# end_sink_run: the exit trap of such a script: its sink recorder (PAREC_PID), its program
# (PROGRAM_PID), its Xvfb and its working directory go.
end_sink_run() {
  [ -z "${PAREC_PID:-}" ] || kill "$PAREC_PID" 2>/dev/null || true
  kill "${PROGRAM_PID:-}" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
