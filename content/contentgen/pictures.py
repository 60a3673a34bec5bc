# SPDX-License-Identifier: Apache-2.0
"""The card pictures: one drawing function per picture name, in a 0..100 unit square (y down).

Each function only draws the subject on a transparent canvas; the card, pack and clip layouts add
frames, backgrounds and words around it. Faces share the pen's Eye/Smile/Cheeks helpers so the
whole set keeps one friendly look.
"""

import math

from .paint import (INK, WHITE, Bezier, Darker, EllipsePoints, Lighter, RoundedStarPoints,
                    StarPoints)

ORANGE = "#FF9F1C"
RED = "#FF4D5E"
YELLOW = "#FFD23F"
GREEN = "#6CCB5F"
BLUE = "#4D96FF"
SKY = "#8FD3FF"
PINK = "#FFB3C6"
PURPLE = "#9B6BDF"
BROWN = "#A8703E"
LEAF = "#4CB944"


# --- shared bits ------------------------------------------------------------------------------

def _Leaf(p, cx, cy, rx, ry, angle, color=LEAF):
    p.Poly(EllipsePoints(cx, cy, rx, ry, angle), color)
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    p.Line([(cx - rx * 0.7 * ca, cy - rx * 0.7 * sa), (cx + rx * 0.7 * ca, cy + rx * 0.7 * sa)],
           Darker(color, 0.3), 1.0)


def _Waves(p, y, color=SKY):
    p.Rect(4, y, 96, y + 18, color, radius=8)
    for x in range(14, 90, 18):
        p.Arc(x, y + 8, 5, 200, 340, WHITE, 1.6)


def _HappyFace(p, cx, cy, s, eyeGap=10):
    """Dot eyes, a smile and cheeks: the face of the sky and shape pictures."""
    p.Dot(cx - eyeGap * s, cy, 3.2 * s, INK)
    p.Dot(cx + eyeGap * s, cy, 3.2 * s, INK)
    p.Dot(cx - eyeGap * s - 1.0 * s, cy - 1.2 * s, 1.1 * s, WHITE)
    p.Dot(cx + eyeGap * s - 1.0 * s, cy - 1.2 * s, 1.1 * s, WHITE)
    p.Smile(cx, cy + 3 * s, 6 * s, 1.8 * s)
    p.Cheeks(cx, cy + 6 * s, (eyeGap + 6) * s, 3.6 * s)


def _Wheel(p, cx, cy, r):
    p.Circle(cx, cy, r, "#3E3A4F", INK)
    p.Circle(cx, cy, r * 0.45, "#D7D9E0", "#8A8D99", 1.2)


def _Crescent(cx, cy, r, cutX, cutY, cutR):
    outer, inner = [], []
    toward = math.degrees(math.atan2(cutY - cy, cutX - cx))
    for i in range(-179, 180):
        a = math.radians(toward + 180 + i)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if (x - cutX) ** 2 + (y - cutY) ** 2 > cutR ** 2:
            outer.append((x, y))
    for i in range(179, -180, -1):
        a = math.radians(toward + 180 + i)
        x, y = cutX + cutR * math.cos(a), cutY + cutR * math.sin(a)
        if (x - cx) ** 2 + (y - cy) ** 2 < r ** 2:
            inner.append((x, y))
    return outer + inner


def _Heart(cx, cy, s, n=90):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s, cy - y * s))
    return pts


def _Drop(cx, cy, r):
    pts = [(cx, cy - r * 2.2)]
    for i in range(0, 241, 10):
        a = math.radians(-30 + i)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# --- animals ----------------------------------------------------------------------------------

