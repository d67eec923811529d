#!/usr/bin/env bash
# Builds everything and runs the whole test suite, the Windows build under
# Wine included. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/prepare.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
# The Windows build under Wine; TERVALUNX_WINE=0 leaves it out.
if [ "${TERVALUNX_WINE:-1}" != 0 ]; then
  scripts/wine-test.sh
fi
