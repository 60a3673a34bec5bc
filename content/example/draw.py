#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws the example pack's sources (content/example/pond/) with the demo generator's pictures.

    python3 content/example/draw.py

They are committed, small on purpose: pictures at half the card size or less (soundcards-pack
scales them up), palette PNGs, a JPEG background and one-second silent clips at 160x90 (the
manifest asks for the clips to be re-encoded). An author brings their own files instead.
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent))

from PIL import Image  # noqa: E402

from contentgen import cards, scenery  # noqa: E402

OUT = HERE / "pond"
CARDS = [("frog", "Frog"), ("duck", "Duck"), ("fish", "Fish")]
COLOUR, BACK = "#2EC4B6", "#FFC933"


def Small(img, size, colours=48):
    return img.resize(size, Image.LANCZOS).quantize(colours, method=Image.Quantize.FASTOCTREE)


def Clip(still, out):
    with tempfile.TemporaryDirectory() as tmp:
        frame = Path(tmp) / "frame.png"
        still.convert("RGB").resize((160, 90), Image.LANCZOS).save(frame)
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-loop", "1",
                        "-i", str(frame), "-t", "1", "-r", "10", "-c:v", "libx264",
                        "-preset", "veryslow", "-crf", "32", "-pix_fmt", "yuv420p", "-an",
                        "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                        "-x264-params", "threads=1", str(out)], check=True)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    OUT.mkdir(parents=True)
    theme = cards.Picture("frog")
    extras = [cards.Picture("duck", 256), cards.Picture("fish", 256)]
    Small(cards.PackCell(theme, extras, "Pond", 1, COLOUR), (220, 280)).save(OUT / "pond.png")
    scenery.Background("meadow", COLOUR).convert("RGB").resize((320, 180), Image.LANCZOS).save(
        OUT / "pond_background.jpg", quality=70)
    for name, word in CARDS:
        pic = cards.Picture(name)
        Small(cards.CardFront(pic, word, COLOUR), (200, 260)).save(OUT / f"{name}.png")
        Small(cards.CardBack(pic, BACK), (200, 260)).save(OUT / f"{name}_back.png")
        layers = cards.ClipLayers(pic, word, COLOUR, BACK)
        still = layers[0]
        still.alpha_composite(layers[1], (max(0, layers[2][0]), max(0, layers[2][1])))
        Clip(still, OUT / f"{name}.mp4")
    return 0


if __name__ == "__main__":
    sys.exit(main())
