#!/usr/bin/env bash
# collection_progress_on_terminal.sh TOOL: `turnova-tool collection scan` shows its progress
# ("Lendo N de M") on standard error when that is a terminal, and nothing there when it is not;
# standard output carries only the summary line either way. The terminal is a pseudo-terminal
# made by script(1), with standard output sent to a file so the two streams stay apart.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Enough tracks that the scan outlasts the first tenth of a second, when progress is first shown.
tracks=4000
mkdir "$work/music"
sox -n -r 44100 -c 2 -b 16 "$work/one.wav" synth 0.1 sine 440
python3 -c 'import os, sys
for i in range(int(sys.argv[3])): os.link(sys.argv[1], f"{sys.argv[2]}/t{i}.wav")' \
  "$work/one.wav" "$work/music" "$tracks"
summary="tracks=$tracks added=$tracks updated=0 removed=0"

script -qec "'$tool' collection --db '$work/terminal.sqlite' scan '$work/music' >'$work/terminal.out'" \
  "$work/terminal.log" >/dev/null
if grep -aqE "Lendo [0-9]+ de $tracks" "$work/terminal.log"; then
  echo "ok: the progress is shown on a terminal"
else
  echo "FAIL: no progress on the terminal:"
  cat -v "$work/terminal.log"; echo
  failures=$((failures + 1))
fi

"$tool" collection --db "$work/pipe.sqlite" scan "$work/music" >"$work/pipe.out" 2>"$work/pipe.err"
if [ -s "$work/pipe.err" ]; then
  echo "FAIL: standard error is not a terminal, yet it got:"
  cat -v "$work/pipe.err"; echo
  failures=$((failures + 1))
else
  echo "ok: nothing on standard error when it is not a terminal"
fi

for run in terminal pipe; do
  if [ "$(cat "$work/$run.out")" = "$summary" ]; then
    echo "ok: standard output holds only the summary ($run)"
  else
    echo "FAIL: standard output ($run) is not just \"$summary\":"
    cat -v "$work/$run.out"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
