#!/usr/bin/env bash
# render_resampled_sine.sh TOOL: a 24-bit 1 kHz sine at 44.1 kHz near full scale, rendered by
# `turnova-tool render` into the mixer's 16-bit output at half and at double speed (frequency
# 22,050 and 88,200), at a deck's pitch moves, for a 48 kHz file, at 1.5 times and at the top of
# the frequency range, and measured by sine_residual.py: a sine fitted at the pitch it must have
# leaves no more than the 16-bit rounding itself (1/sqrt(12) of a step, 0.289) and keeps its
# level.
set -euo pipefail
tool=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 0.98 of full scale: 32112 steps of the 16-bit output.
sox -D -n -r 44100 -b 24 -c 1 "$work/sine.wav" synth 5 sine 1000 vol 0.98
failures=0
for frequency in 22050 33075 42998 48000 66150 88200 200000; do
  hz=$(awk -v f="$frequency" 'BEGIN { printf "%.9f", 1000 * f / 44100 }')
  "$tool" render "$work/sine.wav" --out "$work/out-$frequency.wav" --frequency "$frequency" \
    >/dev/null
  # Past the start, where the resampler begins from silence; within the 1.1 s heard at the top
  # of the range.
  read -r amplitude residual <<<"$("$here/sine_residual.py" "$work/out-$frequency.wav" "$hz" \
    0.1 0.8 | sed 's/[a-z_]*=//g')"
  echo "frequency $frequency: ${hz%????} Hz at $amplitude steps, residual $residual steps RMS"
  awk -v a="$amplitude" -v r="$residual" \
    'BEGIN { exit !(a > 32070 && a < 32150 && r > 0.2 && r < 0.31) }' || {
    echo "frequency $frequency: not at the 16-bit floor"
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ]
