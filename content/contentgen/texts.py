# SPDX-License-Identifier: Apache-2.0
"""The authored texts: the packs to draw (content/packs.toml with content/art.toml) and the
localization tables.

The tables are checked here with the same rules the app applies when it reads them, so a mistake
in an authored file stops the build with a message that names the file, instead of shipping a pack
that the app rejects or shows wrongly. The packs' own rules are checked by soundcards-pack.
"""

import re
import tomllib

from .errors import ContentError
from .pictures import PICTURES
from .scenery import SCENES

LANGUAGES = ("English", "Korean", "Indonesian")
REQUIRED_KEYS = (
    "Notice.Title", "Notice.Update", "Notice.Storage", "Notice.NotSaved", "Notice.Internetlost",
    "Quit.Title", "Quit.Description", "Lobby.Title", "Lobby.Start", "Settings.Title",
    "Settings.Language", "Settings.Privacy", "Settings.Developer", "Settings.ToyShop",
    "Premium.Title", "Premium.Description", "Premium.Download", "Popup.Yes", "Popup.No", "Popup.OK",
    "Deck.Hint",
)
_PREFIX = re.compile(r"^[A-Za-z0-9_]*$")
_COLOUR = re.compile(r"^#[0-9A-Fa-f]{6}$")


class Card:
    def __init__(self, pack, no, word, picture, files):
        self.pack, self.no, self.word, self.picture = pack, no, word, picture
        # Where the card's front, back, clip and word sound go in the staging sources (packs.toml).
        self.front, self.back, self.clip, self.sound = files

    @property
    def prefix(self):
        return self.pack.prefix

    @property
    def videoName(self):
        """The name the app gives the card's clip, which seeds the clip's tune."""
        return f"{self.prefix}video_{self.no:02d}.mp4"


class Pack:
    def __init__(self, number, title, prefix, art, files):
        self.number, self.title, self.prefix = number, title, prefix
        self.colour, self.back, self.scene, self.theme = (art["colour"], art["back"], art["scene"],
                                                          art["theme"])
        self.picture, self.background = files  # the pack cell and the background, in the sources
        self.cards = []

    def ByNumber(self):
        return sorted(self.cards, key=lambda c: c.no)


def _ReadToml(path):
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError) as e:
        raise ContentError(f"{path}: cannot read it: {e}") from e


def _File(value, where, key, path):
    if not isinstance(value, str) or not value or value.startswith("/") or ".." in value.split("/"):
        raise ContentError(f'{path}: {where}: the generator needs {key} = "FILE" inside the '
                           f"staging sources")
    return value


def LoadPacks(manifestPath, artPath):
    """The packs of the manifest, in authoring order, with the art that draws them.

    The manifest's numbers, prefixes, texts and names are soundcards-pack's to check; this reads
    what drawing needs: the English words and titles, the file each picture, sound and clip goes
    to, and for every pack its art (colours, scenery, theme picture, pictures that are not the
    English word).
    """
    doc = _ReadToml(manifestPath)
    art = _ReadToml(artPath).get("pack", {})
    if not isinstance(doc.get("pack"), list) or not doc["pack"]:
        raise ContentError(f"{manifestPath}: no [[pack]] tables")
    packs = []
    for i, p in enumerate(doc["pack"]):
        number = p.get("number")
        where = f"pack {number}" if isinstance(number, int) else f"[[pack]] {i + 1}"
        if not isinstance(number, int) or isinstance(number, bool):
            raise ContentError(f"{manifestPath}: {where}: no number")
        title = p.get("title", {}).get("en") if isinstance(p.get("title"), dict) else None
        if not isinstance(title, str) or not title:
            raise ContentError(f"{manifestPath}: {where}: no English title")
        prefix = p.get("prefix", "")
        if not isinstance(prefix, str) or not _PREFIX.match(prefix):
            raise ContentError(f"{manifestPath}: {where}: bad prefix {prefix!r}")
        look = art.get(str(number))
        if not isinstance(look, dict):
            raise ContentError(f"{artPath}: no [pack.{number}] for {where} of {manifestPath}")
        for field in ("colour", "back"):
            if not isinstance(look.get(field), str) or not _COLOUR.match(look[field]):
                raise ContentError(f"{artPath}: pack {number}: {field!r} is not a #rrggbb colour")
        if look.get("scene") not in SCENES:
            raise ContentError(f"{artPath}: pack {number}: unknown scene {look.get('scene')!r} "
                               f"(known: {', '.join(sorted(SCENES))})")
        if look.get("theme") not in PICTURES:
            raise ContentError(f"{artPath}: pack {number}: unknown theme picture "
                               f"{look.get('theme')!r}")
        pictures = look.get("pictures", {})
        files = (_File(p.get("picture"), where, "picture", manifestPath),
                 _File(p.get("background"), where, "background", manifestPath))
        pack = Pack(number, title, prefix, look, files)
        for c in p.get("card", []):
            no = c.get("number")
            cw = f"{where} card {no}"
            if not isinstance(no, int) or isinstance(no, bool):
                raise ContentError(f"{manifestPath}: {where}: a card has no number")
            word = c.get("word", {}).get("en") if isinstance(c.get("word"), dict) else None
            if not isinstance(word, str) or not word or word != word.strip() or '"' in word:
                raise ContentError(f"{manifestPath}: {cw}: bad English word {word!r}")
            picture = pictures.get(str(no), word.lower())
            if picture not in PICTURES:
                raise ContentError(f"{artPath}: {cw}: no picture named {picture!r} (name one in "
                                   f"pictures = {{ {no} = \"...\" }})")
            files = tuple(_File(c.get(key), cw, key, manifestPath)
                          for key in ("front", "back", "clip", "sound"))
            pack.cards.append(Card(pack, no, word, picture, files))
        packs.append(pack)
    return packs


