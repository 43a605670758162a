#!/usr/bin/env python3
"""The include rules hold for the project, and the checker sees each kind of
broken rule in a small fixture tree."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import include_rules  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]


def tree(files):
    folder = tempfile.TemporaryDirectory()
    for name, text in files.items():
        path = pathlib.Path(folder.name) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return folder


class IncludeRules(unittest.TestCase):
    def test_the_project_keeps_them(self):
        self.assertEqual(include_rules.violations(ROOT), [])

    def test_each_broken_rule_is_reported(self):
        cases = [
            ("game/ship.cpp", '#include "media/time/clock.h"', "game code includes"),
            ("screens/title.cpp", '#include "media/platform.h"', "screens code includes"),
            ("media/sound/synth.cpp", '#include "media/sdl/audio.h"', "the core includes backend"),
            ("media/random.cpp", '#include "media/headless/headless.h"', "the core includes backend"),
            ("media/sdl/audio.cpp", '#include "media/headless/headless.h"', "includes another backend"),
            ("media/web/page.cpp", '#include "media/sdl/keymap.h"', "includes another backend"),
            ("media/headless/x.cpp", '#include "media/screen/screen_state.h"', "not a public header"),
        ]
        for name, line, expected in cases:
            with self.subTest(name=name, line=line), tree({name: line + "\n"}) as root:
                found = include_rules.violations(root)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_allowed_includes_pass(self):
        files = {
            "game/main.cpp": '#include "media/sdl/desktop.h"\n',
            "game/flow.cpp": '#include "media/media.h"\n',
            "media/sdl/desktop.cpp": '#include "media/sdl/keymap.h"\n#include "media/platform.h"\n'
                                     '#include "media/screen/display.h"\n#include "media/text/cp437.h"\n',
            "media/screen/drawing.cpp": '#include "media/time/clock.h"\n#include "media/screen/raster.h"\n',
        }
        with tree(files) as root:
            self.assertEqual(include_rules.violations(root), [])


if __name__ == "__main__":
    unittest.main()
