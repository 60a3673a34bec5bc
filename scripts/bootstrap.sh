#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the build, the tests and the content generator need, when any is
# missing. Safe to run again: it only calls apt-get when dpkg reports something absent.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-nanum
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libcurl4-openssl-dev libssl-dev libsqlite3-dev libzip-dev libpng-dev
  nlohmann-json3-dev libtomlplusplus-dev libcli11-dev libspdlog-dev libkissfft-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  ffmpeg espeak-ng python3 python3-pil python3-numpy curl
  libfontconfig-dev clang libclang-rt-14-dev ccache clang-format
  nginx-light xvfb xfonts-base openbox x11-utils
  help2man desktop-file-utils appstream dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "error: these packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
