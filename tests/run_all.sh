#!/usr/bin/env bash
# Builds the tool twice, plainly and with AddressSanitizer + UndefinedBehaviorSanitizer,
# and runs every test in both builds. Configure fails when a tool that some
# test needs is missing, rather than skipping that test.
#
# It builds in build-all/ (plain/, sanitize/, fuzz/), trees of its own, so that
# a build/ the user has configured stays as it is. KORVATEN_JOBS sets how many
# jobs the builds and ctest run (default: the number of cores);
# KORVATEN_FUZZ_SECONDS how long each fuzz target runs (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KORVATEN_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "KORVATEN_JOBS must be a positive number of jobs, not '$jobs'" >&2
  exit 2
fi
export KORVATEN_JOBS=$jobs
root=build-all

cmake -S . -B "$root/plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATEN_REQUIRE_TEST_TOOLS=ON
cmake --build "$root/plain" -j "$jobs"
ctest --test-dir "$root/plain" --output-on-failure -j "$jobs"

cmake -S . -B "$root/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVATEN_SANITIZE=ON -DKORVATEN_REQUIRE_TEST_TOOLS=ON
cmake --build "$root/sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/sanitize" --output-on-failure -j "$jobs"

# A short fuzzing run of every fuzz target (clang, libFuzzer), starting from
# the seed corpora and the saved reproducers of earlier findings.
bash tests/fuzz/run.sh "${KORVATEN_FUZZ_SECONDS:-30}" "$root/fuzz"
