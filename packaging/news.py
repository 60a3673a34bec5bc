#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Reads NEWS, the releases of Sound Cards, and writes what the packages carry of it.

    news.py NEWS --version               the newest release's version
    news.py NEWS --date                  its date (YYYY-MM-DD)
    news.py NEWS --epoch                 its date as seconds since 1970 (midnight UTC)
    news.py NEWS --releases              the AppStream <release/> lines, newest first
    news.py NEWS --changelog OUT --maintainer "NAME <ADDRESS>"
                                         the Debian changelog of the source package soundcards

NEWS holds one section per release, newest first: a heading line "Sound Cards VERSION (DATE)"
underlined with "=", then any paragraphs, and the changes as items that start with "* " (an item
goes on over lines indented by two spaces). The changelog takes the items only, wrapped to fit
Debian's 80 columns; each release is one entry, dated at midnight UTC of its day.
"""

import argparse
import calendar
import datetime
import email.utils
import re
import sys
import textwrap
from pathlib import Path

kHeading = re.compile(r"^Sound Cards (\S+) \((\d{4}-\d{2}-\d{2})\)$")


class Release:
    def __init__(self, version, date, line):
        self.version, self.date, self.line, self.items = version, date, line, []


def Read(path):
    releases, item = [], None
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        heading = kHeading.match(line)
        if heading:
            try:
                date = datetime.date.fromisoformat(heading.group(2))
            except ValueError:
                sys.exit(f"{path}:{number}: {heading.group(2)} is not a date")
            releases.append(Release(heading.group(1), date, number))
            item = None
        elif line.startswith("* ") and releases:
            item = [line[2:].strip()]
            releases[-1].items.append(item)
        elif line.startswith("  ") and line.strip() and item is not None:
            item.append(line.strip())
        else:
            item = None
    if not releases:
        sys.exit(f"{path}: no release heading (\"Sound Cards VERSION (YYYY-MM-DD)\")")
    for newer, older in zip(releases, releases[1:]):
        if older.date > newer.date:
            sys.exit(f"{path}:{older.line}: {older.version} is dated after {newer.version}, "
                     "which comes before it; the newest release comes first")
    for release in releases:
        if not release.items:
            sys.exit(f"{path}:{release.line}: {release.version} lists no change (\"* ...\")")
    return releases


def Changelog(releases, maintainer):
    entries = []
    for release in releases:
        lines = [f"soundcards ({release.version}) unstable; urgency=medium", ""]
        for item in release.items:
            lines += textwrap.wrap(" ".join(item), width=78, initial_indent="  * ",
                                   subsequent_indent="    ", break_on_hyphens=False)
        when = datetime.datetime.combine(release.date, datetime.time(), datetime.timezone.utc)
        lines += ["", f" -- {maintainer}  {email.utils.format_datetime(when)}"]
        entries.append("\n".join(lines) + "\n")
    return "\n".join(entries)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("news", type=Path)
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--version", action="store_true")
    what.add_argument("--date", action="store_true")
    what.add_argument("--epoch", action="store_true")
    what.add_argument("--releases", action="store_true")
    what.add_argument("--changelog", type=Path, metavar="OUT")
    parser.add_argument("--maintainer", default="")
    args = parser.parse_args()
    releases = Read(args.news)
    newest = releases[0]
    if args.version:
        print(newest.version)
    elif args.date:
        print(newest.date.isoformat())
    elif args.epoch:
        print(calendar.timegm(newest.date.timetuple()))
    elif args.releases:
        for release in releases:
            print(f'    <release version="{release.version}" date="{release.date.isoformat()}"/>')
    else:
        if not args.maintainer:
            parser.error("--changelog needs --maintainer")
        args.changelog.write_text(Changelog(releases, args.maintainer), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
