#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Measures every screen of scripts/screens.txt at several window sizes and languages.

  scripts/screen_measures.py --bin build/soundcards --content build/content --out DIR
                             [--only SIZE[:LANG]] [--jobs N] [--keep]

Each screen is photographed three ways in one moment (the frame, the frame without its texts, the
clip's own pixels) and described (what each part draws, and where: `describe` in
docs/AUTOMATION.md). The measures:

  contrast   every text that is not behind a dialog's or an overlay's dim reaches 4.5:1 against
             what is behind it, 3:1 when it is large, through its colour or its outline. The text's
             pixels are those that differ with and without the texts; its colours are their
             darkest and lightest, its surround the pixels just around it. Large is 18 pt, or
             14 pt bold: the reference layout's 1080 units of height are shown about 360 CSS
             pixels tall on the smallest phone, so 1 unit is 1/3 px, 18 pt (24 px) is 72 units
             and 14 pt (18.7 px) is 56 units.
  badges     the number badge drawn in each pack picture, 4.5:1 (it is 38 units high).
  clip       the clip's rectangle shows the clip's own pixels (nothing drawn over it).
  score      the score's box (where any score, "100" too, is fitted) lies on the star's face.
  covered    nothing is drawn over what the child watches or touches (cards, stars, buttons, the
             clip and its frame, the loading panel, the word, the score, titles), apart from the
             clip over the loading panel it replaces.
  safe area  every part but backgrounds, dims, glows, particles and the carousels' rows lies
             inside the safe area.
  centred    the middle pack, the title, the start button, the dock, the clip, the score and the
             dialogs line up on the window's centre (with a notch on one side too: the pinned
             screens take the larger inset on both sides).
  bands      a dialog's title lies inside its panel's title band.
  stacking   of dialogs opened one over another, only the top one's controls show.
  splash     the splash clip keeps its shape and fills the window.

Window sizes: 1920x1080, 2340x1080 with a notch (--safe-area 132,0,2184,1080), 2048x1536,
1280x800 and 1366x768 (the 4:3 one reads the tablet layouts), each in English, Korean and
Indonesian. Prints one line per failure and a summary; exits 1 when anything fails.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
from PIL import Image

HERE = Path(__file__).resolve().parent

SIZES = [
    ("1920x1080", None),
    ("2340x1080", "132,0,2184,1080"),
    ("2048x1536", None),
    ("1280x800", None),
    ("1366x768", None),
]
LANGS = ["en", "ko", "id"]
SEED = "7"

LARGE_UNITS, LARGE_BOLD_UNITS = 72, 56


# --- Running the screens -------------------------------------------------------------------------

def MeasureScript(script):
    """The screens script with, after each screenshot, the same moment without texts, the clip's
    own pixels and the frame's description."""
    out, main = [], False
    for line in script.read_text().splitlines():
        out.append(line)
        main = main or "Scene loaded: MainScene" in line  # the clip's player exists from here
        words = line.split()
        if len(words) == 2 and words[0] == "screenshot" and words[1].endswith(".png"):
            name = words[1][:-4]
            out += [f"screenshot {name}.notext.png no-text", f"describe {name}.json"]
            if main:
                out.append(f"screenshot {name}.clip.png only AdjustVideo.movieImage")
    return "\n".join(out) + "\n"


def Shoot(binary, content, out, window, safeArea, lang):
    out.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    for script, extra in (("screens.txt", ["--mic-wav", str(content / "Sounds" / "bgm.wav")]),
                          ("screens_update.txt", ["--app-version", "0.0.1"])):
        data = Path(tempfile.mkdtemp(prefix="data-", dir=out))
        clip = content / "bucket" / "videos" / "pack1_video_01.mp4"
        shutil.copyfile(clip, data / clip.name)
        measured = out / ("measure_" + script)
        measured.write_text(MeasureScript(HERE / script))
        args = [str(binary), "--headless", "--script", str(measured), "--content", str(content),
                "--data-dir", str(data), "--window", window, "--lang", lang, "--seed", SEED]
        if safeArea:
            args += ["--safe-area", safeArea]
        run = subprocess.run(args + extra, cwd=out, env=env, capture_output=True, text=True,
                             timeout=600)
        shutil.rmtree(data)
        if run.returncode != 0:
            raise RuntimeError(f"{script} at {window} in {lang} failed ({run.returncode}):\n"
                               f"{run.stdout[-1500:]}{run.stderr[-1500:]}")


