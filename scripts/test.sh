#!/usr/bin/env bash
# Builds and runs every test: the normal build, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the thread hand-over tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
root=$PWD

build() {  # dir, targets (space-separated, empty for all), extra cmake args...
  local dir=$1 targets=$2; shift 2
  cmake -S . -B "$dir" -DSOUNDCARDS_WERROR=ON "$@" >/dev/null
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j"$jobs" --target $targets
  else
    cmake --build "$dir" -j"$jobs"
  fi
}

echo "== normal build"
build build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

echo "== content generator tests"
/usr/bin/python3 -m unittest discover -s content/tests -q

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
build build-asan "soundcards soundcards_tests" -DCMAKE_BUILD_TYPE=Debug -DSC_SANITIZE=address,undefined \
  -DSC_PREBUILT_CONTENT="$PWD/build/content"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== ThreadSanitizer build (thread hand-overs)"
build build-tsan "soundcards_tests" -DCMAKE_BUILD_TYPE=Debug -DSC_SANITIZE=thread \
  -DSC_PREBUILT_CONTENT="$PWD/build/content"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
  ctest --output-on-failure -j"$jobs" --timeout 600 -R 'HandOver')
