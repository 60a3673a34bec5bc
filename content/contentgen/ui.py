# SPDX-License-Identifier: Apache-2.0
"""Interface sprites: candy-style round buttons with white icons, pills, panels and effects.

Buttons that carry a localized caption (start, yes, no, ok) are left without text: the app draws
the caption on them.
"""

import math

from PIL import Image, ImageFilter

from .paint import (ERASE, INK, WHITE, Darker, EllipsePoints, Lighter, Pen, RoundedStarPoints,
                    StarPoints, WithAlpha)
from .pictures import DrawPicture

GREEN = "#4CC76A"
ORANGE = "#FF9F1C"
PINK = "#FF6FA5"
PURPLE = "#9B6BDF"
BLUE = "#4D96FF"
TEAL = "#2EC4B6"
YELLOW = "#FFC933"
RED = "#FF5A5F"
GREY = "#B9BCC8"


def _Pen(size, ss=3):
    return Pen(size, box=(0, 0, 100, 100), ss=ss, lineWidth=0)


def _RoundButton(size, colour, icon, disabled=False):
    """A round glossy button; icon(pen, cx, cy, r, colour, hole) draws in white on top."""
    p = _Pen((size, size))
    c = size / 2
    r = size / 2 - 6
    p.Circle(c, c + 5, r, Darker(colour, 0.35), False)
    p.Circle(c, c - 1, r, WHITE, False)
    p.Circle(c, c - 1, r - 7, colour, False)
    p.Ellipse(c, c - r * 0.45, r * 0.62, r * 0.32, (255, 255, 255, 70), False)
    shade = p.Layer()
    icon(shade, c + 2, c + 3, r * 0.5, Darker(colour, 0.45), ERASE)
    shade.Flatten(0.6)
    icon(p, c, c - 1, r * 0.5, WHITE, colour)
    img = p.Image()
    if disabled:
        img = _Greyed(img)
    return img


