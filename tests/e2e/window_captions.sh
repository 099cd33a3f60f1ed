#!/usr/bin/env bash
# window_captions.sh PROBE: each message box and window of the program shows on a private X
# display with exactly its own title, as the X server holds it (_NET_WM_NAME), and Escape
# closes it with the answer the program expects.
set -euo pipefail
probe=$1
. "$(dirname "$0")/lib.sh"
start_xvfb

# kind | title | what the box returns on Escape
cases=(
  "confirma|Quelmo Sistemas|cancel"
  "mensagem_erro|Sorvelo Turnova 3.0|closed"
  "error|Sorvelo Turnova 3.0|closed"
  "about|About|closed"
  "dir|Captura por Diretório|closed"
  "open|Abrir lista de seleção|cancel"
  "save|Salvar lista de seleção|cancel"
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r kind title answer <<<"$case"
  out=$(mktemp)
  "$probe" "$kind" >"$out" &
  PROGRAM_PID=$!
  if wait_for_window_of_pid; then
    shown=$(net_wm_name "$WINDOW")
    xdotool windowfocus --sync "$WINDOW" key Escape
    wait_for_exit
    said=$(cat "$out")
    if [ "$shown" != "$title" ]; then
      echo "$kind: the X server holds the title '$shown', expected '$title'"
      failures=$((failures + 1))
    elif [ "$EXIT_STATUS" -ne 0 ] || [ "$said" != "$answer" ]; then
      echo "$kind: Escape gave '$said' with status $EXIT_STATUS, expected '$answer' with 0"
      failures=$((failures + 1))
    else
      echo "$kind: '$shown'"
    fi
  else
    failures=$((failures + 1))
  fi
  rm -f "$out"
done
[ "$failures" -eq 0 ]
