#!/usr/bin/env bash
# Builds scripts/web/smoke/smoke.c against the web prefix (building the prefix first when it is
# missing), linked to every library in it, and runs it under node: one OK line per library.
#   scripts/web/smoke/run.sh [--keep]    --keep leaves the build folder and prints its path
# WEB_LIBS_PREFIX=DIR uses that prefix instead of the one build-libs.sh makes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
keep=0
[ "${1:-}" = --keep ] && keep=1

need=(ffmpeg fonts-nanum nodejs)
missing=()
for p in "${need[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

prefix=${WEB_LIBS_PREFIX:-$("$here/../build-libs.sh" | tail -n 1)}
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""

out=$(mktemp -d)
if [ $keep -eq 0 ]; then trap 'rm -rf "$out"' EXIT; fi

# A second of H.264 (baseline) + AAC, and a small JPEG, made here with Debian's ffmpeg.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 1 \
  -c:v libx264 -profile:v baseline -pix_fmt yuv420p -c:a aac "$out/clip.mp4"
ffmpeg -v error -f lavfi -i testsrc=size=64x48 -frames:v 1 "$out/picture.jpg"
font=/usr/share/fonts/truetype/nanum/NanumGothic.ttf

modules=(SDL2_image SDL2_ttf sdl2 libavformat libavcodec libswscale libswresample libavutil
  sqlite3 libzip kissfft-float freetype2 libpng zlib)
read -r -a cflags <<<"$(pkg-config --cflags "${modules[@]}")"
read -r -a libs <<<"$(pkg-config --libs "${modules[@]}")"

# What the app's link needs too: SDL's audio and main loop call these runtime helpers, which
# emscripten includes only for its own SDL port unless asked. A fixed heap: growing shared
# memory makes every JavaScript access to it slower (emcc warns).
link=(-pthread -sPROXY_TO_PTHREAD -sEXIT_RUNTIME -sINITIAL_MEMORY=128MB
  '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=["$autoResumeAudioContext","$dynCall"]')

start=$EPOCHREALTIME
# zip.h marks some pointers _Nullable, and clang then wants all of them marked: its warning
# is noise here (a CMake build, which passes -isystem, does not see it).
emcc -O2 -pthread -Wall -Wno-nullability-completeness "${cflags[@]}" "$here/smoke.c" -o "$out/smoke.js" "${libs[@]}" "${link[@]}" \
  --embed-file "$out/clip.mp4@/clip.mp4" --embed-file "$out/picture.jpg@/picture.jpg" \
  --embed-file "$font@/font.ttf"
awk -v a="$start" -v b="$EPOCHREALTIME" -v w="$(stat -c %s "$out/smoke.wasm")" \
  'BEGIN { printf "smoke: linked in %.1f s, smoke.wasm %.1f MiB (fonts and clip included)\n", b - a, w / 1048576 }'

# emscripten 3.1.6 loads its .wasm with fetch() when it exists, which fails for a file in node 18+.
node_flags=()
node --no-experimental-fetch -e 0 2>/dev/null && node_flags+=(--no-experimental-fetch)
node "${node_flags[@]}" "$out/smoke.js"
[ $keep -eq 1 ] && echo "smoke: kept $out"
exit 0
