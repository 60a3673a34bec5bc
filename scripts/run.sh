#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts the app on the bundled demo content: in a window when there is a display, otherwise the
# headless demo tour, whose screenshots land in out/tour/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/soundcards" --content "$root/build/content" "$@"
fi
out="$root/out/tour"
rm -rf "$out"
mkdir -p "$out"
echo "No display found: running the headless demo tour."
(cd "$out" && "$root/build/soundcards" --headless --content "$root/build/content" \
  --script "$root/tests/e2e/demo_tour.txt" --data-dir "$out/data" "$@")
echo "The demo tour passed. Its screenshots are in $out:"
ls -1 "$out"/*.png | sed 's/^/  /'
