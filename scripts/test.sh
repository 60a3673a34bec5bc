#!/usr/bin/env bash
# Builds and runs every test: the normal build, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the thread hand-over tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== normal build"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DSC_SANITIZE=address,undefined \
  -DSC_PREBUILT_CONTENT="$PWD/build/content"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== ThreadSanitizer build (thread hand-overs)"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DSC_SANITIZE=thread \
  -DSC_PREBUILT_CONTENT="$PWD/build/content"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600 -R 'HandOver')

echo "== content generator tests"
/usr/bin/python3 -m unittest discover -s content/tests -q
