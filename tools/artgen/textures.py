"""Tileable 64x64 level textures: walls, floors, ceilings, doors, switches, the elevator
platform, hazard floors, trims and the secret-wall variant.

Each texture is a light field (0..1 per pixel) quantised onto a short colour ramp with a little
ordered dither, plus hand-placed detail. All noise wraps, so every texture tiles seamlessly.
"""

import math
import os
import random

import palette as P
from canvas import Canvas, hash2, bayer, rgb, mix, scale_rgb
from noise import fbm, worley

S = 64


def q(ramp, v, x, y, dither=0.6):
    """Quantises level v (0..1) onto ramp with ordered dither."""
    k = len(ramp)
    v = v + bayer(x, y) * dither / k
    return ramp[max(0, min(k - 1, int(v * k)))]


def tex(fn):
    c = Canvas(S, S)
    for y in range(S):
        for x in range(S):
            c.px[y * S + x] = fn(x, y)
    return c


# -- walls -------------------------------------------------------------------------------------------

BRICK = P.hexes("#1e0e0c", "#3c1a14", "#5e2a1c", "#7e3c24", "#9a5030", "#b86a40")
MORTAR = P.hexes("#1a1614", "#2c2622", "#423a34", "#58504a")


def brick_cell(x, y):
    row = y // 8
    off = 8 if row % 2 else 0
    xx = (x + off) % S
    return row, xx // 16, xx % 16, y % 8


def brick(secret=False, seed=1):
    def f(x, y):
        row, col, lx, ly = brick_cell(x, y)
        n = fbm(x, y, S, 8, 3, seed)
        # The secret variant is the same wall with a slightly lighter mortar joint and a hairline
        # crack in one brick: only a careful eye sees the way through.
        if lx == 0 or ly == 0:
            v = 0.35 + n * 0.5
            if secret and (col == 1 and 3 <= row <= 6) and lx == 0:
                v += 0.22
            return q(MORTAR, v, x, y)
        var = hash2(row, col, seed) - 0.5
        v = 0.52 + var * 0.28 + (n - 0.5) * 0.45
        if ly == 1:
            v += 0.18
        if lx == 1:
            v += 0.08
        if ly == 7:
            v -= 0.2
        if lx == 15:
            v -= 0.12
        g = hash2(x, y, seed + 5)
        if g > 0.93:
            v -= 0.22
        elif g < 0.05:
            v += 0.12
        # chipped corners
        if hash2(row, col, seed + 9) > 0.7 and lx <= 2 and ly <= 2 and lx + ly <= 2:
            return q(MORTAR, 0.45, x, y)
        if secret and col == 1 and row == 4 and lx in (6, 7) and 2 <= ly <= 6:
            v -= 0.28
        return q(BRICK, v, x, y)
    return tex(f)


STONE = P.hexes("#16161a", "#2a2a30", "#3e3e46", "#54545c", "#6c6a70", "#88848a", "#a29c9e")


def stone_blocks(seed=2):
    """Rows of irregular blocks; returns a function (x, y) -> (block id, distance to its edges)."""
    rnd = random.Random(seed)
    heights = [14, 18, 16, 16]
    rows = []
    y0 = 0
    for h in heights:
        widths = []
        tot = 0
        while tot < S:
            w = rnd.choice((14, 18, 22, 24, 26))
            if S - tot - w < 12 and S - tot - w != 0:
                w = S - tot
            widths.append(w)
            tot += w
        rows.append((y0, h, widths, rnd.randrange(S)))
        y0 += h
    return rows


