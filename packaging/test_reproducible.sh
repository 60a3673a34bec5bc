#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The release packages, checked as a packager would: the last commit is cloned twice, into two
# folders of different names and depths, and each clone builds the packages as `make package`
# does (packaging/build_package.sh). The two builds must give byte-identical .debs; lintian must
# report no error and no warning on them; the metainfo they install must pass appstreamcli's
# validation with its network check; and the program extracted from them must start headless on
# its content. Uncommitted changes are not in the clones: commit first.
#   packaging/test_reproducible.sh [WORK_DIR]      (default build-repro; JOBS=N for the builds)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mkdir -p "${1:-build-repro}" && cd "${1:-build-repro}" && pwd)
jobs=${JOBS:-$(nproc)}
commit=$(git rev-parse HEAD)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The same paths each run, so that ccache serves a second run; different in every other way.
places=("$work/one/soundcards" "$work/second/a/deeper/folder/sound-cards")
for place in "${places[@]}"; do
  rm -rf "$place"
  git clone -q --no-hardlinks "$root" "$place"
  git -C "$place" -c advice.detachedHead=false checkout -q "$commit"
  echo "== building the packages in $place"
  start=$SECONDS
  JOBS=$jobs bash "$place/packaging/build_package.sh" "$place/build" >/dev/null
  echo "   $((SECONDS - start)) s"
done

echo "== the two builds"
first=${places[0]}/build
second=${places[1]}/build
debs=$(cd "$first" && ls -1 ./*.deb)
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
    for part in "--contents" "--info"; do
      diff <(dpkg-deb "$part" "$first/$deb") <(dpkg-deb "$part" "$second/$deb") | head -20 >&2 || true
    done
    diff <(dpkg-deb --ctrl-tarfile "$first/$deb" | tar -xO ./md5sums) \
      <(dpkg-deb --ctrl-tarfile "$second/$deb" | tar -xO ./md5sums) | head -20 >&2 || true
  fi
done
[ "$different" = 0 ] || fail "the packages of the two builds differ"

echo "== lintian"
(cd "$first" && lintian --fail-on error,warning --display-info --tag-display-limit 0 ./*.deb) ||
  fail "lintian reports errors or warnings"

echo "== the installed metainfo, with appstreamcli's network check"
extracted="$work/extracted"
rm -rf "$extracted"
for deb in $debs; do dpkg-deb -x "$first/$deb" "$extracted"; done
appstreamcli validate "$extracted"/usr/share/metainfo/*.metainfo.xml || fail "the metainfo"
desktop-file-validate "$extracted"/usr/share/applications/*.desktop || fail "the desktop entry"

echo "== the extracted program starts on its content"
home="$work/home"
rm -rf "$home" "$work/run"
mkdir -p "$home" "$work/run"
printf '%s\n' 'wait-until log ~ "Scene loaded: MainScene" 10' 'expect PackSelector.packCount == 6' \
  >"$work/run/start.txt"
(cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_DIRS="$work/nowhere" \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$extracted/usr/bin/soundcards" --headless --script start.txt >output.txt 2>&1) ||
  { cat "$work/run/output.txt" >&2; fail "the packaged program did not start"; }
echo "PASS: $(echo "$debs" | tr '\n' ' ')from $commit are reproducible and lintian-clean"