def Cat(p):
    fur = "#FFA94D"
    for sx in (1, -1):
        p.Poly([(50 - 28 * sx, 40), (50 - 22 * sx, 8), (50 - 2 * sx, 28)], fur)
        p.Poly([(50 - 23 * sx, 32), (50 - 20.5 * sx, 16), (50 - 9 * sx, 27)], PINK, False)
    p.Ellipse(50, 56, 36, 31, fur)
    for x0, x1 in ((50, 50), (43, 44.5), (57, 55.5)):
        p.Line([(x0, 27), (x1, 35)], Darker(fur, 0.25), 2.4)
    p.Eye(37, 52, 7)
    p.Eye(63, 52, 7)
    p.Cheeks(50, 66, 22, 4.5)
    p.Poly([(46, 62), (54, 62), (50, 67)], "#FF7FA0", INK, 1.0)
    p.Arc(46, 67, 4, 0, 180, INK, 1.5)
    p.Arc(54, 67, 4, 0, 180, INK, 1.5)
    for sx in (1, -1):
        p.Line([(50 - 22 * sx, 63), (50 - 40 * sx, 59)], INK, 1.1)
        p.Line([(50 - 22 * sx, 67), (50 - 40 * sx, 69)], INK, 1.1)


def Dog(p):
    fur, ear = "#E0A96D", "#8B5A2B"
    p.Poly(EllipsePoints(22, 50, 10, 22, 18), ear)
    p.Poly(EllipsePoints(78, 50, 10, 22, -18), ear)
    p.Circle(50, 52, 31, fur)
    p.Ellipse(63, 44, 10, 9, Darker(fur, 0.15), False)
    p.Eye(39, 46, 6)
    p.Eye(61, 46, 6)
    p.Ellipse(50, 78, 5, 6, "#FF7FA0", "#D9506F", 1.2)
    p.Ellipse(50, 67, 17, 12, "#F6E0C0", Darker(fur, 0.3), 1.4)
    p.Ellipse(50, 61, 6.5, 4.5, INK, False)
    p.Dot(48, 59.5, 1.6, WHITE)
    p.Line([(50, 64), (50, 69)], INK, 1.4)
    p.Arc(46, 69, 4, 0, 170, INK, 1.5)
    p.Arc(54, 69, 4, 10, 180, INK, 1.5)


def Fish(p):
    body = "#FF8C42"
    p.Poly([(70, 50), (94, 30), (88, 50), (94, 70)], "#FFB86B")
    p.Poly([(34, 34), (50, 18), (62, 34)], "#FFB86B")
    p.Ellipse(46, 52, 32, 21, body)
    for x in (52, 62):
        p.Arc(x, 52, 14, 300, 420, Lighter(body, 0.45), 2.4)
    p.Poly([(44, 60), (56, 66), (44, 70)], "#FFB86B", Darker(body, 0.4), 1.2)
    p.Eye(28, 47, 6)
    p.Arc(20, 58, 4, 10, 120, INK, 1.5)
    for x, y, r in ((12, 30, 3), (18, 18, 4.5), (8, 10, 2.5)):
        p.Circle(x, y, r, (220, 240, 255, 200), "#7FB8E6", 1.0)


def Bird(p):
    blue = "#4DA3FF"
    p.Poly([(26, 56), (6, 46), (10, 64)], Darker(blue, 0.2))
    for x in (44, 56):
        p.Line([(x, 78), (x - 1, 92)], ORANGE, 2.2)
        p.Line([(x - 1, 92), (x - 6, 95)], ORANGE, 1.8)
        p.Line([(x - 1, 92), (x + 4, 95)], ORANGE, 1.8)
    p.Poly([(52, 30), (56, 16), (60, 30)], Darker(blue, 0.2))
    p.Circle(50, 54, 28, blue)
    p.Ellipse(56, 64, 17, 14, "#DDEFFF", False)
    p.Poly(EllipsePoints(38, 58, 15, 9, -25), Darker(blue, 0.25))
    p.Poly([(73, 46), (90, 51), (73, 57)], ORANGE)
    p.Eye(63, 44, 5.5)
    p.Cheeks(63, 54, 0.01, 3.5)


