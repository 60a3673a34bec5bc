#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Checks every #include of the tree against the layers of src/LAYERS, by its text.

  scripts/check_includes.py [--root DIR] [FILE...]

Without files it checks every C++ file git tracks under src/, tools/, tests/, bench/ and fuzz/.
The rules, for the file that writes the include:

- no relative includes: a quoted include is a rooted project path ("engine/scene/Node.h"), never
  "../x.h", "./x.h" or a bare name found beside the file;
- in src/, a quoted include names a header of the file's own layer or of a layer it uses;
- an angle include that belongs to a library of the table (<SDL.h>, <curl/curl.h>) is allowed only
  in a layer that links that library; any other angle include is a system header (the C and C++
  standard libraries, POSIX), allowed everywhere, but never a project path in disguise;
- programs (tools/) follow their own line of the table; tests, benchmarks and fuzz targets may use
  every layer and library, and quoted includes there may also be rooted in tests/ (support/...) or
  at the top of the tree (fuzz/..., bench/...).

Each problem is one line "FILE:LINE: ..."; the exit status is 1 when there is any.
"""

import argparse
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CHECKED_TOPS = ("src", "tools", "tests", "bench", "fuzz")


class Table:
    def __init__(self, path):
        self.layers = {}  # folder -> (uses, links); "program" lines too
        self.libraries = {}  # name -> header patterns
        for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            kind, name, fields = line[0], line[1], {"uses": [], "links": [], "target": [],
                                                    "headers": []}
            key = None
            for word in line[2:]:
                if word in fields:
                    key = word
                elif key is None:
                    raise SystemExit(f"{path}:{number}: '{word}' follows no keyword")
                else:
                    fields[key].append(word)
            if kind in ("layer", "program"):
                self.layers[name] = (fields["uses"], fields["links"])
            elif kind == "library":
                self.libraries[name] = fields["headers"]
            else:
                raise SystemExit(f"{path}:{number}: unknown line kind '{kind}'")
        adapters = [name for name in self.layers if name.startswith("adapters/")]
        for name, (uses, links) in self.layers.items():
            expanded = []
            for use in uses:
                expanded += adapters if use == "adapters/*" else [use]
            self.layers[name] = (set(expanded), set(links))
            for link in links:
                if link not in self.libraries:
                    raise SystemExit(f"{path}: {name} links '{link}', which no library line names")

    def LayerOf(self, rel):
        """The layer (or program) folder that holds the file at REL (src/... or tools/...)."""
        best = None
        for name in self.layers:
            root = name if name.startswith("tools/") else f"src/{name}"
            if rel.startswith(root + "/") and (best is None or len(name) > len(best)):
                best = name
        return best

    def LibraryOf(self, header):
        for name, patterns in self.libraries.items():
            for pattern in patterns:
                if pattern.endswith("/"):
                    if header.startswith(pattern):
                        return name
                elif fnmatch.fnmatchcase(header, pattern):
                    return name
        return None


def ProjectFile(root, rel_file, header):
    """The project file a quoted include names (relative to ROOT), or None."""
    candidates = [f"src/{header}"]
    if header.startswith("tools/"):
        candidates.append(header)
    if not rel_file.startswith(("src/", "tools/")):
        candidates += [f"tests/{header}", header]
    for candidate in candidates:
        if (root / candidate).is_file():
            return candidate
    return None


def Check(root, table, rel):
    problems = []
    top = rel.split("/", 1)[0]
    layer = table.LayerOf(rel) if top in ("src", "tools") else None
    if top in ("src", "tools") and layer is None:
        return [f"{rel}:1: this file is in no layer of src/LAYERS"]
    text = (root / rel).read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        bracket, header = match.groups()
        where = f"{rel}:{number}: #include {bracket}{header}{'>' if bracket == '<' else chr(34)}"
        if header.startswith(("./", "../")) or "/../" in header or "/./" in header:
            problems.append(f"{where}: a relative include; write the rooted project path")
            continue
        if bracket == '"':
            target = ProjectFile(root, rel, header)
            if target is None:
                problems.append(f"{where}: not a rooted project path (quoted includes name a "
                                "header from the top of its layer, e.g. \"engine/scene/Node.h\")")
                continue
            if layer is None or not target.startswith("src/"):
                continue
            other = table.LayerOf(target)
            uses, _ = table.layers[layer]
            if other != layer and other not in uses:
                problems.append(f"{where}: {layer} may not include {other} (src/LAYERS: {layer} "
                                f"uses {' '.join(sorted(uses)) or 'nothing'})")
        else:
            if ProjectFile(root, "tests/x", header) is not None:
                problems.append(f"{where}: a project header in angle brackets; use quotes")
                continue
            library = table.LibraryOf(header)
            if library is None or layer is None:
                continue
            _, links = table.layers[layer]
            if library not in links:
                problems.append(f"{where}: {layer} does not link {library} (src/LAYERS); a "
                                "library's headers belong in its adapter or the host")
    return problems


def TrackedFiles(root):
    out = subprocess.run(["git", "ls-files", "--", *CHECKED_TOPS], cwd=root, check=True,
                         capture_output=True, text=True).stdout.split()
    return [f for f in out if f.endswith((".cpp", ".h"))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = args.root.resolve()
    table = Table(root / "src" / "LAYERS")
    files = args.files or TrackedFiles(root)
    problems = []
    for f in files:
        rel = Path(f).resolve().relative_to(root).as_posix() if Path(f).is_absolute() else f
        if rel.split("/", 1)[0] in CHECKED_TOPS and rel.endswith((".cpp", ".h")):
            if (root / rel).is_file():
                problems += Check(root, table, rel)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer rules of src/LAYERS "
              "(docs/ARCHITECTURE.md explains them)", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
