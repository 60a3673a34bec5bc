#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The window on a laptop's screen, as the window manager sees it: on a 1366x768 Xvfb display
# with openbox, the program starts from its desktop entry's command line (no flags) and the
# test reads the window with xwininfo and xprop: the whole frame, title bar included, is on the
# screen; the window's class is the entry's StartupWMClass; its icon is the entry's icon, pixel
# for pixel. A second start opens at the size the first one left; --fullscreen covers the screen.
# Exits 77 (skipped) when Xvfb, openbox or the X utilities are missing.
#   packaging/test_window.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb openbox xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
entry=$(ls "$build"/packaging/*.desktop)
id=$(basename "$entry" .desktop)
tmp=$(mktemp -d /tmp/soundcards-window-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$tmp/app.txt" ] && tail -20 "$tmp/app.txt" >&2
  exit 1
}

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$tmp/display")"
mkdir -p "$tmp/home/.config/openbox"
HOME="$tmp/home" openbox --sm-disable >"$tmp/openbox.txt" 2>&1 &
pids+=($!)
# (xprop says "no such atom on any window" before openbox has made the atom: match the id. Output
# is read whole before it is matched: `grep -q` in a pipe can stop its writer early, which
# pipefail reports as a failure.)
for _ in $(seq 100); do
  [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id #"* ]] && break
  sleep 0.05
done
[[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id #"* ]] ||
  fail "openbox did not start: $(cat "$tmp/openbox.txt")"

# Starts the program as the menu does (the entry's Exec line, resolved to the build's program)
# with extra flags; it keeps running for a few seconds of a script.
start() {
  local exec
  exec=$(sed -n 's/^Exec=//p' "$entry")
  printf '%s\n' 'wait-until log ~ "Scene loaded: MainScene" 15' 'wait 2' 'quit' >"$tmp/stay.txt"
  (cd "$tmp" && env HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" SDL_AUDIODRIVER=dummy \
    "$build/$exec" --content "$build/content" --script "$tmp/stay.txt" "$@" >"$tmp/app.txt" 2>&1) &
  app=$!
  pids+=("$app")
  window=""
  for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -F "(\"$id\" \"$id\")" | awk '{print $1}' | head -1 || true)
    if [ -n "$window" ] && [[ $(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null) == *=* ]]; then
      grep -q "Scene loaded: MainScene" "$tmp/app.txt" 2>/dev/null && break
    fi
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window of class $id appeared"
}

# x y width height of the window's inner area on the screen, and its frame's four sides.
geometry() {
  local info
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
}

echo "== the first start on a 1366x768 screen"
start
geometry
echo "   window ${w}x${h} at +$x+$y, frame left $left right $right top $top bottom $bottom"
[ "$top" -gt 0 ] || fail "openbox gave the window no title bar"
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le 1366 ] &&
  [ $((y + h + bottom)) -le 768 ] || fail "the window's frame leaves the screen"
[ $((w * 9 / 16 - h)) -ge -1 ] && [ $((w * 9 / 16 - h)) -le 1 ] || fail "${w}x${h} is not 16:9"
[ $((h + top + bottom)) -ge 760 ] || [ $((w + left + right)) -ge 1360 ] ||
  fail "${w}x${h} is not the largest 16:9 window that fits"

class=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$class" = "\"$wanted\", \"$wanted\"" ] || fail "the window's class is $class, the entry's $wanted"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ "$icon_name" = "$id" ] || fail "the entry's icon is $icon_name"
xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' >"$tmp/icon.txt"
/usr/bin/python3 - "$tmp/icon.txt" "$build/packaging/icons/128x128/apps/$icon_name.png" <<'EOF' ||
import sys
from PIL import Image
values = [int(v) for v in open(sys.argv[1]).read().replace(",", " ").split()]
width, height, pixels = values[0], values[1], values[2:]
png = Image.open(sys.argv[2]).convert("RGBA")
if (width, height) != png.size:
    sys.exit(f"the window's icon is {width}x{height}, the entry's {png.size[0]}x{png.size[1]}")
expected = [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in png.getdata()]
if pixels[:len(expected)] != expected:
    sys.exit("the window's icon is not the entry's icon")
EOF
  fail "the window's icon"
echo "   class $class, icon ${icon_name}.png (128x128) as the entry says"
wait "$app" || fail "the first start did not end well"

echo "== a second start opens at the size the first one left"
first="${w}x${h}"
start
geometry
[ "${w}x${h}" = "$first" ] || fail "the second start is ${w}x${h}, the first was $first"
wait "$app" || fail "the second start did not end well"

echo "== --fullscreen covers the screen"
start --fullscreen
geometry
[[ $(xprop -id "$window" _NET_WM_STATE) == *_NET_WM_STATE_FULLSCREEN* ]] || fail "not full screen"
[ "$x" = 0 ] && [ "$y" = 0 ] && [ "$w" = 1366 ] && [ "$h" = 768 ] ||
  fail "full screen is ${w}x${h} at +$x+$y"
wait "$app" || fail "the full-screen start did not end well"
echo "PASS"