def Duck(p):
    yellow = "#FFD93D"
    _Waves(p, 74)
    p.Poly([(22, 58), (8, 44), (26, 50)], yellow)
    p.Ellipse(48, 62, 30, 18, yellow)
    p.Circle(66, 36, 17, yellow)
    p.Ellipse(66, 52, 10, 6, yellow, False)
    p.Ellipse(86, 41, 10, 4.8, ORANGE)
    p.Poly(EllipsePoints(42, 60, 15, 8, -15), Darker(yellow, 0.15))
    p.Eye(70, 32, 5)
    p.Dot(76, 42, 3, (255, 120, 150, 140))


def Pig(p):
    pink, snout = "#FFB3C6", "#FF8FAB"
    for sx in (1, -1):
        p.Poly([(50 - 26 * sx, 36), (50 - 28 * sx, 10), (50 - 8 * sx, 26)], Darker(pink, 0.15))
    p.Ellipse(50, 55, 36, 31, pink)
    p.Eye(37, 46, 6)
    p.Eye(63, 46, 6)
    p.Cheeks(50, 66, 26, 4.5)
    p.Ellipse(50, 62, 14, 10, snout, Darker(snout, 0.3), 1.4)
    p.Ellipse(45.5, 62, 2.2, 3.4, Darker(snout, 0.5), False)
    p.Ellipse(54.5, 62, 2.2, 3.4, Darker(snout, 0.5), False)
    p.Smile(50, 73, 5, 1.5)


def Frog(p):
    green = "#7BD35A"
    p.Blob([("c", 31, 32, 14), ("c", 69, 32, 14), ("e", 50, 57, 40, 27)], green)
    p.Ellipse(50, 70, 24, 10, Lighter(green, 0.4), False)
    p.Eye(31, 31, 8.5)
    p.Eye(69, 31, 8.5)
    p.Dot(46, 50, 1.6, Darker(green, 0.5))
    p.Dot(54, 50, 1.6, Darker(green, 0.5))
    p.Arc(50, 52, 24, 25, 155, INK, 2.0, ry=16)
    p.Cheeks(50, 58, 30, 5)


def Bear(p):
    fur = "#B07A45"
    for x in (25, 75):
        p.Circle(x, 28, 12, fur)
        p.Circle(x, 28, 6.5, "#E8C39E", False)
    p.Circle(50, 55, 33, fur)
    p.Ellipse(50, 66, 15, 11.5, "#E8C39E", Darker(fur, 0.3), 1.2)
    p.Ellipse(50, 60, 6, 4.2, INK, False)
    p.Dot(48, 58.6, 1.5, WHITE)
    p.Line([(50, 63), (50, 68)], INK, 1.4)
    p.Arc(46.5, 68, 3.5, 0, 170, INK, 1.5)
    p.Arc(53.5, 68, 3.5, 10, 180, INK, 1.5)
    p.Eye(38, 48, 5)
    p.Eye(62, 48, 5)
    p.Cheeks(50, 62, 25, 4)


# --- fruit ------------------------------------------------------------------------------------

def Apple(p):
    red = "#FF4D4D"
    p.Line([(50, 34), (53, 14)], BROWN, 3.2)
    _Leaf(p, 64, 20, 11, 5.5, -25)
    p.Blob([("c", 38, 58, 26), ("c", 62, 58, 26), ("e", 50, 70, 22, 18)], red)
    p.Arc(50, 30, 6, 20, 160, Darker(red, 0.4), 1.6)
    p.Shine(34, 50, 5, 9)


def Banana(p):
    yellow = "#FFE135"
    tipA, tipB = (14, 30), (88, 42)
    outer = Bezier(tipA, (24, 104), tipB, 40)
    inner = Bezier(tipB, (38, 62), tipA, 40)
    p.Poly(outer + inner, yellow)
    p.Line(Bezier((22, 42), (36, 84), (80, 50), 30), Lighter(yellow, 0.5), 2.0)
    p.Poly([(12, 22), (18, 20), (18, 32), (12, 32)], "#7A5230")
    p.Dot(88, 42, 2.2, "#7A5230")


