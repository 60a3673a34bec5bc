# SPDX-License-Identifier: Apache-2.0
"""Card, pack-cell, clip and splash layouts built around the pictures.

A picture is drawn once per card at `kPictureSize` and scaled down for each layout, so the card
front, the card back, the pack cell and the clip show the same drawing.
"""

import math

from PIL import Image

from .paint import (ERASE, INK, WHITE, Darker, Lighter, Pen, Rgba, RoundedStarPoints, Shadow,
                    VerticalGradient, WithAlpha)
from .pictures import DrawPicture

kPictureSize = 512
kCardSize = (400, 520)
kPackSize = (440, 560)
kClipSize = (640, 360)
kSplashSize = (1280, 720)
BADGE = "#FFD23F"


def Picture(name, size=kPictureSize):
    pen = Pen((size, size), ss=3)
    DrawPicture(name, pen)
    return pen.Image()


def _Fit(img, side):
    return img.resize((side, side), Image.LANCZOS)


def _PixelPen(size, ss=3):
    """A pen whose units are the final image's pixels."""
    return Pen(size, box=(0, 0, 100, 100), ss=ss)


def _CardBody(pen, w, h, frame, radius=44):
    # A darker lip under the card reads as thickness, like a real picture card.
    pen.Rect(4, 10, w - 4, h - 2, Darker(frame, 0.3), False, radius=radius)
    pen.Rect(4, 2, w - 4, h - 10, frame, Darker(frame, 0.35), 3, radius=radius)


