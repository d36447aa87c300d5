#!/usr/bin/python3
"""Writes the fonts the browser build bundles into OUT: the game's own fonts (content/fonts),
DejaVu Sans and DejaVu Sans Bold whole, and for every character of the content's texts that
DejaVu Sans lacks, the first Noto font that has it, cut down to just those characters (the CJK
files are about 20 MB each otherwise).

    subset_fonts.py CONTENT_DIR OUT_DIR
"""
import glob
import json
import os
import shutil
import sys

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
    for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
        shutil.copyfile(os.path.join(DEJAVU, name), os.path.join(out, name))
    for path in sorted(glob.glob(os.path.join(content, "fonts", "*.[to]tf"))):
        shutil.copyfile(path, os.path.join(out, os.path.basename(path)))
        print(f"fonts: {os.path.basename(path)}")
    missing = content_chars(content) - cmap(TTFont(os.path.join(DEJAVU, "DejaVuSans.ttf"), lazy=True))
    for path in candidates():
        if not missing:
            break
        font = load(path)
        has = missing & cmap(font)
        if not has:
            continue
        missing -= has
        options = subset.Options()
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=sorted(has))
        subsetter.subset(font)
        stem = os.path.splitext(os.path.basename(path))[0].replace("-Regular", "")
        font.save(os.path.join(out, stem + ".ttf" if not path.endswith(".ttc") else stem + ".otf"))
        print(f"fonts: {stem}: {len(has)} characters")
    if missing:
        print(f"fonts: no bundled font has {len(missing)} characters: "
              + " ".join(f"U+{c:04X}" for c in sorted(missing)[:20]))


if __name__ == "__main__":
    main()
