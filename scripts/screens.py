#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Screenshots of every screen, and a pixel-by-pixel comparison of two sets of them.

  scripts/screens.py shoot --bin build/soundcards --content build/content --out DIR
                           [--window WxH] [--lang en|ko|id] [--safe-area X,Y,W,H] [--seed N]
  scripts/screens.py compare DIR_A DIR_B

`shoot` runs scripts/screens.txt (splash, pack screen, dialogs, deck, docked, playing, sing-along,
score, word, download dialog) and scripts/screens_update.txt (the update notice, with an old app
version) headlessly, with --seed 7 unless told another, so that the twinkling stars and the score
come out the same every time. `compare` prints, for each screenshot, how many pixels differ and
exits 1 when any does, so a change that should not move anything on screen can be checked before
merging. scripts/screen_measures.py measures the same screens.
"""

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


def Run(binary, content, out, script, extra, options):
    data = out / "data"
    data.mkdir(parents=True, exist_ok=True)
    clip = content / "bucket" / "videos" / "pack1_video_01.mp4"
    shutil.copyfile(clip, data / clip.name)
    args = [str(Path(binary).resolve()), "--headless", "--script", str(HERE / script), "--content",
            str(content), "--data-dir", str(data), "--seed", options.seed] + extra
    if options.window:
        args += ["--window", options.window]
    if options.lang:
        args += ["--lang", options.lang]
    if options.safe_area:
        args += ["--safe-area", options.safe_area]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    run = subprocess.run(args, cwd=out, env=env, capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        sys.exit(f"{script} failed ({run.returncode}):\n{run.stdout[-2000:]}{run.stderr[-2000:]}")
    shutil.rmtree(data)


def Shoot(args):
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    content = Path(args.content).resolve()
    Run(args.bin, content, out, "screens.txt",
        ["--mic-wav", str(content / "Sounds" / "bgm.ogg")], args)
    Run(args.bin, content, out, "screens_update.txt", ["--app-version", "0.0.1"], args)
    print(f"screenshots in {out}: {', '.join(sorted(p.name for p in out.glob('*.png')))}")


def Compare(args):
    from PIL import Image, ImageChops

    a, b = Path(args.a), Path(args.b)
    names = sorted({p.name for p in a.glob("*.png")} | {p.name for p in b.glob("*.png")})
    changed = 0
    for name in names:
        if not (a / name).exists() or not (b / name).exists():
            print(f"{name}: only in {'the second' if (b / name).exists() else 'the first'} set")
            changed += 1
            continue
        ia, ib = Image.open(a / name).convert("RGBA"), Image.open(b / name).convert("RGBA")
        if ia.size != ib.size:
            print(f"{name}: sizes differ, {ia.size} and {ib.size}")
            changed += 1
            continue
        diff = ImageChops.difference(ia, ib)
        count = sum(1 for px in diff.getdata() if px != (0, 0, 0, 0))
        print(f"{name}: {'identical' if count == 0 else f'{count} pixels differ'}"
              f" ({ia.size[0]}x{ia.size[1]})")
        changed += count > 0
    print(f"{len(names) - changed} identical, {changed} different")
    return 1 if changed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    shoot = sub.add_parser("shoot")
    shoot.add_argument("--bin", required=True)
    shoot.add_argument("--content", required=True)
    shoot.add_argument("--out", required=True)
    shoot.add_argument("--window", help="WxH; 1920x1080 when absent")
    shoot.add_argument("--lang", help="en, ko or id; the device's when absent")
    shoot.add_argument("--safe-area", help="X,Y,W,H in window pixels from the lower-left corner")
    shoot.add_argument("--seed", default="7", help="the app's random seed (default 7)")
    compare = sub.add_parser("compare")
    compare.add_argument("a")
    compare.add_argument("b")
    args = parser.parse_args()
    if args.command == "shoot":
        Shoot(args)
        return 0
    return Compare(args)


if __name__ == "__main__":
    sys.exit(main())
