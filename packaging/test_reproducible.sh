#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The release packages, checked as a packager would.
#
#   packaging/test_reproducible.sh [WORK_DIR]   (make package-check; default build-repro)
#     The last commit is cloned twice, into two folders of different names and depths, and each
#     clone builds the packages as `make package` does (packaging/build_package.sh), the first
#     inside its folder, the second outside it. The two builds must give byte-identical .debs.
#     Uncommitted changes are not in the clones.
#   packaging/test_reproducible.sh --one-build [BUILD_DIR]   (make test; default build-package)
#     The working tree builds the packages once, and what makes two builds differ is looked for
#     in that build: packing it again must give the same bytes, every time stamp in the packages
#     must be SOURCE_DATE_EPOCH, no file may hold the source or build folder's path (the unstripped
#     programs' debugging information included, which the build-id is made from), and the content
#     generated again in another folder must be the same, file for file.
#
# Then, either way: lintian must report no error and no warning on the packages, the metainfo
# they install must pass appstreamcli's validation with its network check, the desktop entry
# desktop-file-validate, and the program extracted from them must start headless on its content.
# JOBS=N sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
mode=full
if [ "${1:-}" = --one-build ]; then
  mode=one
  shift
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$mode" = full ]; then
  work=$(mkdir -p "${1:-build-repro}" && cd "${1:-build-repro}" && pwd)
  commit=$(git rev-parse HEAD)
  # The same paths each run, so that ccache serves a second run; different in every other way:
  # the second clone lies deeper, under other names, and builds outside its source folder.
  places=("$work/one/soundcards" "$work/second/a/deeper/folder/sound-cards")
  builds=("$work/one/soundcards/build" "$work/second/packages")
  for i in 0 1; do
    rm -rf "${places[$i]}" "${builds[$i]}"
    git clone -q --no-hardlinks "$root" "${places[$i]}"
    git -C "${places[$i]}" -c advice.detachedHead=false checkout -q "$commit"
    echo "== building the packages of ${places[$i]} in ${builds[$i]}"
    start=$SECONDS
    JOBS=$jobs bash "${places[$i]}/packaging/build_package.sh" "${builds[$i]}" >/dev/null
    echo "   $((SECONDS - start)) s"
  done
  first=${builds[0]}
  second=${builds[1]}
else
  echo "== building the packages in ${1:-build-package}"
  start=$SECONDS
  JOBS=$jobs bash packaging/build_package.sh "${1:-build-package}" >/dev/null
  echo "   $((SECONDS - start)) s"
  first=$(cd "${1:-build-package}" && pwd)
  work=$first/check
  rm -rf "$work"
  mkdir -p "$work"
  echo "== packing the same build again"
  second=$work/again
  cpack --config "$first/CPackConfig.cmake" -G DEB -B "$second" >/dev/null
fi
debs=$(cd "$first" && ls -1 ./*.deb)

echo "== the two sets of packages"
[ "$(cd "$second" && ls -1 ./*.deb)" = "$debs" ] || fail "the two builds made different packages"
different=0
for deb in $debs; do
  if cmp -s "$first/$deb" "$second/$deb"; then
    echo "   $deb: identical ($(stat -c %s "$first/$deb") bytes, sha256 $(sha256sum <"$first/$deb" | cut -c1-16)...)"
    continue
  fi
  different=1
  echo "   $deb: DIFFERENT" >&2
  if command -v diffoscope >/dev/null 2>&1; then
    diffoscope "$first/$deb" "$second/$deb" | head -100 >&2 || true
  else
    for part in --contents --info; do
      diff <(dpkg-deb "$part" "$first/$deb") <(dpkg-deb "$part" "$second/$deb") | head -20 >&2 || true
    done
    diff <(dpkg-deb --ctrl-tarfile "$first/$deb" | tar -xO ./md5sums) \
      <(dpkg-deb --ctrl-tarfile "$second/$deb" | tar -xO ./md5sums) | head -20 >&2 || true
  fi
done
[ "$different" = 0 ] || fail "the packages of the two builds differ"

extracted="$work/extracted"
rm -rf "$extracted"
for deb in $debs; do dpkg-deb -x "$first/$deb" "$extracted"; done

if [ "$mode" = one ]; then
  echo "== what would make another build differ"
  epoch=$(sed -n 's/.*SOURCE_DATE_EPOCH} \([0-9]*\))$/\1/p' "$first/packaging/CPackProject.cmake")
  [ -n "$epoch" ] || fail "no SOURCE_DATE_EPOCH in the build"
  for deb in $debs; do
    dpkg-deb --fsys-tarfile "$first/$deb" | tar -tv --full-time | awk '{print $4, $5, $6}' |
      while read -r day time name; do
        [ "$(date -u -d "$day $time" +%s)" = "$epoch" ] || fail "$deb: $name is dated $day $time"
      done
  done
  source_dir=$root
  for folder in "$source_dir" "$first"; do
    if grep -rlF "$folder" "$extracted" >/dev/null; then
      fail "a packaged file holds the path $folder: $(grep -rlF "$folder" "$extracted" | head -3)"
    fi
    for program in soundcards soundcards-pack; do
      if strings -a "$first/$program" | grep -qF "$folder"; then
        fail "the unstripped $program holds the path $folder"
      fi
    done
  done
  echo "   time stamps, paths: as in any other folder"
  elsewhere="$work/content-elsewhere/a/deeper/folder"
  mkdir -p "$elsewhere"
  /usr/bin/python3 content/generate.py --stage "$elsewhere/stage" --jobs "$jobs" --quiet
  "$first/soundcards-pack" content/packs.toml --sources "$elsewhere/stage/sources" \
    --interface "$elsewhere/stage/interface" --out "$elsewhere/content" --quiet
  diff -r --no-dereference -x .stamp "$first/content" "$elsewhere/content" >&2 ||
    fail "the content generated in another folder differs"
  echo "   the content generated in another folder: the same"
fi

echo "== lintian"
(cd "$first" && lintian --fail-on error,warning --display-info --tag-display-limit 0 ./*.deb) ||
  fail "lintian reports errors or warnings"

echo "== the installed metainfo, with appstreamcli's network check, and the desktop entry"
appstreamcli validate "$extracted"/usr/share/metainfo/*.metainfo.xml || fail "the metainfo"
desktop-file-validate "$extracted"/usr/share/applications/*.desktop || fail "the desktop entry"

echo "== the packaged program starts on its content"
home="$work/home"
rm -rf "$home" "$work/run"
mkdir -p "$home" "$work/run"
printf '%s\n' 'wait-until log ~ "Scene loaded: MainScene" 10' 'wait 0.5' 'expect PackSelector.packCount == 6' \
  >"$work/run/start.txt"
(cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_DIRS="$work/nowhere" \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$extracted/usr/bin/soundcards" --headless --script start.txt >output.txt 2>&1) ||
  { cat "$work/run/output.txt" >&2; fail "the packaged program did not start"; }
echo "PASS: $(echo "$debs" | tr '\n' ' ')"
