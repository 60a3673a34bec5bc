#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Generates the demo content: the interface and the sources of the demo packs.

    python3 content/generate.py --stage BUILD/content-stage [--jobs N]
    python3 content/generate.py --out DIR [--pack-tool soundcards-pack]

Sources are content/packs.toml (the packs' manifest), content/art.toml (how each pack is drawn)
and content/localization/*.csv; every picture, sound and clip is made by this program (Pillow
drawing, a small synthesiser, espeak-ng and ffmpeg). --stage writes STAGE/interface, a content
folder without packs (interface atlas, effect sounds, music, texts, splash, the demo
configuration), and STAGE/sources, the files packs.toml names (card pictures, pack cells and
backgrounds, word sounds, clips). soundcards-pack then builds the packs' part from them: the
catalogue, the card atlas, the word sounds and the bucket. --out does both. Each folder is built
in a sibling temporary folder and moved into place at the end, so an interrupted run never leaves
a half-written one where a complete one is expected.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
_REEXEC = "SC_CONTENT_REEXEC"


def _EnsurePillow():
    """Pillow comes from Debian's python3-pil; another python3 first on PATH may lack it (or be
    older than 3.11 and lack tomllib)."""
    try:
        import PIL  # noqa: F401
        import tomllib  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.environ.get(_REEXEC) != "1" and os.path.exists(system) and \
            os.path.realpath(sys.executable) != os.path.realpath(system):
        os.environ[_REEXEC] = "1"
        os.execv(system, [system] + sys.argv)
    sys.exit("generate.py: error: Pillow is missing for " + sys.executable +
             "; install the Debian package python3-pil and run with /usr/bin/python3")


_EnsurePillow()
sys.dont_write_bytecode = True  # the build must not write into the source tree
sys.path.insert(0, str(HERE))

from contentgen import atlas, audio, cards, clips, scenery, texts, ui  # noqa: E402
from contentgen.errors import ContentError  # noqa: E402
from contentgen.paint import FindFont  # noqa: E402

kClipSeconds = 4.0
kSplashSeconds = 2.8


# --- jobs (run in worker processes; arguments and results are plain values) -------------------

def _Source(job, key):
    path = Path(job["sources"]) / job[key]
    path.parent.mkdir(parents=True, exist_ok=True)
    return path


def CardJob(job):
    work = Path(job["work"])
    pic = cards.Picture(job["picture"])
    cards.CardFront(pic, job["word"], job["colour"]).save(_Source(job, "front"), compress_level=1)
    cards.CardBack(pic, job["back"]).save(_Source(job, "backFile"), compress_level=1)
    voice = audio.Speak(job["word"], _Source(job, "sound"), job["espeak"])
    # The clip's tune is seeded by the name the app gives the clip.
    stem = work / "clips" / job["video"][:-4]
    audio.WriteWav(f"{stem}.wav", audio.ClipMelody(job["video"], kClipSeconds, voice))
    background, picture, pos = cards.ClipLayers(pic, job["word"], job["colour"], job["back"])
    background.convert("RGB").save(f"{stem}_bg.png", compress_level=1)
    picture.save(f"{stem}_pic.png", compress_level=1)
    clips.CardClip(job["ffmpeg"], f"{stem}_bg.png", f"{stem}_pic.png", pos, f"{stem}.wav",
                   _Source(job, "clip"), kClipSeconds)
    return job["video"]


def PackJob(job):
    theme = cards.Picture(job["theme"])
    extras = [cards.Picture(name, 256) for name in job["extras"]]
    cards.PackCell(theme, extras, job["title"], job["number"], job["colour"]).save(
        _Source(job, "picture"), compress_level=1)
    scenery.Background(job["scene"], job["colour"]).save(_Source(job, "background"),
                                                         compress_level=1)
    return job["picture"]


def UiJob(job):
    work = Path(job["work"])
    names = []
    for name, img in ui.Sprites():
        img.save(work / "ui" / f"{name}.png", compress_level=1)
        names.append(name)
    return names


def EffectsJob(job):
    sounds = Path(job["out"]) / "Sounds"
    for name, make in (("dock", audio.Dock), ("undock", audio.Undock), ("flip", audio.Flip),
                       ("sound_win2", audio.Win)):
        audio.WriteWav(sounds / f"{name}.wav", [make()])
    return "effects"


def BgmJob(job):
    wav = Path(job["work"]) / "bgm.wav"
    audio.WriteWav(wav, [audio.Bgm()])
    clips.Music(job["ffmpeg"], wav, Path(job["out"]) / "Sounds" / "bgm.ogg")
    return "bgm"


def SplashJob(job):
    work, out = Path(job["work"]), Path(job["out"])
    pictures = [cards.Picture(name, 256) for name in job["pictures"]]
    bg, title, sparkles, row = cards.SplashLayers(pictures)
    d = work / "splash"
    bg.convert("RGB").save(d / "bg.png", compress_level=1)
    title.save(d / "title.png", compress_level=1)
    sparkles.save(d / "sparkles.png", compress_level=1)
    gap = 1280 // (len(row) + 1)
    placed = []
    for i, img in enumerate(row):
        path = d / f"pic{i}.png"
        img.save(path, compress_level=1)
        placed.append((path, gap * (i + 1) - img.width // 2))
    audio.WriteWav(d / "chime.wav", audio.SplashChime(kSplashSeconds))
    clips.Splash(job["ffmpeg"], d / "bg.png", d / "title.png", d / "sparkles.png", placed,
                 d / "chime.wav", out / "Splash" / "splash.mp4", kSplashSeconds)
    return "splash"


def _SavePage(img, path):
    img.save(path, optimize=False, compress_level=6)


# --- the run ----------------------------------------------------------------------------------

def _Tools():
    found = {}
    for tool in ("ffmpeg", "espeak-ng"):
        path = shutil.which(tool)
        if not path:
            raise ContentError(f"the {tool} command is missing; install the Debian package "
                               f"{tool} (scripts/bootstrap.sh does)")
        found[tool] = path
    clips.CheckTools(found["ffmpeg"])
    FindFont()
    return found


def _Atlas(folder, names, stem, dest):
    from PIL import Image
    sprites = []
    for name in names:
        with Image.open(folder / f"{name}.png") as img:
            sprites.append((name, img.convert("RGBA")))
    pages, placements = atlas.Pack(sprites)
    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(lambda p: _SavePage(p[1], dest / f"{stem}_{p[0]}.png"), enumerate(pages)))
    manifest = atlas.Manifest(stem, len(pages), placements)
    (dest / f"{stem}.json").write_text(_JsonLines(manifest), encoding="utf-8")
    return len(pages)


def _JsonLines(doc):
    """JSON with one entry of each top-level array or object per line: small and diffable."""
    parts = []
    for key, value in doc.items():
        if isinstance(value, list):
            body = ",\n".join("  " + json.dumps(v, ensure_ascii=False) for v in value)
            parts.append(f"{json.dumps(key)}: [\n{body}\n ]")
        else:
            body = ",\n".join(f"  {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)}"
                              for k, v in value.items())
            parts.append(f"{json.dumps(key)}: {{\n{body}\n }}")
    return "{\n " + ",\n ".join(parts) + "\n}\n"


def _Verify(stage, packs):
    missing = []
    for pack in packs:
        for rel in (pack.picture, pack.background):
            missing.append(f"sources/{rel}")
        for card in pack.cards:
            for rel in (card.front, card.back, card.clip, card.sound):
                missing.append(f"sources/{rel}")
    for rel in ("Splash/splash.mp4", "Sounds/bgm.ogg", "Sounds/dock.wav", "Sounds/undock.wav",
                "Sounds/flip.wav", "Sounds/sound_win2.wav", "Images/UI.json",
                "RemoteConfig.json", "Layouts/lobby.json", "Layouts/deck.json",
                "Layouts/dialogs.json"):
        missing.append(f"interface/{rel}")
    missing = [rel for rel in missing
               if not (stage / rel).is_file() or (stage / rel).stat().st_size == 0]
    if missing:
        raise ContentError("the generated content is incomplete: " + ", ".join(missing[:10]))


def _ClearStale(parent, name):
    """Removes partial folders of earlier runs that were interrupted (their process is gone)."""
    for stale in [p for kind in ("partial", "old", "stage") for p in parent.glob(f".{name}.{kind}-*")]:
        try:
            pid = int(stale.name.rsplit("-", 1)[1])
            os.kill(pid, 0)
            continue  # that run is still going
        except (ValueError, ProcessLookupError):
            pass
        except PermissionError:
            continue
        shutil.rmtree(stale, ignore_errors=True)


def _Layouts(source):
    """The screens' layout files (layouts/*.json and their variant folders), read and checked
    before anything is built: each must at least be JSON, so that a broken one stops the build
    naming it. They are copied as they are."""
    folder = source / "layouts"
    layouts = []
    for path in sorted(folder.rglob("*.json")):
        try:
            text = path.read_text(encoding="utf-8")
            json.loads(text)
        except (OSError, ValueError) as e:
            raise ContentError(f"{path}: {e}") from e
        layouts.append((path.relative_to(folder), text))
    return layouts


def _WriteLayouts(layouts, dest):
    for relative, text in layouts:
        (dest / relative).parent.mkdir(parents=True, exist_ok=True)
        (dest / relative).write_text(text, encoding="utf-8")


def _Replace(built, target):
    """Moves `built` to `target`, keeping the old one until the new one is in place."""
    if target.exists():
        old = target.parent / f".{target.name}.old-{os.getpid()}"
        target.rename(old)
        built.rename(target)
        shutil.rmtree(old, ignore_errors=True)
    else:
        built.rename(target)


def Stage(stageDir, jobs, log, source=HERE):
    """Writes STAGE/interface and STAGE/sources; returns the packs."""
    started = time.monotonic()
    packs = texts.LoadPacks(source / "packs.toml", source / "art.toml")
    csvs = sorted((source / "localization").glob("*.csv"))
    if not csvs:
        raise ContentError(f"{source / 'localization'}: no localization files (*.csv)")
    texts.CheckLocalization(csvs)
    remoteConfig = source / "remote_config.json"
    try:
        published = json.loads(remoteConfig.read_text(encoding="utf-8"))
    except (OSError, ValueError) as e:
        raise ContentError(f"{remoteConfig}: {e}") from e
    if not isinstance(published, dict) or not isinstance(published.get("version"), str):
        raise ContentError(f"{remoteConfig}: expected an object with a \"version\" string")
    layouts = _Layouts(source)
    tools = _Tools()

    stageDir = stageDir.resolve()
    stageDir.parent.mkdir(parents=True, exist_ok=True)
    _ClearStale(stageDir.parent, stageDir.name)
    tmp = stageDir.parent / f".{stageDir.name}.partial-{os.getpid()}"
    shutil.rmtree(tmp, ignore_errors=True)
    work, interface, sources = tmp / "_work", tmp / "interface", tmp / "sources"
    for d in ("interface/Images", "interface/Sounds", "interface/Localization",
              "interface/Splash", "sources", "_work/ui", "_work/clips", "_work/splash"):
        (tmp / d).mkdir(parents=True, exist_ok=True)
    try:
        base = {"work": str(work), "out": str(interface), "sources": str(sources),
                "ffmpeg": tools["ffmpeg"], "espeak": tools["espeak-ng"]}
        tasks = [(BgmJob, dict(base)), (SplashJob, dict(base, pictures=[p.theme for p in packs])),
                 (UiJob, dict(base)), (EffectsJob, dict(base))]
        for pack in packs:
            ordered = pack.ByNumber()
            extras = [c.picture for c in ordered if c.picture != pack.theme][:2]
            tasks.append((PackJob, dict(base, theme=pack.theme, extras=extras, title=pack.title,
                                        number=pack.number, colour=pack.colour, scene=pack.scene,
                                        picture=pack.picture, background=pack.background)))
            for card in ordered:
                tasks.append((CardJob, dict(base, picture=card.picture, word=card.word,
                                            colour=pack.colour, back=pack.back,
                                            front=card.front, backFile=card.back,
                                            sound=card.sound, clip=card.clip,
                                            video=card.videoName)))
        cardCount = sum(len(p.cards) for p in packs)
        log(f"content: {len(packs)} packs, {cardCount} cards, {jobs} workers")
        pool = ProcessPoolExecutor(max_workers=jobs, initializer=_IgnoreInterrupt)
        try:
            futures = [pool.submit(fn, arg) for fn, arg in tasks]
            uiNames = None
            for (fn, _), fut in zip(tasks, futures):
                result = fut.result()
                if fn is UiJob:
                    uiNames = result
        finally:
            # On a failure, drop the queued jobs and let the running ones end before cleaning up.
            pool.shutdown(wait=True, cancel_futures=True)

        uiPages = _Atlas(work / "ui", uiNames, "UI", interface / "Images")
        for csv in csvs:
            shutil.copyfile(csv, interface / "Localization" / csv.name)
        # The published values of the demo configuration service: the app's own version.
        shutil.copyfile(remoteConfig, interface / "RemoteConfig.json")
        _WriteLayouts(layouts, interface / "Layouts")
        shutil.rmtree(work)
        _Verify(tmp, packs)
        _Replace(tmp, stageDir)
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        raise
    log(f"content: staged {stageDir} ({uiPages} UI page(s)) in {time.monotonic() - started:.1f} s")
    return packs


def _PackTool(given):
    """soundcards-pack: as given, else the build tree's, else the one on PATH."""
    candidates = [given] if given else [str(HERE.parent / "build" / "soundcards-pack"),
                                        shutil.which("soundcards-pack")]
    for tool in candidates:
        if tool and os.access(tool, os.X_OK):
            return tool
    raise ContentError("soundcards-pack is needed to build the packs: build it (cmake --build "
                       "build --target soundcards-pack) or give it with --pack-tool")


def Generate(outDir, jobs, log, source=HERE, packTool=None):
    """The whole content folder: the stage, then soundcards-pack on it."""
    tool = _PackTool(packTool)
    outDir = outDir.resolve()
    outDir.parent.mkdir(parents=True, exist_ok=True)
    _ClearStale(outDir.parent, outDir.name)
    stage = outDir.parent / f".{outDir.name}.stage-{os.getpid()}"
    try:
        Stage(stage, jobs, log, source)
        run = subprocess.run([tool, str(source / "packs.toml"), "--sources", str(stage / "sources"),
                              "--interface", str(stage / "interface"), "--out", str(outDir),
                              "--jobs", str(jobs), "--quiet"], capture_output=True, text=True)
        if run.returncode != 0:
            raise ContentError("soundcards-pack failed:\n" + run.stderr.strip())
    finally:
        shutil.rmtree(stage, ignore_errors=True)
    log(f"content: wrote {outDir}")


def _IgnoreInterrupt():
    # Workers leave Ctrl-C to the main process, which stops the run and cleans up once.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def _Interrupt(_signum, _frame):
    raise KeyboardInterrupt


def main(argv=None):
    parser = argparse.ArgumentParser(description="Generate the demo content.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--out", type=Path, help="content folder to write (runs soundcards-pack)")
    where.add_argument("--stage", type=Path,
                       help="folder to write the interface and the packs' sources into")
    parser.add_argument("--pack-tool", help="the soundcards-pack program (with --out)")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2),
                        help="worker processes (default: CPU count, at most 8)")
    parser.add_argument("--source", type=Path, default=HERE,
                        help="folder with packs.toml, art.toml and localization/ "
                             "(default: this folder)")
    parser.add_argument("--quiet", action="store_true", help="print only errors")
    args = parser.parse_args(argv)
    log = (lambda _msg: None) if args.quiet else (lambda msg: print(msg, flush=True))
    # A build tool cancels with SIGTERM: treat it like Ctrl-C so the partial folder is removed.
    signal.signal(signal.SIGTERM, _Interrupt)
    try:
        if args.stage:
            Stage(args.stage, max(1, args.jobs), log, args.source.resolve())
        else:
            Generate(args.out, max(1, args.jobs), log, args.source.resolve(), args.pack_tool)
    except ContentError as e:
        print(f"generate.py: error: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("generate.py: interrupted; nothing was written", file=sys.stderr)
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