def stone(seed=2, ramp=STONE, moss=False):
    rows = stone_blocks(seed)

    def f(x, y):
        for ri, (y0, h, widths, shift) in enumerate(rows):
            if y0 <= y < y0 + h:
                break
        ly = y - y0
        xx = (x + shift) % S
        bx, ci = 0, 0
        for ci, w in enumerate(widths):
            if bx <= xx < bx + w:
                break
            bx += w
        lx = xx - bx
        w = widths[ci]
        n = fbm(x, y, S, 8, 4, seed + 3)
        d = min(lx, ly, w - 1 - lx, h - 1 - ly)
        if d == 0:
            return q(MORTAR, 0.2 + n * 0.4, x, y)
        var = hash2(ri, ci, seed) - 0.5
        v = 0.5 + var * 0.25 + (n - 0.5) * 0.6
        if ly == 1 or lx == 1:
            v += 0.2
        if ly == h - 2 or lx == w - 2:
            v -= 0.22
        # a crack here and there
        cr = fbm(x, y, S, 4, 2, seed + 11)
        if abs(cr - 0.5) < 0.008 and d > 2 and hash2(ri, ci, seed + 4) > 0.6:
            v -= 0.3
        if moss and ly >= h - 4 and fbm(x, y, S, 16, 2, seed + 17) > 0.55:
            return q(P.PLANT[:5], 0.3 + n * 0.6, x, y)
        return q(ramp, v, x, y)
    return tex(f)


METAL = P.hexes("#12161c", "#20262e", "#303842", "#424c58", "#56626e", "#6e7a86", "#8c98a2")
RUSTY = P.hexes("#1e120c", "#3a2214", "#5a341a", "#7a4a22")


def rivet(c, x, y, ramp):
    c.set(x, y, ramp[-1])
    c.set(x + 1, y, ramp[-2])
    c.set(x, y + 1, ramp[-2])
    c.set(x + 1, y + 1, ramp[1])
    c.set(x + 2, y + 1, ramp[0])
    c.set(x + 1, y + 2, ramp[0])


