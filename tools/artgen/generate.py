#!/usr/bin/env python3
"""Generates all of Flatshot's art, sound and music into content/.

    python3 tools/artgen/generate.py            # everything
    python3 tools/artgen/generate.py enemies ui # only some parts

Only the Python standard library is used, and fontTools (python3-fonttools) for the font. Every
random choice comes from a fixed seed, so two runs give byte-identical files.
"""

import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")


ART = os.path.join(CONTENT, "art")
SPRITES = os.path.join(ART, "sprites")

# (part name, module, output folders handed to the module's generate())
PARTS = [
    ("textures", "textures", [os.path.join(ART, "textures")]),
    ("enemies", "enemies", [os.path.join(SPRITES, "enemies")]),
    ("pickups", "pickups", [os.path.join(SPRITES, "pickups")]),
    ("props", "props", [os.path.join(SPRITES, "props")]),
    ("fx", "fx", [os.path.join(SPRITES, "fx")]),
    ("weapons", "weapons", [os.path.join(SPRITES, "weapons"), os.path.join(ART, "ui", "icons")]),
    ("ui", "ui", [os.path.join(ART, "ui")]),
    ("fonts", "typeface", [os.path.join(CONTENT, "fonts")]),
    ("sound", "sounds", [os.path.join(CONTENT, "sound")]),
    ("music", "music", [os.path.join(CONTENT, "music")]),
]


def main(argv):
    wanted = set(argv[1:])
    unknown = wanted - {p[0] for p in PARTS}
    if unknown:
        sys.exit("unknown part(s): %s; parts are %s" % (", ".join(sorted(unknown)), ", ".join(p[0] for p in PARTS)))
    for name, module, dirs in PARTS:
        if wanted and name not in wanted:
            continue
        t0 = time.time()
        for d in dirs:
            os.makedirs(d, exist_ok=True)
        importlib.import_module(module).generate(*dirs)
        print("%-9s %5.1f s" % (name, time.time() - t0))


if __name__ == "__main__":
    main(sys.argv)