def Cherry(p):
    red = "#E63946"
    stem = "#5A8F29"
    p.Curve((32, 64), (38, 30), (58, 14), stem, 2.4)
    p.Curve((68, 60), (62, 34), (58, 14), stem, 2.4)
    _Leaf(p, 70, 16, 11, 5, -15)
    for x, y in ((32, 70), (68, 66)):
        p.Circle(x, y, 16, red)
        p.Shine(x - 6, y - 6, 3.5, 5)


def Grapes(p):
    purple = "#8E5CC7"
    p.Line([(50, 28), (52, 12)], BROWN, 3)
    _Leaf(p, 64, 16, 12, 6, -20, "#6CBF3C")
    rows = [(88, [50]), (74, [41, 59]), (60, [32, 50, 68]), (46, [24, 40, 56, 72]),
            (33, [33, 50, 67])]
    for y, xs in rows:
        for x in xs:
            p.Circle(x, y, 9.5, purple)
            p.Shine(x - 3, y - 3.5, 2, 3, 130)


def Orange(p):
    orange = "#FF9F1C"
    p.Circle(50, 56, 33, orange)
    for x, y in ((38, 48), (60, 44), (66, 62), (46, 70), (32, 62), (56, 58)):
        p.Dot(x, y, 1.1, Darker(orange, 0.2))
    p.Dot(50, 24, 2.5, "#6B8E23")
    _Leaf(p, 62, 20, 11, 5.5, -20)
    p.Shine(36, 44, 5, 8)


def Pear(p):
    pear = "#B5D94A"
    p.Line([(50, 26), (53, 10)], BROWN, 3)
    _Leaf(p, 64, 16, 10, 5, -25)
    p.Blob([("c", 50, 38, 15), ("c", 50, 50, 19), ("c", 50, 66, 27)], pear)
    p.Shine(39, 58, 4.5, 8)
    p.Dot(62, 74, 1.2, Darker(pear, 0.3))
    p.Dot(56, 80, 1.2, Darker(pear, 0.3))


def Strawberry(p):
    red = "#FF3B5C"
    left = Bezier((18, 36), (16, 62), (40, 86), 30, (50, 92))
    right = Bezier((50, 92), (60, 86), (84, 62), 30, (82, 36))
    top = Bezier((82, 36), (50, 24), (18, 36), 20)
    p.Poly(left + right + top, red)
    for y, xs in ((44, (30, 44, 58, 72)), (56, (36, 50, 64)), (68, (42, 58)), (80, (50,))):
        for x in xs:
            p.Ellipse(x, y, 1.6, 2.4, "#FFE66D", False)
    leaves = StarPoints(50, 32, 20, 6, 0.35, -90)
    leaves = [(x, 32 + (y - 32) * 0.55) for x, y in leaves]
    p.Poly(leaves, "#4CB944")
    p.Line([(50, 28), (52, 14)], "#3C8F36", 2.6)


def Watermelon(p):
    cx, cy = 50, 34
    p.Pie(cx, cy, 46, 0, 180, "#2E7D32")
    p.Pie(cx, cy, 42, 0, 180, "#7BD35A")
    p.Pie(cx, cy, 38, 0, 180, "#F4FFE0")
    p.Pie(cx, cy, 35, 0, 180, "#FF4D6D")
    p.Line([(cx - 46, cy), (cx + 46, cy)], Darker("#FF4D6D", 0.35), 1.6)
    for x, y in ((36, 44), (50, 48), (64, 44), (42, 58), (58, 58), (50, 66)):
        p.Poly(_Drop(x, y, 1.8)[::-1], INK, False)


# --- vehicles ---------------------------------------------------------------------------------

