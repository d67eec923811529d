#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian packages when run as
# root; Snap7 comes through npm during the CMake configure) and builds into
# build/ (or $BUILD_DIR): everything, or only the targets named in
# $TERVALUNX_TARGETS. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/packages.sh
scripts/install-missing.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build=${BUILD_DIR:-build}
echo "== configuring $build (the first time this fetches and checks Snap7)"
cmake -S . -B "$build" -DTERVALUNX_WERROR=ON "$@" >/dev/null
targets=()
for target in ${TERVALUNX_TARGETS:-}; do targets+=(--target "$target"); done
echo "== building ${TERVALUNX_TARGETS:-everything}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