def _Greyed(img):
    alpha = img.getchannel("A")
    grey = img.convert("L").point(lambda v: 150 + v * 90 // 255)
    out = Image.merge("RGBA", (grey, grey, grey, alpha.point(lambda v: v * 200 // 255)))
    return out


def _Pill(size, colour):
    w, h = size
    p = _Pen(size)
    p.Rect(4, 10, w - 4, h - 2, Darker(colour, 0.35), False, radius=(h - 12) / 2)
    p.Rect(4, 2, w - 4, h - 10, WHITE, False, radius=(h - 12) / 2)
    p.Rect(10, 8, w - 10, h - 16, colour, False, radius=(h - 24) / 2)
    p.Rect(26, 14, w - 26, h * 0.42, (255, 255, 255, 70), False, radius=(h * 0.42 - 14) / 2)
    return p.Image()


# --- icons: each draws in `col` around (cx, cy) within radius r -----------------------------

def _Play(p, cx, cy, r, col, hole):
    p.Poly(RoundedTriangle(cx + r * 0.15, cy, r), col, False)


def RoundedTriangle(cx, cy, r):
    pts = []
    corners = [(cx - r * 0.55, cy - r * 0.85), (cx + r * 0.85, cy), (cx - r * 0.55, cy + r * 0.85)]
    for i, cur in enumerate(corners):
        prev, nxt = corners[i - 1], corners[(i + 1) % 3]
        a = (cur[0] + (prev[0] - cur[0]) * 0.15, cur[1] + (prev[1] - cur[1]) * 0.15)
        b = (cur[0] + (nxt[0] - cur[0]) * 0.15, cur[1] + (nxt[1] - cur[1]) * 0.15)
        for k in range(7):
            t = k / 6
            u = 1 - t
            pts.append((u * u * a[0] + 2 * u * t * cur[0] + t * t * b[0],
                        u * u * a[1] + 2 * u * t * cur[1] + t * t * b[1]))
    return pts


def _Pause(p, cx, cy, r, col, hole):
    for dx in (-0.42, 0.42):
        p.Rect(cx + r * dx - r * 0.22, cy - r * 0.8, cx + r * dx + r * 0.22, cy + r * 0.8, col,
               False, radius=r * 0.18)


def _Note(p, cx, cy, r, col, hole):
    p.Ellipse(cx - r * 0.45, cy + r * 0.55, r * 0.38, r * 0.3, col, False)
    p.Ellipse(cx + r * 0.55, cy + r * 0.35, r * 0.38, r * 0.3, col, False)
    p.Rect(cx - r * 0.2, cy - r * 0.75, cx - r * 0.06, cy + r * 0.55, col, False)
    p.Rect(cx + r * 0.8, cy - r * 0.95, cx + r * 0.94, cy + r * 0.35, col, False)
    p.Poly([(cx - r * 0.2, cy - r * 0.75), (cx + r * 0.94, cy - r * 0.95),
            (cx + r * 0.94, cy - r * 0.6), (cx - r * 0.2, cy - r * 0.4)], col, False)


def _Flip(p, cx, cy, r, col, hole):
    w = r * 0.26
    p.Arc(cx, cy, r * 0.72, 200, 340, col, w)
    p.Arc(cx, cy, r * 0.72, 20, 160, col, w)
    for a, d in ((340, 1), (160, 1)):
        ar = math.radians(a)
        tx, ty = cx + r * 0.72 * math.cos(ar), cy + r * 0.72 * math.sin(ar)
        tang = ar + math.pi / 2 * d
        p.Poly([(tx + r * 0.3 * math.cos(ar), ty + r * 0.3 * math.sin(ar)),
                (tx - r * 0.3 * math.cos(ar), ty - r * 0.3 * math.sin(ar)),
                (tx + r * 0.38 * math.cos(tang), ty + r * 0.38 * math.sin(tang))], col, False)


def _Retry(p, cx, cy, r, col, hole):
    """A circular arrow: try again."""
    w = r * 0.26
    p.Arc(cx, cy, r * 0.72, 60, 340, col, w)
    a = math.radians(340)
    tx, ty = cx + r * 0.72 * math.cos(a), cy + r * 0.72 * math.sin(a)
    tang = a + math.pi / 2
    p.Poly([(tx + r * 0.34 * math.cos(a), ty + r * 0.34 * math.sin(a)),
            (tx - r * 0.34 * math.cos(a), ty - r * 0.34 * math.sin(a)),
            (tx + r * 0.42 * math.cos(tang), ty + r * 0.42 * math.sin(tang))], col, False)


def _Touch(p, cx, cy, r, col, hole):
    """A fingerprint: touch here (and hold)."""
    w = r * 0.1
    for i, rr in enumerate((0.18, 0.38, 0.58, 0.78, 0.98)):
        gap = 40 + i * 12
        p.Arc(cx, cy + r * 0.1, r * rr * 0.8, 270 + gap / 2, 270 + 360 - gap / 2, col, w, ry=r * rr)


def _Home(p, cx, cy, r, col, hole):
    p.Poly([(cx - r * 0.95, cy - r * 0.05), (cx, cy - r * 0.9), (cx + r * 0.95, cy - r * 0.05)],
           col, False)
    p.Rect(cx - r * 0.65, cy - r * 0.2, cx + r * 0.65, cy + r * 0.8, col, False, radius=r * 0.12)
    p.Rect(cx - r * 0.18, cy + r * 0.25, cx + r * 0.18, cy + r * 0.8, hole, False,
           radius=r * 0.08)


def _Chevron(direction):
    def draw(p, cx, cy, r, col, hole):
        d = direction
        p.Line([(cx + r * 0.3 * d, cy - r * 0.7), (cx - r * 0.4 * d, cy),
                (cx + r * 0.3 * d, cy + r * 0.7)], col, r * 0.36)
    return draw


def _Sliders(p, cx, cy, r, col, hole):
    for i, y in enumerate((-0.6, 0, 0.6)):
        p.Line([(cx - r * 0.8, cy + r * y), (cx + r * 0.8, cy + r * y)], col, r * 0.16)
        kx = (-0.35, 0.4, -0.05)[i]
        p.Circle(cx + r * kx, cy + r * y, r * 0.24, col, False)


def _Gear(p, cx, cy, r, col, hole):
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5)
        rr = r * (0.92 if i % 2 == 0 else 0.7)
        teeth.append((cx + rr * math.cos(a - 0.2), cy + rr * math.sin(a - 0.2)))
        teeth.append((cx + rr * math.cos(a + 0.2), cy + rr * math.sin(a + 0.2)))
    p.Poly(teeth, col, False)
    p.Circle(cx, cy, r * 0.3, hole, False)


def _Crown(p, cx, cy, r, col, hole):
    p.Poly([(cx - r * 0.9, cy + r * 0.55), (cx - r * 0.95, cy - r * 0.55), (cx - r * 0.45, cy - r * 0.05),
            (cx, cy - r * 0.8), (cx + r * 0.45, cy - r * 0.05), (cx + r * 0.95, cy - r * 0.55),
            (cx + r * 0.9, cy + r * 0.55)], col, False)
    for x, y in ((-0.95, -0.62), (0, -0.88), (0.95, -0.62)):
        p.Circle(cx + r * x, cy + r * y, r * 0.14, col, False)
    p.Rect(cx - r * 0.9, cy + r * 0.62, cx + r * 0.9, cy + r * 0.85, col, False, radius=r * 0.1)


def _Cross(p, cx, cy, r, col, hole):
    for a in (45, 135):
        ar = math.radians(a)
        dx, dy = r * 0.7 * math.cos(ar), r * 0.7 * math.sin(ar)
        p.Line([(cx - dx, cy - dy), (cx + dx, cy + dy)], col, r * 0.34)


# --- the sprites ------------------------------------------------------------------------------

def _Mic(size):
    p = _Pen((size, size))
    s = size / 100.0
    p.lineWidth = 3 * s
    p.Arc(50 * s, 46 * s, 26 * s, 0, 180, "#6C6F82", 5 * s)
    p.Line([(50 * s, 72 * s), (50 * s, 86 * s)], "#6C6F82", 5 * s)
    p.Rect(34 * s, 84 * s, 66 * s, 92 * s, "#6C6F82", False, radius=4 * s)
    p.Rect(36 * s, 8 * s, 64 * s, 62 * s, "#FF6FA5", INK, 3 * s, radius=14 * s)
    for y in (22, 32, 42):
        p.Line([(42 * s, y * s), (58 * s, y * s)], Lighter("#FF6FA5", 0.5), 2.4 * s)
    p.Ellipse(43 * s, 18 * s, 3 * s, 6 * s, (255, 255, 255, 150), False)
    return p.Image()


def _Hand(size):
    w, h = size
    p = _Pen(size)
    p.lineWidth = 4
    skin, line = "#FFD7B5", "#B9774A"
    s = w / 160.0
    # Index finger up; the other fingers folded over the palm, the thumb across them.
    p.Rect(60 * s, 6 * s, 90 * s, 100 * s, skin, line, radius=15 * s)
    p.Rect(66 * s, 12 * s, 84 * s, 26 * s, (255, 255, 255, 120), False, radius=8 * s)
    p.Rect(30 * s, 68 * s, 128 * s, 152 * s, skin, line, radius=32 * s)
    for i in range(3):
        y = 74 + i * 22
        p.Rect(86 * s, y * s, (132 - i * 3) * s, (y + 24) * s, skin, line, radius=12 * s)
    p.Poly(EllipsePoints(62 * s, 116 * s, 32 * s, 13 * s, -28), skin, line)
    p.Rect(36 * s, 146 * s, 124 * s, 174 * s, "#4D96FF", Darker("#4D96FF", 0.4), radius=8 * s)
    return p.Image()


def _Glow(size, color, strength=1.0):
    img = Image.new("RGBA", (size, size), ERASE)
    p = _Pen((size, size), ss=1)
    c = size / 2
    steps = 24
    for i in range(steps):
        r = c * (1 - i / steps) * 0.8
        p.Circle(c, c, r, WithAlpha(color, 255 * strength * (i + 1) / steps), False)
    img = p.Image().filter(ImageFilter.GaussianBlur(size / 14))
    return img


def _StarSprite(size, colour="#FFD23F", shine=True):
    p = _Pen((size, size))
    c = size / 2
    p.lineWidth = size * 0.045
    p.Poly(RoundedStarPoints(c, c * 1.06, c * 0.9, 5, 0.5), colour, Darker(colour, 0.4))
    if shine:
        p.Poly(RoundedStarPoints(c - c * 0.2, c * 0.78, c * 0.2, 4, 0.4, -90),
               (255, 255, 255, 170), False)
    return p.Image()


def _ScoreBack(size):
    p = _Pen((size, size))
    c = size / 2
    p.lineWidth = 0
    for i in range(20):
        a = math.radians(i * 18)
        p.Circle(c + c * 0.8 * math.cos(a), c + c * 0.8 * math.sin(a), c * 0.17, "#FF9F1C", False)
    p.Circle(c, c, c * 0.82, "#FF9F1C", False)
    p.Circle(c, c, c * 0.7, WHITE, False)
    p.Circle(c, c, c * 0.62, "#FFF4CC", "#FFC933", c * 0.04)
    for i in range(12):
        a = math.radians(i * 30 + 15)
        p.Dot(c + c * 0.76 * math.cos(a), c + c * 0.76 * math.sin(a), c * 0.025, WHITE)
    return p.Image()


def _Burst(size):
    p = _Pen((size, size), ss=2)
    c = size / 2
    layer = p.Layer()
    for i in range(18):
        a0, a1 = math.radians(i * 20), math.radians(i * 20 + 10)
        color = (255, 240, 140, 255) if i % 2 == 0 else (255, 255, 255, 255)
        layer.Poly([(c, c), (c + c * math.cos(a0), c + c * math.sin(a0)),
                    (c + c * math.cos(a1), c + c * math.sin(a1))], color, False)
    layer.Flatten(0.7)
    img = p.Image()
    # Fade the rays out towards the edge so the burst has no hard rim.
    fade = Image.new("L", img.size, 0)
    fp = _Pen(img.size, ss=1)
    for i in range(30):
        fp.Circle(c, c, c * (1 - i / 30), (255, 255, 255, int(255 * (i + 1) / 30)), False)
    fade = fp.Image().getchannel("A").filter(ImageFilter.GaussianBlur(size / 20))
    alpha = Image.composite(img.getchannel("A"), Image.new("L", img.size, 0), fade)
    img.putalpha(alpha)
    img.alpha_composite(_Glow(size, (255, 250, 210), 0.9))
    return img


def _Sparkle(size):
    p = _Pen((size, size))
    c = size / 2
    img = _Glow(size, (255, 240, 160), 0.7)
    p.Poly(StarPoints(c, c, c * 0.9, 4, 0.28, -90), WHITE, False)
    img.alpha_composite(p.Image())
    return img


def _ToyButton(size, text):
    w, h = size
    img = _Pill(size, PINK)
    icon = Pen((96, 96), ss=3)
    DrawPicture("blocks", icon)
    img.alpha_composite(icon.Image(), (20, (h - 8 - 96) // 2))
    p = _Pen(size)
    p.TextFit(w / 2 + 50, h / 2 - 4, text, 50, w - 170, WHITE, 4, Darker(PINK, 0.5))
    img.alpha_composite(p.Image())
    return img


def _Panel(size):
    w, h = size
    p = _Pen(size, ss=2)
    p.Rect(20, 12, w - 20, h - 28, "#FFC933", False, radius=64)
    p.Rect(34, 26, w - 34, h - 42, "#FFFDF5", False, radius=52)
    # The title band: tall enough for a title's glyphs, drawn undistorted on any panel (the
    # layouts slice the panel: its top quarter keeps its shape).
    p.Rect(34, 26, w - 34, 190, "#FFF1C2", False, radius=52)
    p.Rect(34, 150, w - 34, 190, "#FFFDF5", False)
    body = p.Image()
    shadow = Image.new("RGBA", size, (60, 30, 90, 0))
    mask = Image.new("L", size, 0)
    mask.paste(body.getchannel("A").point(lambda v: v * 70 // 255), (0, 14))
    shadow.putalpha(mask.filter(ImageFilter.GaussianBlur(10)))
    shadow.alpha_composite(body)
    return shadow


def _DockSlot(size):
    w, h = size
    p = _Pen(size)
    p.Rect(8, 8, w - 8, h - 8, (255, 255, 255, 60), False, radius=44)
    # A dashed outline along the rounded rectangle.
    pts = _RoundedRectPath(10, 10, w - 10, h - 10, 42)
    dash, gap, acc, on = 26, 16, 0.0, True
    seg = [pts[0]]
    for a, b in zip(pts, pts[1:] + pts[:1]):
        d = math.dist(a, b)
        acc += d
        seg.append(b)
        if acc >= (dash if on else gap):
            if on:
                p.Line(seg, WHITE, 7)
            seg, acc, on = [b], 0.0, not on
    return p.Image()


def _RoundedRectPath(x0, y0, x1, y1, r, steps=10):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90),
                       (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    out = []
    for a, b in zip(pts, pts[1:] + pts[:1]):
        n = max(1, int(math.dist(a, b) / 4))
        for i in range(n):
            out.append((a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n))
    return out


def _Track(size):
    w, h = size
    p = _Pen(size)
    p.Rect(3, 3, w - 3, h - 3, "#E6E9F2", "#9AA3BD", 4, radius=(h - 6) / 2)
    for x in range(30, w - 30, 34):
        p.Rect(x, h / 2 - 2, x + 16, h / 2 + 2, WHITE, False, radius=2)
    return p.Image()


def _CarMarker(size):
    w, h = size
    pen = Pen((w, w), ss=3)
    DrawPicture("car", pen)
    img = pen.Image()
    top = int(w * 0.22)
    return img.crop((0, top, w, top + h))


def _Bar(size):
    w, h = size
    p = _Pen(size)
    p.Rect(0, 0, w, h, WHITE, False, radius=w / 2)
    return p.Image()


def Sprites():
    """Every interface sprite, as (name, image), in a fixed order."""
    def Round(colour, icon, size=180, disabled=False):
        return _RoundButton(size, colour, icon, disabled)

    out = [
        ("button_play", Round(GREEN, _Play)),
        ("button_pause", Round(ORANGE, _Pause)),
        ("button_sing", Round(PINK, _Note)),
        ("button_flip", Round(PURPLE, _Flip)),
        ("button_home", Round(BLUE, _Home)),
        ("button_start", _Pill((440, 150), ORANGE)),
        ("arrow_left", Round(YELLOW, _Chevron(1), 140)),
        ("arrow_right", Round(YELLOW, _Chevron(-1), 140)),
        ("button_option", Round(TEAL, _Sliders, 150)),
        ("button_option_disabled", Round(TEAL, _Sliders, 150, True)),
        ("button_settings", Round(BLUE, _Gear, 150)),
        ("button_premium", Round(YELLOW, _Crown, 150)),
        ("button_yes", _Pill((300, 110), GREEN)),
        ("button_no", _Pill((300, 110), RED)),
        ("button_ok", _Pill((300, 110), BLUE)),
        ("button_close", Round(RED, _Cross, 110)),
        ("button_retry", Round(GREEN, _Retry, 130)),
        ("button_hold", Round(BLUE, _Touch, 240)),
        ("popup_panel", _Panel((960, 640))),
        ("dock_slot", _DockSlot((440, 560))),
        ("hand", _Hand((160, 180))),
        ("star", _StarSprite(96)),
        ("star_light", _Glow(192, (255, 244, 170))),
        ("dot", _Bar((40, 40))),
        ("mic", _Mic(120)),
        ("score_star", _StarSprite(200)),
        # The card's best-score star is tinted with its band's colour: white art with a neutral
        # outline, so that the colour on screen is the colour named.
        ("score_star_badge", _StarSprite(200, WHITE, shine=False)),
        ("score_back", _ScoreBack(360)),
        ("effect_burst", _Burst(480)),
        ("toy_ko", _ToyButton((360, 130), "장난감")),
        ("toy_other", _ToyButton((360, 130), "Toys")),
        ("progress_track", _Track((440, 44))),
        ("progress_car", _CarMarker((96, 64))),
        ("particle", _Sparkle(48)),
        ("bar", _Bar((32, 128))),
        ("white", Image.new("RGBA", (8, 8), WHITE)),
    ]
    return out