def Car(p):
    red = "#FF595E"
    p.Poly([(26, 52), (34, 30), (66, 30), (78, 52)], red)
    p.Poly([(33, 50), (38, 35), (49, 35), (49, 50)], "#BDE6FF", Darker(red, 0.4), 1.2)
    p.Poly([(53, 50), (53, 35), (63, 35), (71, 50)], "#BDE6FF", Darker(red, 0.4), 1.2)
    p.Rect(8, 48, 92, 74, red, radius=10)
    p.Line([(51, 52), (51, 70)], Darker(red, 0.3), 1.2)
    p.Rect(56, 57, 62, 59.5, Darker(red, 0.4), False, radius=1)
    p.Ellipse(88, 58, 3, 4, YELLOW, Darker(YELLOW, 0.4), 1.0)
    p.Rect(8, 62, 14, 66, "#FFB3B3", False, radius=1)
    _Wheel(p, 28, 75, 11)
    _Wheel(p, 72, 75, 11)


def Bus(p):
    yellow = "#FFCA3A"
    p.Rect(6, 24, 94, 76, yellow, radius=9)
    for x in (12, 30, 48):
        p.Rect(x, 32, x + 14, 48, "#BDE6FF", Darker(yellow, 0.45), 1.2, radius=3)
    p.Rect(68, 32, 88, 48, "#BDE6FF", Darker(yellow, 0.45), 1.2, radius=3)
    p.Rect(6, 54, 94, 58, "#FF8C42", False)
    p.Rect(68, 52, 80, 72, "#BDE6FF", Darker(yellow, 0.45), 1.2, radius=2)
    p.Ellipse(90, 66, 2.5, 3.5, WHITE, Darker(yellow, 0.4), 1.0)
    _Wheel(p, 24, 77, 10)
    _Wheel(p, 60, 77, 10)


def Boat(p):
    _Waves(p, 76)
    p.Line([(50, 64), (50, 10)], BROWN, 2.6)
    p.Poly([(50, 8), (64, 12), (50, 16)], RED, INK, 1.0)
    p.Poly([(53, 18), (53, 58), (84, 58)], WHITE, "#9DB4D8")
    p.Poly([(47, 24), (47, 58), (22, 58)], YELLOW)
    p.Poly([(12, 62), (88, 62), (76, 80), (24, 80)], "#FF595E")
    p.Rect(20, 66, 80, 69, WHITE, False)
    for x in (34, 50, 66):
        p.Circle(x, 73, 2.6, "#BDE6FF", Darker("#FF595E", 0.4), 1.0)


def Train(p):
    green, red = "#2EC4B6", "#FF595E"
    for x, y, r in ((76, 14, 6), (86, 7, 4.5), (66, 8, 3.5)):
        p.Circle(x, y, r, (245, 245, 250, 255), "#B8BED0", 1.2)
    p.Rect(66, 28, 76, 46, "#4A4458", radius=2)
    p.Rect(62, 22, 80, 29, "#4A4458", radius=2)
    p.Rect(36, 42, 84, 68, green, radius=8)
    p.Rect(46, 42, 49, 68, Darker(green, 0.25), False)
    p.Rect(12, 30, 42, 68, red, radius=4)
    p.Rect(8, 24, 46, 32, Darker(red, 0.3), radius=3)
    p.Rect(18, 36, 36, 50, "#BDE6FF", Darker(red, 0.4), 1.2, radius=3)
    p.Poly([(84, 60), (94, 72), (84, 72)], YELLOW)
    p.Ellipse(86, 50, 3, 4, YELLOW, Darker(YELLOW, 0.4), 1.0)
    p.Rect(10, 66, 88, 72, "#4A4458", radius=2)
    _Wheel(p, 24, 76, 10)
    _Wheel(p, 52, 78, 8)
    _Wheel(p, 72, 78, 8)


def Plane(p):
    blue = "#4D96FF"
    p.Poly([(44, 50), (64, 50), (52, 82), (40, 82)], Darker(blue, 0.25))
    p.Poly([(16, 50), (8, 24), (22, 24), (34, 46)], RED)
    p.Ellipse(50, 50, 40, 11, Lighter(blue, 0.15))
    p.Ellipse(82, 47, 5, 4, "#BDE6FF", Darker(blue, 0.4), 1.0)
    for x in (40, 50, 60, 70):
        p.Circle(x, 48, 2.6, WHITE, Darker(blue, 0.4), 0.9)
    p.Poly([(44, 48), (58, 48), (48, 26), (40, 26)], Darker(blue, 0.15))
    p.Rect(10, 56, 30, 57.5, Lighter(blue, 0.6), False)


