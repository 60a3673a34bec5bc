#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Every file of code names its licence on its first line (after a #! line): C++, Python, shell,
CMake and Make files start with an SPDX-License-Identifier comment. Data (the content's sources,
layouts, texts, test scripts and corpora, documents) carries none: the copyright file
(packaging/copyright) says what covers it.

    scripts/check_licences.py [FILE...]      (default: every file git knows)
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
kCode = re.compile(r"(\.(cpp|h|py|sh|cmake|cmake\.in)|(^|/)(CMakeLists\.txt|Makefile))$|"
                   r"^scripts/hooks/")
kLine = re.compile(r"^(//|#) SPDX-License-Identifier: [A-Za-z0-9.+-]+( (AND|OR) [A-Za-z0-9.+-]+)*$")


def Names(path):
    lines = (ROOT / path).read_text(encoding="utf-8", errors="replace").splitlines()[:2]
    if lines and lines[0].startswith("#!"):
        lines = lines[1:]
    return bool(lines) and kLine.match(lines[0]) is not None


def main(argv):
    files = argv or subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                                   check=True).stdout.splitlines()
    missing = [f for f in files if kCode.search(f) and (ROOT / f).is_file() and not Names(f)]
    if missing:
        print("These files do not start with their licence line (after a #! line), such as\n"
              "  // SPDX-License-Identifier: Apache-2.0     (C++)\n"
              "  # SPDX-License-Identifier: Apache-2.0      (Python, shell, CMake, Make):")
        for f in missing:
            print(f"  {f}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
