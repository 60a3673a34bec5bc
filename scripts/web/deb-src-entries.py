#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints deb822 `deb-src` stanzas mirroring the machine's Debian `deb` entries.

build-libs.sh writes the output to a sources file of its own when apt knows no source index yet,
so `apt-get source` fetches from the same mirror, suites and keyring as the binary packages.
Only the release's own suites (CODENAME, CODENAME-updates, CODENAME-security) are mirrored:
backports or third-party repositories would make `apt-get source` pick other versions.
Reads both the one-line format (*.list) and deb822 (*.sources); prints nothing when no entry fits.

With --configured it prints nothing and exits 0 when a `deb-src` entry for one of those suites
is configured already (ours included), 1 when none is.
"""
import glob
import os
import sys


def codename(os_release="/etc/os-release"):
    with open(os_release, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    sys.exit("deb-src-entries: no VERSION_CODENAME in " + os_release)


def deb822_stanzas(text):
    """Yields dicts of one stanza each; continuation lines are folded, comments dropped."""
    fields, last = {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if fields:
                yield fields
            fields, last = {}, None
            continue
        if raw[0] in " \t" and last:
            fields[last] += " " + raw.strip()
            continue
        key, _, value = raw.partition(":")
        last = key.strip().lower()
        fields[last] = value.strip()


def one_line_entries(text, kind="deb"):
    """Yields (options, uri, suite, components) for each `deb` (or `kind`) line of a *.list file."""
    for raw in text.splitlines():
        words = raw.split("#", 1)[0].split()
        if not words or words[0] != kind:
            continue
        words = words[1:]
        options = {}
        if words and words[0].startswith("["):
            opts = []
            while words:
                w = words.pop(0)
                opts.append(w)
                if w.endswith("]"):
                    break
            for o in " ".join(opts).strip("[] ").split():
                k, _, v = o.partition("=")
                options[k.lower()] = v
        if len(words) >= 2:
            yield options, words[0], words[1], words[2:]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def list_files(root):
    paths = [os.path.join(root, "sources.list")]
    paths += sorted(glob.glob(os.path.join(root, "sources.list.d", "*.list")))
    return [p for p in paths if os.path.isfile(p)]


def has_deb_src(root, wanted):
    for path in sorted(glob.glob(os.path.join(root, "sources.list.d", "*.sources"))):
        for st in deb822_stanzas(read(path)):
            if ("deb-src" in st.get("types", "").split() and st.get("enabled", "yes").lower() != "no"
                    and wanted & set(st.get("suites", "").split())):
                return True
    for path in list_files(root):
        if any(suite in wanted for _, _, suite, _ in one_line_entries(read(path), "deb-src")):
            return True
    return False


def main():
    root = os.environ.get("APT_ETC", "/etc/apt")
    name = codename(os.environ.get("OS_RELEASE", "/etc/os-release"))
    wanted = {name, name + "-updates", name + "-security"}
    if sys.argv[1:] == ["--configured"]:
        sys.exit(0 if has_deb_src(root, wanted) else 1)
    own = os.environ.get("OWN_SOURCES", "")
    out = []

    for path in sorted(glob.glob(os.path.join(root, "sources.list.d", "*.sources"))):
        if own and os.path.abspath(path) == os.path.abspath(own):
            continue
        for st in deb822_stanzas(read(path)):
            if "deb" not in st.get("types", "").split() or st.get("enabled", "yes").lower() == "no":
                continue
            suites = [s for s in st.get("suites", "").split() if s in wanted]
            if not suites or not st.get("uris"):
                continue
            stanza = ["Types: deb-src", "URIs: " + st["uris"], "Suites: " + " ".join(suites),
                      "Components: " + st.get("components", "main")]
            if st.get("signed-by"):
                stanza.append("Signed-By: " + st["signed-by"])
            out.append("\n".join(stanza))

    for path in list_files(root):
        for options, uri, suite, comps in one_line_entries(read(path)):
            if suite not in wanted:
                continue
            stanza = ["Types: deb-src", "URIs: " + uri, "Suites: " + suite,
                      "Components: " + (" ".join(comps) or "main")]
            if options.get("signed-by"):
                stanza.append("Signed-By: " + options["signed-by"])
            out.append("\n".join(stanza))

    if out:
        print("# Written by Sound Cards' scripts/web/build-libs.sh: Debian sources for apt-get source.")
        print("\n\n".join(out))


if __name__ == "__main__":
    main()
