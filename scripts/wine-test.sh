#!/usr/bin/env bash
# Cross-compiles tervalunx.exe (MinGW-w64, static) and runs the Windows tests
# under Wine in a throw-away prefix, against a Snap7 server on loopback.
# Expects the Linux build in build/ (or $BUILD_DIR); scripts/test.sh runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

# The compiler and Wine take about 1 GB once installed; the build and the
# prefix some more.
free_kib=$(df --output=avail -k / | tail -n 1)
if [ "$free_kib" -lt $((1536 * 1024)) ]; then
  echo "SKIPPED: Windows build and Wine tests: only $((free_kib / 1024)) MB free on /, they need about 1.5 GB"
  [ "${TERVALUNX_NO_SKIPS:-0}" = 1 ] && exit 1
  exit 0
fi

. scripts/packages.sh
scripts/install-missing.sh "${WINE_PACKAGES[@]}"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTERVALUNX_WERROR=ON \
  -DTERVALUNX_TESTS=OFF >/dev/null
cmake --build build-win -j "$(nproc)" --target tervalunx tervalunx-check
cmake --build build-win --target package >/dev/null
cmake --build "$build" -j "$(nproc)" --target wine_tests

prefix=$(mktemp -d /tmp/tervalunx-wine-XXXXXX)
unpacked=$(mktemp -d /tmp/tervalunx-zip-XXXXXX)
export WINEPREFIX=$prefix WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$unpacked"
}
trap cleanup EXIT

# The zip an administrator unpacks into the probe's custom-sensor folder: it
# must hold these, at its top level; the tests below run the unpacked exe.
version=$("$build/tervalunx" --version | sed -n 's/^Tervalunx \([0-9.]*\) .*/\1/p')
zip=build-win/tervalunx-$version-windows-x86_64.zip
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
for want in tervalunx.exe tervalunx-check.exe Tervalunx.Dialect Plant.Prf INSTALL.txt ERRORS.txt PROFILES.txt LICENSE \
  THIRD-PARTY-NOTICES.txt lgpl-3.0.txt gpl-3.0.txt; do
  [ -f "$unpacked/$want" ] || { echo "FAILED: $want missing from $zip" >&2; exit 1; }
done
[ "$(tr -d '\r' <"$unpacked/Tervalunx.Dialect")" = PrtgXml ] || { echo "FAILED: the zip's dialect is not PrtgXml" >&2; exit 1; }
# Texts for Notepad: every line ended by CR LF.
for text in INSTALL.txt ERRORS.txt PROFILES.txt Plant.Prf; do
  if grep -q $'[^\r]$' "$unpacked/$text" || grep -q '^$' "$unpacked/$text"; then
    echo "FAILED: $text in $zip has lines not ended by CR LF" >&2
    exit 1
  fi
done
# Stripped programs: no symbol table, no debug sections.
for exe in tervalunx.exe tervalunx-check.exe; do
  if x86_64-w64-mingw32-objdump -h "$unpacked/$exe" | grep -q '\.debug_'; then
    echo "FAILED: $exe in $zip is not stripped" >&2
    exit 1
  fi
done
echo "$zip holds what it must"
echo "preparing the Wine prefix $prefix"
wineboot -i >/dev/null 2>&1 </dev/null
# Kept up until the end, so that runs do not each start one (already up after
# wineboot: then this changes nothing).
wineserver -p >/dev/null 2>&1 </dev/null || true

TERVALUNX_EXE=$unpacked/tervalunx.exe TERVALUNX_CHECK_EXE=$unpacked/tervalunx-check.exe "$build/tests/wine_tests"
