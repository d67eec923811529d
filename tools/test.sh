#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/prepare.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
