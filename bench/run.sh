#!/usr/bin/env bash
# korvaten benchmark.
#
#   bench/run.sh [BUILD_DIR]
#
# Builds korvaten (in BUILD_DIR, default build-bench/ at the top of the
# source tree, configured with the project's default build type when it is
# new; configure it yourself for another), generates the
# benchmark images into BUILD_DIR/bench, and for each image measures a
# whole `korvaten <image>.ctl` run against
# `m68hc11-objdump -D -b binary -m m68hc11 <image>.bin`, the two measured
# alternately: each round runs both commands in one hyperfine invocation,
# and every other round swaps their order.  Like for like, each writes its
# listing to a new file beside the image: korvaten its source file, objdump
# its standard output (hyperfine --output; korvaten's console lands there
# too), both removed before every run.  Beside them runs the I/O floor: a
# shell that reads the image and writes the same listing's bytes to a
# temporary file and renames it into place, which no disassembler writing
# its listing safely can beat
#   sh -c 'cat IMAGE.bin > /dev/null; cat IMAGE.listing > f.tmp && mv f.tmp floor.asm'
# (IMAGE.listing: korvaten's own listing of the image).  Set REPLACE=1 to leave them, so
# that each run replaces the listing of the run before: on ext4 that costs
# a flush of the new data (through the rename korvaten does, through the
# truncation for objdump), a few milliseconds of waiting for either tool.
# It prints the median wall time and the peak memory (maximum resident set
# size from /usr/bin/time -v) of both, their ratios, and whether the goals
# hold.  Exit status: 0 when all goals hold, 1 when one does not, 2 when
# the benchmark could not run.
#
# Tools: cmake, ninja, python3, hyperfine, /usr/bin/time,
# m68hc11-objdump.  On Debian:
#   apt-get install cmake ninja-build python3 hyperfine time binutils-m68hc1x
#
# Settings (environment):
#   ROUNDS    rounds of alternating measurement          (default 10)
#   RUNS      runs of each command per round             (default 5)
#   WARMUP    warm-up runs of each command per round     (default 2)
#   MEMRUNS   /usr/bin/time -v runs of each command      (default 3)
#   SEED      seed of the image generator                (default: the build's)
#   IMAGES    images to measure   (default "dense4k dense16k dense32k dense64k starter64k random64k")

set -euo pipefail

ROUNDS=${ROUNDS:-10}
RUNS=${RUNS:-5}
WARMUP=${WARMUP:-2}
MEMRUNS=${MEMRUNS:-3}
IMAGES=${IMAGES:-"dense4k dense16k dense32k dense64k starter64k random64k"}

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$SRC/build-bench}

die() { echo "run.sh: $*" >&2; exit 2; }

for tool in cmake python3 hyperfine m68hc11-objdump sh cat mv; do
  command -v "$tool" >/dev/null || die "$tool not found (Debian: apt-get install cmake python3 hyperfine binutils-m68hc1x)"
done
[ -x /usr/bin/time ] || die "/usr/bin/time not found (Debian: apt-get install time)"

# --- build and generate ----------------------------------------------------

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  seedopt=()
  [ -n "${SEED:-}" ] && seedopt=(-DKORVATEN_BENCH_SEED="$SEED")
  cmake -S "$SRC" -B "$BUILD" "${gen[@]}" "${seedopt[@]}" >/dev/null \
    || die "configuring $BUILD failed"
elif [ -n "${SEED:-}" ]; then
  cmake -S "$SRC" -B "$BUILD" -DKORVATEN_BENCH_SEED="$SEED" >/dev/null || die "configuring $BUILD failed"
fi
# Absolute from here on: the measuring runs in the bench directory.
BUILD=$(cd "$BUILD" && pwd)
cmake --build "$BUILD" --target korvaten >/dev/null || die "building korvaten failed"
if ! cmake --build "$BUILD" --target bench-images >/dev/null 2>&1; then
  # no such target (a tree whose top-level CMakeLists leaves out bench/), or it failed
  echo "run.sh: target bench-images missing or failed in $BUILD; running the generator directly" >&2
  mkdir -p "$BUILD/bench"
  python3 "$SRC/bench/gen_images.py" --quiet ${SEED:+--seed "$SEED"} "$BUILD/bench" \
    || die "generating the images failed"
  cp "$SRC/data/KORVATEN.OP" "$BUILD/bench/KORVATEN.OP" || die "copying KORVATEN.OP failed"
