#!/usr/bin/env bash
# Batched reads against one request per byte (SPS-Reads..: Single), side by
# side against plc-sim: 1, 50 and 1025 flag-byte channels, scattered (20 bytes
# apart) and contiguous, with every answer delayed 0, 2 and 10 ms. Runs are
# interleaved (batched, single, batched, ...) so that the machine's load hits
# both alike. Prints median wall time per run (process start to exit), the
# ratio batched/single, the PLC requests per run (counted by plc-sim: they do
# not depend on the machine) and peak memory. Not a test: it prints.
#   bench/run.sh [runs per cell, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
tools/prepare.sh >/dev/null
build=$(pwd)/${BUILD_DIR:-build}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

work=$(mktemp -d)
sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}
cleanup() {
  stop_sim
  rm -rf "$work"
}
trap cleanup EXIT

address=127.0.0.7
printf 'MB size 21000\n' >"$work/bench.mem"
start_sim() { # delay in ms
  "$build/plc-sim" --address "$address" --memory "$work/bench.mem" --delay "$1" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/sim.out" && break; sleep 0.05; done
  grep -q ready "$work/sim.out" || { echo "plc-sim did not start" >&2; exit 1; }
}

# Profiles: <layout>-<channels>-<mode>.Prf
printf 'PrtgXml\r\n' >"$work/Tervalunx.Dialect"
cells=()
for layout in scattered contiguous; do
  for channels in 1 50 1025; do
    [ "$layout" = contiguous ] && [ "$channels" = 1 ] && continue # the same as scattered
    for mode in batched single; do
      {
        printf 'IP-Addr....: %s\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nDescription: Bench\r\n' "$address"
        [ "$mode" = single ] && printf 'SPS-Reads..: Single\r\n'
        step=1
        [ "$layout" = scattered ] && step=20
        for ((i = 0; i < channels; i++)); do printf '* MB%d: Flag byte %d\r\n' "$((i * step))" "$i"; done
      } >"$work/$layout-$channels-$mode.Prf"
    done
    cells+=("$layout-$channels")
  done
done

run_once() { # profile; prints microseconds and peak KiB
  local start end kib
  start=$(date +%s%N)
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/time.txt" "$build/tervalunx" "$1" Slct=All >"$work/out.xml")
  end=$(date +%s%N)
  grep -q "State-Values" "$work/out.xml" || { echo "a run of $1 reported an error" >&2; exit 1; }
  read -r kib <"$work/time.txt"
  echo "$(((end - start) / 1000)) $kib"
}

# Requests per run, each profile alone against a fresh plc-sim.
declare -A requests
for cell in "${cells[@]}"; do
  for mode in batched single; do
    start_sim 0
    run_once "$cell-$mode.Prf" >/dev/null
    stop_sim
    requests[$cell-$mode]=$(sed -n 's/.*served \([0-9]*\) requests.*/\1/p' "$work/sim.out")
  done
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-9s %-11s %8s %11s %10s %7s %9s %9s %9s\n' delay profile channels "batched ms" "single ms" ratio "req batch" "req single" "peak KiB"
for delay in 0 2 10; do
  start_sim "$delay"
  declare -A times=()
  declare -A peak=()
  for ((r = 0; r < runs; r++)); do
    for cell in "${cells[@]}"; do
      # Alternate which mode goes first, so neither always follows the other.
      order="batched single"
      ((r % 2)) && order="single batched"
      for mode in $order; do
        read -r us kib < <(run_once "$cell-$mode.Prf")
        times[$cell-$mode]+="$us "
        ((kib > ${peak[$cell-$mode]:-0})) && peak[$cell-$mode]=$kib
      done
    done
  done
  stop_sim
  for cell in "${cells[@]}"; do
    b=$(printf '%s\n' ${times[$cell-batched]} | median)
    s=$(printf '%s\n' ${times[$cell-single]} | median)
    awk -v d="$delay ms" -v c="$cell" -v b="$b" -v s="$s" -v rb="${requests[$cell-batched]}" \
      -v rs="${requests[$cell-single]}" -v p="${peak[$cell-batched]}" 'BEGIN {
        split(c, part, "-")
        printf "%-9s %-11s %8d %11.1f %10.1f %7.3f %9d %9d %9d\n", d, part[1], part[2], b / 1000, s / 1000, b / s, rb, rs, p
      }'
  done
done
