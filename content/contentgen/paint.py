# SPDX-License-Identifier: Apache-2.0
"""Drawing helpers: a supersampled pen with cartoon outlines, colours and fonts.

Every picture of the content pack is drawn with Pillow primitives through `Pen`. A pen works in a
unit square (0..100 on both axes, y down) mapped onto a pixel box of a larger canvas, and draws at
a multiple of the final resolution so that the downsampled result has smooth edges.
"""

import math
import os
import subprocess

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from .errors import ContentError

ERASE = (0, 0, 0, 0)
INK = (58, 46, 74, 255)  # the soft dark purple used for every outline and word
WHITE = (255, 255, 255, 255)

_FONT_CANDIDATES = (
    "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf",
    "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
    "/usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf",
)
_fontPath = None
_fontCache = {}


def FindFont():
    """Returns the path of a bold Nanum font (it covers Latin and Hangul)."""
    global _fontPath
    if _fontPath:
        return _fontPath
    for path in _FONT_CANDIDATES:
        if os.path.isfile(path):
            _fontPath = path
            return path
    try:
        out = subprocess.run(["fc-list", ":lang=ko", "file", "family"], capture_output=True,
                             text=True, check=False).stdout
    except OSError:
        out = ""
    for line in sorted(out.splitlines()):
        path = line.split(":")[0].strip()
        if "nanum" in path.lower() and "bold" in path.lower() and os.path.isfile(path):
            _fontPath = path
            return path
    raise ContentError("no Nanum font found (looked for " + ", ".join(_FONT_CANDIDATES) +
                       " and asked fc-list); install the Debian package fonts-nanum")


def Font(size):
    size = max(1, int(round(size)))
    if size not in _fontCache:
        _fontCache[size] = ImageFont.truetype(FindFont(), size)
    return _fontCache[size]


def Rgba(value, alpha=255):
    """Accepts "#rrggbb", "#rrggbbaa" or a 3/4-tuple."""
    if isinstance(value, str):
        v = value.lstrip("#")
        if len(v) == 6:
            return (int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16), alpha)
        if len(v) == 8:
            return (int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16), int(v[6:8], 16))
        raise ValueError("bad colour " + value)
    if len(value) == 3:
        return (value[0], value[1], value[2], alpha)
    return tuple(value)


def Mix(a, b, t):
    a, b = Rgba(a), Rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def Darker(c, t=0.35):
    c = Rgba(c)
    return Mix(c, (30, 20, 50, c[3]), t)


def Lighter(c, t=0.5):
    c = Rgba(c)
    return Mix(c, (255, 255, 255, c[3]), t)


def WithAlpha(c, alpha):
    c = Rgba(c)
    return (c[0], c[1], c[2], int(alpha))


