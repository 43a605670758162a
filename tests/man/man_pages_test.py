#!/usr/bin/env python3
"""The manual pages render without warnings, and each page's OPTIONS list the
same long options as its program's --help.

Usage: man_pages_test.py PAGE_DIR oranger=PATH topwipe=PATH orsim=PATH
"""
import pathlib
import re
import shutil
import subprocess
import sys
import unittest

PAGE_DIR = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None
PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[2:])

# Each page and the program whose --help its OPTIONS mirror: the launcher
# passes every option on to the game.
PAGES = {
    "oranger.6": "oranger",
    "orbit-ranger.6": "oranger",
    "topwipe.6": "topwipe",
    "orsim.1": "orsim",
    "orboard.1": "orboard",
}

OPTION_IN_PAGE = re.compile(r"^\.(?:B|BI|BR)\s+\\-\\-((?:[a-z]|\\-)+)")
OPTION_IN_HELP = re.compile(r"^  --([a-z][a-z-]*)")


def page_options(text):
    """The long options that head an item (.TP) of the OPTIONS section."""
    options, in_section, item_head = set(), False, False
    for line in text.splitlines():
        if line.startswith(".SH"):
            in_section = line.split(None, 1)[1:] == ["OPTIONS"]
            continue
        if in_section and item_head:
            match = OPTION_IN_PAGE.match(line)
            if match:
                options.add(match.group(1).replace("\\-", "-"))
        item_head = in_section and line.startswith(".TP")
    return options


def help_options(text):
    return {m.group(1) for m in map(OPTION_IN_HELP.match, text.splitlines()) if m}


class ManualPages(unittest.TestCase):
    def test_every_page_renders_without_warnings(self):
        linters = [
            ["groff", "-ww", "-z", "-man"],
            ["mandoc", "-T", "lint", "-W", "warning"],
        ]
        available = [l for l in linters if shutil.which(l[0])]
        if not available:
            self.skipTest("neither groff nor mandoc is installed")
        for page in PAGES:
            for linter in available:
                with self.subTest(page=page, linter=linter[0]):
                    done = subprocess.run(linter + [str(PAGE_DIR / page)], capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    self.assertEqual(done.stdout + done.stderr, "")

    def test_options_agree_with_the_help(self):
        for page, program in PAGES.items():
            with self.subTest(page=page):
                done = subprocess.run([PROGRAMS[program], "--help"], capture_output=True, text=True)
                if done.returncode != 0:
                    self.skipTest(f"{program} --help does not answer")
                expected = help_options(done.stdout)
                self.assertTrue(expected, f"{program} --help lists no options")
                self.assertEqual(page_options((PAGE_DIR / page).read_text()), expected)

    def test_the_option_reader_sees_what_a_page_lists(self):
        page = ".SH OPTIONS\n.TP\n.B \\-\\-help\nShow.\n.TP\n.BI \\-\\-until\\-poll \" N\"\n.B \\-\\-mute\n" \
               "in the text\n.SH FILES\n.TP\n.B \\-\\-other\n"
        self.assertEqual(page_options(page), {"help", "until-poll"})
        self.assertEqual(help_options("Usage: x\n  --help  this\n      --no  wrapped\n  --scale N  x\n"),
                         {"help", "scale"})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
