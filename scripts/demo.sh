#!/usr/bin/env bash
# The sensor's whole job on one command: builds the sensor and the simulator
# (not the tests), starts plc-sim on 127.0.0.1 with examples/plant.mem, runs
# the sensor on examples/Plant.Prf from an installation directory, prints its
# PRTG document and stops the simulator by its process id.
set -euo pipefail
cd "$(dirname "$0")/.."
TERVALUNX_TARGETS="tervalunx plc-sim" scripts/prepare.sh
build=$(pwd)/${BUILD_DIR:-build}

home=$(mktemp -d)
sim_out=$(mktemp)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$home" "$sim_out"
}
trap cleanup EXIT
cp examples/Tervalunx.Dialect examples/Plant.Prf "$home/"

echo "== starting plc-sim on 127.0.0.1 with examples/plant.mem"
"$build/plc-sim" --address 127.0.0.1 --memory examples/plant.mem >"$sim_out" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q ready "$sim_out" && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "plc-sim did not start" >&2; exit 1; }
  sleep 0.05
done
grep -q ready "$sim_out" || { echo "plc-sim is not ready" >&2; exit 1; }

echo "== tervalunx Plant.Prf Slct=All (the document, line ends shown without their CR)"
cd "$home"
"$build/tervalunx" Plant.Prf Slct=All | tr -d '\r'
