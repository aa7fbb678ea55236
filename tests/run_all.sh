#!/usr/bin/env bash
# Builds the tool twice, plainly and with AddressSanitizer + UndefinedBehaviorSanitizer,
# and runs every test in both builds. Configure fails when a tool that some
# test needs is missing, rather than skipping that test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATEN_REQUIRE_TEST_TOOLS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVATEN_SANITIZE=ON -DKORVATEN_REQUIRE_TEST_TOOLS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# A short fuzzing run of every fuzz target (clang, libFuzzer), starting from
# the seed corpora and the saved reproducers of earlier findings.
bash tests/fuzz/run.sh "${KORVATEN_FUZZ_SECONDS:-30}" build-fuzz