def Rocket(p):
    red = "#FF4D5E"
    p.Poly(_Drop(50, 86, 7)[::-1], ORANGE, False)
    p.Poly([(44, 78), (56, 78), (50, 98)], ORANGE, False)
    p.Poly([(46, 78), (54, 78), (50, 92)], YELLOW, False)
    p.Poly([(36, 58), (20, 82), (38, 78)], red)
    p.Poly([(64, 58), (80, 82), (62, 78)], red)
    body = Bezier((34, 40), (34, 80), (50, 80), 16) + Bezier((50, 80), (66, 80), (66, 40), 16)
    nose = Bezier((66, 40), (66, 12), (50, 4), 16) + Bezier((50, 4), (34, 12), (34, 40), 16)
    p.Poly(body + nose, "#F2F4FA", "#8A8FA6")
    p.Poly(Bezier((38, 24), (50, 14), (62, 24), 12) + Bezier((62, 24), (58, 10), (50, 4), 10) +
           Bezier((50, 4), (42, 10), (38, 24), 10), red, False)
    p.Circle(50, 44, 9, "#BDE6FF", "#8A8FA6", 2.4)
    p.Shine(47, 41, 2.4, 3.2)
    p.Rect(46, 60, 54, 78, red, False, radius=2)


def Bike(p):
    frame = "#FF595E"
    for x in (24, 76):
        p.Circle(x, 64, 19, None, INK, 3.2)
        p.Circle(x, 64, 3, "#8A8D99", INK, 1.0)
        for a in range(0, 180, 45):
            ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
            p.Line([(x - 17 * ca, 64 - 17 * sa), (x + 17 * ca, 64 + 17 * sa)], "#B8BED0", 0.8)
    bb, seat, head = (48, 64), (40, 38), (68, 38)
    for a, b in ((24, 64), bb), ((24, 64), seat), (seat, bb), ((40, 40), (67, 40)), (head, bb), \
            (head, (76, 64)):
        p.Line([a, b], frame, 3.0)
    p.Line([(68, 38), (66, 28), (76, 26)], INK, 2.6)
    p.Ellipse(39, 35, 8, 3, INK, False)
    p.Circle(48, 64, 4, "#FFD23F", INK, 1.0)


# --- sky --------------------------------------------------------------------------------------

def Sun(p):
    for i in range(12):
        a = math.radians(i * 30)
        b1, b2 = math.radians(i * 30 - 9), math.radians(i * 30 + 9)
        tip = 47 if i % 2 == 0 else 42
        p.Poly([(50 + 30 * math.cos(b1), 50 + 30 * math.sin(b1)),
                (50 + tip * math.cos(a), 50 + tip * math.sin(a)),
                (50 + 30 * math.cos(b2), 50 + 30 * math.sin(b2))],
               "#FFB703" if i % 2 == 0 else "#FFD23F", Darker("#FFB703", 0.3), 1.4)
    p.Circle(50, 50, 31, "#FFD60A", Darker("#FFB703", 0.3))
    p.Arc(40, 48, 4.5, 200, 340, INK, 2.0)
    p.Arc(60, 48, 4.5, 200, 340, INK, 2.0)
    p.Smile(50, 54, 8, 2.2)
    p.Cheeks(50, 58, 18, 4.2)


def Moon(p):
    for x, y, r in ((80, 20, 7), (86, 62, 5), (70, 84, 4)):
        p.Poly(RoundedStarPoints(x, y, r, 5, 0.5), YELLOW)
    p.Poly(_Crescent(44, 52, 38, 68, 38, 30), "#FFE66D", Darker("#FFC300", 0.3))
    p.Arc(22, 54, 4, 20, 160, INK, 1.8)
    p.Smile(26, 64, 5, 1.8)
    p.Dot(20, 70, 3.5, (255, 120, 150, 140))


