# SPDX-License-Identifier: Apache-2.0
"""The screen measures on small made-up frames: each fault they exist to catch, and its mend."""

import json
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import screen_measures as measures  # noqa: E402

W, H = 240, 120
YELLOW, WHITE, BROWN, CREAM = (255, 210, 63), (255, 255, 255), (90, 50, 10), (255, 253, 245)


def Rect(x, y, w, h):
    return {"x": x, "y": y, "w": w, "h": h}


def Part(path, kind, rect, **extra):
    return dict({"path": path, "kind": kind, "rect": rect, "alpha": 1.0}, **extra)


def Measure(frame, bare, parts, clip=None):
    """The failures of one made-up screen, by measure."""
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        Image.fromarray(frame.astype(np.uint8)).save(folder / "s.png")
        Image.fromarray(bare.astype(np.uint8)).save(folder / "s.notext.png")
        if clip is not None:
            Image.fromarray(clip.astype(np.uint8)).save(folder / "s.clip.png")
        description = {"window": [W, H], "safeArea": Rect(0, 0, W, H), "parts": parts}
        (folder / "s.json").write_text(json.dumps(description))
        failures, _ = measures.MeasureScreen(measures.Screen(folder, "s"))
    return [measure for measure, _ in failures]


def Filled(colour):
    return np.tile(np.array(colour, dtype=np.int16), (H, W, 1))


class ContrastTest(unittest.TestCase):
    def Label(self, fill, ring, units, outline):
        """A 'glyph' (a bar) in `fill` on a yellow button, ringed with `ring` when given."""
        bare = Filled(YELLOW)
        frame = bare.copy()
        if ring:
            frame[46:74, 76:164] = ring
        frame[50:70, 80:160] = fill
        button = Part("Canvas/button", "image", Rect(0, 0, W, H), sprite="button_yes")
        text = Part("Canvas/button/label", "text", Rect(70, 40, 100, 40), text="Start",
                    fontUnits=units, bold=True, outline=outline)
        return Measure(frame, bare, [button, text])

    def testWhiteOnYellowFailsAndARingedOrDarkLabelPasses(self):
        cases = [
            # fill, ring, units, outline: failing measures
            (WHITE, None, 64, 0, ["contrast"]),  # large, still 1.4:1
            (WHITE, BROWN, 47, 4, []),  # ringed: 8:1 between fill and ring
            (BROWN, None, 47, 0, []),  # dark on yellow by its colour
            ((200, 140, 30), None, 47, 0, ["contrast"]),  # 2:1 is not enough
        ]
        for fill, ring, units, outline, failing in cases:
            with self.subTest(fill=fill, ring=ring):
                self.assertEqual(self.Label(fill, ring, units, outline), failing)

    def testLargeTextNeedsThreeToOne(self):
        # (150, 100, 0) on yellow is 3.5:1: enough for a 60-unit bold label (large), not for a
        # 50-unit one, which needs 4.5:1.
        for units, failing in ((60, []), (50, ["contrast"])):
            with self.subTest(units=units):
                self.assertEqual(self.Label((150, 100, 0), None, units, 0), failing)


class ClipAndCoverTest(unittest.TestCase):
    def testAStarOverTheClipIsCaughtByItsPixelsAndItsRectangle(self):
        clip = Filled((0, 0, 0))
        clip[20:100, 40:200] = (40, 160, 220)
        frame = Filled(CREAM)
        frame[20:100, 40:200] = (40, 160, 220)
        movie = Part("Canvas/PlayerMode/movie/movieImage", "rawImage", Rect(40, 20, 160, 80),
                     texture=[160, 80], source=Rect(0, 0, 160, 80))
        self.assertEqual(Measure(frame, frame, [movie], clip), [])
        frame[10:40, 60:90] = YELLOW  # a star over the clip's corner
        star = Part("Canvas/PlayerMode/StarContainer/row/star1", "image", Rect(60, 10, 30, 30),
                    sprite="star")
        self.assertEqual(sorted(Measure(frame, frame, [movie, star], clip)), ["clip", "covered"])


if __name__ == "__main__":
    unittest.main()
