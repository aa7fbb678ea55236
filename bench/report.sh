#!/usr/bin/env bash
# The report page of a whole 64 KB image: its size and the time headless
# Chromium takes to load and render it.
#
#   bench/report.sh [BUILD_DIR]
#
# Uses BUILD_DIR (default build/, configured and built already), makes the
# benchmark images (target bench-images), writes the report of dense64k
# (with XREF and HINTS) and of random64k, and for each prints the page's
# size and the wall time of `chromium --headless --screenshot` on it (the
# median of RUNS runs, default 3), in a fresh profile that reaches for no
# network. Goals: under 5 MB, under 4 seconds.
# Exit status: 0 when the goals hold, 1 when one does not, 2 when it cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-3}
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
# The sandbox cannot start as root; it stays on for anyone else.
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
[ -n "$CHROMIUM" ] || { echo "chromium not found" >&2; exit 2; }
cmake --build "$BUILD" --target korvaten bench-images >/dev/null || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for image in dense64k random64k; do
  cp "$BUILD/bench/$image.bin" "$BUILD/bench/$image.ctl" "$BUILD/bench/KORVATEN.OP" "$work/"
  printf 'XREF\nHINTS %s.hnt\nREPORT %s.html\n' "$image" "$image" >>"$work/$image.ctl"
  (cd "$work" && "$OLDPWD/$BUILD/bin/korvaten" "$image.ctl" >/dev/null) || exit 2
  size=$(stat -c %s "$work/$image.html")
  times=()
  for _ in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    profile=$(mktemp -d "$work/profile.XXXXXX")
    timeout 60 "$CHROMIUM" --headless "${sandbox[@]}" --disable-gpu --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
      --window-size=1000,3000 --screenshot="$work/$image.png" "file://$work/$image.html" >/dev/null 2>&1 || exit 2
    times+=("$(echo "$(date +%s.%N) - $start" | bc)")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p")
  verdict=ok
  if [ "$size" -ge 5242880 ] || [ "$(echo "$median >= 4" | bc)" = 1 ]; then verdict=MISSED; status=1; fi
  printf '%-10s page %8d bytes  render %6.2f s  %s\n' "$image" "$size" "$median" "$verdict"
done
exit $status