def Star(p):
    p.Poly(RoundedStarPoints(50, 54, 44, 5, 0.5), "#FFD23F", Darker("#FFB703", 0.35))
    _HappyFace(p, 50, 54, 0.9, 9)


def Cloud(p):
    p.Blob([("c", 30, 58, 17), ("c", 50, 44, 23), ("c", 72, 54, 18), ("r", 14, 52, 88, 76, 12)],
           WHITE, "#9DB4D8", 2.2)
    _HappyFace(p, 50, 58, 0.9, 10)


def Rain(p):
    for x, y in ((28, 76), (50, 88), (72, 76), (40, 98), (62, 98)):
        if y < 96:
            p.Poly(_Drop(x, y, 5), "#4D96FF", Darker("#4D96FF", 0.4), 1.2)
    p.Blob([("c", 30, 42, 15), ("c", 50, 30, 20), ("c", 70, 40, 16), ("r", 14, 38, 86, 60, 11)],
           "#C7D6EE", "#7F95BA", 2.2)
    _HappyFace(p, 50, 44, 0.8, 10)


def Rainbow(p):
    layer = p.Layer()
    colors = ("#FF4D5E", "#FF9F1C", "#FFD23F", "#6CCB5F", "#4D96FF", "#9B6BDF")
    for i, c in enumerate(colors):
        layer.Pie(50, 72, 44 - i * 5.5, 180, 360, c)
    layer.Pie(50, 72, 44 - 6 * 5.5, 180, 360, (0, 0, 0, 0))
    layer.Rect(0, 72, 100, 100, (0, 0, 0, 0), False)
    layer.Flatten()
    for x in (16, 84):
        p.Blob([("c", x - 8, 74, 8), ("c", x + 2, 68, 10), ("c", x + 10, 75, 7),
                ("r", x - 14, 72, x + 16, 82, 5)], WHITE, "#9DB4D8", 1.8)


# --- playtime ---------------------------------------------------------------------------------

def Ball(p):
    colors = (RED, WHITE, BLUE, YELLOW, WHITE, GREEN)
    p.Circle(50, 52, 38, WHITE, INK, 2.2)
    for i, c in enumerate(colors):
        p.Pie(50, 52, 36.9, -90 + i * 60, -30 + i * 60, c)
    p.Circle(50, 52, 7, WHITE, "#B8BED0", 1.2)
    p.Shine(36, 36, 6, 9, 140)


def Balloon(p):
    red = "#FF4D6D"
    p.Curve((50, 76), (38, 88), (54, 99), "#8A8FA6", 1.4)
    p.Poly([(45, 80), (55, 80), (50, 72)], Darker(red, 0.2))
    p.Ellipse(50, 42, 28, 33, red)
    p.Shine(38, 30, 5, 9)
    p.Shine(36, 42, 1.8, 2.2)


def Kite(p):
    top, right, bottom, left, mid = (50, 6), (80, 40), (50, 82), (20, 40), (50, 40)
    p.Curve(bottom, (36, 92), (62, 99), "#8A8FA6", 1.3)
    for x, y, c in ((42, 90, RED), (54, 96, BLUE)):
        p.Poly([(x - 5, y - 3), (x + 5, y + 3), (x + 5, y - 3), (x - 5, y + 3)], c, False)
    p.Poly([top, left, mid], YELLOW, False)
    p.Poly([top, right, mid], RED, False)
    p.Poly([bottom, left, mid], BLUE, False)
    p.Poly([bottom, right, mid], GREEN, False)
    p.Poly([top, right, bottom, left], None, INK, 2.0)
    p.Line([top, bottom], INK, 1.2)
    p.Line([left, right], INK, 1.2)