def CardFront(picture, word, frame):
    w, h = kCardSize
    pen = _PixelPen(kCardSize)
    _CardBody(pen, w, h, frame)
    pen.Rect(20, 18, w - 20, h - 28, "#FFFDF5", False, radius=30)
    for x, y, r in ((40, 40, 5), (w - 40, 40, 5), (40, h - 48, 5), (w - 40, h - 48, 5)):
        pen.Dot(x, y, r, Lighter(frame, 0.45))
    pen.Rect(36, 336, w - 36, 342, Lighter(frame, 0.55), False, radius=3)
    pen.TextFit(w / 2, 414, word, 78, w - 70, INK)
    img = pen.Image()
    pic = _Fit(picture, 300)
    img.alpha_composite(pic, ((w - 300) // 2, 34))
    return img


def CardBack(picture, frame):
    w, h = kCardSize
    pen = _PixelPen(kCardSize)
    _CardBody(pen, w, h, frame)
    tint = Lighter(frame, 0.78)
    pen.Rect(20, 18, w - 20, h - 28, tint, False, radius=30)
    # Soft polka dots behind the picture, kept inside the panel.
    dots = pen.Layer()
    for row in range(9):
        for col in range(6):
            x = 44 + col * 64 + (32 if row % 2 else 0)
            y = 44 + row * 54
            if 24 < x < w - 24 and 22 < y < h - 32:
                dots.Dot(x, y, 9, Lighter(frame, 0.6))
    dots.Flatten(0.8)
    pen.Circle(w - 58, h - 68, 26, WHITE, Darker(frame, 0.3), 3)
    pen.Poly([(w - 66, h - 82), (w - 66, h - 54), (w - 44, h - 68)], frame, False)
    img = pen.Image()
    pic = _Fit(picture, 340)
    img.alpha_composite(pic, ((w - 340) // 2, 78))
    return img


def PackCell(theme, extras, title, number, colour):
    w, h = kPackSize
    pen = _PixelPen(kPackSize)
    top, bottom = Lighter(colour, 0.35), Rgba(colour)
    pen.Rect(6, 14, w - 6, h - 2, Darker(colour, 0.35), False, radius=52)
    pen.Rect(6, 4, w - 6, h - 12, WHITE, Darker(colour, 0.4), 3, radius=52)
    img = pen.Image()
    inner = VerticalGradient((w - 36, h - 46), top, bottom)
    mask = _RoundedMask(inner.size, 40)
    img.paste(inner, (18, 16), mask)
    # Sunburst behind the theme picture.
    rays = _PixelPen(kPackSize)
    for i in range(16):
        a0, a1 = math.radians(i * 22.5), math.radians(i * 22.5 + 11)
        rays.Poly([(w / 2, 230), (w / 2 + 400 * math.cos(a0), 230 + 400 * math.sin(a0)),
                   (w / 2 + 400 * math.cos(a1), 230 + 400 * math.sin(a1))],
                  (255, 255, 255, 60), False)
    raysImg = rays.Image()
    clip = Image.new("RGBA", raysImg.size, ERASE)
    clip.paste(raysImg, (0, 0), _PadMask(mask, raysImg.size, (18, 16)))
    img.alpha_composite(clip)
    glow = _PixelPen(kPackSize)
    glow.Circle(w / 2, 230, 150, (255, 255, 255, 90), False)
    img.alpha_composite(glow.Image())
    for i, extra in enumerate(extras[:2]):
        small = _Fit(extra, 130).rotate(12 if i == 0 else -12, Image.BICUBIC, expand=True)
        img.alpha_composite(small, (28 if i == 0 else w - 28 - small.width, 300))
    pic, pad = Shadow(_Fit(theme, 290), (0, 8), 8, 60)
    img.alpha_composite(pic, ((w - 290) // 2 - pad, 78 - pad))
    front = _PixelPen(kPackSize)
    front.Rect(40, 436, w - 40, 520, WHITE, Darker(colour, 0.35), 3, radius=40)
    front.TextFit(w / 2, 478, title, 56, w - 110, Darker(colour, 0.55))
    front.Circle(66, 66, 32, BADGE, Darker(BADGE, 0.4), 3)
    # Dark enough on the yellow disc to be read (4.5:1 and more).
    front.Text(66, 68, str(number), 38, Darker(BADGE, 0.75))
    img.alpha_composite(front.Image())
    return img


def _RoundedMask(size, radius):
    pen = Pen(size, box=(0, 0, 100, 100), ss=2)
    pen.Rect(0, 0, size[0], size[1], WHITE, False, radius=radius)
    return pen.Image().getchannel("A")


def _PadMask(mask, size, offset):
    out = Image.new("L", size, 0)
    out.paste(mask, offset)
    return out


def ClipLayers(picture, word, colour, back):
    """The still layers of one card clip: the background with the word, and the picture."""
    w, h = kClipSize
    img = VerticalGradient(kClipSize, Lighter(back, 0.55), Lighter(colour, 0.35))
    pen = _PixelPen(kClipSize, ss=2)
    for x, y, r in ((70, 60, 90), (600, 320, 120), (560, 40, 50), (30, 330, 40)):
        pen.Circle(x, y, r, (255, 255, 255, 70), False)
    for i in range(14):
        x = (i * 97 + 37) % w
        y = (i * 61 + 23) % h
        pen.Poly(RoundedStarPoints(x, y, 8 + (i % 3) * 3, 5, 0.5, -90 + i * 11),
                 (255, 255, 255, 130), False)
    pen.Rect(330, 120, 620, 240, (255, 255, 255, 235), Darker(colour, 0.3), 4, radius=56)
    pen.TextFit(475, 182, word, 84, 262, INK)
    img.alpha_composite(pen.Image())
    pic, pad = Shadow(_Fit(picture, 280), (0, 10), 8, 70)
    return img, pic, (40 - pad, 40 - pad)


def SplashLayers(pictures):
    """The background, the title and the picture row of the splash clip."""
    w, h = kSplashSize
    bg = VerticalGradient(kSplashSize, "#FFD86B", "#FF8FB1")
    pen = _PixelPen(kSplashSize, ss=2)
    for x, y, r in ((120, 120, 160), (1180, 620, 220), (1100, 90, 90), (180, 650, 110)):
        pen.Circle(x, y, r, (255, 255, 255, 60), False)
    bg.alpha_composite(pen.Image())
    title = _PixelPen((1000, 220), ss=2)
    title.Text(500, 114, "Sound Cards", 150, WHITE, 12, "#7A3E9D")
    sparkles = _PixelPen((w, h * 2), ss=2)
    for i in range(40):
        x = (i * 173 + 59) % w
        y = (i * 277 + 91) % (h * 2)
        c = ("#FFFFFF", "#FFF3A0", "#C9F0FF")[i % 3]
        sparkles.Poly(RoundedStarPoints(x, y, 10 + (i % 4) * 4, 5, 0.5, i * 17), WithAlpha(c, 200),
                      False)
    row = [_Fit(p, 170) for p in pictures]
    return bg, title.Image(), sparkles.Image(), row