class Pen:
    """Draws in unit coordinates onto a supersampled RGBA canvas.

    `box` is the pixel rectangle (x, y, w, h) of the final image that the unit square covers; units
    scale with the smaller side so circles stay round. With box=(0, 0, 100, 100) a unit is one
    pixel of the final image, which the layouts use. `lineWidth` is the default outline width in
    units; None as a `line` colour means "a darker shade of the fill".
    """

    def __init__(self, size, box=None, ss=3, canvas=None, lineWidth=1.8):
        self.size = size
        self.ss = ss
        self.box = box or (0, 0, size[0], size[1])
        self.k = min(self.box[2], self.box[3]) / 100.0 * ss
        self.ox = (self.box[0] + (self.box[2] - min(self.box[2], self.box[3])) / 2) * ss
        self.oy = (self.box[1] + (self.box[3] - min(self.box[2], self.box[3])) / 2) * ss
        self.canvas = canvas or Image.new("RGBA", (size[0] * ss, size[1] * ss), ERASE)
        self.draw = ImageDraw.Draw(self.canvas)
        self.lineWidth = lineWidth

    # --- coordinates -------------------------------------------------------------------------
    def P(self, x, y):
        return (self.ox + x * self.k, self.oy + y * self.k)

    def L(self, v):
        return v * self.k

    def _line(self, fill, line):
        if line is None:
            return Darker(fill, 0.45) if fill is not None else INK
        return Rgba(line)

    def _w(self, w):
        return self.L(self.lineWidth if w is None else w)

    def _Blend(self, colors, bounds, redraw):
        """Draws a shape that has see-through colours on a small layer and composites it.

        Pillow's draw replaces RGBA pixels instead of blending them, so a translucent shine or
        blush would punch a hole into the shape under it. Returns False when no blending is needed.
        """
        if getattr(self, "_blending", False):
            return False
        if not any(c is not None and c is not False and 0 < Rgba(c)[3] < 255 for c in colors):
            return False
        x0, y0 = self.P(bounds[0], bounds[1])
        x1, y1 = self.P(bounds[2], bounds[3])
        x0, y0 = max(0, int(math.floor(x0)) - 2), max(0, int(math.floor(y0)) - 2)
        x1 = min(self.canvas.width, int(math.ceil(x1)) + 2)
        y1 = min(self.canvas.height, int(math.ceil(y1)) + 2)
        if x1 <= x0 or y1 <= y0:
            return True
        tmp = Image.new("RGBA", (x1 - x0, y1 - y0), ERASE)
        saved = (self.draw, self.ox, self.oy)
        self.draw, self.ox, self.oy = ImageDraw.Draw(tmp), self.ox - x0, self.oy - y0
        self._blending = True
        try:
            redraw()
        finally:
            self.draw, self.ox, self.oy = saved
            self._blending = False
        self.canvas.alpha_composite(tmp, (x0, y0))
        return True

    # --- shapes ------------------------------------------------------------------------------
    def Ellipse(self, cx, cy, rx, ry, fill, line=None, w=None):
        m = (self.lineWidth if w is None else w)
        if self._Blend([fill, line], (cx - rx - m, cy - ry - m, cx + rx + m, cy + ry + m),
                       lambda: self.Ellipse(cx, cy, rx, ry, fill, line, w)):
            return
        x, y = self.P(cx, cy)
        rxp, ryp = self.L(rx), self.L(ry)
        half = self._w(w) / 2 if line is not False else 0
        if fill is None:
            self.draw.ellipse((x - rxp - half, y - ryp - half, x + rxp + half, y + ryp + half),
                              outline=self._line(fill, line), width=max(1, int(round(half * 2))))
            return
        if half > 0:
            self.draw.ellipse((x - rxp - half, y - ryp - half, x + rxp + half, y + ryp + half),
                              fill=self._line(fill, line))
        if fill is not None:
            self.draw.ellipse((x - rxp + half, y - ryp + half, x + rxp - half, y + ryp - half),
                              fill=Rgba(fill))

    def Circle(self, cx, cy, r, fill, line=None, w=None):
        self.Ellipse(cx, cy, r, r, fill, line, w)

    def Dot(self, cx, cy, r, fill):
        self.Ellipse(cx, cy, r, r, fill, False)

    def Rect(self, x0, y0, x1, y1, fill, line=None, w=None, radius=0):
        m = (self.lineWidth if w is None else w)
        if self._Blend([fill, line], (x0 - m, y0 - m, x1 + m, y1 + m),
                       lambda: self.Rect(x0, y0, x1, y1, fill, line, w, radius)):
            return
        a, b = self.P(x0, y0), self.P(x1, y1)
        lw = self._w(w) if line is not False else 0
        rad = self.L(radius)
        if fill is None:
            self.draw.rounded_rectangle((a[0] - lw / 2, a[1] - lw / 2, b[0] + lw / 2, b[1] + lw / 2),
                                        radius=rad + lw / 2, outline=self._line(fill, line),
                                        width=max(1, int(round(lw))))
            return
        if lw > 0:
            self.draw.rounded_rectangle((a[0] - lw / 2, a[1] - lw / 2, b[0] + lw / 2, b[1] + lw / 2),
                                        radius=rad + lw / 2, fill=self._line(fill, line))
        if fill is not None:
            self.draw.rounded_rectangle((a[0] + lw / 2, a[1] + lw / 2, b[0] - lw / 2, b[1] - lw / 2),
                                        radius=max(0, rad - lw / 2), fill=Rgba(fill))

    def Poly(self, pts, fill, line=None, w=None):
        m = (self.lineWidth if w is None else w)
        if self._Blend([fill, line], _Bounds(pts, m), lambda: self.Poly(pts, fill, line, w)):
            return
        xy = [self.P(x, y) for x, y in pts]
        if fill is not None:
            self.draw.polygon(xy, fill=Rgba(fill))
        if line is not False:
            lw = self._w(w)
            if lw > 0:
                self._Stroke(xy + [xy[0]], self._line(fill, line), lw)

    def Line(self, pts, color, w=None):
        m = (self.lineWidth if w is None else w)
        if self._Blend([color], _Bounds(pts, m), lambda: self.Line(pts, color, w)):
            return
        xy = [self.P(x, y) for x, y in pts]
        self._Stroke(xy, Rgba(color), self._w(w))

    def _Stroke(self, xy, color, lw):
        self.draw.line(xy, fill=color, width=max(1, int(round(lw))), joint="curve")
        r = lw / 2
        for x, y in (xy[0], xy[-1]) if xy[0] != xy[-1] else ():
            self.draw.ellipse((x - r, y - r, x + r, y + r), fill=color)

    def Curve(self, p0, p1, p2, color, w=None, steps=24, p3=None):
        """A quadratic (or cubic, with p3) Bezier stroke."""
        self.Line(Bezier(p0, p1, p2, steps, p3), color, w)

    def Arc(self, cx, cy, r, start, end, color, w=None, ry=None):
        """An arc in degrees (0 = right, clockwise, as Pillow counts)."""
        ry = r if ry is None else ry
        pts = []
        n = max(8, int(abs(end - start) / 4))
        for i in range(n + 1):
            a = math.radians(start + (end - start) * i / n)
            pts.append((cx + r * math.cos(a), cy + ry * math.sin(a)))
        self.Line(pts, color, w)

    def Pie(self, cx, cy, r, start, end, fill):
        if self._Blend([fill], (cx - r, cy - r, cx + r, cy + r),
                       lambda: self.Pie(cx, cy, r, start, end, fill)):
            return
        x, y = self.P(cx, cy)
        rp = self.L(r)
        self.draw.pieslice((x - rp, y - rp, x + rp, y + rp), start, end, fill=Rgba(fill))

    def Text(self, cx, cy, text, size, fill=INK, stroke=0, strokeFill=WHITE, anchor="mm"):
        x, y = self.P(cx, cy)
        self.draw.text((x, y), text, font=Font(self.L(size)), fill=Rgba(fill), anchor=anchor,
                       stroke_width=int(round(self.L(stroke))), stroke_fill=Rgba(strokeFill))

    def TextFit(self, cx, cy, text, size, maxWidth, fill=INK, stroke=0, strokeFill=WHITE):
        """Draws text at `size` units, shrunk until it fits in `maxWidth` units."""
        size = FitSize(text, self.L(size), self.L(maxWidth), self.L(stroke)) / self.k
        self.Text(cx, cy, text, size, fill, stroke, strokeFill)
        return size

    def Blob(self, shapes, fill, line=None, w=None):
        """A union of circles, ellipses and rounded rectangles with one outline around it all.

        shapes: ("c", cx, cy, r), ("e", cx, cy, rx, ry) or ("r", x0, y0, x1, y1, radius).
        """
        alpha = Rgba(fill)[3] if fill is not None else 255
        if 0 < alpha < 255 and not getattr(self, "_blending", False):
            # Overlapping parts must not add up: draw opaque on a layer, then fade the layer.
            layer = self.Layer()
            layer.Blob(shapes, WithAlpha(fill, 255), line, w)
            layer.Flatten(alpha / 255.0)
            return
        half = (self.lineWidth if w is None else w) / 2
        if line is not False and half > 0:
            for s in shapes:
                self._BlobPart(s, self._line(fill, line), half)
        if fill is not None:
            for s in shapes:
                self._BlobPart(s, fill, -half if line is not False else 0)

    def _BlobPart(self, s, color, grow):
        if s[0] == "c":
            self.Ellipse(s[1], s[2], s[3] + grow, s[3] + grow, color, False)
        elif s[0] == "e":
            self.Ellipse(s[1], s[2], s[3] + grow, s[4] + grow, color, False)
        else:
            self.Rect(s[1] - grow, s[2] - grow, s[3] + grow, s[4] + grow, color, False,
                      radius=max(0, s[5] + grow))

    # --- faces, used by many pictures --------------------------------------------------------
    def Eye(self, cx, cy, r, look=(0.15, 0.1)):
        self.Circle(cx, cy, r, WHITE, INK, r * 0.25)
        pr = r * 0.6
        px, py = cx + look[0] * r, cy + look[1] * r
        self.Dot(px, py, pr, INK)
        self.Dot(px - pr * 0.35, py - pr * 0.4, pr * 0.35, WHITE)

    def Smile(self, cx, cy, r, w=None, color=INK):
        self.Arc(cx, cy, r, 20, 160, color, w, ry=r * 0.8)

    def Cheeks(self, cx, cy, dx, r, color=(255, 120, 150, 140)):
        self.Dot(cx - dx, cy, r, color)
        self.Dot(cx + dx, cy, r, color)

    def Shine(self, cx, cy, rx, ry, alpha=150):
        self.Ellipse(cx, cy, rx, ry, (255, 255, 255, alpha), False)

    # --- layers ------------------------------------------------------------------------------
    def Layer(self):
        """A pen on a fresh transparent layer of the same geometry; call Flatten() when done."""
        layer = Pen.__new__(Pen)
        layer.__dict__.update(self.__dict__)
        layer.canvas = Image.new("RGBA", self.canvas.size, ERASE)
        layer.draw = ImageDraw.Draw(layer.canvas)
        layer.parent = self
        return layer

    def Flatten(self, opacity=1.0, blur=0):
        img = self.canvas
        if blur:
            img = img.filter(ImageFilter.GaussianBlur(self.L(blur)))
        if opacity < 1.0:
            a = img.getchannel("A").point(lambda v: int(v * opacity))
            img.putalpha(a)
        self.parent.canvas.alpha_composite(img)

    def Image(self):
        """The final image, downsampled from the supersampled canvas."""
        if self.ss == 1:
            return self.canvas.copy()
        return self.canvas.reduce(self.ss)


