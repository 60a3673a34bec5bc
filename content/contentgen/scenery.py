# SPDX-License-Identifier: Apache-2.0
"""Pack screen backgrounds: soft, drawn scenery, one kind per pack theme (960x540)."""

import math
import random

from .paint import (WHITE, EllipsePoints, Lighter, Pen, RoundedStarPoints, VerticalGradient,
                    WithAlpha)

kBackgroundSize = (960, 540)


def _Pen():
    return Pen(kBackgroundSize, box=(0, 0, 100, 100), ss=2, lineWidth=0)


def _Cloud(p, x, y, s, color=(255, 255, 255, 220)):
    p.Blob([("c", x - 34 * s, y + 6 * s, 22 * s), ("c", x, y - 8 * s, 32 * s),
            ("c", x + 34 * s, y + 4 * s, 24 * s), ("r", x - 56 * s, y, x + 58 * s, y + 28 * s, 14 * s)],
           color, False)


def _Hills(p, y, colors):
    for i, c in enumerate(colors):
        for j in range(4):
            cx = (j * 330 + i * 160) % 1200 - 100
            p.Ellipse(cx, y + i * 50 + 260, 300, 300, c, False)


def _Sky(top, bottom):
    return VerticalGradient(kBackgroundSize, top, bottom)


def Meadow(accent):
    img = _Sky("#BDE9FF", "#EAF8FF")
    p = _Pen()
    p.Circle(820, 96, 84, (255, 236, 150, 90), False)
    p.Circle(820, 96, 60, (255, 226, 120, 255), False)
    _Cloud(p, 200, 110, 1.0)
    _Cloud(p, 560, 70, 0.7)
    _Hills(p, 300, ("#C9EFB0", "#AEE38E", "#98D97A"))
    rnd = random.Random(1)
    for i in range(22):
        x, y = rnd.uniform(20, 940), rnd.uniform(430, 525)
        color = ("#FFFFFF", "#FFD6E7", "#FFF3A0")[i % 3]
        for k in range(5):
            a = math.radians(k * 72)
            p.Dot(x + 7 * math.cos(a), y + 7 * math.sin(a), 5, color)
        p.Dot(x, y, 4, "#FFC94D")
    _Tree(p, 110, 380, 1.0, "#8FD16E")
    _Tree(p, 870, 400, 0.8, "#8FD16E")
    img.alpha_composite(p.Image())
    return img


def _Tree(p, x, y, s, leaves, fruit=None):
    p.Rect(x - 12 * s, y - 10 * s, x + 12 * s, y + 90 * s, "#C9976B", False, radius=8 * s)
    p.Blob([("c", x - 40 * s, y - 20 * s, 46 * s), ("c", x + 38 * s, y - 26 * s, 44 * s),
            ("c", x, y - 70 * s, 56 * s)], leaves, False)
    if fruit:
        for dx, dy in ((-40, -20), (10, -80), (40, -30), (-10, -40), (-30, -86), (56, -60)):
            p.Circle(x + dx * s, y + dy * s, 10 * s, fruit, False)
            p.Dot(x + dx * s - 3 * s, y + dy * s - 3 * s, 3 * s, (255, 255, 255, 150))


def Orchard(accent):
    img = _Sky("#FFE3C8", "#FFF6EA")
    p = _Pen()
    p.Circle(160, 100, 56, (255, 214, 140, 255), False)
    _Cloud(p, 520, 90, 0.8)
    _Cloud(p, 820, 130, 0.6)
    _Hills(p, 330, ("#D8F0B4", "#C3E69A"))
    for x, s, fruit in ((130, 1.1, "#FF7A7A"), (360, 0.9, "#FFB347"), (620, 1.0, "#FF7A7A"),
                        (860, 0.9, "#FFD56B")):
        _Tree(p, x, 400, s, "#9ED67F", fruit)
    for x in range(20, 960, 60):
        p.Rect(x, 470, x + 16, 530, "#F3D9B8", False, radius=6)
    p.Rect(0, 486, 960, 496, "#F3D9B8", False)
    img.alpha_composite(p.Image())
    return img


