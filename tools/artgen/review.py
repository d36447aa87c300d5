"""Contact sheets for looking at generated art: review.py OUT.png [--scale N] [--cols N] FILES...

Pictures are laid out in a grid on a mid-grey background, scaled up without smoothing. Written for
the artist's eyes only; nothing in the game reads these sheets.
"""

import argparse
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from canvas import Canvas, read_png, rgb  # noqa: E402


def sheet(paths, scale=3, cols=8, bg="#56606c", tile=1):
    pics = [read_png(p) for p in paths]
    if tile > 1:
        tiled = []
        for pc in pics:
            t = Canvas(pc.w * tile, pc.h * tile)
            for y in range(tile):
                for x in range(tile):
                    t.blit(pc, x * pc.w, y * pc.h, only_opaque=False)
            tiled.append(t)
        pics = tiled
    cw = max(p.w for p in pics) * scale + 6
    ch = max(p.h for p in pics) * scale + 6
    rows = (len(pics) + cols - 1) // cols
    out = Canvas(cw * min(cols, len(pics)), ch * rows, rgb(bg))
    for k, pc in enumerate(pics):
        s = pc.scaled(scale)
        ox = (k % cols) * cw + (cw - s.w) // 2
        oy = (k // cols) * ch + (ch - s.h) // 2
        out.blit_blend(s, ox, oy)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("files", nargs="+")
    ap.add_argument("--scale", type=int, default=3)
    ap.add_argument("--cols", type=int, default=8)
    ap.add_argument("--tile", type=int, default=1)
    ap.add_argument("--bg", default="#56606c")
    a = ap.parse_args()
    paths = []
    for f in a.files:
        paths.extend(sorted(glob.glob(f)) if any(ch in f for ch in "*?[") else [f])
    sheet(paths, a.scale, a.cols, a.bg, a.tile).save(a.out)


if __name__ == "__main__":
    main()
