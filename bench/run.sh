#!/usr/bin/env bash
# The benchmark: the sensor against plc-sim beside a floor and a peer, in one
# run, interleaved (each round runs every contender of a cell once, in a
# rotating order) so that the machine's load hits all alike.
#   - batched and single (SPS-Reads..: Single) sensor runs;
#   - the floor: bench/floor_client.cpp, a static raw-socket client doing the
#     least one channel needs (connect, connection request, PDU, one read);
#   - the peer: a Node.js sensor on the nodes7 package (bench/peer.js), which
#     this script installs into a cache folder; "skipped" when npm is missing;
# for 1, 50 and 1025 flag bytes (every third byte, and contiguous) at 0 and
# 10 ms per PLC answer; then 50 sensors started at once against one plc-sim
# (bench/launch.cpp starts them), beside 50 floor clients; then peak memory. Prints the README's table (Markdown), dated; medians of
# wall time per run, the read requests per run as plc-sim counts them (they do
# not depend on the machine). A cell that hits the sensor's 10 s budget says
# so, with the channels it read. Not a test: nothing here is asserted.
#   bench/run.sh [runs per cell, default 5]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
runs=${1:-5}
TERVALUNX_TARGETS="tervalunx plc-sim" scripts/prepare.sh >/dev/null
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
printf 'MB size 3100\n' >"$work/bench.mem"
for ((i = 0; i < 3100; i += 7)); do printf 'MB%d = %d\n' "$i" "$((i % 251))"; done >>"$work/bench.mem"
start_sim() { # delay in ms
  "$build/plc-sim" --address "$address" --memory "$work/bench.mem" --delay "$1" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/sim.out" && break; sleep 0.05; done
  grep -q ready "$work/sim.out" || { echo "plc-sim did not start: $(cat "$work/sim.out")" >&2; exit 1; }
}

# The floor client, built static as the sensor is, and the launcher of the
# parallel runs (posix_spawn: a shell's fork would be what is measured).
g++ -O2 -static -Wall -Wextra bench/floor_client.cpp -o "$work/floor"
g++ -O2 -Wall -Wextra bench/launch.cpp -o "$work/launch"

# The peer: nodes7 from npm, installed once into the cache.
peer_dir=${XDG_CACHE_HOME:-$HOME/.cache}/tervalunx/bench-nodes7
peer=""
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  peer="skipped: node or npm not installed"
elif [ ! -d "$peer_dir/node_modules/nodes7" ] &&
  ! npm install --prefix "$peer_dir" --no-audit --no-fund --silent nodes7@0.3.18 >"$work/npm.log" 2>&1; then
  peer="skipped: npm install nodes7 failed ($(tail -n 1 "$work/npm.log"))"
fi

# Cells: <channels>-<layout>; profiles <cell>-<mode>.Prf, byte lists <cell>.bytes.
printf 'PrtgXml\r\n' >"$work/Tervalunx.Dialect"
cells=(1-one 50-third 50-contiguous 1025-third 1025-contiguous)
for cell in "${cells[@]}"; do
  channels=${cell%%-*}
  step=1
  [ "${cell#*-}" = third ] && step=3
  for ((i = 0; i < channels; i++)); do echo "$((i * step))"; done >"$work/$cell.bytes"
  for mode in batched single; do
    {
      printf 'IP-Addr....: %s\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nDescription: Bench\r\n' "$address"
      [ "$mode" = single ] && printf 'SPS-Reads..: Single\r\n'
      while read -r b; do printf '* MB%d: Flag byte %d\r\n' "$b" "$b"; done <"$work/$cell.bytes"
    } >"$work/$cell-$mode.Prf"
  done
done

# One run of a contender on a cell: "<microseconds> <channels read> <complete 0/1>".
# The wall time is taken by the shell itself, without a process of its own.
# Runs start in $work (the sensor's installation folder), each as one
# process of this shell: no subshell of its own to time along.
peer_js=$(pwd)/bench/peer.js
run_once() { # contender cell
  local s e out=$work/out.txt
  s=$EPOCHREALTIME
  case $1 in
    batched | single) "$build/tervalunx" "$2-$1.Prf" Slct=All >"$out" 2>&1 || true ;;
    peer) node "$peer_js" "$peer_dir" "$address" $(cat "$work/$2.bytes") >"$out" 2>&1 || true ;;
    floor) "$work/floor" "$address" 0 >"$out" 2>&1 || true ;;
  esac
  e=$EPOCHREALTIME
  local us=$(((${e/./} - ${s/./})))
  case $1 in
    batched | single) echo "$us $(grep -c '<Value>' "$out") $(grep -q State-Values "$out" && echo 1 || echo 0)" ;;
    *) echo "$us $(grep -c ' = ' "$out") 1" ;;
  esac
}

