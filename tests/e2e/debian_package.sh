#!/usr/bin/env bash
# debian_package.sh SOURCE_DIR BUILD_DIR: builds the Debian package as `./dev package` does, into
# a temporary directory, and checks what a Debian user sees of it: no made-up homepage, the
# copyright file that states the project's licence, stripped programs, and lintian without
# errors.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/turnova-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*"
  exit 1
}

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/sorvelo-turnova_*.deb)

homepage=$(dpkg-deb -f "$deb" Homepage)
if grep -Eqi '(^|[./])example(\.|/|$)' <<<"$homepage"; then
  fail "the package names a made-up homepage: $homepage"
fi

dpkg-deb -x "$deb" "$work/root"
copyright=$work/root/usr/share/doc/sorvelo-turnova/copyright
cmp -s "$copyright" "$source_dir/packaging/copyright" || fail "the package's copyright file differs"
grep -Eq '^License: [^ ]' "$copyright" || fail "the copyright file names no licence the package is under"

for program in sorvelo-turnova turnova-tool; do
  if readelf -S "$work/root/usr/bin/$program" | grep -q '\.debug_info'; then
    fail "the packaged $program keeps its debugging symbols"
  fi
done

report=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $report"
echo "package $(basename "$deb"): homepage '${homepage}', copyright file with its licence, stripped programs;" \
  "lintian: ${report:-nothing to say}"