def Drum(p):
    red = "#FF595E"
    for a, b in (((40, 32), (14, 10)), ((60, 32), (86, 10))):
        p.Line([a, b], "#C68B59", 3.2)
        p.Circle(b[0], b[1], 4, "#F6E0C0", "#8B5A2B", 1.2)
    p.Ellipse(50, 80, 31, 9, Darker(red, 0.25))
    p.Rect(19, 42, 81, 80, red, False)
    p.Line([(19, 42), (19, 80)], Darker(red, 0.45), 1.8)
    p.Line([(81, 42), (81, 80)], Darker(red, 0.45), 1.8)
    zig = []
    for i, x in enumerate(range(22, 80, 7)):
        zig.append((x, 48 if i % 2 == 0 else 76))
    p.Line(zig, WHITE, 1.6)
    p.Rect(19, 74, 81, 80, YELLOW, False)
    p.Ellipse(50, 42, 31, 9, "#FFF3D6", "#C9A86A")
    p.Ellipse(50, 42, 31, 9, None, YELLOW, 2.2)


def Blocks(p):
    for x0, y0, color, letter in ((12, 52, BLUE, "A"), (52, 52, RED, "B"), (32, 16, YELLOW, "C")):
        p.Rect(x0, y0, x0 + 36, y0 + 36, color, radius=6)
        p.Rect(x0 + 4, y0 + 4, x0 + 32, y0 + 32, Lighter(color, 0.25), False, radius=4)
        p.Text(x0 + 18, y0 + 19, letter, 26, WHITE, 1.6, Darker(color, 0.45))


def Bubbles(p):
    for x, y, r in ((40, 58, 28), (74, 32, 15), (76, 74, 12), (20, 24, 10), (18, 88, 6),
                    (56, 12, 6)):
        p.Circle(x, y, r, (190, 230, 255, 110), "#6FB6F0", max(1.2, r * 0.08))
        p.Arc(x, y, r * 0.7, 200, 260, WHITE, max(1.2, r * 0.12))
        p.Dot(x + r * 0.45, y + r * 0.45, r * 0.08, WHITE)


# --- shapes -----------------------------------------------------------------------------------

def Circle(p):
    p.Circle(50, 52, 40, "#FF5D73", w=2.6)
    _HappyFace(p, 50, 52, 1.1)


def Square(p):
    p.Rect(12, 14, 88, 90, "#4D96FF", w=2.6, radius=10)
    _HappyFace(p, 50, 52, 1.1)


def Triangle(p):
    pts = Bezier((50, 8), (50, 8), (92, 86), 2) + [(8, 86)]
    p.Poly(pts, "#6CCB5F", w=2.6)
    _HappyFace(p, 50, 64, 0.95)


def Heart(p):
    p.Poly(_Heart(50, 50, 2.6), "#FF6FA5", w=2.6)
    _HappyFace(p, 50, 46, 1.0)


def Diamond(p):
    p.Poly([(50, 6), (86, 50), (50, 94), (14, 50)], "#9B6BDF", w=2.6)
    p.Poly([(50, 14), (60, 30), (50, 34), (40, 30)], (255, 255, 255, 90), False)
    _HappyFace(p, 50, 50, 0.95)


def Oval(p):
    p.Ellipse(50, 52, 30, 42, "#FF9F1C", w=2.6)
    _HappyFace(p, 50, 50, 0.95, 8)


PICTURES = {f.__name__.lower(): f for f in (
    Cat, Dog, Fish, Bird, Duck, Pig, Frog, Bear,
    Apple, Banana, Cherry, Grapes, Orange, Pear, Strawberry, Watermelon,
    Car, Bus, Boat, Train, Plane, Rocket, Bike,
    Sun, Moon, Star, Cloud, Rain, Rainbow,
    Ball, Balloon, Kite, Drum, Blocks, Bubbles,
    Circle, Square, Triangle, Heart, Diamond, Oval)}


def DrawPicture(name, pen):
    PICTURES[name](pen)