contenders() { # cell
  local list="batched single"
  [ -z "$peer" ] && list+=" peer"
  [ "$1" = 1-one ] && list+=" floor"
  echo "$list"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { awk -v u="$1" 'BEGIN {printf "%.1f", u / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

cd "$work"

# Read requests per run, each contender alone against a fresh plc-sim.
declare -A reads
for cell in "${cells[@]}"; do
  for who in $(contenders "$cell"); do
    start_sim 0
    run_once "$who" "$cell" >/dev/null
    stop_sim
    reads[$cell-$who]=$(sed -n 's/.* read \([0-9]*\),.*/\1/p' "$work/sim.out")
  done
done

echo "Benchmark of $(date +%Y-%m-%d), $runs runs per cell, $(nproc) cores; medians of wall time per run."
echo
echo "| delay | channels | bytes | batched ms | single ms | peer ms | batched / peer | floor ms | batched / floor | read requests batched / single / peer |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for delay in 0 10; do
  start_sim "$delay"
  declare -A times=() short=()
  for ((r = 0; r < runs; r++)); do
    for cell in "${cells[@]}"; do
      read -r -a order <<<"$(contenders "$cell")"
      n=${#order[@]}
      for ((k = 0; k < n; k++)); do
        who=${order[$(((k + r) % n))]}
        read -r us got complete < <(run_once "$who" "$cell")
        times[$cell-$who]+="$us "
        channels=${cell%%-*}
        [ "$complete" = 1 ] || short[$cell-$who]="budget hit, $got of $channels read"
      done
    done
  done
  stop_sim
  for cell in "${cells[@]}"; do
    declare -A med=()
    for who in $(contenders "$cell"); do med[$who]=$(printf '%s\n' ${times[$cell-$who]} | median); done
    cellms() { # who
      if [ -n "${short[$cell-$1]:-}" ]; then echo "$(ms "${med[$1]}") ($(echo "${short[$cell-$1]}"))"; else ms "${med[$1]}"; fi
    }
    p="$peer" pr="-" f="-" fr="-"
    if [ -z "$peer" ]; then p=$(cellms peer) pr=$(ratio "${med[batched]}" "${med[peer]}"); fi
    if [ "$cell" = 1-one ]; then f=$(cellms floor) fr=$(ratio "${med[batched]}" "${med[floor]}"); fi
    layout=${cell#*-}
    [ "$layout" = one ] && layout="MB0"
    [ "$layout" = third ] && layout="every third"
    echo "| $delay ms | ${cell%%-*} | $layout | $(cellms batched) | $(cellms single) | $p | $pr | $f | $fr | ${reads[$cell-batched]} / ${reads[$cell-single]} / ${reads[$cell-peer]:--} |"
  done
done

# 50 sensors at once against one plc-sim, against one run alone, both started
# by the launcher; the floor client beside them shows what the machine allows.
echo
echo "| delay | 50 sensors at once (1 channel) | one sensor run | ratio | 50 floor clients at once | ratio to one sensor run |"
echo "|---|---|---|---|---|---|"
for delay in 0 10; do
  start_sim "$delay"
  many=() one=() floors=() good=50
  for ((r = 0; r < runs; r++)); do
    read -r us ok < <("$work/launch" 50 "$work/par" "$build/tervalunx" 1-one-batched.Prf Slct=All)
    many+=("$us")
    ((ok < good)) && good=$ok
    read -r us ok < <("$work/launch" 1 "$work/one" "$build/tervalunx" 1-one-batched.Prf Slct=All)
    one+=("$us")
    read -r us ok < <("$work/launch" 50 "$work/flo" "$work/floor" "$address" 0)
    floors+=("$us")
  done
  stop_sim
  m=$(printf '%s\n' "${many[@]}" | median) o=$(printf '%s\n' "${one[@]}" | median) f=$(printf '%s\n' "${floors[@]}" | median)
  [ "$good" = 50 ] || echo "note: in one round only $good of 50 parallel runs ended with status 0" >&2
  echo "| $delay ms | $(ms "$m") ms | $(ms "$o") ms | $(ratio "$m" "$o") | $(ms "$f") ms | $(ratio "$f" "$o") |"
done

# Peak memory (maximum resident set) of one run each, 1025 contiguous bytes.
start_sim 0
peak() { # contender
  case $1 in
    batched) /usr/bin/time -f '%M' -o "$work/peak.txt" "$build/tervalunx" 1025-contiguous-batched.Prf Slct=All >/dev/null ;;
    peer) /usr/bin/time -f '%M' -o "$work/peak.txt" node "$peer_js" "$peer_dir" "$address" \
      $(cat "$work/1025-contiguous.bytes") >/dev/null ;;
  esac
  echo "$(cat "$work/peak.txt") KiB"
}
echo
echo "| peak memory, 1025 channels | sensor | peer |"
echo "|---|---|---|"
echo "| maximum resident set | $(peak batched) | $([ -z "$peer" ] && peak peer || echo "$peer") |"
stop_sim
