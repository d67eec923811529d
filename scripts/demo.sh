#!/usr/bin/env bash
# The sensor's whole job on one command: installs what the demo needs (as
# root, when missing), builds the sensor, the check and the simulator (not
# the tests) into build-demo/, starts plc-sim on 127.0.0.1 with
# examples/plant.mem, runs the sensor on examples/Plant.Prf from an
# installation directory, prints its PRTG document and stops the simulator by
# its process id.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what the demo needs: no test packages.
. scripts/packages.sh
scripts/install-missing.sh "${BUILD_PACKAGES[@]}"

build=$(pwd)/${BUILD_DIR:-build-demo}
# The configure step fetches Snap7 and minizip only when the cache lacks
# their tarballs (named where cmake/Snap7.cmake and cmake/Workbook.cmake pin
# them).
fetch=""
for tarball in $(sed -n 's/^set(SNAP7_TARBALL "\(.*\)")$/\1/p' cmake/Snap7.cmake) \
  $(sed -n 's/^npm_source("[^"]*" "\([^"]*\)".*/\1/p' cmake/Workbook.cmake); do
  [ -f "${XDG_CACHE_HOME:-$HOME/.cache}/tervalunx/$tarball" ] || fetch=" (this fetches and checks Snap7 and minizip with npm)"
done
echo "== configuring ${BUILD_DIR:-build-demo}$fetch"
cmake -S . -B "$build" -DTERVALUNX_TESTS=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  exit 1
}
echo "== building tervalunx tervalunx-check plc-sim"
cmake --build "$build" -j "$(nproc)" --target tervalunx tervalunx-check plc-sim

home=$(mktemp -d)
sim_out=$(mktemp)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$home" "$sim_out" "$build.configure.log"
}
trap cleanup EXIT
cp examples/Tervalunx.Dialect examples/Plant.Prf "$home/"

echo "== starting plc-sim on 127.0.0.1 with examples/plant.mem"
"$build/plc-sim" --address 127.0.0.1 --memory examples/plant.mem >"$sim_out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q ready "$sim_out" && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    sim_pid=
    echo "plc-sim did not start: $(cat "$sim_out")" >&2
    if grep -q "Permission denied" "$sim_out"; then
      echo "Port 102 is below 1024: run the demo as root, or allow binding it once with" >&2
      echo "  sudo setcap cap_net_bind_service=+ep $build/plc-sim" >&2
    fi
    exit 1
  fi
  sleep 0.05
done
grep -q ready "$sim_out" || { echo "plc-sim is not ready after 5 s: $(cat "$sim_out")" >&2; exit 1; }

echo "== tervalunx Plant.Prf Slct=All (the document, line ends shown without their CR)"
cd "$home"
"$build/tervalunx" Plant.Prf Slct=All | tr -d '\r'
echo "== next: in a folder with Tervalunx.Dialect and your profile, ${BUILD_DIR:-build-demo}/tervalunx-check --plc Plant.Prf Slct=All"
echo "   judges the profile as the sensor reads it and probes its PLC"