# --- Pixels ----------------------------------------------------------------------------------------

def Load(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int16)


_LINEAR = np.array([(c / 255) / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4
                    for c in range(256)])


def Luminance(pixels):
    """WCAG relative luminance of an (..., 3) array of sRGB bytes."""
    lin = _LINEAR[pixels.astype(np.intp)]
    return lin[..., 0] * 0.2126 + lin[..., 1] * 0.7152 + lin[..., 2] * 0.0722


def Ratio(a, b):
    hi, lo = max(a, b), min(a, b)
    return (hi + 0.05) / (lo + 0.05)


def Dilate(mask, r):
    out = mask.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            out |= np.roll(np.roll(mask, dy, 0), dx, 1)
    return out


def Box(rect, shape, grow=0):
    """The integer box (x0, y0, x1, y1) of a description rectangle, grown and clipped."""
    h, w = shape[:2]
    x0 = max(0, int(np.floor(rect["x"])) - grow)
    y0 = max(0, int(np.floor(rect["y"])) - grow)
    x1 = min(w, int(np.ceil(rect["x"] + rect["w"])) + grow)
    y1 = min(h, int(np.ceil(rect["y"] + rect["h"])) + grow)
    return x0, y0, x1, y1


def Intersection(a, b):
    x0, y0 = max(a["x"], b["x"]), max(a["y"], b["y"])
    x1 = min(a["x"] + a["w"], b["x"] + b["w"])
    y1 = min(a["y"] + a["h"], b["y"] + b["h"])
    return max(0.0, x1 - x0) * max(0.0, y1 - y0)


def Shrunk(rect, fraction, most=16):
    """The rectangle with `fraction` of its width and height (at most `most` pixels) taken off
    each side: round and star-shaped sprites fill little of their corners."""
    dx, dy = min(most, rect["w"] * fraction), min(most, rect["h"] * fraction)
    return {"x": rect["x"] + dx, "y": rect["y"] + dy, "w": rect["w"] - 2 * dx,
            "h": rect["h"] - 2 * dy}


# --- The parts of a frame --------------------------------------------------------------------------

def Name(part):
    return part["path"].rsplit("/", 1)[-1]


def Parent(part):
    return part["path"].rsplit("/", 1)[0]


def IsOverlay(part, window):
    """A dim or a backdrop: a plain colour over (nearly) the whole window."""
    w, h = window
    r = part["rect"]
    return (part["kind"] == "image" and "sprite" not in part and part["alpha"] >= 0.2 and
            r["w"] * r["h"] >= 0.9 * w * h)


def BehindOverlay(parts, index, window):
    return any(IsOverlay(p, window) for p in parts[index + 1:])


WATCHED = ("/image", "/star0", "/star1", "/star2", "/star3", "/star4", "/jellyStar", "/frame",
           "/movieImage", "loadingIndicator/panel", "/wordText", "/scoreStar", "/Title",
           "/micImage", "/dock", "/label")


def IsWatched(part):
    name = Name(part)
    return (part["path"].endswith(WATCHED) or name.startswith("button") or
            name.startswith("obj_optionbtn"))


# Parts that may lie over others: hints and effects, not content.
def MayCover(part):
    name = Name(part)
    return not (name in ("hand", "effectImage") or "particleEffect" in part["path"] or
                "/light" in part["path"])


def IsExemptFromSafeArea(part, window):
    path, name = part["path"], Name(part)
    return (IsOverlay(part, window) or "sprite" not in part and part["kind"] == "image" and
            part["alpha"] < 0.05 or name in ("backgroundImage", "base", "background", "dim") or
            "/scroller/" in path or "particleEffect" in path or name.startswith("light") or
            name == "effectImage" or path.startswith("SplashCanvas"))


# --- Measures ----------------------------------------------------------------------------------------

