#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages as `make package` does, in BUILD_DIR (default build-package): the
# programs and the content only, with Debian's hardening flags and reproducible paths
# (SC_PACKAGE_FLAGS), then soundcards_VERSION_ARCH.deb and soundcards-data_VERSION_all.deb with
# CPack. Every time stamp is the last commit's (SOURCE_DATE_EPOCH), so the same commit gives the
# same packages in any folder.
#   packaging/build_package.sh [BUILD_DIR]       JOBS=N to set the build's jobs
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
jobs=${JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSC_PACKAGE_FLAGS=ON \
  -DSOUNDCARDS_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" --target soundcards soundcards-pack packaging
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls -1 "$build"/*.deb
