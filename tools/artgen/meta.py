"""Writes the sprites.json that sits beside every sprite folder.

    {"pixelsPerUnit": 32, "pivot": [0.5, 0.0], "sprites": {"file.png": {"pivot": [0.5, 0.5]}}}

The top-level pivot and pixelsPerUnit are the folder defaults; a file listed under "sprites"
overrides them. Pivots are fractions of the picture with [0, 0] at the bottom left. Every picture
in the folder is listed, so the file doubles as the folder's index.
"""

import json
import os


def _fmt(v):
    return json.dumps(v, separators=(", ", ": "))


def write(folder, pivots, default=(0.5, 0.0), ppu=32, extra=None):
    """pivots: {file name: pivot or None (the folder default)}; extra: {file name: {key: value}}."""
    lines = ['{', '  "pixelsPerUnit": %d,' % ppu, '  "pivot": %s,' % _fmt(list(default)), '  "sprites": {']
    names = sorted(pivots)
    for k, name in enumerate(names):
        entry = {}
        pv = pivots[name]
        if pv is not None and tuple(pv) != tuple(default):
            entry["pivot"] = list(pv)
        if extra and name in extra:
            entry.update(extra[name])
        lines.append('    %s: %s%s' % (_fmt(name), _fmt(entry), "," if k < len(names) - 1 else ""))
    lines += ['  }', '}']
    with open(os.path.join(folder, "sprites.json"), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_folder(folder, default=(0.5, 0.0), ppu=32, overrides=None):
    """Lists every PNG in folder, with pivots from overrides {file name: pivot}."""
    overrides = overrides or {}
    names = [n for n in os.listdir(folder) if n.endswith(".png")]
    write(folder, {n: overrides.get(n) for n in names}, default=default, ppu=ppu)
