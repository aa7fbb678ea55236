#!/usr/bin/env bash
# What the search for code hints costs, by callgrind's count of instructions.
#
#   bench/hints_cost.sh [BUILD_DIR]
#
# Each job runs twice under `valgrind --tool=callgrind`, without and with a
# HINTS line, and the script prints the instructions of both and their
# ratio. The jobs:
#   SBEC9302  the first job of a cold start of the 32 KB engine controller in
#             ../shared/roms (INPUT, OUTPUT, LOAD 8000, INCLUDE
#             hc11-vectors.ctl), skipped when the image is not there;
#   dense64k  the benchmark's dense 64 KB image (bench-images).
# The goal: HINTS costs at most 3 times the run without it, on both.
# Exit status 0 when the goal holds, 1 when it does not, 2 when the
# measurement could not run.

set -euo pipefail

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
GOAL=3.0
ROMS=$SRC/../shared/roms

die() { echo "hints_cost.sh: $*" >&2; exit 2; }
command -v valgrind >/dev/null || die "valgrind not found (Debian: apt-get install valgrind)"
cmake --build "$BUILD" --target korvaten bench-images >/dev/null || die "cannot build in $BUILD"
TOOL=$BUILD/bin/korvaten
[ -x "$TOOL" ] || die "no $TOOL"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The instructions a run of the control file in its directory takes.
instructions() {
  local dir=$1 control=$2
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.out" "$TOOL" --quiet "$control" \
     >/dev/null 2>"$WORK/cg.log") || { cat "$WORK/cg.log" >&2; die "the run of $control failed"; }
  sed -n 's/^summary: //p' "$WORK/cg.out"
}

status=0
measure() {
  local name=$1 dir=$2 control=$3
  sed '/^[Hh][Ii][Nn][Tt][Ss]/d' "$dir/$control" >"$dir/plain-$control"
  printf 'HINTS %s.hnt\n' "$name" | cat "$dir/plain-$control" - >"$dir/hints-$control"
  local plain hints
  plain=$(instructions "$dir" "plain-$control")
  hints=$(instructions "$dir" "hints-$control")
  local ratio
  ratio=$(awk -v h="$hints" -v p="$plain" 'BEGIN { printf "%.2f", h / p }')
  local verdict=holds
  awk -v r="$ratio" -v g="$GOAL" 'BEGIN { exit !(r <= g) }' || { verdict="MISSED"; status=1; }
  printf '%-10s without HINTS %12d   with HINTS %12d   %5s x   (goal %s x: %s)\n' \
    "$name" "$plain" "$hints" "$ratio" "$GOAL" "$verdict"
}

if [ -f "$ROMS/SBEC9302.BIN" ]; then
  mkdir -p "$WORK/sbec"
  ln -s "$(cd "$ROMS" && pwd)/SBEC9302.BIN" "$WORK/sbec/SBEC9302.BIN"
  cp "$SRC/examples/hc11-vectors.ctl" "$SRC/data/KORVATEN.OP" "$WORK/sbec/"
  printf 'INPUT   SBEC9302.BIN\nOUTPUT  SBEC9302.ASM\nLOAD    8000\nINCLUDE hc11-vectors.ctl\n' \
    >"$WORK/sbec/job.ctl"
  measure SBEC9302 "$WORK/sbec" job.ctl
else
  echo "SBEC9302   skipped: no $ROMS/SBEC9302.BIN"
fi

mkdir -p "$WORK/dense"
cp "$BUILD/bench/dense64k.bin" "$BUILD/bench/dense64k.ctl" "$BUILD/bench/KORVATEN.OP" "$WORK/dense/"
measure dense64k "$WORK/dense" dense64k.ctl
exit $status
