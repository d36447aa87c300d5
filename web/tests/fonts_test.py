#!/usr/bin/env python3
"""The fonts the page bundles (cut down to what the game shows) still draw every text of the
translation table in every language, and the language names the settings offer: each character,
and the parts shaping may draw it from (Thai SARA AM as NIKHAHIT and SARA AA), has a glyph in one
of them.

Skips (exit 77) when this tree has no browser build (scripts/web makes one).
"""
import glob
import json
import os
import re
import sys
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
WEB = os.environ.get("FLATSHOT_WEB_DIR", os.path.join(ROOT, "build-web"))
FONTS = os.path.join(WEB, "obj", "data", "fonts")
CONTENT = os.path.join(ROOT, "content")

try:
    from fontTools.ttLib import TTFont
except ImportError:
    # Debian's fontTools (scripts/web installs it) belongs to the system's Python.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise


def parts(c):
    found = [c]
    for p in unicodedata.decomposition(c).split():
        if not p.startswith("<"):
            found.extend(parts(chr(int(p, 16))))
    return found


class BundledFonts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.glyphs = set()
        cls.files = sorted(glob.glob(os.path.join(FONTS, "*.[to]tf")))
        for path in cls.files:
            cls.glyphs |= set(TTFont(path).getBestCmap() or {})

    def missing(self, text):
        return sorted({p for c in text for p in parts(c) if ord(p) >= 0x20 and ord(p) not in self.glyphs})

    def test_every_text_of_the_table_in_every_language_has_its_glyphs(self):
        with open(os.path.join(CONTENT, "localization", "strings.json"), encoding="utf-8") as f:
            table = json.load(f)
        languages = set()
        for word in table["wordList"]:
            texts = {"English": word["englishText"], **word.get("stringList", {})}
            for language, text in texts.items():
                languages.add(language)
                with self.subTest(key=word["key"], language=language):
                    lacking = self.missing(text)
                    self.assertEqual(lacking, [], " ".join(f"U+{ord(c):04X}" for c in lacking) + f" in {text!r}")
        self.assertGreater(len(languages), 10)

    def test_the_language_names_the_settings_offer_have_their_glyphs(self):
        # The selector shows each language by its own name, from the game's code.
        with open(os.path.join(ROOT, "game", "settings", "LocalizationManager.cpp"), encoding="utf-8") as f:
            code = f.read()
        names = {
            language: re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), text)
            for language, text in re.findall(r'\{Language::(\w+),\s*"((?:[^"\\]|\\.)*)"\}', code)
        }
        with open(os.path.join(CONTENT, "localization", "languages.json"), encoding="utf-8") as f:
            offered = json.load(f)["lang"] + ["English"]
        for language in offered:
            with self.subTest(language=language):
                self.assertIn(language, names)
                self.assertEqual(self.missing(names[language]), [], names[language])

    def test_dejavu_is_cut_down(self):
        for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
            size = os.path.getsize(os.path.join(FONTS, name))
            self.assertLess(size, 300_000, f"{name} is {size} bytes: shipped whole again?")


if __name__ == "__main__":
    if not os.path.isdir(FONTS):
        print(f"no browser build in {WEB} (scripts/web makes it): skipped")
        sys.exit(77)
    unittest.main()
