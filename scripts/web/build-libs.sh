#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the C libraries that the browser build links, for WebAssembly with Debian's emscripten,
# from Debian's own source packages (apt-get source), into a prefix of static libraries with
# include/, lib/ and lib/pkgconfig/. The prefix is named by a hash of the source versions, the
# toolchain, the flags and this script, so a second run finds it and does nothing.
#
#   scripts/web/build-libs.sh                 build when needed; progress on stderr, prefix on stdout
#   scripts/web/build-libs.sh --print-prefix  print the prefix when it is built, exit 1 when it is not
#
# Use it from a build:  prefix=$(scripts/web/build-libs.sh)
#                       PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig \
#                         emcmake cmake -DCMAKE_FIND_ROOT_PATH=$prefix ...   (see README.md)
# Environment: JOBS (make jobs per build, default nproc), LANES (builds at once, default 2),
# XDG_CACHE_HOME.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/soundcards"
src_root="$cache_root/web-src"
libs_root="$cache_root/web-libs"
jobs="${JOBS:-$(nproc)}"

say() { echo "$*" >&2; }
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
die() { echo "error: $*" >&2; exit 1; }

# Runs a command as root: directly when root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    die "this needs root and there is no sudo: $*"
  fi
}

# Every object is built with atomics and bulk memory (-pthread): a wasm module with shared memory
# cannot link an object built without them. CMake builds pass the thread flags to their checks
# too, and add -DNDEBUG as for any release build.
THREAD_FLAGS="-pthread"
OPT_FLAGS="-O2"
CFLAGS_COMMON="$OPT_FLAGS $THREAD_FLAGS"
LDFLAGS_COMMON="$THREAD_FLAGS"
# FFmpeg at -Os with its --enable-small (below): what the app links of it comes out 38% smaller
# in wasm than at -O2 (1.20 against 1.95 MB; 0.55 against 0.67 MB gzipped) and decodes High
# profile H.264 about 3% slower.
FFMPEG_CFLAGS="-Os $THREAD_FLAGS"

# --- tools -----------------------------------------------------------------------------------
need_tools() {
  # gcc and tcl: SQLite's amalgamation is generated with host tools.
  local pkgs=(emscripten dpkg-dev cmake make pkgconf python3 xz-utils gcc libc6-dev tcl patch)
  local missing=() p
  for p in "${pkgs[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "Installing missing packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
}

# emcc runs node scripts that need Debian's acorn; with a node not from Debian it is not on the
# default module path.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# How CMake runs the test programs of its try_run checks. emcmake's default adds
# --experimental-wasm-threads, which node 20 rejects (exit code 9, taken for the answer), and
# emscripten 3.1.6's loader fetch()es the .wasm when fetch exists, which node 18+ has but cannot
# do for a file path.
node_runner=$(command -v node || true)
if [ -n "$node_runner" ] && node --no-experimental-fetch -e 0 2>/dev/null; then
  node_runner="$node_runner;--no-experimental-fetch"
fi

# --- deb-src ---------------------------------------------------------------------------------
own_sources=/etc/apt/sources.list.d/soundcards-src.sources


# Writes our deb-src file, mirroring the machine's Debian entries, and fetches the indexes.
add_deb_src() {
  local entries
  entries=$(OWN_SOURCES="$own_sources" python3 "$here/deb-src-entries.py")
  [ -n "$entries" ] || die "no Debian 'deb' entry in /etc/apt to mirror as deb-src"
  say "Adding $own_sources (deb-src for the mirror in use) and running apt-get update"
  printf '%s\n' "$entries" | as_root tee "$own_sources" >/dev/null || die "cannot write $own_sources"
  as_root apt-get update -q >&2 || die "apt-get update failed"
}

# Makes apt-get source know the libraries' packages, touching apt only when it does not yet.
ensure_sources() {
  if ! python3 "$here/deb-src-entries.py" --configured; then
    add_deb_src
  elif source_versions; then
    return 0
  else
    # A deb-src entry that was there before, but whose index was never fetched, or is old.
    say "apt-get source does not know all of ${pkg_of[*]}: running apt-get update"
    as_root apt-get update -q >&2 || die "apt-get update failed"
  fi
  source_versions || die "apt-get source does not know all of: ${pkg_of[*]}"
}

