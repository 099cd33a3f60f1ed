#!/usr/bin/env bash
# debian_package.sh SOURCE_DIR BUILD_DIR: builds the Debian package as `./dev package` does, into
# a temporary directory, and checks what a Debian user sees of it: no made-up homepage, the
# project's licence (GPL-2.0-or-later: the GPL's text at the root of the source, the copyright file
# in Debian's machine-readable format, the description naming it), stripped and hardened programs,
# and lintian without errors, nor a word on the licence or the hardening.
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
cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-2 ||
  fail "LICENSE is not the text of the GPL, version 2"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -A2 -x 'Files: \*' "$copyright" | grep -qx 'License: GPL-2+' ||
  fail "the copyright file does not put every file under GPL-2+"
grep -qx 'License: GPL-2+' <(sed -n '/^$/{n;p}' "$copyright") ||
  fail "the copyright file does not state the GPL-2+ terms in a paragraph of their own"
grep -q '/usr/share/common-licenses/GPL-2' "$copyright" || fail "the copyright file does not point at the GPL's text"
dpkg-deb -f "$deb" Description | grep -qx ' Licence: GPL-2.0-or-later.' ||
  fail "the package's description does not name its licence"

for program in sorvelo-turnova turnova-tool; do
  if readelf -S "$work/root/usr/bin/$program" | grep -q '\.debug_info'; then
    fail "the packaged $program keeps its debugging symbols"
  fi
done

# Lintian's informational tags too, where a missing stack protector, fortified functions or
# BIND_NOW show.
report=$(lintian --fail-on error --display-info "$deb" 2>&1) || fail "lintian: $report"
if grep -E 'hardening-|copyright' <<<"$report"; then
  fail "lintian on the hardening or the licence: $report"
fi
echo "package $(basename "$deb"): homepage '${homepage}', GPL-2+ copyright file, stripped and" \
  "hardened programs; lintian: ${report:-nothing to say}"
