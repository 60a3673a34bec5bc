# SPDX-License-Identifier: Apache-2.0
"""Tests of the content generator: the authored-file checks, the atlas packer and one small run.

    /usr/bin/python3 -m unittest discover -s content/tests
"""

import array
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CONTENT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(CONTENT))

from PIL import Image  # noqa: E402

from contentgen import atlas, audio, texts  # noqa: E402
from contentgen.errors import ContentError  # noqa: E402

HEADER = "Key,English,Korean,Indonesian\n"


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="contentgen-test-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def Write(self, name, text):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        return path


class LocalizationTest(TempDirTest):
    def test_reading_rules(self):
        cases = [
            ('K,"a, b",x,y\n', "a, b"),
            ('K,"first\nsecond",x,y\n', "first\nsecond"),
            ("K,a[comma] b[newline]c,x,y\n", "a, b\nc"),
            ('K,"up[Newline]down",x,y\n', "up\ndown"),
            ("K,  padded  ,x,y\r\n", "padded"),
            ('K,"same",x,y\nL,"same",x,y\n', "same"),
        ]
        for body, english in cases:
            with self.subTest(body=body):
                tables = texts.ParseLocalization(self.Write("t.csv", HEADER + body))
                self.assertEqual(tables["English"]["K"], english)
                self.assertEqual(tables["Indonesian"]["K"], "y")

    def test_rejects_what_the_app_would_misread(self):
        cases = [
            ('K,"",x,y\n', "empty quoted"),
            ('K,"open,x,y\n', "never closed"),
            ("K,a,b\n", "has 2 texts"),
            # Outside a quoted span the capital marker ends the row, leaving a short one.
            ("K,a[Newline]b,x,y\n", "has 1 texts"),
            ("K,a,x,y\nK,b,x,y\n", "occurs twice"),
            ("K,a,,y\n", "empty Korean"),
        ]
        for body, problem in cases:
            with self.subTest(body=body):
                path = self.Write("bad.csv", HEADER + body)
                with self.assertRaises(ContentError) as caught:
                    texts.ParseLocalization(path)
                self.assertIn(problem, str(caught.exception))
                self.assertIn("bad.csv", str(caught.exception))
        for header in ("Key,English,Korean\n", "Id,English,Korean,Indonesian\n"):
            with self.subTest(header=header):
                with self.assertRaisesRegex(ContentError, "header"):
                    texts.ParseLocalization(self.Write("h.csv", header + "K,a,b,c\n"))
        bom = self.dir / "bom.csv"
        bom.write_bytes(b"\xef\xbb\xbf" + (HEADER + "K,a,b,c\n").encode())
        with self.assertRaisesRegex(ContentError, "byte-order mark"):
            texts.ParseLocalization(bom)

    def test_merging_files(self):
        a = self.Write("a.csv", HEADER + "".join(f"{k},t,t,t\n" for k in texts.REQUIRED_KEYS))
        b = self.Write("b.csv", HEADER + "Extra,e,e,e\n")
        merged = texts.CheckLocalization([a, b])
        self.assertEqual(merged["Korean"]["Extra"], "e")
        dup = self.Write("c.csv", HEADER + "Popup.OK,o,o,o\n")
        with self.assertRaisesRegex(ContentError, "c.csv.*also in a.csv"):
            texts.CheckLocalization([a, dup])
        with self.assertRaisesRegex(ContentError, "'Notice.Title' is in no file"):
            texts.CheckLocalization([self.Write("d.csv", HEADER + "Other,o,o,o\n")])

    def test_shipped_files(self):
        paths = sorted((CONTENT / "localization").glob("*.csv"))
        merged = texts.CheckLocalization(paths)
        self.assertEqual(merged["English"]["Lobby.Title"], "Sound Cards")
        raw = "".join(p.read_text(encoding="utf-8") for p in paths)
        # The shipped files exercise both quoted forms the reader supports.
        spans = raw.split('"')[1::2]
        self.assertTrue(any("," in s for s in spans))
        self.assertTrue(any("\n" in s for s in spans))
        for lang in texts.LANGUAGES:
            self.assertEqual(set(merged[lang]), set(merged["English"]))


