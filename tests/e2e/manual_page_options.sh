#!/usr/bin/env bash
# manual_page_options.sh BINARY PAGE: every option the program's --help names opens a paragraph
# of its own in the rendered manual page (a tag line of the OPTIONS section), rather than running
# on inside another option's text.
set -euo pipefail
binary=$1
page=$2

rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>&1 | sed -n '/^OPTIONS$/,/^[A-Z]/p')
# Tag lines stand at the section's first indent; their paragraphs further in.
tags=$(grep -E '^       [^ ]' <<<"$rendered" || true)
options=$(QT_QPA_PLATFORM=offscreen "$binary" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "--help names no option"; exit 1; }

missing=0
for option in $options; do
  if ! grep -qE -- "^       (-[a-z], )?${option}( |$)" <<<"$tags"; then
    echo "$option has no paragraph of its own in $(basename "$page")"
    missing=$((missing + 1))
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "each of $(wc -w <<<"$options") options opens its own paragraph in $(basename "$page")"
