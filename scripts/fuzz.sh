#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (default 30 s) on a copy of its seed corpus plus the examples. A crash fails
# the script and leaves the input in build-fuzz/crashes/: fix it and keep the
# input in tests/fuzz/<target>_corpus/ as a regression case.
#   scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

need=()
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
scripts/install-missing.sh "${need[@]}"

build=build-fuzz
# Every tests/fuzz/<target>.cpp is a target (the build takes the same list).
targets=()
for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
CC=clang CXX=clang++ cmake -S . -B "$build" -DTERVALUNX_FUZZ=ON -DTERVALUNX_TESTS=OFF -DTERVALUNX_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
mkdir -p "$build/crashes"

run() {
  local target=$1 corpus
  corpus=$(mktemp -d)
  cp tests/fuzz/"$target"_corpus/* "$corpus"/
  [ "$target" = profile_fuzz ] && cp examples/*.Prf "$corpus"/
  # The sample tables, each behind the byte that picks its kind and --typed
  # (10 + 0 sdf, 1 seq, 2 asc, 3 csv).
  if [ "$target" = import_fuzz ]; then
    local table kind
    for table in tests/fixtures/import/* tests/fixtures/real-exports/*.{sdf,SDF,asc,csv}; do
      case "${table,,}" in *.sdf) kind=0 ;; *.seq) kind=1 ;; *.asc) kind=2 ;; *) kind=3 ;; esac
      { printf "\\$(printf %03o $((10 + kind)))"; cat "$table"; } >"$corpus/$(basename "$table")"
    done
  fi
  # Whole workbooks, beside the seeds of their parts.
  [ "$target" = workbook_fuzz ] && cp tests/fixtures/real-exports/*.xlsx "$corpus"/
  local max_len=8192
  [ "$target" = workbook_fuzz ] && max_len=32768
  echo "fuzzing $target for $seconds s"
  local status=0
  "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target-" "$corpus" >"$build/$target.log" 2>&1 || status=$?
  rm -rf "$corpus"
  grep -E '^(stat::number_of_executed_units|Done)' "$build/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$build/$target.log" >&2
    echo "$target found a crash: see $build/crashes/" >&2
    return 1
  fi
}
for target in "${targets[@]}"; do run "$target"; done
