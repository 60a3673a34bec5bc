# SPDX-License-Identifier: Apache-2.0
"""Sprite atlas packer: shelf packing onto PNG pages of at most 2048x2048.

The manifest maps each sprite name to its page and its rectangle, x and y from the page's
top-left corner in pixels. Every sprite gets a one-pixel border copied from its own edge (inside
the padding), so bilinear sampling at the edge never mixes in a neighbour.
"""

from PIL import Image

from .errors import ContentError

kMaxPage = 2048
kPad = 2


def Pack(sprites, maxPage=kMaxPage):
    """sprites: list of (name, image) in a fixed order. Returns (pages, placements).

    placements: {name: (page, x, y, w, h)} in the order given. Taller sprites are placed first
    so the shelves stay tight; ties keep the given order, so the result is deterministic.
    """
    names = set()
    for name, img in sprites:
        if name in names:
            raise ContentError(f"atlas: the sprite name {name} is used twice")
        names.add(name)
        if img.width + 2 * kPad > maxPage or img.height + 2 * kPad > maxPage:
            raise ContentError(f"atlas: sprite {name} ({img.width}x{img.height}) is larger "
                               f"than a {maxPage}x{maxPage} page")
    order = sorted(range(len(sprites)), key=lambda i: (-sprites[i][1].height, i))
    pages = []  # each: [used width, used height, [(index, x, y)]]
    page = None
    x = y = shelf = 0
    for i in order:
        img = sprites[i][1]
        w, h = img.width + 2 * kPad, img.height + 2 * kPad
        if page is not None and x + w > maxPage:
            x, y, shelf = 0, y + shelf, 0
        if page is None or y + h > maxPage:
            page = [0, 0, []]
            pages.append(page)
            x = y = shelf = 0
        page[2].append((i, x + kPad, y + kPad))
        x += w
        shelf = max(shelf, h)
        page[0] = max(page[0], x)
        page[1] = max(page[1], y + shelf)
    images = []
    placements = {}
    for p, (usedW, usedH, items) in enumerate(pages):
        canvas = Image.new("RGBA", (_Round4(usedW), _Round4(usedH)), (0, 0, 0, 0))
        for i, sx, sy in items:
            name, img = sprites[i]
            _Blit(canvas, img.convert("RGBA"), sx, sy)
            placements[name] = (p, sx, sy, img.width, img.height)
        images.append(canvas)
    ordered = {name: placements[name] for name, _ in sprites}
    return images, ordered


def _Round4(v):
    return (v + 3) // 4 * 4


def _Blit(canvas, img, x, y):
    w, h = img.size
    canvas.paste(img.crop((0, 0, w, 1)), (x, y - 1))
    canvas.paste(img.crop((0, h - 1, w, h)), (x, y + h))
    canvas.paste(img.crop((0, 0, 1, h)), (x - 1, y))
    canvas.paste(img.crop((w - 1, 0, w, h)), (x + w, y))
    for cx, cy, px, py in ((0, 0, x - 1, y - 1), (w - 1, 0, x + w, y - 1),
                           (0, h - 1, x - 1, y + h), (w - 1, h - 1, x + w, y + h)):
        canvas.putpixel((px, py), img.getpixel((cx, cy)))
    canvas.paste(img, (x, y))


def Manifest(stem, pageCount, placements):
    return {
        "pages": [f"{stem}_{i}.png" for i in range(pageCount)],
        "sprites": {name: {"page": p, "x": x, "y": y, "w": w, "h": h}
                    for name, (p, x, y, w, h) in placements.items()},
    }
