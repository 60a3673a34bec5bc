"""The authored texts: the pack list (content/packs.json) and the localization tables.

Both are checked here with the same rules the app applies when it reads them, so a mistake in an
authored file stops the build with a message that names the file, instead of shipping a pack that
the app rejects or shows wrongly.
"""

import json
import re

from .errors import ContentError
from .pictures import PICTURES
from .scenery import SCENES

LANGUAGES = ("English", "Korean", "Indonesian")
REQUIRED_KEYS = (
    "Notice.Title", "Notice.Update", "Notice.Storage", "Notice.Internetlost", "Quit.Title",
    "Quit.Description", "Lobby.Title", "Lobby.Start", "Settings.Title", "Settings.Language",
    "Settings.Privacy", "Settings.Developer", "Settings.ToyShop", "Premium.Title",
    "Premium.Description", "Premium.Download", "Popup.Yes", "Popup.No", "Popup.OK", "Deck.Hint",
)
_PREFIX = re.compile(r"^[A-Za-z0-9_]*$")
_COLOUR = re.compile(r"^#[0-9A-Fa-f]{6}$")


class Card:
    def __init__(self, pack, no, word, picture):
        self.pack, self.no, self.word, self.picture = pack, no, word, picture

    @property
    def prefix(self):
        return self.pack.prefix

    @property
    def spriteName(self):
        return (self.prefix or "lumo_card_") + str(self.no)

    @property
    def backSpriteName(self):
        return self.spriteName + "_back"

    @property
    def soundName(self):
        return (self.prefix or "Word_") + f"{self.no:02d}"

    @property
    def videoName(self):
        return f"{self.prefix}video_{self.no:02d}.mp4"


class Pack:
    def __init__(self, number, title, prefix, colour, back, scene, theme):
        self.number, self.title, self.prefix = number, title, prefix
        self.colour, self.back, self.scene, self.theme = colour, back, scene, theme
        self.cards = []

    @property
    def spriteName(self):
        return f"card_pack{self.number}"

    @property
    def backgroundName(self):
        return f"soundcard_bg_pack{self.number}"

    def ByNumber(self):
        return sorted(self.cards, key=lambda c: c.no)


def LoadPacks(path):
    """Reads and checks packs.json; returns the packs in authoring order."""
    try:
        doc = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as e:
        raise ContentError(f"{path}: cannot read the pack list: {e}") from e

    def Fail(where, problem):
        raise ContentError(f"{path}: {where}: {problem}")

    if not isinstance(doc, dict) or not isinstance(doc.get("packs"), list) or not doc["packs"]:
        Fail("top level", 'expected an object with a non-empty "packs" array')
    packs = []
    for i, p in enumerate(doc["packs"]):
        where = f"packs[{i}]"
        if not isinstance(p, dict):
            Fail(where, "expected an object")
        for field, kind in (("pack", int), ("title", str), ("prefix", str), ("colour", str),
                            ("back", str), ("scene", str), ("theme", str), ("cards", list)):
            if not isinstance(p.get(field), kind) or isinstance(p.get(field), bool):
                Fail(where, f'"{field}" is missing or not a {kind.__name__}')
        if not _PREFIX.match(p["prefix"]):
            Fail(where, f'prefix {p["prefix"]!r} may hold only letters, digits and "_"')
        for field in ("colour", "back"):
            if not _COLOUR.match(p[field]):
                Fail(where, f'"{field}" {p[field]!r} is not a #rrggbb colour')
        if p["scene"] not in SCENES:
            Fail(where, f'unknown scene {p["scene"]!r} (known: {", ".join(sorted(SCENES))})')
        if p["theme"] not in PICTURES:
            Fail(where, f'unknown theme picture {p["theme"]!r}')
        pack = Pack(p["pack"], p["title"], p["prefix"], p["colour"], p["back"], p["scene"],
                    p["theme"])
        for j, c in enumerate(p["cards"]):
            cw = f"pack {pack.number} cards[{j}]"
            if not isinstance(c, dict) or not isinstance(c.get("no"), int) \
                    or not isinstance(c.get("word"), str):
                Fail(cw, 'expected {"no": number, "word": text}')
            word = c["word"]
            if not word or word != word.strip() or '"' in word:
                Fail(cw, f"bad word {word!r}")
            picture = c.get("picture", word.lower())
            if picture not in PICTURES:
                Fail(cw, f"no picture named {picture!r} (give one with \"picture\")")
            pack.cards.append(Card(pack, c["no"], word, picture))
        numbers = sorted(c.no for c in pack.cards)
        if numbers != list(range(1, len(numbers) + 1)):
            Fail(f"pack {pack.number}", f"card numbers must run 1..n without gaps, got {numbers}")
        packs.append(pack)
    numbers = sorted(p.number for p in packs)
    if numbers != list(range(1, len(packs) + 1)):
        raise ContentError(f"{path}: pack numbers must run 1..n without gaps, got {numbers}")
    seen = {}
    for pack in packs:
        for card in pack.cards:
            for name in (card.spriteName, card.soundName, card.videoName):
                if name in seen:
                    raise ContentError(f"{path}: pack {pack.number} card {card.no}: the name "
                                       f"{name} is also used by {seen[name]}")
                seen[name] = f"pack {pack.number} card {card.no}"
    return packs


def Catalogue(packs):
    """The catalogue document, items in authoring order."""
    items = []
    for pack in packs:
        for card in pack.cards:
            items.append({"id": len(items) + 1, "pack": pack.number, "no": card.no,
                          "title": card.word, "youtube_url": "", "word": card.word,
                          "prefix": pack.prefix})
    return {"m_Items": items}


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
