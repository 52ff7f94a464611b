#!/usr/bin/env python3
"""The layering check against a small tree of its own:

    low   lib/low        (the standard library only)
    io    lib/io         uses low; names PkgConfig::SDL2
    top   top            uses io

Each case adds one file and expects the check to pass, or to fail naming that file's line."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

LAYERS = """low lib/low |  | 
io lib/io | low | PkgConfig::SDL2
top top | io | 
"""


def run_check(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        root = Path(root)
        base = {"lib/low/low.h": "#pragma once\n#include <vector>\n",
                "lib/io/io.h": '#pragma once\n#include "lib/low/low.h"\n',
                "top/top.cpp": '#include "lib/io/io.h"\n'}
        for name, text in {**base, **files}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        (root / "layers.txt").write_text(layers)
        done = subprocess.run([sys.executable, str(SCRIPT), "--layers", str(root / "layers.txt"), "--root", str(root)],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_includes_the_graph_allows_pass(self):
        cases = {
            "own module and the standard library": {"lib/low/a.cpp": '#include "lib/low/low.h"\n#include <map>\n'},
            "a module used through another": {"top/b.cpp": '#include "lib/low/low.h"\n'},
            "a library the module names": {"lib/io/c.cpp": "#include <SDL.h>\n#include <SDL2/SDL_ttf.h>\n"},
            "the system's C interface": {"lib/low/d.cpp": "#include <unistd.h>\n#include <sys/mman.h>\n"},
        }
        for what, files in cases.items():
            with self.subTest(what):
                code, errors = run_check(files)
                self.assertEqual(code, 0, errors)

    def test_includes_against_the_graph_fail_at_their_line(self):
        cases = {
            "a lower module reaching up": ({"lib/low/e.cpp": '#include <map>\n#include "lib/io/io.h"\n'},
                                           'lib/low/e.cpp:2: module low includes "lib/io/io.h" of module io'),
            "a library the module does not name": ({"top/f.cpp": "#include <SDL.h>\n"},
                                                   "top/f.cpp:1: module top includes <SDL.h> of PkgConfig::SDL2"),
            "a library by its folder": ({"lib/low/g.h": "#pragma once\n#include <SDL2/SDL.h>\n"},
                                        "lib/low/g.h:2: module low includes <SDL2/SDL.h>"),
            "a library in /usr/include": ({"top/h.cpp": "#include <pugixml.hpp>\n"},
                                          "top/h.cpp:1: module top includes <pugixml.hpp> of pugixml::pugixml"),
            "a header in no module": ({"top/i.cpp": '#include "tests/support/x.h"\n'},
                                      'top/i.cpp:1: "tests/support/x.h" is in no module'),
        }
        for what, (files, message) in cases.items():
            with self.subTest(what):
                code, errors = run_check(files)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)

    def test_a_cycle_in_the_graph_fails(self):
        code, errors = run_check({}, LAYERS.replace("low lib/low |  |", "low lib/low | top |"))
        self.assertEqual(code, 1)
        self.assertIn("cycle: low -> top -> io -> low", errors)


if __name__ == "__main__":
    unittest.main()
