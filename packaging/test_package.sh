#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Tries the installation as a user would: installs the build into a temporary prefix, moves it,
# validates its desktop entry and metainfo, and starts the installed program headless with no
# flags but a script; then builds the Debian packages (soundcards and soundcards-data), checks
# what they hold and need, and starts the program extracted from them the same way. Every run has a fresh home, no $XDG_DATA_DIRS
# holding content, and runs outside the build tree, so only what was installed can be found.
#   packaging/test_package.sh BUILD_DIR APP_ID
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
tmp=$(mktemp -d /tmp/soundcards-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs PROGRAM headless with only --headless and a script; its content must be found beside it.
start_headless() {
  local program=$1 name=$2 home="$tmp/home-$2"
  mkdir -p "$home" "$tmp/run-$name"
  cat >"$tmp/run-$name/start.txt" <<'EOF'
wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
expect log ~ "(installed beside the program (../share/soundcards))"
expect PackSelector.packCount == 6
tap PackSelector.buttonStart
wait 1
expect Deck.card[0].image.sprite == "pack1_1_back"
EOF
  (cd "$tmp/run-$name" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_DIRS="$tmp/nowhere" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$program" --headless --script start.txt >output.txt 2>&1) ||
    { cat "$tmp/run-$name/output.txt" >&2; fail "$name: the installed program did not start on its content"; }
  [ -f "$home/.local/share/soundcards/preferences.db" ] ||
    fail "$name: no preference store in \$XDG_DATA_HOME/soundcards"
  [ -d "$home/.local/share/soundcards/clips" ] || fail "$name: no clips folder"
}

# No folder of the build is compiled into the program.
no_build_path() {
  if strings "$1" | grep -qF "$build"; then
    fail "$1 holds the build folder's path $build"
  fi
}

echo "== install into a temporary prefix"
cmake --install "$build" --prefix "$tmp/prefix" --strip >/dev/null
mv "$tmp/prefix" "$tmp/moved"
root="$tmp/moved"
for file in bin/soundcards bin/soundcards-pack share/soundcards/Catalogue.json \
  share/soundcards/Images/UI.json share/soundcards/Sounds/bgm.ogg \
  share/soundcards/bucket/manifest.json share/soundcards/bucket/videos/pack1_video_01.mp4 \
  share/soundcards/bucket/premiums/pack1_video_01.mp4 \
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/48x48/apps/$id.png" \
  "share/icons/hicolor/256x256/apps/$id.png" share/man/man1/soundcards.1.gz \
  share/man/man1/soundcards-pack.1.gz share/doc/soundcards/AUTHORING.md \
  share/doc/soundcards/pond.toml share/doc/soundcards/copyright share/doc/soundcards/changelog.gz \
  share/doc/soundcards-data/copyright share/doc/soundcards-data/changelog.gz; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
[ ! -e "$root/share/soundcards/.stamp" ] || fail "the build's stamp file was installed"
[ "$(readlink "$root/share/soundcards/bucket/premiums")" = videos ] ||
  fail "the bucket's premiums/ is not a link to its videos/"
desktop-file-validate "$root/share/applications/$id.desktop"
appstreamcli validate "$root/share/metainfo/$id.metainfo.xml" >/dev/null ||
  appstreamcli validate "$root/share/metainfo/$id.metainfo.xml"
grep -q '^Exec=soundcards$' "$root/share/applications/$id.desktop" || fail "Exec is not the bare program"
for key in Icon StartupWMClass; do
  grep -qx "$key=$id" "$root/share/applications/$id.desktop" || fail "the desktop entry's $key is not $id"
done
zcat "$root/share/man/man1/soundcards.1.gz" | grep -qF 'content\fR DIR' || fail "the man page lacks the flags"
"$root/bin/soundcards" --version | grep -qE '^soundcards [0-9]+\.[0-9]+' || fail "--version"
no_build_path "$root/bin/soundcards"
no_build_path "$root/bin/soundcards-pack"
start_headless "$root/bin/soundcards" installed

echo "== Debian packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/package" >/dev/null
deb=$(ls "$tmp"/package/soundcards_*.deb)
data=$(ls "$tmp"/package/soundcards-data_*_all.deb)
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/soundcards ./usr/bin/soundcards-pack \
  "./usr/share/applications/$id.desktop" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "./usr/share/icons/hicolor/128x128/apps/$id.png" "./usr/share/metainfo/$id.metainfo.xml" \
  ./usr/share/man/man1/soundcards.1.gz ./usr/share/doc/soundcards/copyright; do
  grep -qF " $file" <<<"$contents" || fail "soundcards lacks $file"
done
! grep -qF ' ./usr/share/soundcards/' <<<"$contents" || fail "soundcards holds the content too"
data_contents=$(dpkg-deb --contents "$data")
for file in ./usr/share/soundcards/Catalogue.json ./usr/share/soundcards/Images/Cards.json \
  ./usr/share/soundcards/bucket/videos/pack1_video_01.mp4 \
  "./usr/share/soundcards/bucket/premiums -> videos" ./usr/share/doc/soundcards-data/copyright; do
  grep -qF " $file" <<<"$data_contents" || fail "soundcards-data lacks $file"
done
for package in "$deb" "$data"; do
  [ "$(dpkg-deb -f "$package" Section)" = education ] || fail "$package: the section is not education"
done
[ "$(dpkg-deb -f "$data" Architecture)" = all ] || fail "soundcards-data is not Architecture: all"
depends=$(dpkg-deb -f "$deb" Depends)
version=$(dpkg-deb -f "$deb" Version)
for library in libsdl2 libavformat libcurl libsqlite3 libzip fonts-nanum "soundcards-data (= $version)"; do
  grep -qF "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -x "$data" "$tmp/root"
no_build_path "$tmp/root/usr/bin/soundcards"
start_headless "$tmp/root/usr/bin/soundcards" extracted
for package in "$deb" "$data"; do
  echo "$(basename "$package"): $(du -k "$package" | cut -f1) kB"
done
echo "Depends: $depends"