fi

KORVATEN=$BUILD/bin/korvaten
[ -x "$KORVATEN" ] || die "$KORVATEN not found after the build"
BENCH=$BUILD/bench
cd "$BENCH"
[ -f KORVATEN.OP ] || die "$BENCH/KORVATEN.OP missing"
RESULTS=$BENCH/results
mkdir -p "$RESULTS"

buildtype=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
buildtype=${buildtype:-project default}
echo "korvaten benchmark"
echo "  korvaten: $KORVATEN ($buildtype build type)"
echo "  objdump:  $(m68hc11-objdump --version | head -n 1)"
echo "  machine:  $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "  timing:   $ROUNDS rounds x $RUNS runs of each command (+$WARMUP warm-up each), alternating; memory: $MEMRUNS runs each"
echo

# --- measure -----------------------------------------------------------------

# peak RSS in KiB of one run of the command, stdout to /dev/null
max_rss() {
  local out
  out=$(mktemp)
  /usr/bin/time -v -o "$out" "$@" >/dev/null 2>&1 || true
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$out"
  rm -f "$out"
}

for img in $IMAGES; do
  [ -f "$img.ctl" ] && [ -f "$img.bin" ] || die "$img.ctl or $img.bin missing in $BENCH"
  # one plain run first: the job must complete
  rm -f "$img.asm"
  if ! "$KORVATEN" "$img.ctl" >"$RESULTS/$img.console" 2>&1 || [ ! -s "$img.asm" ] \
     || ! grep -q "Disassembly Complete" "$RESULTS/$img.console"; then
    die "korvaten $img.ctl did not complete; console output in $RESULTS/$img.console"
  fi
  cp "$img.asm" "$img.listing"
  kcmd="$KORVATEN $img.ctl"
  ocmd="m68hc11-objdump -D -b binary -m m68hc11 $img.bin"
  fcmd="sh -c 'cat $img.bin > /dev/null; cat $img.listing > f.tmp && mv f.tmp floor.asm'"
  rm -f "$RESULTS/$img".round*.json
  for ((r = 1; r <= ROUNDS; r++)); do
    # korvaten and the floor swap places each round, as korvaten and objdump do.
    if ((r % 2)); then
      order=(-n korvaten "$kcmd" -n floor "$fcmd" -n objdump "$ocmd")
    else
      order=(-n objdump "$ocmd" -n floor "$fcmd" -n korvaten "$kcmd")
    fi
    prepare=(--prepare "rm -f $img.asm $img.stdout.txt floor.asm f.tmp")
    [ "${REPLACE:-0}" = 1 ] && prepare=()
    hyperfine -N --style none --warmup "$WARMUP" --runs "$RUNS" --output="./$img.stdout.txt" "${prepare[@]}" \
      --export-json "$RESULTS/$img.round$r.json" "${order[@]}" >/dev/null 2>&1 \
      || die "hyperfine failed on $img"
  done
  : >"$RESULTS/$img.rss"
  for ((r = 1; r <= MEMRUNS; r++)); do
    echo "korvaten $(max_rss "$KORVATEN" "$img.ctl")" >>"$RESULTS/$img.rss"
    echo "objdump $(max_rss m68hc11-objdump -D -b binary -m m68hc11 "$img.bin")" >>"$RESULTS/$img.rss"
  done
done

# Instructions executed by the 64 KB dense run (callgrind), where valgrind is
# there: a figure that the machine's load does not move.
: >"$RESULTS/instructions"
if command -v valgrind >/dev/null && [[ " $IMAGES " == *" dense64k "* ]]; then
  rm -f dense64k.asm
  valgrind --tool=callgrind --callgrind-out-file="$RESULTS/dense64k.callgrind" "$KORVATEN" dense64k.ctl \
    >/dev/null 2>"$RESULTS/dense64k.callgrind.log" || die "callgrind failed on dense64k"
  sed -n 's/^==[0-9]*== Collected : //p' "$RESULTS/dense64k.callgrind.log" >"$RESULTS/instructions"