# Sets version_of[name] to the version (without epoch, as in the .dsc file's name) that
# apt-get source fetches for each library's package: one apt call for all, since a cached run
# does little else.
source_versions() {
  local dscs name dsc
  dscs=$(apt-get source --print-uris -qq "${pkg_of[@]}" 2>/dev/null | awk '{print $2}' | grep '\.dsc$') ||
    return 1
  for name in "${!pkg_of[@]}"; do
    dsc=$(grep "^${pkg_of[$name]}_" <<<"$dscs" | head -n1) || return 1
    dsc=${dsc%.dsc}
    version_of[$name]=${dsc#*_}
  done
}

# Unpacks package $1 at version $2 under $src_root once; prints the unpacked tree.
fetch_source() {
  local pkg=$1 ver=$2 dir="$src_root/${1}_${2}"
  if [ ! -f "$dir/.done" ]; then
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    (cd "$dir.tmp" && apt-get source -qq "$pkg" >apt-get-source.log 2>&1) ||
      { cat "$dir.tmp/apt-get-source.log" >&2; die "apt-get source $pkg failed"; }
    [ -f "$dir.tmp/${pkg}_${ver}.dsc" ] || die "apt-get source $pkg did not fetch version $ver"
    local tree
    tree=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    [ -n "$tree" ] || die "apt-get source $pkg=$ver unpacked nothing"
    mkdir -p "$dir"
    mv "$tree" "$dir/src"
    touch "$dir/.done"
    rm -rf "$dir.tmp"
  fi
  echo "$dir/src"
}

# --- building ----------------------------------------------------------------------------------
# Set by main: $stage (the prefix being filled), $work (build trees and logs).

# Runs "$@" with its output in the library's log; on failure shows the log's end.
logged() {
  local log=$1; shift
  echo "### $(date +%T) $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "--- last lines of $log:" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

# A private copy of the unpacked source, so builds never write into the cached tree.
copy_tree() {
  rm -rf "$work/$1"
  cp -a "$2" "$work/$1"
  echo "$work/$1"
}

# CMake configure, build and install of source tree $1 with options "${@:2}".
cmake_build() {
  local name=$1 src=$2; shift 2
  local b="$work/$name-build" log="$work/$name.log"
  logged "$log" emcmake cmake -S "$src" -B "$b" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$THREAD_FLAGS" -DCMAKE_CXX_FLAGS="$THREAD_FLAGS" \
    -DCMAKE_C_FLAGS_RELEASE="$OPT_FLAGS -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$OPT_FLAGS -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="$THREAD_FLAGS" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_FIND_ROOT_PATH="$stage" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$node_runner" \
    "$@" || return 1
  logged "$log" cmake --build "$b" -j "$jobs" || return 1
  logged "$log" cmake --install "$b"
}

build_zlib() {
  local s; s=$(copy_tree zlib "$1")
  # zlib's CMake build does not work from Debian's tarball; its own configure does.
  (cd "$s" && logged "$work/zlib.log" env CC=emcc AR=emar RANLIB=emranlib CFLAGS="$CFLAGS_COMMON" \
     ./configure --static --prefix="$stage" --libdir="$stage/lib" &&
   logged "$work/zlib.log" make -j "$jobs" libz.a &&
   logged "$work/zlib.log" make install)
}

build_libpng() {
  cmake_build libpng "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF -DZLIB_ROOT="$stage"
}

build_freetype() {
  cmake_build freetype "$1" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$stage" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_sdl2() {
  # Emscripten backends for video, audio, events; SDL's 2D renderer as SDL picks it.
  cmake_build sdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=ON -DSDL_PTHREADS=ON -DSDL_ATOMIC=ON
}

# Writes lib/pkgconfig/$1.pc: name description version requires libs cflags.
write_pc() {
  cat >"$stage/lib/pkgconfig/$1.pc" <<PC
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $2
Version: $3
Requires: $4
Libs: -L\${libdir} $5
Cflags: $6
PC
}

# The upstream part of a Debian version: 2.6.3+dfsg-1 -> 2.6.3.
upstream_version() { local v=${1#*:}; echo "${v%%[+~-]*}"; }

build_sdl2_image() {
  local s; s=$(copy_tree sdl2-image "$1")
  # stb_image reads JPEG (and the minor formats); PNG goes through libpng, loading and saving.
  logged "$work/sdl2-image.log" patch -d "$s" -p1 -i "$here/patches/sdl2-image-png-with-libpng.patch" ||
    return 1
  cmake_build sdl2-image "$s" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_LIBPNG=ON -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_JPG=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF || return 1
  emnm "$stage/lib/libSDL2_image.a" 2>/dev/null | grep ' U png_create_read_struct$' >/dev/null ||
    { say "libSDL2_image.a does not call libpng: the patch did not take"; return 1; }
  # Its CMake build writes a .pc file only for a shared library.
  write_pc SDL2_image "image loading library for Simple DirectMedia Layer" "$(upstream_version "$2")" \
    "sdl2 libpng" "-lSDL2_image" "-I\${includedir}/SDL2"
}

build_sdl2_ttf() {
  cmake_build sdl2-ttf "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF ||
    return 1
  write_pc SDL2_ttf "ttf library for Simple DirectMedia Layer with FreeType 2 support" \
    "$(upstream_version "$2")" "sdl2 freetype2" "-lSDL2_ttf" "-I\${includedir}/SDL2"
}

# Only what the app reads: MP4 (H.264 + AAC) and WAV (plain PCM) from files.
FFMPEG_PCM="pcm_s8,pcm_u8,pcm_s16le,pcm_s16be,pcm_u16le,pcm_u16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw"
FFMPEG_OPTS=(
  --enable-cross-compile --target-os=none --arch=wasm32 --cpu=generic
  --cc=emcc --cxx=em++ --ar=emar --ranlib=emranlib --nm=emnm --host-cc=cc
  --pkg-config=false
  --enable-static --disable-shared --disable-programs --disable-doc --disable-debug --enable-small
  --disable-asm --disable-inline-asm --disable-runtime-cpudetect
  --disable-autodetect --enable-pthreads --disable-network
  --disable-everything --disable-avdevice --disable-avfilter --disable-postproc
  --enable-swscale --enable-swresample
  --enable-protocol=file
  --enable-demuxer=mov,wav
  --enable-parser=h264,aac
  --enable-decoder="h264,aac,$FFMPEG_PCM"
)

build_ffmpeg() {
  local b="$work/ffmpeg-build" log="$work/ffmpeg.log"
  mkdir -p "$b"
  # FFmpeg builds out of its tree, so the cached source is not written to.
  (cd "$b" && logged "$log" "$1/configure" --prefix="$stage" --libdir="$stage/lib" "${FFMPEG_OPTS[@]}" \
     --extra-cflags="$FFMPEG_CFLAGS" --extra-ldflags="$LDFLAGS_COMMON" &&
   logged "$log" make -j "$jobs" &&
   logged "$log" make install)
}

# No WAL: emscripten's file systems cannot share the memory map of the -shm wal-index, and a WAL
# database, once closed, never opens again (sqlite3_prepare spins). Without it, the app's
# "PRAGMA journal_mode=WAL" answers "delete" and SQLite keeps a rollback journal, which the
# browser's single connection does not miss. The HAVE_ lines are what configure finds natively.
SQLITE_DEFINES=(-DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_USE_URI=1 -DSQLITE_ENABLE_JSON1
  -DHAVE_USLEEP=1 -DHAVE_LOCALTIME_R=1 -DHAVE_GMTIME_R=1 -DHAVE_STRCHRNUL=1)

build_sqlite3() {
  local s log="$work/sqlite3.log"
  s=$(copy_tree sqlite3 "$1")
  # Debian ships the full source tree: generate the amalgamation with the host's compiler and
  # tclsh, then build that single file with emcc.
  (cd "$s" && logged "$log" env -u CC -u CFLAGS ./configure --disable-tcl --disable-readline &&
   logged "$log" make sqlite3.c sqlite3.h) || return 1
  logged "$log" emcc $CFLAGS_COMMON "${SQLITE_DEFINES[@]}" -c "$s/sqlite3.c" -o "$s/sqlite3.o" || return 1
  rm -f "$stage/lib/libsqlite3.a"
  logged "$log" emar rcs "$stage/lib/libsqlite3.a" "$s/sqlite3.o" || return 1
  install -m 644 "$s/sqlite3.h" "$s/sqlite3ext.h" "$stage/include/" || return 1
  write_pc sqlite3 "SQL database engine" "$(upstream_version "$2")" "" "-lsqlite3" "-I\${includedir}"
}

build_libzip() {
  # libzip's type-size checks run their test programs: see node_runner.
  cmake_build libzip "$1" -DZLIB_ROOT="$stage" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_kissfft() {
  cmake_build kissfft "$1" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF \
    -DKISSFFT_TOOLS=OFF -DKISSFFT_OPENMP=OFF -DKISSFFT_PKGCONFIG=ON
}

# Static libraries only: a .pc file's private requirements and libraries are what a static link
# needs, so they become public, and `pkg-config --libs` (what CMake's pkg_check_modules asks)
# lists every archive in link order.
publish_pc_files() {
  local pc
  for pc in "$stage"/lib/pkgconfig/*.pc; do
    [ -L "$pc" ] && continue
    python3 - "$pc" <<'PY'
import re, sys
path = sys.argv[1]
lines = open(path, encoding="utf-8").read().splitlines()
fields, order, out = {}, [], []
for line in lines:
    m = re.match(r"^([A-Za-z.]+):\s*(.*)$", line)
    if m and not re.match(r"^\w+=", line):
        key = m.group(1)
        fields.setdefault(key, []).append(m.group(2).strip())
        if key not in order:
            order.append(key)
    else:
        out.append(line)
def merged(pub, priv):
    vals = [v for v in fields.pop(pub, []) + fields.pop(priv, []) if v]
    if vals:
        fields[pub] = [" ".join(vals)]
        if pub not in order:
            order.insert(order.index(priv) if priv in order else len(order), pub)
merged("Requires", "Requires.private")
merged("Libs", "Libs.private")
for key in order:
    for v in fields.get(key, []):
        out.append(f"{key}: {v}")
open(path, "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
  done
}

# Replaces the staging path in installed text files (pkg-config, CMake packages) with the final
# prefix, and drops what the app's build does not use.
finish_prefix() {
  local final=$1 f left
  rm -rf "$stage/bin" "$stage/share" "$stage"/lib/*.la
  publish_pc_files
  while IFS= read -r f; do
    sed -i "s|$stage|$final|g" "$f"
  done < <(grep -rlI --exclude='*.a' -F "$stage" "$stage" || true)
  left=$(grep -rlI -F "$stage" "$stage" || true)
  [ -z "$left" ] || die "the staging path is still named in: $left"
}

# --- main --------------------------------------------------------------------------------------
# name, Debian source package, what it needs built first. Listed longest first: that is the
# order in which ready builds start.
libraries=(
  "sdl2       libsdl2       -"
  "ffmpeg     ffmpeg        -"
  "zlib       zlib          -"
  "libpng     libpng1.6     zlib"
  "freetype   freetype      zlib"
  "libzip     libzip        zlib"
  "sqlite3    sqlite3       -"
  "kissfft    kissfft       -"
  "sdl2-image libsdl2-image sdl2,libpng"
  "sdl2-ttf   libsdl2-ttf   sdl2,freetype"
)
# Builds at once. Most of a CMake or configure run is one process after another (each check is
# an emcc link of half a second), so two lanes keep two cores busy.
lanes="${LANES:-2}"

declare -A pkg_of=() needs_of=() version_of=() src_of=()
for entry in "${libraries[@]}"; do
  read -r n p d <<<"$entry"
  pkg_of[$n]=$p
  [ "$d" = - ] && d=""
  needs_of[$n]=${d//,/ }
done
unset entry n p d

# Runs the builds, up to $lanes at a time, each as soon as what it needs is in the prefix.
# One line per library as it ends. Each build is its own process group (set -m), so a failure
# or an interrupt can stop the others whole.
build_all() {
  local -A state=() began=() name_of=()
  local running=0 failed="" entry name dep ready pid rc
  for entry in "${libraries[@]}"; do state[${entry%% *}]=waiting; done
  stop_running() {
    for pid in "${!name_of[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  trap 'stop_running; exit 130' INT TERM
  set -m
  while :; do
    for entry in "${libraries[@]}"; do
      [ -z "$failed" ] && [ "$running" -lt "$lanes" ] || break
      name=${entry%% *}
      [ "${state[$name]}" = waiting ] || continue
      ready=1
      for dep in ${needs_of[$name]}; do [ "${state[$dep]}" = done ] || ready=0; done
      [ $ready -eq 1 ] || continue
      "build_${name//-/_}" "${src_of[$name]}" "${version_of[$name]}" </dev/null &
      name_of[$!]=$name
      began[$name]=$EPOCHREALTIME
      state[$name]=running
      running=$((running + 1))
    done
    [ "$running" -gt 0 ] || break
    if wait -n -p pid; then rc=0; else rc=$?; fi
    name=${name_of[$pid]}
    unset "name_of[$pid]"
    running=$((running - 1))
    if [ $rc -eq 0 ]; then
      state[$name]=done
      printf '  %-11s %-28s %6s s\n' "$name" "${version_of[$name]}" "$(seconds_since "${began[$name]}")" >&2
    else
      state[$name]=failed
      failed=$name
      say "  $name failed after $(seconds_since "${began[$name]}") s; stopping the other builds"
      stop_running
      running=0
    fi
  done
  set +m
  trap - INT TERM
  [ -z "$failed" ] || die "$failed failed; its log and build tree are in $work"
  for name in "${!state[@]}"; do
    [ "${state[$name]}" = done ] || die "$name was never built (what it needs is missing)"
  done
}

main() {
  local print_only=0
  case "${1:-}" in
    "") ;;
    --print-prefix) print_only=1 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "usage: $0 [--print-prefix]" >&2; exit 2 ;;
  esac

  need_tools
  ensure_sources
  local name

  # The key: what went into the libraries. The script and its helpers stand for the options.
  local key
  key=$( {
    for name in $(printf '%s\n' "${!pkg_of[@]}" | sort); do
      echo "${pkg_of[$name]} ${version_of[$name]}"
    done
    emcc -v 2>&1 | head -n 2
    wasm-opt --version 2>/dev/null || true
    echo "CFLAGS=$CFLAGS_COMMON LDFLAGS=$LDFLAGS_COMMON FFMPEG_CFLAGS=$FFMPEG_CFLAGS"
    cat "$here/build-libs.sh" "$here/deb-src-entries.py" "$here"/patches/*.patch
  } | sha256sum | cut -c1-16)
  local prefix="$libs_root/$key"

  if [ $print_only -eq 1 ]; then
    [ -f "$prefix/.complete" ] || { say "not built yet: $prefix"; exit 1; }
    echo "$prefix"
    return 0
  fi

  mkdir -p "$libs_root" "$src_root"
  exec 9>"$libs_root/.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    touch "$prefix" # in use: kept by the pruning below
    say "web libraries: cached in $prefix"
    echo "$prefix"
    return 0
  fi

  # Earlier runs that stopped half-way leave their staging folders: nothing else uses them.
  rm -rf "$libs_root"/.build-*
  local build="$libs_root/.build-$key"
  stage="$build/prefix"
  work="$build/work"
  mkdir -p "$stage/include" "$stage/lib/pkgconfig" "$work"
  export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" PKG_CONFIG_PATH=""

  local total0=$EPOCHREALTIME
  for name in "${!pkg_of[@]}"; do
    src_of[$name]=$(fetch_source "${pkg_of[$name]}" "${version_of[$name]}")
  done
  say "web libraries: sources ready in $(seconds_since "$total0") s;" \
    "building into $prefix ($lanes at a time, $jobs jobs each)"
  build_all

  finish_prefix "$prefix"
  mkdir -p "$stage/build-logs"
  cp "$work"/*.log "$stage/build-logs/"
  for name in $(printf '%s\n' "${!pkg_of[@]}" | sort); do
    echo "${pkg_of[$name]} ${version_of[$name]}"
  done >"$stage/versions.txt"
  echo "CFLAGS=$CFLAGS_COMMON (FFmpeg: $FFMPEG_CFLAGS)" >>"$stage/versions.txt"
  touch "$stage/.complete"
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  rm -rf "$build"
  # Prefixes of earlier scripts or sources: the three newest stay, for switching branches.
  ls -1dt "$libs_root"/*/ 2>/dev/null | tail -n +4 | xargs -r rm -rf
  say "web libraries: done in $(seconds_since "$total0") s"
  echo "$prefix"
}

# Sourcing the script (for its functions) does not run it.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
