#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the fuzz targets of a build made with -DSC_FUZZ=ON.
#   fuzz/run.sh smoke BUILD_DIR [RUNS]     each target replays its corpus, then RUNS more inputs
#                                          (default 2000): a quick check for regressions
#   fuzz/run.sh long BUILD_DIR [SECONDS]   each target for SECONDS (default 600), JOBS at a time;
#                                          new inputs go to BUILD_DIR/fuzz-found/NAME, crashes to
#                                          BUILD_DIR/fuzz-artifacts; a summary line per target
# The corpus in the repository is only read: new inputs go to a folder in the build tree. A crash
# found in a long run is kept by copying it into fuzz/corpus/NAME and adding a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?smoke or long}
build=${2:?build folder}
jobs=${JOBS:-$(nproc)}
targets=()
for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The targets' scratch files go to the build tree, and are removed afterwards.
export TMPDIR="$(cd "$build" && pwd)/fuzz-tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

run_one() {  # target, extra libFuzzer flags...
  local target=$1 name; shift
  name=$(basename "$target")
  local found="$build/fuzz-found/$name" artifacts="$build/fuzz-artifacts"
  mkdir -p "$found" "$artifacts"
  local status=0
  "$target" -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$@" \
    "$found" "fuzz/corpus/$name" >"$build/fuzz-$name.log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-$name.status"
}

summary() {  # target, status
  local name log
  name=$(basename "$1")
  log="$build/fuzz-$name.log"
  printf '%-20s %s, %s executions, %s exec/s, corpus %s\n' "$name" "$2" \
    "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)" \
    "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)" \
    "$(find "$build/fuzz-found/$name" "fuzz/corpus/$name" -type f | wc -l)"
}

case $mode in
  smoke) flags=(-runs="${3:-2000}" -max_len=65536 -timeout=30) ;;
  long) flags=(-max_total_time="${3:-600}" -max_len=65536 -timeout=30 -rss_limit_mb=4096) ;;
  *) echo "unknown mode $mode" >&2; exit 1 ;;
esac

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" "${flags[@]}" &
done
wait
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  if [ "$(cat "$build/fuzz-$name.status")" = 0 ]; then
    summary "$t" ok
  else
    summary "$t" FAILED
    tail -40 "$build/fuzz-$name.log" >&2
    failed=1
  fi
done
exit $failed
