#!/usr/bin/env bash
# dev_run_builds_programs.sh SOURCE_DIR: `./dev run ARGS` builds the program and the tool only,
# not the tests and benchmarks, and then starts the program with ARGS. The script runs from a
# copy of the checkout's ./dev, with a `cmake` that only notes how it was called and a program
# that only notes its arguments.
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/turnova-dev-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/tests/support" "$work/root/build/app" "$work/bin"
cp "$source_dir/dev" "$work/root/dev"
cp "$source_dir/tests/support/test_pulse.sh" "$work/root/tests/support/"
# A build tree already configured.
touch "$work/root/build/build.ninja"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/cmake.calls" >"$work/bin/cmake"
printf '#!/bin/sh\necho "$*" >"%s"\n' "$work/program.args" >"$work/root/build/app/sorvelo-turnova"
chmod +x "$work/bin/cmake" "$work/root/build/app/sorvelo-turnova"

PATH=$work/bin:$PATH "$work/root/dev" run --record set.wav >"$work/out" 2>&1 ||
  { echo "./dev run failed: $(cat "$work/out")"; exit 1; }

calls=$(cat "$work/cmake.calls")
[ "$calls" = "--build build --target sorvelo-turnova turnova-tool" ] ||
  { echo "./dev run called cmake with: $calls"; exit 1; }
[ "$(cat "$work/program.args")" = "--record set.wav" ] ||
  { echo "the program was started with: $(cat "$work/program.args")"; exit 1; }
echo "./dev run built the program and the tool only, then started the program with its arguments"