def ParseLocalization(path):
    """Reads one localization file the way the app does; returns {language: {key: text}}.

    Stricter than the app where the app would silently misread: an empty quoted pair, an
    unterminated quote, a wrong header or a short row is an error here.
    """
    raw = path.read_bytes()
    if raw.startswith(b"\xef\xbb\xbf"):
        raise ContentError(f"{path}: starts with a byte-order mark; save it as plain UTF-8")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise ContentError(f"{path}: not valid UTF-8 ({e})") from e
    text = text.replace("[Newline]", "\n")
    pos = 0
    while True:
        start = text.find('"', pos)
        if start < 0:
            break
        end = text.find('"', start + 1)
        if end < 0:
            line = text.count("\n", 0, start) + 1
            raise ContentError(f"{path}: line {line}: a double quote is never closed")
        if end == start + 1:
            line = text.count("\n", 0, start) + 1
            raise ContentError(f"{path}: line {line}: an empty quoted cell \"\" is not allowed")
        span = text[start:end + 1]
        inner = span[1:-1].replace(",", "[comma]").replace("\n", "[newline]")
        text = text.replace(span, inner)
        pos = start + len(inner)
    rows = [r for r in text.split("\n") if r.strip()]
    if not rows:
        raise ContentError(f"{path}: the file is empty")
    header = [c.strip() for c in rows[0].split(",")]
    if header[0] != "Key" or tuple(header[1:]) != LANGUAGES:
        raise ContentError(f"{path}: the header must be Key,{','.join(LANGUAGES)}; "
                           f"got {rows[0].strip()}")
    tables = {lang: {} for lang in LANGUAGES}
    for row in rows[1:]:
        cells = [c.strip().replace("[comma]", ",").replace("[newline]", "\n")
                 for c in row.split(",")]
        key = cells[0]
        if len(cells) < 1 + len(LANGUAGES):
            raise ContentError(f"{path}: key {key!r} has {len(cells) - 1} texts, expected "
                               f"{len(LANGUAGES)}")
        for j, lang in enumerate(LANGUAGES):
            if key in tables[lang]:
                raise ContentError(f"{path}: key {key!r} occurs twice")
            if not cells[1 + j]:
                raise ContentError(f"{path}: key {key!r} has an empty {lang} text")
            tables[lang][key] = cells[1 + j]
    return tables


def CheckLocalization(paths):
    """Checks every file and the merged tables (unique keys, every required key present)."""
    merged = {lang: {} for lang in LANGUAGES}
    origin = {}
    for path in paths:
        tables = ParseLocalization(path)
        for lang, table in tables.items():
            for key, value in table.items():
                if key in merged[lang]:
                    raise ContentError(f"{path}: key {key!r} is also in {origin[key]}")
                merged[lang][key] = value
                origin[key] = path.name
    for key in REQUIRED_KEYS:
        if key not in merged["English"]:
            raise ContentError(f"localization: the key {key!r} is in no file of "
                               f"{paths[0].parent if paths else 'the folder'}")
    return merged