fi

# --- report ------------------------------------------------------------------

python3 - "$RESULTS" $IMAGES <<'EOF'
import glob, json, os, statistics, sys

results = sys.argv[1]
images = sys.argv[2:]
rows = {}
for img in images:
    times = {"korvaten": [], "objdump": [], "floor": []}
    for path in sorted(glob.glob(os.path.join(results, img + ".round*.json"))):
        with open(path) as f:
            for res in json.load(f)["results"]:
                times[res["command"]].extend(res["times"])
    rss = {"korvaten": [], "objdump": []}
    with open(os.path.join(results, img + ".rss")) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                rss[parts[0]].append(int(parts[1]))
    rows[img] = {
        "kt": statistics.median(times["korvaten"]) * 1000.0,
        "ot": statistics.median(times["objdump"]) * 1000.0,
        "ft": statistics.median(times["floor"]) * 1000.0,
        "n": len(times["korvaten"]),
        "km": max(rss["korvaten"]) if rss["korvaten"] else float("nan"),
        "om": max(rss["objdump"]) if rss["objdump"] else float("nan"),
    }

print("%-10s %12s %12s %8s %12s %8s   %12s %12s %8s" % (
    "image", "korvaten", "objdump", "ratio", "I/O floor", "ratio", "korvaten", "objdump", "ratio"))
print(("%-10s %12s %12s %8s %12s %8s   %12s %12s" % (
    "", "median ms", "median ms", "", "median ms", "", "max RSS MiB", "max RSS MiB")).rstrip())
print("-" * 104)
for img in images:
    r = rows[img]
    print("%-10s %12.2f %12.2f %8.3f %12.2f %8.3f   %12.2f %12.2f %8.3f" % (
        img, r["kt"], r["ot"], r["kt"] / r["ot"], r["ft"], r["kt"] / r["ft"],
        r["km"] / 1024.0, r["om"] / 1024.0, r["km"] / r["om"]))
print("(%d timed runs of each command per image)" % rows[images[0]]["n"])
print()

ok = True
def goal(text, value, holds):
    global ok
    ok = ok and holds
    print("  %-52s %-22s %s" % (text, value, "holds" if holds else "FAILS"))

print("goals")
if "dense64k" in rows:
    r = rows["dense64k"]
    q = r["kt"] / r["ot"]
    goal("64 KB dense: korvaten time <= 1/10 of objdump's", "%.3f of objdump's" % q, q <= 0.1)
    f = r["kt"] / r["ft"]
    goal("64 KB dense: korvaten time <= 1.1 x the I/O floor's", "%.3f x the floor's" % f, f <= 1.1)
    goal("64 KB dense: korvaten peak memory <= 4.4 MiB", "%.2f MiB" % (r["km"] / 1024.0), r["km"] <= 4.4 * 1024)
    with open(os.path.join(results, "instructions")) as f:
        counted = f.read().strip().replace(",", "")
    if counted:
        n = int(counted)
        goal("64 KB dense: at most 30 M instructions (callgrind)", "%.1f M" % (n / 1e6), n <= 30_000_000)
if "dense64k" in rows and "dense4k" in rows:
    g = rows["dense64k"]["kt"] / rows["dense4k"]["kt"]
    goal("64 KB dense: korvaten cost <= 20 x the 4 KB one", "%.2f x" % g, g <= 20.0)
if "dense64k" in rows and "starter64k" in rows:
    s = rows["starter64k"]["kt"] / rows["dense64k"]["kt"]
    goal("64 KB dense, the starter's commands: <= 1.5 x", "%.2f x" % s, s <= 1.5)
peak = max(rows[i]["km"] for i in images)
worst = max(images, key=lambda i: rows[i]["km"])
goal("korvaten peak memory <= 8 MiB (all images)", "%.2f MiB (%s)" % (peak / 1024.0, worst), peak <= 8192)
sys.exit(0 if ok else 1)
EOF
