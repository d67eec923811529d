#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian packages when run as
# root; Snap7 comes through npm during the CMake configure) and builds into
# build/ (or $BUILD_DIR). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v npm >/dev/null || need+=(npm)
command -v patch >/dev/null || need+=(patch)
command -v xmllint >/dev/null || need+=(libxml2-utils)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -x /usr/bin/time ] || need+=(time)
tools/install-missing.sh "${need[@]}"

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DTERVALUNX_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
