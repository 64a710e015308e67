#!/usr/bin/env bash
# A long fuzzing campaign over the receive path: one libFuzzer process per core
# (or JOBS of them), each with its own seed, sharing one corpus that starts from
# fuzz/receive_seeds. Each runs RUNS inputs (default 5,000,000) or for
# MAX_SECONDS, whichever ends first; Ctrl-C ends them all early. At the end it
# prints every process's count of inputs, their sum and any finding, and exits
# 1 when there is one.
#   scripts/fuzz.sh [folder]     (default build/fuzz-campaign; the fuzzer is
#   built in BUILD_DIR, build/ by default)
# The folder keeps the corpus, one log per process and the findings, so a later
# campaign in the same folder goes on from the corpus it left.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build/fuzz-campaign}")
jobs=${JOBS:-$(nproc)}
runs=${RUNS:-5000000}
max_seconds=${MAX_SECONDS:-0}
seed_base=${SEED_BASE:-$(date +%s)}

build=$(realpath -m "${BUILD_DIR:-build}")
BUILD_DIR=$build BUILD_TARGETS=receive_fuzz_build scripts/build.sh
fuzzer=$build/fuzz/receive/receive_fuzzer
mkdir -p "$out/corpus" "$out/findings"

# The report files, tube file and ledger of every input go to a folder in
# memory; the fuzzer changes its current folder, so every path is absolute.
export ASAN_OPTIONS=malloc_context_size=0 TMPDIR=/dev/shm QT_QPA_PLATFORM=offscreen
pids=()
for ((i = 1; i <= jobs; i++)); do
  "$fuzzer" -runs="$runs" -max_total_time="$max_seconds" -max_len=4400 -timeout=60 \
    -seed=$((seed_base + i)) -print_final_stats=1 -dict="$root/fuzz/receive.dict" \
    -artifact_prefix="$out/findings/" "$out/corpus" "$root/fuzz/receive_seeds" \
    >"$out/log$i.txt" 2>&1 &
  pids+=($!)
done
interrupted=0
trap 'interrupted=1; kill -TERM "${pids[@]}" 2>/dev/null || true' INT TERM
echo "$jobs processes from seed $((seed_base + 1)); logs in $out"

failed=0
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  # The trap cuts a wait short; waiting again collects the process's own end,
  # which is 72 when libFuzzer was interrupted.
  if ((interrupted)); then
    status=0
    wait "$pid" || status=$?
    ((status == 72)) && status=0
  fi
  ((status == 0)) || failed=1
done

total=0
for ((i = 1; i <= jobs; i++)); do
  n=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$out/log$i.txt")
  echo "process $i: ${n:-no final statistics} inputs"
  total=$((total + ${n:-0}))
done
echo "in all: $total inputs; corpus: $(find "$out/corpus" -type f | wc -l) inputs"

findings=$(find "$out/findings" -type f | wc -l)
if ((findings || failed)); then
  echo "FINDINGS: $findings in $out/findings (see the logs)" >&2
  exit 1
fi
echo "no finding"