def _Bounds(pts, margin):
    xs = [x for x, _ in pts]
    ys = [y for _, y in pts]
    return (min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin)


def EllipsePoints(cx, cy, rx, ry, angle=0.0, n=56):
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def FitSize(text, size, maxWidth, stroke=0):
    size = int(size)
    while size > 6:
        box = Font(size).getbbox(text, stroke_width=int(stroke))
        if box[2] - box[0] <= maxWidth:
            break
        size = int(size * 0.94)
    return size


def Bezier(p0, p1, p2, steps=24, p3=None):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        if p3 is None:
            x = u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0]
            y = u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]
        else:
            x = u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]
            y = u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]
        pts.append((x, y))
    return pts


def StarPoints(cx, cy, r, points=5, inner=0.5, rot=-90):
    pts = []
    for i in range(points * 2):
        a = math.radians(rot + i * 180.0 / points)
        rr = r if i % 2 == 0 else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def RoundedStarPoints(cx, cy, r, points=5, inner=0.5, rot=-90, steps=6):
    """Star outline whose tips are slightly rounded (a friendlier shape than sharp spikes)."""
    sharp = StarPoints(cx, cy, r, points, inner, rot)
    out = []
    n = len(sharp)
    for i in range(n):
        prev, cur, nxt = sharp[i - 1], sharp[i], sharp[(i + 1) % n]
        if i % 2 == 0:
            a = (cur[0] + (prev[0] - cur[0]) * 0.12, cur[1] + (prev[1] - cur[1]) * 0.12)
            b = (cur[0] + (nxt[0] - cur[0]) * 0.12, cur[1] + (nxt[1] - cur[1]) * 0.12)
            out.extend(Bezier(a, cur, b, steps))
        else:
            out.append(cur)
    return out


def VerticalGradient(size, top, bottom):
    top, bottom = Rgba(top), Rgba(bottom)
    strip = Image.new("RGBA", (1, size[1]))
    for y in range(size[1]):
        strip.putpixel((0, y), Mix(top, bottom, y / max(1, size[1] - 1)))
    return strip.resize(size, Image.NEAREST)


def Shadow(img, offset=(0, 8), blur=10, alpha=70):
    """A copy of img on a slightly larger canvas with a soft drop shadow under it."""
    pad = blur * 2 + max(abs(offset[0]), abs(offset[1]))
    out = Image.new("RGBA", (img.width + pad * 2, img.height + pad * 2), ERASE)
    shade = Image.new("RGBA", img.size, (40, 20, 60, 0))
    shade.putalpha(img.getchannel("A").point(lambda v: v * alpha // 255))
    out.alpha_composite(shade, (pad + offset[0], pad + offset[1]))
    out = out.filter(ImageFilter.GaussianBlur(blur))
    out.alpha_composite(img, (pad, pad))
    return out, pad
