#!/usr/bin/env bash
# Times the sensor against plc-sim with 1, 50 and 1025 channels: median wall
# time per run, time per channel and peak memory. Not a test: it prints.
#   bench/run.sh [runs per size, default 7]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
tools/prepare.sh >/dev/null
build=$(pwd)/${BUILD_DIR:-build}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

address=127.0.0.7
printf 'MB size 2048\n' >"$work/bench.mem"
"$build/plc-sim" --address "$address" --memory "$work/bench.mem" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 100); do grep -q ready "$work/sim.out" && break; sleep 0.05; done
grep -q ready "$work/sim.out" || { echo "plc-sim did not start" >&2; exit 1; }

printf 'PrtgXml\r\n' >"$work/Tervalunx.Dialect"
printf '%-9s %12s %14s %12s\n' channels "median ms" "us/channel" "peak KiB"
for channels in 1 50 1025; do
  {
    printf 'IP-Addr....: %s\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nDescription: Bench\r\n' "$address"
    for ((i = 0; i < channels; i++)); do printf '* MB%d: Flag byte %d\r\n' "$i" "$i"; done
  } >"$work/Bench.Prf"
  times=() peak=0
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    (cd "$work" && /usr/bin/time -f '%M' -o "$work/time.txt" "$build/tervalunx" Bench.Prf Slct=All >"$work/out.xml")
    end=$(date +%s%N)
    [ "$(grep -c "<Value>" "$work/out.xml")" -eq "$channels" ] || { echo "a run missed channels" >&2; exit 1; }
    read -r kib <"$work/time.txt"
    times+=("$(((end - start) / 1000))")
    ((kib > peak)) && peak=$kib
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  awk -v c="$channels" -v m="$median" -v p="$peak" \
    'BEGIN { printf "%-9d %12.1f %14.1f %12d\n", c, m / 1000, m / c, p }'
done