class Screen:
    def __init__(self, folder, name):
        self.name = name
        self.frame = Load(folder / f"{name}.png")
        self.bare = Load(folder / f"{name}.notext.png")
        clip = folder / f"{name}.clip.png"
        self.clip = Load(clip) if clip.exists() else None
        self.description = json.loads((folder / f"{name}.json").read_text())
        self.parts = self.description["parts"]
        self.window = tuple(self.description["window"])
        self.diff = np.abs(self.frame - self.bare).max(axis=2)
        self.lum = Luminance(self.frame)
        self.contrasts = []  # (text, ratio, needed, how) of every text measured


def DrawnRect(screen, part):
    """Where a part shows: a text's glyphs (its quad may be as wide as its box), else its rect."""
    if part["kind"] != "text":
        return part["rect"]
    x0, y0, x1, y1 = Box(part["rect"], screen.frame.shape)
    ys, xs = np.nonzero(screen.diff[y0:y1, x0:x1] > 40)
    if ys.size == 0:
        return {"x": x0, "y": y0, "w": 0, "h": 0}
    return {"x": x0 + xs.min(), "y": y0 + ys.min(), "w": xs.max() - xs.min() + 1,
            "h": ys.max() - ys.min() + 1}


def TextContrast(screen, index):
    """(ratio, needed, detail) of the text part, or None when it shows no pixels of its own."""
    part = screen.parts[index]
    x0, y0, x1, y1 = Box(part["rect"], screen.frame.shape, grow=3)
    if x1 - x0 < 2 or y1 - y0 < 2:
        return None
    mask = screen.diff[y0:y1, x0:x1] > 40
    if mask.sum() < 30:
        return None
    lum = screen.lum[y0:y1, x0:x1]
    ring = Dilate(mask, 4) & ~Dilate(mask, 1)
    if ring.sum() < 10:
        return None
    text, around = lum[mask], lum[ring]
    dark, light = np.percentile(text, 2), np.percentile(text, 98)
    aroundDark, aroundLight = np.percentile(around, 5), np.percentile(around, 95)
    byColour = max(min(Ratio(t, aroundDark), Ratio(t, aroundLight)) for t in (dark, light))
    byOutline = Ratio(dark, light) if part.get("outline", 0) > 0 else 0
    units = part.get("fontUnits", 0)
    large = units >= LARGE_UNITS or (part.get("bold") and units >= LARGE_BOLD_UNITS)
    needed = 3.0 if large else 4.5
    how = "outline" if byOutline > byColour else "colour"
    return max(byColour, byOutline), needed, f"{units:.0f} units, by {how}"


