# SPDX-License-Identifier: Apache-2.0
"""The include check on a small tree: each way an include used to slip past the layer libraries."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
CHECK = REPO / "scripts" / "check_includes.py"

# Headers the cases below include, so that a rooted include resolves to a real file.
HEADERS = [
    "src/base/Log.h", "src/ports/Renderer.h", "src/engine/scene/Node.h", "src/core/AppContext.h",
    "src/features/shell/SettingsManager.h", "src/scenes/Layout.h",
    "src/adapters/sdl/SdlRenderer.h", "src/adapters/curl/CurlStorage.h", "src/host/AppHost.h",
    "tests/support/TempDir.h", "fuzz/FuzzSupport.h",
]

# (file written, include line, what the check must say; None when it must pass)
CASES = [
    # an upward include that the quoted lookup beside the file used to find
    ("src/features/shell/SettingsManager.cpp", '#include "scenes/Layout.h"',
     "features may not include scenes"),
    ("src/features/deck/Deck.cpp", '#include "../../scenes/Layout.h"', "a relative include"),
    ("src/engine/scene/Node.cpp", '#include "../../adapters/sdl/SdlRenderer.h"',
     "a relative include"),
    ("src/adapters/curl/CurlStorage.cpp", '#include "../sdl/SdlRenderer.h"', "a relative include"),
    ("src/adapters/curl/CurlStorage.cpp", '#include "adapters/sdl/SdlRenderer.h"',
     "adapters/curl may not include adapters/sdl"),
    ("src/engine/scene/Node.cpp", "#include <SDL2/SDL.h>", "engine does not link sdl2"),
    ("src/engine/scene/Node.cpp", "#include <sqlite3.h>", "engine does not link sqlite"),
    ("src/engine/scene/Node.cpp", "#include <curl/curl.h>", "engine does not link curl"),
    ("src/engine/scene/Node.cpp", '#include "host/AppHost.h"', "engine may not include host"),
    ("src/engine/scene/Node.cpp", '#include "Node.h"', "not a rooted project path"),
    ("src/engine/scene/Node.cpp", "#include <engine/scene/Node.h>", "in angle brackets"),
    ("tests/engine/NodeTest.cpp", '#include "../support/TempDir.h"', "a relative include"),
    # what is allowed
    ("src/engine/scene/Node.cpp", '#include "ports/Renderer.h"', None),
    ("src/engine/scene/Node.cpp", "#include <vector>", None),
    ("src/adapters/curl/CurlStorage.cpp", "#include <curl/curl.h>", None),
    ("src/adapters/curl/CurlStorage.cpp", "#include <unistd.h>", None),
    ("src/host/AppHost.cpp", '#include "adapters/sdl/SdlRenderer.h"', None),
    ("src/host/AppHost.cpp", "#include <SDL.h>", None),
    ("tests/engine/NodeTest.cpp", '#include "support/TempDir.h"', None),
    ("tests/engine/NodeTest.cpp", '#include "adapters/sdl/SdlRenderer.h"', None),
    ("tests/engine/NodeTest.cpp", "#include <sqlite3.h>", None),
    ("fuzz/AtlasFuzz.cpp", '#include "fuzz/FuzzSupport.h"', None),
]


class IncludeCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        (self.root / "src").mkdir()
        shutil.copy(REPO / "src" / "LAYERS", self.root / "src" / "LAYERS")
        for header in HEADERS:
            (self.root / header).parent.mkdir(parents=True, exist_ok=True)
            (self.root / header).write_text("#pragma once\n")

    def Check(self, rel, text):
        path = self.root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return subprocess.run([str(CHECK), "--root", str(self.root), rel], capture_output=True,
                              text=True)

    def test_each_leak_is_named_and_each_allowed_include_passes(self):
        for rel, include, expected in CASES:
            with self.subTest(file=rel, include=include):
                result = self.Check(rel, f"// a file\n{include}\n")
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{rel}:2:", result.stdout)
                    self.assertIn(expected, result.stdout)

    def test_a_library_the_table_does_not_link_is_refused_in_an_adapter(self):
        layers = self.root / "src" / "LAYERS"
        text = layers.read_text()
        self.assertIn("links curl openssl nlohmann_json", text)
        layers.write_text(text.replace("links curl openssl nlohmann_json", "links curl openssl"))
        result = self.Check("src/adapters/curl/Manifest.cpp", "#include <nlohmann/json.hpp>\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("adapters/curl does not link nlohmann_json", result.stdout)

    def test_a_file_outside_every_layer_is_named(self):
        result = self.Check("src/stray/Thing.cpp", "#include <vector>\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("in no layer", result.stdout)

    def test_the_tree_itself_passes(self):
        result = subprocess.run([str(CHECK)], cwd=REPO, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