class PacksTest(TempDirTest):
    def test_shipped_packs(self):
        packs = texts.LoadPacks(CONTENT / "packs.toml", CONTENT / "art.toml")
        self.assertGreaterEqual(len(packs), 5)
        prefixes = {p.number: p.prefix for p in packs}
        self.assertEqual((prefixes[2], prefixes[4], prefixes[5]), ("", "pack4_", "pack5_"))
        for pack in packs:
            self.assertTrue(6 <= len(pack.cards) <= 10, pack.title)
        self.assertNotEqual([c.no for c in packs[1].cards], sorted(c.no for c in packs[1].cards))
        # Every drawn file has a place of its own in the staging sources.
        files = [f for p in packs for f in (p.picture, p.background)]
        files += [f for p in packs for c in p.cards for f in (c.front, c.back, c.clip, c.sound)]
        self.assertEqual(len(files), len(set(files)))

    def test_video_names(self):
        packs = {p.number: p for p in texts.LoadPacks(CONTENT / "packs.toml", CONTENT / "art.toml")}
        plain = next(c for c in packs[2].cards if c.no == 3)
        four = next(c for c in packs[4].cards if c.no == 3)
        self.assertEqual((plain.videoName, four.videoName), ("video_03.mp4", "pack4_video_03.mp4"))

    def _Write(self, pack=None, card=None, art=None):
        p = {"number": "1", "prefix": '"p1_"', "title": '{ en = "T", ko = "T", id = "T" }',
             "picture": '"packs/a.png"', "background": '"packs/b.png"'}
        c = {"number": "1", "word": '{ en = "Cat", ko = "C", id = "C" }',
             "front": '"cards/f.png"', "back": '"cards/b.png"', "clip": '"clips/c.mp4"',
             "sound": '"sounds/s.wav"'}
        a = {"colour": '"#112233"', "back": '"#445566"', "scene": '"meadow"', "theme": '"cat"'}
        for table, changes in ((p, pack), (c, card), (a, art)):
            for key, value in (changes or {}).items():
                if value is None:
                    table.pop(key, None)
                else:
                    table[key] = value
        body = lambda t: "".join(f"{k} = {v}\n" for k, v in t.items())
        manifest = self.Write("packs.toml", f"[[pack]]\n{body(p)}\n[[pack.card]]\n{body(c)}")
        art = self.Write("art.toml", f"[pack.1]\n{body(a)}")
        return manifest, art

    def test_rejects_what_cannot_be_drawn(self):
        cases = [
            ({"card": {"word": '{ en = "Zebra" }'}}, "no picture named 'zebra'"),
            ({"art": {"colour": '"red"'}}, "not a #rrggbb colour"),
            ({"art": {"scene": '"moon"'}}, "unknown scene"),
            ({"art": {"theme": '"zebra"'}}, "unknown theme picture"),
            ({"card": {"word": '{ en = " Cat" }'}}, "bad English word"),
            ({"card": {"clip": None}}, "clip = \"FILE\""),
            ({"pack": {"background": '"../outside.png"'}}, "inside the staging sources"),
            ({"pack": {"number": "2"}}, "no [pack.2]"),
            ({"pack": {"prefix": '"pack 1"'}}, "bad prefix"),
        ]
        for changes, problem in cases:
            with self.subTest(problem=problem):
                manifest, art = self._Write(**changes)
                with self.assertRaises(ContentError) as caught:
                    texts.LoadPacks(manifest, art)
                self.assertIn(problem, str(caught.exception))
        with self.assertRaisesRegex(ContentError, "cannot read"):
            texts.LoadPacks(self.Write("packs.toml", "[[pack]"), CONTENT / "art.toml")
        manifest, art = self._Write(card={"word": '{ en = "Cat" }'})
        self.assertEqual(texts.LoadPacks(manifest, art)[0].cards[0].picture, "cat")
        manifest, art = self._Write(card={"word": '{ en = "Kitty" }'},
                                    art={"pictures": '{ 1 = "cat" }'})
        self.assertEqual(texts.LoadPacks(manifest, art)[0].cards[0].picture, "cat")