def Town(accent):
    img = _Sky("#CDEBFF", "#F2FAFF")
    p = _Pen()
    _Cloud(p, 180, 80, 0.8)
    _Cloud(p, 700, 60, 0.9)
    colors = ("#FFD3E0", "#FFE9A8", "#CDE7FF", "#D9F2C4", "#E6D8FF")
    x = 10
    i = 0
    while x < 960:
        w = 110 + (i * 37) % 60
        h = 150 + (i * 71) % 130
        c = colors[i % len(colors)]
        p.Rect(x, 400 - h, x + w, 420, c, False, radius=18)
        for wy in range(400 - h + 24, 380, 44):
            for wx in range(x + 18, x + w - 30, 36):
                p.Rect(wx, wy, wx + 20, wy + 24, WithAlpha(Lighter(c, 0.7), 255), False, radius=5)
        x += w + 14
        i += 1
    p.Rect(0, 410, 960, 540, "#D5DBE6", False)
    p.Rect(0, 410, 960, 424, "#B9E6A0", False)
    for x in range(0, 960, 110):
        p.Rect(x + 20, 476, x + 80, 486, WHITE, False, radius=5)
    img.alpha_composite(p.Image())
    return img


def NightSky(accent):
    img = _Sky("#B9B4F0", "#FFD6E7")
    p = _Pen()
    rnd = random.Random(4)
    for i in range(34):
        x, y = rnd.uniform(10, 950), rnd.uniform(10, 360)
        p.Poly(RoundedStarPoints(x, y, 6 + (i % 3) * 3, 5, 0.5, i * 13), (255, 255, 255, 190), False)
    p.Circle(800, 110, 70, (255, 246, 200, 255), False)
    p.Circle(776, 96, 12, (245, 230, 180, 255), False)
    p.Circle(820, 136, 8, (245, 230, 180, 255), False)
    _Cloud(p, 220, 380, 1.3, (255, 255, 255, 200))
    _Cloud(p, 700, 420, 1.1, (255, 255, 255, 200))
    _Cloud(p, 470, 500, 1.6, (255, 255, 255, 230))
    img.alpha_composite(p.Image())
    return img


def Playroom(accent):
    img = _Sky("#FFF0D9", "#FFE4EC")
    p = _Pen()
    for x in range(0, 960, 80):
        p.Rect(x, 0, x + 40, 380, (255, 255, 255, 90), False)
    p.Rect(0, 380, 960, 540, "#F2C89B", False)
    for y in range(400, 540, 40):
        p.Rect(0, y, 960, y + 3, "#E5B585", False)
    p.Ellipse(480, 470, 300, 50, "#BFE3FF", False)
    p.Ellipse(480, 470, 250, 38, "#D8EEFF", False)
    p.Rect(80, 150, 330, 166, "#D9A36A", False, radius=6)
    for i, c in enumerate(("#FF8FA3", "#8FD3FF", "#FFE08A")):
        p.Rect(100 + i * 70, 98, 150 + i * 70, 150, c, False, radius=10)
    for x, y, c in ((720, 120, "#FF8FA3"), (790, 90, "#8FD3FF"), (850, 140, "#FFE08A")):
        p.Line([(x, y + 50), (x - 10, y + 130)], (200, 180, 180, 255), 2)
        p.Ellipse(x, y, 32, 40, c, False)
    # Bunting across the top.
    for i in range(12):
        x = 40 + i * 80
        p.Poly([(x, 20), (x + 60, 20), (x + 30, 70)], ("#FF8FA3", "#8FD3FF", "#FFE08A",
                                                      "#B8E986")[i % 4], False)
    p.Line([(0, 20), (960, 20)], "#E0B090", 3)
    img.alpha_composite(p.Image())
    return img


def Shapes(accent):
    img = _Sky("#E3F4FF", "#FFF1F7")
    p = _Pen()
    colors = ("#FFC2D1", "#BDE0FE", "#FFE5A5", "#C8F0C0", "#E0D0FF")
    rnd = random.Random(6)
    for i in range(30):
        x, y = rnd.uniform(20, 940), rnd.uniform(20, 520)
        c = colors[i % len(colors)]
        s = rnd.uniform(22, 54)
        kind = i % 4
        if kind == 0:
            p.Circle(x, y, s, c, False)
        elif kind == 1:
            p.Rect(x - s, y - s, x + s, y + s, c, False, radius=s * 0.3)
        elif kind == 2:
            p.Poly([(x, y - s), (x + s, y + s * 0.8), (x - s, y + s * 0.8)], c, False)
        else:
            p.Poly(EllipsePoints(x, y, s * 0.7, s * 1.1, i * 20), c, False)
    img.alpha_composite(p.Image())
    return img


SCENES = {"meadow": Meadow, "orchard": Orchard, "town": Town, "sky": NightSky,
          "playroom": Playroom, "shapes": Shapes}


def Background(scene, accent):
    return SCENES[scene](accent).convert("RGBA")
