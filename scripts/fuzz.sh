#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every fuzz target for SECONDS seconds, in parallel on the machine's
# cores (FUZZ_JOBS to choose how many processes), each target from its kept
# inputs (tests/fuzz_cases/<target>) and the corpus of earlier runs. Any
# input that fails goes into the findings folder it names; copy it into
# tests/fuzz_cases/<target> to keep it as a case of the ordinary tests.
# Ends with "fuzz: N executions, M findings" and fails on any finding.
#
#   scripts/fuzz.sh 30
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=(config exports elf pe)
# Every target runs, on a machine with fewer processors too.
if ((jobs < ${#targets[@]})); then jobs=${#targets[@]}; fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

root=$PWD/build/fuzz
cases=$PWD/tests/fuzz_cases
findings=$root/findings/$(date -u +%Y%m%dT%H%M%SZ)
work=$root/work
mkdir -p "$findings" "$work"
echo "fuzz: $jobs processes for ${seconds}s; findings go to $findings"

pids=()
for ((i = 0; i < jobs; ++i)); do
  target=${targets[i % ${#targets[@]}]}
  corpus=$root/corpus/$target
  mkdir -p "$corpus"
  (cd "$work" && exec "$root/bin/zemlink_${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$corpus" "$cases/$target" >"$work/$target-$i.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
rm -f "$work"/zem_fuzz_*.ini

executions=0
for log in "$work"/*.log; do
  target=$(basename "$log" .log)
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  echo "  $target: ${n:-0} executions, ${rate:-0}/s"
  executions=$((executions + ${n:-0}))
done
findingCount=$(find "$findings" -type f | wc -l)
rm -f "$work"/*.log
[ "$findingCount" -eq 0 ] && rmdir "$findings"
echo "fuzz: $executions executions, $findingCount findings"
[ "$findingCount" -eq 0 ]