class AtlasTest(unittest.TestCase):
    def test_packing(self):
        rnd = random.Random(3)
        sprites = []
        for i in range(60):
            w, h = rnd.randint(1, 700), rnd.randint(1, 600)
            img = Image.new("RGBA", (w, h), (rnd.randrange(256), i, 7, 255))
            img.putpixel((0, 0), (1, 2, 3, 255))
            sprites.append((f"s{i}", img))
        pages, placed = atlas.Pack(sprites)
        self.assertEqual(list(placed), [n for n, _ in sprites])
        self.assertGreater(len(pages), 1)
        for page in pages:
            self.assertLessEqual(max(page.size), atlas.kMaxPage)
        rects = {}
        for name, img in sprites:
            p, x, y, w, h = placed[name]
            self.assertEqual((w, h), img.size)
            page = pages[p]
            self.assertTrue(x >= 1 and y >= 1 and x + w < page.width and y + h < page.height)
            self.assertEqual(page.crop((x, y, x + w, y + h)).tobytes(), img.tobytes())
            # The copied border repeats the sprite's own edge.
            self.assertEqual(page.getpixel((x - 1, y - 1)), (1, 2, 3, 255))
            self.assertEqual(page.getpixel((x + w, y + h)), img.getpixel((w - 1, h - 1)))
            mx, my = w // 2, h // 2
            self.assertEqual(page.getpixel((x + mx, y - 1)), img.getpixel((mx, 0)))
            self.assertEqual(page.getpixel((x + mx, y + h)), img.getpixel((mx, h - 1)))
            self.assertEqual(page.getpixel((x - 1, y + my)), img.getpixel((0, my)))
            self.assertEqual(page.getpixel((x + w, y + my)), img.getpixel((w - 1, my)))
            for q, (qx, qy, qw, qh) in rects.get(p, {}).items():
                apart = x + w + 1 < qx or qx + qw + 1 < x or y + h + 1 < qy or qy + qh + 1 < y
                self.assertTrue(apart, f"{name} overlaps {q}")
            rects.setdefault(p, {})[name] = (x, y, w, h)
        manifest = atlas.Manifest("Cards", len(pages), placed)
        self.assertEqual(manifest["pages"][0], "Cards_0.png")
        self.assertEqual(manifest["sprites"]["s0"]["w"], sprites[0][1].width)

    def test_rejects(self):
        with self.assertRaisesRegex(ContentError, "larger than"):
            atlas.Pack([("big", Image.new("RGBA", (2047, 10)))])
        with self.assertRaisesRegex(ContentError, "used twice"):
            atlas.Pack([("a", Image.new("RGBA", (4, 4))), ("a", Image.new("RGBA", (4, 4)))])


def _Probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "format=duration:stream=codec_type,codec_name,profile,width,height,"
                          "pix_fmt,r_frame_rate,sample_rate,channels", "-of", "json", str(path)],
                         capture_output=True, text=True, check=True).stdout
    doc = json.loads(out)
    streams = {s["codec_type"]: s for s in doc["streams"]}
    return float(doc["format"]["duration"]), streams.get("video"), streams.get("audio")


@unittest.skipUnless(shutil.which("ffmpeg") and shutil.which("ffprobe") and
                     shutil.which("espeak-ng"), "needs ffmpeg, ffprobe and espeak-ng")
