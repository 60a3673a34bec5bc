#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds scripts/web/smoke/smoke.c against the web prefix (building the prefix first when it is
# missing), with CMake finding every library through pkg-config as the app's build does, and
# runs it under node: one OK line per library.
#   scripts/web/smoke/run.sh [--keep]    --keep leaves the build folder and prints its path
# WEB_LIBS_PREFIX=DIR uses that prefix instead of the one build-libs.sh makes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
keep=0
[ "${1:-}" = --keep ] && keep=1

need=(ffmpeg fonts-nanum nodejs cmake)
missing=()
for p in "${need[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

prefix=${WEB_LIBS_PREFIX:-$("$here/../build-libs.sh" | tail -n 1)}
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# Only the prefix's .pc files; and CMake's find_library, which resolves what pkg-config names,
# searches only under CMAKE_FIND_ROOT_PATH in an emcmake build, so the prefix goes there too.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""

out=$(mktemp -d)
if [ $keep -eq 0 ]; then trap 'rm -rf "$out"' EXIT; fi

# A second of H.264 (baseline) + AAC, and a small JPEG, made here with Debian's ffmpeg.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 1 \
  -c:v libx264 -profile:v baseline -pix_fmt yuv420p -c:a aac "$out/clip.mp4"
ffmpeg -v error -f lavfi -i testsrc=size=64x48 -frames:v 1 "$out/picture.jpg"

start=$EPOCHREALTIME
if ! emcmake cmake -S "$here" -B "$out/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DSMOKE_CLIP="$out/clip.mp4" -DSMOKE_PICTURE="$out/picture.jpg" \
    -DSMOKE_FONT=/usr/share/fonts/truetype/nanum/NanumGothic.ttf >"$out/cmake.log" 2>&1 ||
  ! cmake --build "$out/build" >>"$out/cmake.log" 2>&1; then
  cat "$out/cmake.log" >&2
  exit 1
fi
awk -v a="$start" -v b="$EPOCHREALTIME" -v w="$(stat -c %s "$out/build/smoke.wasm")" \
  'BEGIN { printf "smoke: built in %.1f s, smoke.wasm %.1f MiB (font and clip included)\n", b - a, w / 1048576 }'

# emscripten 3.1.6 loads its .wasm with fetch() when it exists, which fails for a file in node 18+.
node_flags=()
node --no-experimental-fetch -e 0 2>/dev/null && node_flags+=(--no-experimental-fetch)
node "${node_flags[@]}" "$out/build/smoke.js"
[ $keep -eq 1 ] && echo "smoke: kept $out"
exit 0
