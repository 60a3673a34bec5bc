#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws the application icon: a scalable SVG and PNGs of the hicolor sizes, from one shape list.

    python3 packaging/icon.py --out DIR --name ID

writes DIR/scalable/apps/ID.svg and DIR/NxN/apps/ID.png. Two picture cards, the back one pink and
the front one white with a music note, on a round yellow tile. The PNGs are drawn with Pillow at
four times their size and scaled down, so the same shapes give the same picture at every size.
"""

import argparse
import sys
from pathlib import Path

kSizes = (16, 24, 32, 48, 64, 128, 256, 512)
kView = 256  # the shapes' coordinate space
kInk = "#7A3E9D"

# (kind, geometry, fill, stroke width): rectangles are (x0, y0, x1, y1, radius); a stroke lies
# inside the shape's edge, as Pillow draws it.
kShapes = [
    ("rect", (8, 8, 248, 248, 56), "#FFD23F", 0),
    ("rect", (100, 34, 220, 198, 20), "#FF8FB1", 8),
    ("circle", (160, 82, 10), "#FFFFFF", 0),
    ("circle", (190, 112, 7), "#FFFFFF", 0),
    ("rect", (36, 60, 160, 224, 20), "#FFFFFF", 8),
    ("circle", (78, 178, 22), "#4D96FF", 0),
    ("rect", (88, 92, 100, 178, 0), "#4D96FF", 0),
    ("poly", ((88, 92), (134, 108), (134, 132), (100, 118)), "#4D96FF", 0),
]


def Svg():
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{kView}" height="{kView}" '
             f'viewBox="0 0 {kView} {kView}">']
    for kind, g, fill, stroke in kShapes:
        if kind == "rect":
            x0, y0, x1, y1, r = g
            h = stroke / 2  # SVG strokes are centred on the edge: inset by half the width
            attrs = (f'x="{x0 + h}" y="{y0 + h}" width="{x1 - x0 - stroke}" '
                     f'height="{y1 - y0 - stroke}" rx="{max(0, r - h)}"')
            paint = f'fill="{fill}"' + (f' stroke="{kInk}" stroke-width="{stroke}"' if stroke
                                        else "")
            parts.append(f"  <rect {attrs} {paint}/>")
        elif kind == "circle":
            cx, cy, r = g
            parts.append(f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"/>')
        else:
            points = " ".join(f"{x},{y}" for x, y in g)
            parts.append(f'  <polygon points="{points}" fill="{fill}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def Png(size):
    from PIL import Image, ImageDraw
    ss = 4
    k = size * ss / kView
    img = Image.new("RGBA", (size * ss, size * ss), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    for kind, g, fill, stroke in kShapes:
        if kind == "rect":
            x0, y0, x1, y1, r = g
            box = [x0 * k, y0 * k, x1 * k - 1, y1 * k - 1]
            draw.rounded_rectangle(box, radius=r * k, fill=fill,
                                   outline=kInk if stroke else None,
                                   width=max(1, round(stroke * k)) if stroke else 0)
        elif kind == "circle":
            cx, cy, r = g
            draw.ellipse([(cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k], fill=fill)
        else:
            draw.polygon([(x * k, y * k) for x, y in g], fill=fill)
    return img.resize((size, size), Image.LANCZOS)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draw the application icon.")
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--name", required=True, help="icon name (the application id)")
    args = parser.parse_args(argv)
    scalable = args.out / "scalable" / "apps"
    scalable.mkdir(parents=True, exist_ok=True)
    (scalable / f"{args.name}.svg").write_text(Svg(), encoding="utf-8")
    for size in kSizes:
        folder = args.out / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        Png(size).save(folder / f"{args.name}.png", optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