class GenerateTest(TempDirTest):
    """One small pack staged end to end (a few seconds)."""

    def _Source(self):
        src = self.dir / "src"
        self.Write("src/packs.toml", """
[[pack]]
number = 1
prefix = ""
title = { en = "Tiny", ko = "T", id = "T" }
picture = "p/cell.png"
background = "p/bg.png"

[[pack.card]]
number = 2
word = { en = "Dog", ko = "D", id = "D" }
front = "c/dog.png"
back = "c/dog_back.png"
clip = "v/dog.mp4"
sound = "s/dog.wav"

[[pack.card]]
number = 1
word = { en = "Cat", ko = "C", id = "C" }
front = "c/cat.png"
back = "c/cat_back.png"
clip = "v/cat.mp4"
sound = "s/cat.wav"
""")
        self.Write("src/art.toml", '[pack.1]\ncolour = "#FF9F1C"\nback = "#4CC9F0"\n'
                                   'scene = "meadow"\ntheme = "cat"\n')
        shutil.copytree(CONTENT / "localization", src / "localization")
        shutil.copyfile(CONTENT / "remote_config.json", src / "remote_config.json")
        shutil.copytree(CONTENT / "layouts", src / "layouts")
        return src

    def _Run(self, mode, out, env=None, extra=()):
        return subprocess.run([sys.executable, str(CONTENT / "generate.py"), mode, str(out),
                               "--source", str(self._Source()), "--jobs", "4", "--quiet",
                               *extra], capture_output=True, text=True, env=env)

    def test_small_stage(self):
        stage = self.dir / "stage"
        run = self._Run("--stage", stage)
        self.assertEqual(run.returncode, 0, run.stderr)
        sources = stage / "sources"
        for rel, size in (("p/cell.png", (440, 560)), ("p/bg.png", (960, 540)),
                          ("c/cat.png", (400, 520)), ("c/dog_back.png", (400, 520))):
            with Image.open(sources / rel) as img:
                self.assertEqual(img.size, size, rel)
        self.assertEqual(sorted(p.name for p in (sources / "s").iterdir()), ["cat.wav", "dog.wav"])
        duration, video, sound = _Probe(sources / "v" / "dog.mp4")
        self.assertAlmostEqual(duration, 4.0, delta=0.1)
        self.assertEqual((video["codec_name"], video["profile"], video["width"],
                          video["height"], video["pix_fmt"], video["r_frame_rate"]),
                         ("h264", "Constrained Baseline", 640, 360, "yuv420p", "30/1"))
        self.assertEqual((sound["codec_name"], sound["sample_rate"], sound["channels"]),
                         ("aac", "44100", 2))

        interface = stage / "interface"
        doc = json.loads((interface / "Images" / "UI.json").read_text())
        sizes = []
        for page in doc["pages"]:
            with Image.open(interface / "Images" / page) as img:
                sizes.append(img.size)
        for name, s in doc["sprites"].items():
            w, h = sizes[s["page"]]
            self.assertTrue(s["x"] + s["w"] <= w and s["y"] + s["h"] <= h, name)
        for name in ("button_play", "toy_ko", "toy_other", "white", "progress_car"):
            self.assertIn(name, doc["sprites"])
        self.assertEqual(sorted(p.name for p in (interface / "Sounds").iterdir()),
                         ["bgm.ogg", "dock.wav", "flip.wav", "sound_win2.wav", "undock.wav"])
        self._CheckMusic(interface / "Sounds" / "bgm.ogg")
        self.assertEqual(sorted(p.name for p in (interface / "Localization").iterdir()),
                         sorted(p.name for p in (CONTENT / "localization").glob("*.csv")))
        self.assertFalse((interface / "Catalogue.json").exists())
        for layout in ("lobby.json", "deck.json", "dialogs.json", "tablet/deck.json"):
            self.assertEqual((interface / "Layouts" / layout).read_text(),
                             (CONTENT / "layouts" / layout).read_text(), layout)
        duration, video, sound = _Probe(interface / "Splash" / "splash.mp4")
        self.assertTrue(2.5 <= duration <= 3.0)
        self.assertEqual((video["width"], video["height"], video["pix_fmt"]), (1280, 720, "yuv420p"))
        self.assertEqual(sound["codec_name"], "aac")
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith(".")], [])

    def _CheckMusic(self, path):
        """The compressed music decodes to the synthesiser's loop: every sample of it, in place
        (a shifted or padded loop would click at its seam), with only the codec's faint noise."""
        raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", str(path),
                              "-f", "s16le", "-ac", "1", "-ar", "44100", "-"],
                             capture_output=True, check=True).stdout
        decoded = array.array("h", raw)
        made = audio.Bgm()
        self.assertEqual(len(decoded), len(made))
        signal = sum(v * v for v in made)
        noise = sum((v - d / 32767) ** 2 for v, d in zip(made, decoded))
        self.assertGreater(10 * math.log10(signal / noise), 30, "signal-to-noise ratio in dB")

    def test_broken_layout_stops_the_build_naming_it(self):
        src = self._Source()
        (src / "layouts" / "tablet" / "deck.json").write_text('{"changes": [', encoding="utf-8")
        run = subprocess.run([sys.executable, str(CONTENT / "generate.py"), "--stage",
                              str(self.dir / "stage"), "--source", str(src), "--quiet"],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn(str(src / "layouts" / "tablet" / "deck.json"), run.stderr)
        self.assertFalse((self.dir / "stage").exists())

    def test_failure_keeps_the_previous_stage(self):
        stage = self.dir / "stage"
        self.Write("stage/interface/RemoteConfig.json", "previous")
        env = dict(os.environ, PATH=str(self.dir / "no-tools"))
        run = self._Run("--stage", stage, env)
        self.assertEqual(run.returncode, 1)
        self.assertIn("ffmpeg command is missing", run.stderr)
        self.assertEqual((stage / "interface" / "RemoteConfig.json").read_text(), "previous")
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith(".")], [])

    @unittest.skipUnless((CONTENT.parent / "build" / "soundcards-pack").exists(),
                         "needs the built soundcards-pack")
    def test_out_builds_the_packs_with_soundcards_pack(self):
        out = self.dir / "out"
        run = self._Run("--out", out)
        self.assertEqual(run.returncode, 0, run.stderr)
        items = json.loads((out / "Catalogue.json").read_text())["m_Items"]
        self.assertEqual([(i["no"], i["word"], i["prefix"]) for i in items],
                         [(2, "Dog", ""), (1, "Cat", "")])
        sprites = json.loads((out / "Images" / "Cards.json").read_text())["sprites"]
        self.assertEqual(set(sprites), {"card_pack1", "soundcard_bg_pack1", "lumo_card_1",
                                        "lumo_card_1_back", "lumo_card_2", "lumo_card_2_back"})
        self.assertTrue((out / "Sounds" / "Word_02.wav").is_file())
        self.assertTrue((out / "bucket" / "premiums" / "video_01.mp4").is_file())
        self.assertEqual([p.name for p in self.dir.iterdir() if p.name.startswith(".")], [])


if __name__ == "__main__":
    unittest.main()