def Band(screen, title):
    """The rows (y0, y1) of the title band of the panel behind `title`, or None."""
    panel = next((p for p in screen.parts if p["path"] == Parent(title) + "/panel"), None)
    if panel is None:
        return None
    x0, y0, x1, y1 = Box(panel["rect"], screen.frame.shape)
    column = screen.bare[y0:y1, (x0 + x1) // 2]
    band = np.all(np.abs(column - np.array([255, 241, 194])) <= 14, axis=1)
    rows = np.flatnonzero(band)
    if rows.size == 0:
        return None
    # The first run of band-coloured rows from the panel's top.
    end = rows[0]
    while end + 1 < band.size and band[end + 1]:
        end += 1
    return y0 + rows[0], y0 + end + 1


def MeasureScreen(screen):
    """The failures of one screen, as (measure, text) pairs, and the number of checks made."""
    failures, checks = [], 0
    parts, window = screen.parts, screen.window
    area = screen.description["safeArea"]
    for i, part in enumerate(parts):
        if part["alpha"] < 0.05:
            continue
        behind = BehindOverlay(parts, i, window)
        label = f"{part['path']}" + (f" \"{part['text']}\"" if part["kind"] == "text" else "")
        if part["kind"] == "text" and part["alpha"] >= 0.98 and not behind:
            measured = TextContrast(screen, i)
            if measured:
                checks += 1
                ratio, needed, detail = measured
                screen.contrasts.append((label, ratio, needed, detail))
                if ratio < needed:
                    failures.append(("contrast", f"{label}: {ratio:.2f}:1, needs {needed}:1 "
                                                 f"({detail})"))
            if Name(part) == "Title":
                band = Band(screen, part)
                if band:
                    checks += 1
                    x0, y0, x1, y1 = Box(part["rect"], screen.frame.shape, grow=3)
                    rows = np.flatnonzero((screen.diff[y0:y1, x0:x1] > 40).any(axis=1)) + y0
                    if rows.size and (rows[0] < band[0] - 1 or rows[-1] >= band[1] + 1):
                        failures.append(("bands", f"{label}: glyphs on rows {rows[0]}-{rows[-1]}"
                                                  f", band {band[0]}-{band[1] - 1}"))
        if part["kind"] == "text" and Name(part) == "scoreLabel" and "ScoreManager" in part["path"]:
            # Any score, "100" too, fits the label's box: the box lies on the star's face, clear
            # of its dark rim.
            checks += 1
            x0, y0, x1, y1 = Box(part["box"], screen.frame.shape)
            darkest = Luminance(screen.bare[y0:y1, x0:x1]).min()
            if darkest < 0.45:
                failures.append(("score", f"{label}: its box reaches past the star's face "
                                          f"(luminance {darkest:.2f} inside it)"))
        if (part["kind"] == "rawImage" and Name(part) == "movieImage" and part["alpha"] >= 0.999
                and screen.clip is not None):
            checks += 1
            x0, y0, x1, y1 = Box(Shrunk(part["rect"], 0.01, 2), screen.frame.shape)
            differ = np.abs(screen.frame[y0:y1, x0:x1] - screen.clip[y0:y1, x0:x1]).max(axis=2) > 6
            if differ.any():
                ys, xs = np.nonzero(differ)
                failures.append(("clip", f"{label}: {differ.sum()} pixels are not the clip's, "
                                         f"around ({x0 + xs.mean():.0f}, {y0 + ys.mean():.0f})"))
        if part["kind"] == "rawImage" and part["path"].startswith("SplashCanvas"):
            checks += 1
            src, r = part["source"], part["rect"]
            stretch = (src["w"] / src["h"]) / (r["w"] / r["h"])
            fills = r["x"] <= 0.5 and r["y"] <= 0.5 and r["w"] >= window[0] - 1 and \
                r["h"] >= window[1] - 1
            if abs(stretch - 1) > 0.01 or not fills:
                failures.append(("splash", f"{label}: drawn {stretch:.3f} times as wide as its "
                                           f"shape, fills the window: {fills}"))
        if part["path"].endswith("Pack/image") and not behind:
            r = part["rect"]
            if r["x"] >= 0 and r["x"] + r["w"] <= window[0]:
                checks += 1
                ratio = BadgeContrast(screen, r)
                if ratio < 4.5:
                    failures.append(("badges", f"{label}: number badge {ratio:.2f}:1, needs 4.5:1"))
        if not IsExemptFromSafeArea(part, window) and part["alpha"] >= 0.05:
            checks += 1
            r = part["rect"]
            if (r["x"] < area["x"] - 1 or r["y"] < area["y"] - 1 or
                    r["x"] + r["w"] > area["x"] + area["w"] + 1 or
                    r["y"] + r["h"] > area["y"] + area["h"] + 1):
                failures.append(("safe area", f"{label}: ({r['x']:.0f}, {r['y']:.0f}, "
                                              f"{r['w']:.0f}x{r['h']:.0f}) leaves the safe area"))
        if IsWatched(part) and not behind:
            checks += 1
            for later in parts[i + 1:]:
                if later["alpha"] < 0.05 or not MayCover(later) or IsOverlay(later, window):
                    continue
                if later["path"].startswith(Parent(part) + "/"):
                    continue  # the part's own siblings (a card's badge, a panel's texts)
                if Name(part) == "panel" and "/movie/" in later["path"]:
                    continue  # the clip replaces its loading panel
                shrink = 0.15 if "/light" in later["path"] else 0.1
                overlap = Intersection(Shrunk(DrawnRect(screen, part), 0.1),
                                       Shrunk(DrawnRect(screen, later), shrink))
                if overlap > 0:
                    failures.append(("covered", f"{label} is covered by {later['path']} "
                                                f"({overlap:.0f} px²)"))
                    break
    # What is centred lines up on the window's centre: the middle pack, the title and the start
    # button, the dock, the clip and its loading panel, the score, the dialogs.
    middle = [p for p in parts if p["path"].endswith("Pack/image") and p["alpha"] >= 0.05]
    if middle:
        middle = [min(middle, key=lambda p: abs(p["rect"]["x"] + p["rect"]["w"] / 2 -
                                               window[0] / 2))]
    for part in middle + [p for p in parts if p["path"].endswith(CENTRED) and p["alpha"] >= 0.05]:
        checks += 1
        r = part.get("box", part["rect"])
        off = r["x"] + r["w"] / 2 - window[0] / 2
        if abs(off) > 2:
            failures.append(("centred", f"{part['path']} is {off:+.0f} px off the window's centre"))

    # Dialogs that stack show one at a time: only one dialog's controls are drawn (a cross-fade
    # between two shows the outgoing one's at less than half).
    checks += 1
    dialogs = sorted({p["path"].split("/")[1] for p in parts
                      if p["path"].split("/")[1:2] and p["path"].split("/")[1] in DIALOGS and
                      Name(p).startswith("button") and p["alpha"] >= 0.5})
    if len(dialogs) > 1:
        failures.append(("stacking", f"the controls of {', '.join(dialogs)} show together"))
    return failures, checks


DIALOGS = ("SettingsPopup", "PremiumPopup", "DownloadPopup", "Popup")
CENTRED = ("LobbyMode/SafeArea/Title", "LobbyMode/SafeArea/buttonStart", "PlayerMode/Deck/dock",
           "PlayerMode/movie/frame", "PlayerMode/loadingIndicator/panel", "ScoreManager/scoreStar",
           "Popup/panel")


def BadgeContrast(screen, rect):
    """The contrast of the number in the pack picture's badge (a disc at (66, 66) of 440x560)."""
    cx = rect["x"] + rect["w"] * 66 / 440
    cy = rect["y"] + rect["h"] * 66 / 560
    radius = rect["w"] * 24 / 440
    h, w = screen.lum.shape
    ys, xs = np.mgrid[0:h, 0:w]
    inside = (xs - cx) ** 2 + (ys - cy) ** 2 <= radius ** 2
    lum = screen.lum[inside]
    return Ratio(np.percentile(lum, 2), np.percentile(lum, 90))


# --- Main ----------------------------------------------------------------------------------------------

def MeasureConfig(args, window, safeArea, lang):
    folder = Path(args.out) / f"{window}-{lang}"
    if folder.exists():
        shutil.rmtree(folder)
    Shoot(Path(args.bin).resolve(), Path(args.content).resolve(), folder, window, safeArea, lang)
    results = []
    for json_path in sorted(folder.glob("*.json")):
        name = json_path.stem
        screen = Screen(folder, name)
        failures, checks = MeasureScreen(screen)
        results.append((name, failures, checks))
        if args.contrasts:
            for text, ratio, needed, how in screen.contrasts:
                print(f"{window} {lang} {name}: {text}: {ratio:.2f}:1 of {needed}:1 ({how})")
    if not args.keep:
        for extra in folder.glob("*.notext.png"):
            extra.unlink()
        for extra in folder.glob("*.clip.png"):
            extra.unlink()
    return window, lang, results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", action="append", help="SIZE or SIZE:LANG; repeatable")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--contrasts", action="store_true", help="print every text's contrast")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots without texts "
                                                             "and the clip's own")
    args = parser.parse_args()
    configs = [(w, s, l) for w, s in SIZES for l in LANGS]
    if args.only:
        wanted = [o.split(":") for o in args.only]
        configs = [c for c in configs
                   if any(c[0] == o[0] and (len(o) == 1 or c[2] == o[1]) for o in wanted)]
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        done = list(pool.map(lambda c: MeasureConfig(args, *c), configs))
    total, failed = 0, 0
    for window, lang, results in done:
        for name, failures, checks in results:
            total += checks
            failed += len(failures)
            for measure, text in failures:
                print(f"{window} {lang} {name}: {measure}: {text}")
    screens = sum(len(r) for _, _, r in done)
    print(f"{screens} screens in {len(done)} sizes and languages, {total} measures, "
          f"{failed} failed; screenshots in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
