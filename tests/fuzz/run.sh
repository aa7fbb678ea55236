#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given number of seconds,
# starting from its seed corpus and the saved reproducers of earlier findings.
# Fails when any target finds a crash, a leak, undefined behaviour, a hang or
# a broken rule of a run (see FuzzSupport.h).
#   tests/fuzz/run.sh SECONDS [BUILD_DIR]
# KORVATEN_JOBS, when set, is the number of jobs of the build.
set -euo pipefail
seconds=${1:?usage: run.sh SECONDS [BUILD_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}
fuzz=$root/tests/fuzz
targets=(fuzz_control_file fuzz_opcode_table fuzz_cpu_tables fuzz_image fuzz_srecords fuzz_intel_hex fuzz_all fuzz_starter)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVATEN_FUZZ=ON >/dev/null
cmake --build "$build" ${KORVATEN_JOBS:+-j "$KORVATEN_JOBS"} --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for target in "${targets[@]}"; do
  binary=$build/tests/fuzz/$target
  corpus=$build/fuzz-corpus/$target
  findings=$build/fuzz-findings/$target
  mkdir -p "$corpus" "$findings"
  echo "=== $target: ${seconds}s"
  ok=1
  # Earlier findings first: each reproducer runs once.
  shopt -s nullglob
  reproducers=("$fuzz/regressions/$target"/*)
  shopt -u nullglob
  if [ ${#reproducers[@]} -gt 0 ] && ! "$binary" "${reproducers[@]}" >"$findings/regressions.log" 2>&1; then
    echo "$target: a saved reproducer still fails (see $findings/regressions.log)"
    ok=0
  fi
  # A target's dictionary, where it has one, holds the words of its input.
  dict=()
  [ -f "$fuzz/$target.dict" ] && dict=(-dict="$fuzz/$target.dict")
  # New units go to the build's corpus; the seeds in the source tree stay.
  if ! "$binary" "$corpus" "$fuzz/corpus/$target" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" >"$findings/fuzz.log" 2>&1; then
    echo "$target: finding (see $findings/fuzz.log and the reproducer in $findings/)"
    ok=0
  fi
  grep -E '^(#[0-9]+.*(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb)' "$findings/fuzz.log" || true
  [ $ok = 1 ] || failed+=("$target")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing passed: ${targets[*]} (${seconds}s each)"
