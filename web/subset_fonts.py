#!/usr/bin/python3
"""Writes the fonts the browser build bundles into OUT: the game's own fonts (content/fonts),
DejaVu Sans and DejaVu Sans Bold cut down to the characters the game can show (its content's
texts, the texts in its own code, and the Latin letters and punctuation that names and numbers
may bring), and for every such character DejaVu Sans lacks, the first Noto font that has it, cut
down the same way (the CJK files are about 20 MB each otherwise).

    subset_fonts.py CONTENT_DIR OUT_DIR     (the code's texts are read from beside CONTENT_DIR)
"""
import glob
import json
import os
import re
import shutil
import sys
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu"
NOTO_CORE = "/usr/share/fonts/truetype/noto"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from texts(v)


def content_chars(content):
    chars = set()
    for path in glob.glob(os.path.join(content, "**", "*.json"), recursive=True):
        with open(path, encoding="utf-8") as f:
            try:
                data = json.load(f)
            except ValueError:
                continue
        for text in texts(data):
            chars.update(ord(c) for c in text)
    return {c for c in chars if c >= 0x20}


# Kept whatever the texts say: printable ASCII, Latin-1 and Latin Extended-A, general
# punctuation, the euro and trade marks, arrows and the replacement character.
ALWAYS = (set(range(0x20, 0x7F)) | set(range(0xA0, 0x180)) | set(range(0x2010, 0x2060))
          | {0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0xFFFD})

STRING_LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def unescape(literal):
    """A C++ string literal's \\u and \\U escapes as the characters they stand for."""
    return re.sub(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})",
                  lambda m: chr(int(m.group(1) or m.group(2), 16)), literal)


def code_chars(root):
    """Characters outside ASCII in the string literals of the game's code."""
    chars = set()
    for folder in ("app", "game"):
        for path in glob.glob(os.path.join(root, folder, "**", "*.[ch]*"), recursive=True):
            with open(path, encoding="utf-8", errors="replace") as f:
                for literal in STRING_LITERAL.findall(f.read()):
                    chars.update(ord(c) for c in unescape(literal) if ord(c) > 0x7F)
    return chars


def with_parts(chars):
    """The characters and the ones they decompose into: shaping may draw a character from its
    parts (HarfBuzz draws Thai SARA AM as NIKHAHIT and SARA AA)."""
    out = set(chars)
    for c in chars:
        parts = unicodedata.decomposition(chr(c)).split()
        out.update(int(p, 16) for p in parts if not p.startswith("<"))
    return out


def subset_font(font, unicodes):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(unicodes))
    subsetter.subset(font)


def cmap(font):
    return set(font.getBestCmap() or {})


def candidates():
    """Noto faces to take missing characters from, best first: Sans before Serif and UI forms."""
    files = sorted(glob.glob(os.path.join(NOTO_CORE, "NotoSans*-Regular.ttf")))
    files = [f for f in files if "UI-" not in f and "Mono" not in f] + [NOTO_CJK]
    for path in files:
        if os.path.exists(path):
            yield path


def load(path):
    if path.endswith(".ttc"):
        return TTCollection(path).fonts[0]  # the Simplified Chinese face also covers Japanese, Korean
    return TTFont(path, lazy=True)


def main():
    content, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    shown = with_parts(content_chars(content) | code_chars(os.path.dirname(os.path.abspath(content))) | ALWAYS)
    for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
        font = TTFont(os.path.join(DEJAVU, name))
        has = shown & cmap(font)
        subset_font(font, has)
        font.save(os.path.join(out, name))
        print(f"fonts: {name}: {len(has)} characters")
    for path in sorted(glob.glob(os.path.join(content, "fonts", "*.[to]tf"))):
        shutil.copyfile(path, os.path.join(out, os.path.basename(path)))
        print(f"fonts: {os.path.basename(path)}")
    missing = shown - cmap(TTFont(os.path.join(DEJAVU, "DejaVuSans.ttf"), lazy=True))
    for path in candidates():
        if not missing:
            break
        font = load(path)
        has = missing & cmap(font)
        if not has:
            continue
        missing -= has
        subset_font(font, has)
        stem = os.path.splitext(os.path.basename(path))[0].replace("-Regular", "")
        font.save(os.path.join(out, stem + ".ttf" if not path.endswith(".ttc") else stem + ".otf"))
        print(f"fonts: {stem}: {len(has)} characters")
    if missing:
        print(f"fonts: no bundled font has {len(missing)} characters: "
              + " ".join(f"U+{c:04X}" for c in sorted(missing)[:20]))


if __name__ == "__main__":
    main()
