#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs every test, stage by stage, with the time each stage took:
#   0. every C++ file formatted with the project's .clang-format, every include within the
#      layer rules of src/LAYERS (scripts/check_includes.py), and every file of code naming its
#      licence (scripts/check_licences.py);
#   1. the normal build (GCC) and the whole suite, kill tests included;
#   2. the content generator's tests, and the Debian packages: built once as `make package` does,
#      lintian-clean, the metainfo valid with appstreamcli's network check, nothing in them that
#      would differ in another folder (packaging/test_reproducible.sh --one-build; the full
#      comparison of two clones' builds is `make package-check`, two more builds of the app);
#   3. one clang build with AddressSanitizer + UndefinedBehaviorSanitizer whose libraries also
#      carry libFuzzer's coverage: the whole suite under both sanitizers, then a smoke run of
#      every fuzz target from its corpus;
#   4. the ThreadSanitizer build (GCC) and the whole suite under it.
# ccache, when installed, keeps rebuilds short (a fresh machine starts with an empty cache).
# Stages other engineers add (random gestures, web-server downloads) go in the normal suite or
# after stage 4, each with its own `stage` line.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
root=$PWD
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

build() {  # dir, targets (space-separated, empty for all), extra cmake args...
  local dir=$1 targets=$2; shift 2
  cmake -S . -B "$dir" -DSOUNDCARDS_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j"$jobs" --target $targets
  else
    cmake --build "$dir" -j"$jobs"
  fi
}

times=()
stage_start=0
stage_name=""
stage() {  # name: ends the running stage (noting its time) and starts the next
  local now=$SECONDS
  if [ -n "$stage_name" ]; then times+=("$(printf '%-44s %4d s' "$stage_name" $((now - stage_start)))"); fi
  stage_name=$1
  stage_start=$now
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}
report() {
  stage ""
  echo "== stage times"
  printf '  %s\n' "${times[@]}"
  echo "  total $SECONDS s"
}
trap report EXIT

stage "formatting (clang-format)"
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*:' |
  sort -u || true)
if [ -n "$unformatted" ]; then
  echo "These files are not formatted with the project's .clang-format (run: make format):"
  echo "$unformatted" | tr -d ':' | sed 's/^/  /'
  exit 1
fi

stage "layer rules of every include (scripts/check_includes.py)"
/usr/bin/python3 scripts/check_includes.py
/usr/bin/python3 -m unittest discover -s scripts/tests -q

stage "licence line of every file of code (scripts/check_licences.py)"
/usr/bin/python3 scripts/check_licences.py

stage "normal build (GCC)"
build build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "normal suite"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

stage "content generator tests"
/usr/bin/python3 -m unittest discover -s content/tests -q

stage "Debian packages (one build, lintian, reproducibility checks)"
JOBS=$jobs bash packaging/test_reproducible.sh --one-build build-package

# Debug with -O1: assertions on, and fast enough for the suite and the fuzzers.
stage "ASan+UBSan build (clang, with fuzz targets)"
build build-asan "soundcards soundcards_tests fuzz_targets" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DSC_SANITIZE=address,undefined -DSC_FUZZ=ON -DSC_PREBUILT_CONTENT="$PWD/build/content"
stage "ASan+UBSan suite"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)
stage "fuzz smoke runs"
JOBS=$jobs fuzz/run.sh smoke build-asan "${FUZZ_SMOKE_RUNS:-10000}"

stage "ThreadSanitizer build (GCC)"
build build-tsan "soundcards_tests" -DCMAKE_BUILD_TYPE=Debug -DSC_SANITIZE=thread \
  -DSC_PREBUILT_CONTENT="$PWD/build/content"
stage "ThreadSanitizer suite"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure -j"$jobs" --timeout 900)