def metal_panel(seed=3, ramp=METAL, rust=True):
    def f(x, y):
        lx, ly = x % 32, y % 32
        n = fbm(x, y, S, 2, 3, seed, sx=8, sy=1)      # brushed, streaks run sideways
        v = 0.5 + (n - 0.5) * 0.5 + (hash2(x // 32, y // 32, seed) - 0.5) * 0.15
        if lx == 0 or ly == 0:
            return ramp[0]
        if lx == 1 or ly == 1:
            v += 0.3
        if lx == 31 or ly == 31:
            v -= 0.3
        if rust:
            r = fbm(x, y, S, 8, 3, seed + 7, sx=1, sy=0.25)
            if r > 0.68 and 4 < ly < 30 and 2 < lx < 30:
                return q(RUSTY, (r - 0.68) * 5 + 0.1, x, y)
        return q(ramp, v, x, y)
    c = tex(f)
    for px in (0, 32):
        for py in (0, 32):
            for ox, oy in ((3, 3), (27, 3), (3, 27), (27, 27)):
                rivet(c, px + ox, py + oy, ramp)
    return c


TECH = P.hexes("#0a0e16", "#141c28", "#1e2a3a", "#2a3a4e", "#3a4e64", "#50687e", "#6e8aa0")


def tech(seed=4):
    c = metal_panel(seed, TECH, rust=False)
    # a band of status lights and a small screen across the middle
    c.rect(0, 24, 63, 39, TECH[1])
    c.hline(0, 63, 24, TECH[4])
    c.hline(0, 63, 39, TECH[0])
    c.rect(4, 27, 27, 36, rgb("#06100c"))
    c.frame(3, 26, 28, 37, TECH[3])
    rnd = random.Random(seed)
    for yy in range(28, 36, 2):
        ln = rnd.randint(6, 20)
        for xx in range(6, 6 + ln):
            if hash2(xx, yy, seed) > 0.3:
                c.set(xx, yy, P.GLOW_GREEN[1] if yy != 28 else P.GLOW_GREEN[2])
    for k, col in enumerate((P.GLOW_RED[2], P.GLOW_YELLOW[2], P.GLOW_GREEN[2], P.GLOW_BLUE[2], P.GLOW_GREEN[2])):
        x = 34 + k * 6
        c.rect(x, 29, x + 3, 32, TECH[0])
        c.rect(x + 1, 30, x + 2, 31, col)
    for k in range(5):
        x = 34 + k * 6
        c.rect(x, 34, x + 3, 35, TECH[3])
    # vents at the bottom
    for yy in range(48, 60, 3):
        c.hline(36, 58, yy, TECH[0])
        c.hline(36, 58, yy + 1, TECH[4])
    # pipes up the left edge, round-shaded
    for x in range(8, 15):
        t = (x - 8) / 6.0
        col = P.STEEL[int(1 + 3.6 * math.sin(t * math.pi) * (1.0 - 0.4 * t))]
        for y in list(range(0, 24)) + list(range(40, 64)):
            c.set(x, y, col)
    for y in (6, 46, 58):
        c.rect(7, y, 15, y + 1, P.STEEL[3])
        c.hline(7, 15, y + 2, P.STEEL[0])
    return c


CONCRETE = P.hexes("#1c1c1e", "#2e2e30", "#424244", "#58585a", "#6e6c6c", "#868280")


def concrete(seed=5):
    def f(x, y):
        n = fbm(x, y, S, 4, 5, seed)
        v = 0.45 + (n - 0.5) * 0.7
        # rain stains run down from the top
        st = fbm(x, y, S, 8, 2, seed + 3, sx=1, sy=0.125)
        if st > 0.62:
            v -= (st - 0.62) * 1.4
        # form-tie holes on a grid
        for hx, hy in ((16, 16), (48, 16), (16, 48), (48, 48)):
            d = math.hypot(x - hx, y - hy)
            if d < 1.6:
                return CONCRETE[0]
            if d < 2.6 and y < hy:
                v -= 0.15
        if y % 32 == 0:
            return CONCRETE[1]
        if y % 32 == 1:
            v += 0.15
        cr = fbm(x, y, S, 4, 3, seed + 9)
        if abs(cr - 0.5) < 0.01:
            v -= 0.35
        return q(CONCRETE, v, x, y)
    return tex(f)


# -- floors and ceilings ---------------------------------------------------------------------------------

TILE = P.hexes("#1a1816", "#2e2a26", "#444038", "#5c564c", "#746c60", "#8e8678")


def floor_tiles(seed=6):
    def f(x, y):
        lx, ly = x % 16, y % 16
        tx, ty = x // 16, y // 16
        n = fbm(x, y, S, 8, 3, seed)
        if lx == 0 or ly == 0:
            return q(MORTAR, 0.25 + n * 0.3, x, y)
        v = 0.5 + (hash2(tx, ty, seed) - 0.5) * 0.25 + (n - 0.5) * 0.4
        if lx == 1 or ly == 1:
            v += 0.15
        if lx == 15 or ly == 15:
            v -= 0.15
        if (tx + ty) % 2:
            v -= 0.06
        cr = fbm(x, y, S, 4, 3, seed + 5)
        if abs(cr - 0.5) < 0.008 and hash2(tx, ty, seed + 4) > 0.65:
            v -= 0.3
        return q(TILE, v, x, y)
    return tex(f)


def floor_plate(seed=7, ramp=METAL):
    """Diamond tread plate."""
    def f(x, y):
        n = fbm(x, y, S, 4, 3, seed)
        v = 0.42 + (n - 0.5) * 0.35
        cx, cy = x % 8, y % 8
        flip = ((x // 8) + (y // 8)) % 2
        # a raised lozenge in each 8x8 cell, turned alternately
        u, w = (cx - 3.5), (cy - 3.5)
        if flip:
            a, b = (u + w) * 0.7071, (u - w) * 0.7071
        else:
            a, b = (u - w) * 0.7071, (u + w) * 0.7071
        if abs(a) < 3.2 and abs(b) < 0.9:
            v += 0.3 if b < 0 else 0.12
        elif abs(a) < 3.6 and abs(b) < 1.5 and b > 0:
            v -= 0.15
        dirt = fbm(x, y, S, 8, 3, seed + 2)
        if dirt > 0.6:
            v -= (dirt - 0.6) * 1.2
        return q(ramp, v, x, y)
    return tex(f)


DIRT = P.hexes("#160e0a", "#2a1c12", "#40301e", "#58442a", "#725a38", "#8e7448")


def floor_dirt(seed=8):
    rnd = random.Random(seed)
    c = tex(lambda x, y: q(DIRT, 0.35 + (fbm(x, y, S, 4, 5, seed) - 0.5) * 0.9, x, y))
    for _ in range(40):
        x, y = rnd.randrange(S), rnd.randrange(S)
        r = rnd.uniform(1.0, 2.6)
        for yy in range(int(y - r) - 1, int(y + r) + 2):
            for xx in range(int(x - r) - 1, int(x + r) + 2):
                dx, dy = xx - x, yy - y
                if dx * dx + dy * dy <= r * r:
                    lit = 0.55 + (-dx - dy) / (r * 3.0)
                    c.wrap_set(xx, yy, q(STONE, lit, xx, yy))
        c.wrap_set(int(x + r * 0.7), int(y + r + 0.5), DIRT[0])
    return c


CEIL = P.hexes("#16161a", "#26262c", "#36363e", "#484852", "#5c5c66", "#727080")


def ceiling_tiles(seed=9):
    def f(x, y):
        lx, ly = x % 32, y % 32
        if lx == 0 or ly == 0:
            return P.GUNMETAL[1]
        if lx == 31 or ly == 31:
            return P.GUNMETAL[3]
        n = fbm(x, y, S, 8, 3, seed)
        v = 0.45 + (n - 0.5) * 0.4
        if (lx % 4 == 2) and (ly % 4 == 2) and hash2(x, y, seed) > 0.3:
            v -= 0.3          # acoustic pinholes
        if hash2(x // 32, y // 32, seed) > 0.7:
            st = fbm(x, y, S, 4, 3, seed + 4)
            if st > 0.58:
                return q(P.hexes("#2a2014", "#40321c", "#564424"), (st - 0.58) * 4, x, y)
        return q(CEIL, v, x, y)
    return tex(f)


def ceiling_light(seed=10):
    """A ceiling tile with a light panel in the middle, and its emission map."""
    c = ceiling_tiles(seed)
    e = Canvas(S, S, (0, 0, 0, 255))
    c.rect(12, 12, 51, 51, P.GUNMETAL[1])
    c.frame(12, 12, 51, 51, P.GUNMETAL[4])
    c.hline(13, 51, 51, P.GUNMETAL[0])
    c.vline(51, 13, 51, P.GUNMETAL[0])
    lamp = P.hexes("#8a8c9a", "#b4b8c4", "#d4d8de", "#eceef0", "#fafaf4")
    for y in range(15, 49):
        for x in range(15, 49):
            if (x - 15) % 11 == 0 or (y - 15) % 11 == 0:
                c.set(x, y, P.GUNMETAL[3])      # diffuser grid
                continue
            cx, cy = (x - 15) % 11 - 5, (y - 15) % 11 - 5
            v = 0.95 - (cx * cx + cy * cy) / 60.0 - ((x - 31.5) ** 2 + (y - 31.5) ** 2) / 1400.0
            c.set(x, y, q(lamp, v, x, y, 0.5))
            e.set(x, y, (255, 255, 255, 255))
    return c, e


def ceiling_rock(seed=11):
    def f(x, y):
        d1, d2, cid = worley(x, y, S, 5, seed)
        n = fbm(x, y, S, 4, 4, seed + 1)
        edge = d2 - d1
        v = 0.3 + (n - 0.5) * 0.6 + (hash2(cid, 0, seed) - 0.5) * 0.2 - d1 / 40.0
        if edge < 1.5:
            v -= 0.35
        elif edge < 3:
            v += 0.1
        return q(STONE, v, x, y)
    return tex(f)


# -- doors, switches, platforms -----------------------------------------------------------------------------

DOOR = P.hexes("#0e1014", "#1a1e24", "#282e36", "#384048", "#4a545e", "#606c76", "#7c8894")


def door(key=None):
    """The door panel; with a key colour, the same door with coloured stripes and an emblem."""
    def f(x, y):
        n = fbm(x, y, S, 2, 3, 21, sx=6, sy=1)
        v = 0.5 + (n - 0.5) * 0.35
        # outer frame
        if x < 3 or x > 60 or y < 3 or y > 60:
            v = 0.65 if (x < 2 or y < 2) else 0.3
            return q(DOOR, v, x, y)
        # raised horizontal ribs across the lower and upper thirds
        band = (y - 3) % 8
        if y < 20 or y > 44:
            if band == 0:
                v += 0.3
            elif band == 1:
                v += 0.12
            elif band == 6:
                v -= 0.2
            elif band == 7:
                v -= 0.3
        else:
            v -= 0.05
        return q(DOOR, v, x, y)
    c = tex(f)
    # the central band
    c.rect(3, 21, 60, 43, DOOR[2])
    c.hline(3, 60, 21, DOOR[5])
    c.hline(3, 60, 43, DOOR[0])
    ramp = P.KEY_COLOURS[key] if key else P.HAZARD_YELLOW
    # hazard chevrons (keyed doors show their colour instead of yellow)
    for y in range(24, 41):
        for x in range(5, 59):
            if 27 <= x <= 36:
                continue
            stripe = ((x + y) // 4) % 2
            c.set(x, y, ramp[3] if stripe else (DOOR[0] if key is None else ramp[1]))
        c.set(4, y, DOOR[1])
        c.set(59, y, DOOR[4])
    # emblem plate in the middle
    c.rect(26, 22, 37, 42, DOOR[1])
    c.frame(26, 22, 37, 42, DOOR[4])
    c.vline(37, 23, 42, DOOR[0])
    c.hline(27, 37, 42, DOOR[0])
    if key:
        # a key head and bit drawn in the key's colour
        c.ellipse(31.5, 28.0, 3.5, 3.5, ramp[3])
        c.ellipse(31.0, 27.5, 1.7, 1.7, ramp[5])
        c.ellipse(31.5, 28.0, 1.2, 1.2, DOOR[1])
        c.rect(31, 31, 32, 39, ramp[3])
        c.rect(33, 35, 34, 36, ramp[3])
        c.rect(33, 38, 34, 39, ramp[3])
        c.vline(31, 31, 39, ramp[4])
        # lamps in the key colour at the top corners
        for x in (8, 52):
            c.rect(x, 6, x + 3, 9, DOOR[0])
            c.rect(x + 1, 7, x + 2, 8, ramp[4])
    else:
        for yy in range(25, 41, 3):
            c.hline(28, 35, yy, DOOR[4])
            c.hline(28, 35, yy + 1, DOOR[0])
    # rivets around the frame
    for x in range(6, 60, 10):
        rivet(c, x, 4, DOOR)
        rivet(c, x, 57, DOOR)
    # the seam where the door halves meet
    for y in list(range(3, 21)) + list(range(44, 61)):
        c.set(31, y, DOOR[0])
        c.set(32, y, DOOR[5])
    return c


def switch(on):
    """A wall panel with a lever: down and a red lamp when off, up and a green lamp when on.
    Returns the texture and its emission map (the lamp)."""
    c = tech(12)
    e = Canvas(S, S, (0, 0, 0, 255))
    c.rect(18, 10, 45, 53, TECH[1])
    c.frame(18, 10, 45, 53, TECH[5])
    c.hline(19, 45, 53, TECH[0])
    c.vline(45, 11, 53, TECH[0])
    for x, y in ((20, 12), (41, 12), (20, 49), (41, 49)):
        rivet(c, x, y, TECH)
    # slot the lever runs in
    c.rect(29, 16, 34, 47, rgb("#05070a"))
    c.vline(35, 16, 47, TECH[4])
    # lever: a shaft and a red knob, up or down
    y0, y1 = (20, 31) if on else (32, 43)
    knob = (19, 22) if on else (41, 44)
    c.rect(30, y0, 33, y1, P.STEEL[3])
    c.vline(30, y0, y1, P.STEEL[4])
    c.vline(33, y0, y1, P.STEEL[1])
    c.ellipse(31.5, (knob[0] + knob[1]) / 2.0 + 0.5, 5, 3.2, P.PLASTIC_RED[2])
    c.ellipse(30.5, (knob[0] + knob[1]) / 2.0 - 0.3, 2.6, 1.3, P.PLASTIC_RED[4])
    # lamps
    for lx, col, lit in ((23, P.GLOW_RED, not on), (39, P.GLOW_GREEN, on)):
        c.rect(lx - 2, 5, lx + 2, 8, TECH[0])
        c.rect(lx - 1, 6, lx + 1, 7, col[3] if lit else scale_rgb(col[0], 0.5))
        if lit:
            c.set(lx - 1, 6, col[4])
            e.rect(lx - 1, 6, lx + 1, 7, (255, 255, 255, 255))
    # marks beside the slot
    for y in range(18, 46, 4):
        c.hline(24, 27, y, TECH[4])
        c.hline(36, 39, y, TECH[4])
    return c, e


def elevator():
    c = floor_plate(13, P.hexes("#101418", "#1c2228", "#2a323a", "#3a444e", "#4e5a66", "#66727e", "#8490a0"))
    # yellow and black chevrons round the edge, the platform's own warning border
    for y in range(S):
        for x in range(S):
            d = min(x, y, S - 1 - x, S - 1 - y)
            if d < 6:
                s = ((x + y) // 5) % 2
                col = P.HAZARD_YELLOW[3] if s else P.IRON_DARK[1]
                if d == 0:
                    col = P.IRON_DARK[0]
                elif d == 5:
                    col = P.GUNMETAL[4]
                c.set(x, y, col)
    # lift pads in the corners
    for x, y in ((10, 10), (50, 10), (10, 50), (50, 50)):
        c.ellipse(x + 0.5, y + 0.5, 2.5, 2.5, P.GUNMETAL[1])
        c.set(x - 1, y - 1, P.GUNMETAL[5])
    return c


def hazard(kind, phase=0.0):
    """Acid or lava floor; phase 0..1 scrolls the flow so four frames make a seamless loop.
    Returns (texture, emission)."""
    ramp = P.ACID if kind == "acid" else P.LAVA
    seed = 30 if kind == "acid" else 40
    e = Canvas(S, S, (0, 0, 0, 255))
    c = Canvas(S, S)
    for y in range(S):
        for x in range(S):
            a = fbm(x, y, S, 4, 4, seed)
            b = fbm(x, y, S, 4, 4, seed + 9)
            # the flow shimmers with the phase, so the frames loop without a jump
            v = (a + b) * 0.5 + 0.12 * math.sin(2 * math.pi * (phase + a * 2.0))
            if kind == "lava":
                wx = x + (fbm(x, y, S, 4, 2, seed + 5) - 0.5) * 14
                wy = y + (fbm(x, y, S, 4, 2, seed + 6) - 0.5) * 14
                d1, d2, _ = worley(wx % S, wy % S, S, 5, seed + 3)
                crust = d2 - d1
                if crust > 2.6 + v * 4:
                    col = q(STONE[:4], 0.2 + v * 0.6, x, y)        # dark cooled crust
                    c.px[y * S + x] = col
                    continue
                v = 0.22 + v * 0.45 + max(0.0, 2.6 - crust) * 0.12
            else:
                v = 0.2 + (v - 0.3) * 1.3
                w = math.sin((x + y * 0.5) * 2 * math.pi / 16.0 + a * 6 + phase * 2 * math.pi)
                if w > 0.85:
                    v += 0.25
            col = q(ramp, v, x, y)
            c.px[y * S + x] = col
            if v > 0.55:
                e.px[y * S + x] = (255, 255, 255, 255)
    if kind == "acid":
        rnd = random.Random(seed + int(phase * 4))
        for _ in range(6):
            x, y = rnd.randrange(S), rnd.randrange(S)
            r = rnd.choice((1.5, 2.0, 2.5))
            for yy in range(int(y - r) - 1, int(y + r) + 2):
                for xx in range(int(x - r) - 1, int(x + r) + 2):
                    d = math.hypot(xx - x, yy - y)
                    if d <= r:
                        c.wrap_set(xx, yy, ramp[5] if (xx - x < 0 and yy - y < 0 and d > r - 1.2) else ramp[3])
    return c, e


def trim_step():
    """A step riser / ledge trim: a yellow and black warning edge over a ribbed metal face."""
    c = metal_panel(14, METAL, rust=False)
    for y in range(0, 12):
        for x in range(S):
            s = ((x + y) // 6) % 2
            c.set(x, y, P.HAZARD_YELLOW[3] if s else P.IRON_DARK[1])
    c.hline(0, 63, 0, P.HAZARD_YELLOW[4])
    c.hline(0, 63, 11, P.IRON_DARK[0])
    c.hline(0, 63, 12, METAL[6])
    for y in range(16, 64, 6):
        c.hline(0, 63, y, METAL[5])
        c.hline(0, 63, y + 1, METAL[4])
        c.hline(0, 63, y + 3, METAL[1])
    return c


def trim_metal():
    """Plain trim for door frames and edges: a bolted steel strip."""
    def f(x, y):
        n = fbm(x, y, S, 1, 3, 15, sx=1, sy=8)
        v = 0.5 + (n - 0.5) * 0.4
        lx = x % 16
        if lx == 0:
            return METAL[0]
        if lx == 1:
            v += 0.35
        if lx == 15:
            v -= 0.3
        return q(METAL, v, x, y)
    c = tex(f)
    for x in range(0, 64, 16):
        for y in (6, 38):
            rivet(c, x + 6, y, METAL)
    return c


def generate(outdir):
    out = {}
    out["wall_brick"] = brick()
    out["wall_brick_secret"] = brick(secret=True)
    out["wall_stone"] = stone(moss=True)
    out["wall_stone_warm"] = stone(seed=22, ramp=P.hexes("#1a120e", "#2e2218", "#463424", "#5e4830", "#786040", "#947a54", "#ae9468"))
    out["wall_metal"] = metal_panel()
    out["wall_tech"] = tech()
    out["wall_concrete"] = concrete()
    out["floor_tiles"] = floor_tiles()
    out["floor_metal"] = floor_plate()
    out["floor_dirt"] = floor_dirt()
    out["ceiling_tiles"] = ceiling_tiles()
    out["ceiling_light"], out["ceiling_light_emission"] = ceiling_light()
    out["ceiling_rock"] = ceiling_rock()
    out["door_base"] = door()
    for k in ("red", "blue", "yellow", "green"):
        out["door_" + k] = door(k)
    out["switch_off"], out["switch_off_emission"] = switch(False)
    out["switch_on"], out["switch_on_emission"] = switch(True)
    out["elevator"] = elevator()
    for kind in ("acid", "lava"):
        out["hazard_" + kind], out["hazard_%s_emission" % kind] = hazard(kind)
        for i in range(4):
            out["hazard_%s_%d" % (kind, i)], _ = hazard(kind, i / 4.0)
    out["trim_step"] = trim_step()
    out["trim_metal"] = trim_metal()
    for name, c in out.items():
        c.save(os.path.join(outdir, name + ".png"))
