"""Pickups: health, armour, ammunition for the six pools, and the four keys.

All are modelled small (1 model unit = 1 sprite pixel, 32 per metre) and seen from a little above,
so that they read as objects lying on the floor. Pivot: bottom centre.
"""

import math
import os

import meta
import palette as P
from sculpt import Sphere, Ellipsoid, Cone, Box, Cyl, Mat, rot_x, rot_y, rot_z, mmul, IDENT, Xf
from studio import shoot



def Bx(c, half, r, mat):
    """A box with softened edges."""
    return Box(c, half, r, mat, bevel=1.0)

def M(r, **kw):
    return Mat(r, **kw)


WHITE = M(P.PLASTIC_WHITE, gloss=0.5)
RED = M(P.PLASTIC_RED, gloss=0.5)
STEEL = M(P.STEEL, gloss=0.8)
GUN = M(P.GUNMETAL, gloss=0.6)
BRASS = M(P.BRASS, gloss=0.9, shin=16)
COPPER = M(P.COPPER, gloss=0.8)
RUBBER = M(P.RUBBER)
WOOD = M(P.WOOD, grain=0.15)
OLIVE = M(P.hexes("#12160c", "#242c16", "#384222", "#4e5a30", "#687442", "#848e58"), grain=0.08)
SHELL_RED = M(P.hexes("#2a0608", "#5a0c10", "#8e1a18", "#c0322a", "#e2624a"), gloss=0.5)


def cross_on_face(centre, half_w, half_h, axis_u, axis_v, arm=0.34):
    """Pattern drawing a red cross on a box face (in world axes u, v around centre)."""
    def pat(q, n):
        du = (q[0] - centre[0]) * axis_u[0] + (q[1] - centre[1]) * axis_u[1] + (q[2] - centre[2]) * axis_u[2]
        dv = (q[0] - centre[0]) * axis_v[0] + (q[1] - centre[1]) * axis_v[1] + (q[2] - centre[2]) * axis_v[2]
        a, b = abs(du) / half_w, abs(dv) / half_h
        if (a < arm and b < 0.78) or (b < arm and a < 0.78):
            return P.PLASTIC_RED[3] if (du < 0 or dv > 0) else P.PLASTIC_RED[2]
        return 0
    return pat


def health_small():
    pr = []
    # a stim vial: a glass of red fluid in a white holder
    pr.append(Cyl((0, 0, 0), (0, 3, 0), 4.5, WHITE))
    pr.append(Cyl((0, 3, 0), (0, 12, 0), 3.6, M(P.hexes("#3a0a10", "#7a1420", "#b8222c", "#e8503e", "#ffa080"), gloss=0.9, shin=10)))
    pr.append(Cyl((0, 12, 0), (0, 15, 0), 4.5, WHITE))
    pr.append(Cyl((0, 15, 0), (0, 16.5, 0), 2.0, STEEL))
    pat = cross_on_face((0, 1.5, 4.5), 2.5, 1.5, (1, 0, 0), (0, 1, 0))
    return pr


def health_big():
    pr = []
    c = (0, 7, 0)
    box = M(P.PLASTIC_WHITE, gloss=0.3,
            pattern=lambda q, n: _cross(q, n))
    pr.append(Bx(c, (12, 7, 7), IDENT, box))
    pr.append(Bx((0, 7, 0), (12.4, 1.0, 7.4), IDENT, RED))            # seal band
    pr.append(Cyl((-5, 14.5, 0), (-5, 16, 0), 1.3, GUN))
    pr.append(Cyl((5, 14.5, 0), (5, 16, 0), 1.3, GUN))
    pr.append(Bx((0, 16.6, 0), (6.2, 1.1, 1.4), IDENT, GUN))           # handle
    for x in (-9, 9):
        pr.append(Bx((x, 7, 7.3), (1.6, 2.2, 0.6), IDENT, STEEL))      # latches
    return pr


def _cross(q, n):
    # red cross on the front (+z) and top faces of the big kit
    if n[2] > 0.9:
        du, dv = q[0], q[1] - 7
        if (abs(du) < 2.4 and abs(dv) < 5.2) or (abs(dv) < 2.2 and abs(du) < 5.4):
            if abs(dv) > 1.0 or True:
                return P.PLASTIC_RED[3] if du < 0 else P.PLASTIC_RED[2]
    if n[1] > 0.9:
        du, dv = q[0], q[2]
        if (abs(du) < 2.4 and abs(dv) < 5.0) or (abs(dv) < 2.2 and abs(du) < 5.4):
            return P.PLASTIC_RED[4]
    return 0


def health_god():
    """A glowing soul-crystal in a brass cradle: raises health past the normal cap."""
    pr = []
    pr.append(Cyl((0, 0, 0), (0, 2.5, 0), 7.0, BRASS))
    pr.append(Cyl((0, 2.5, 0), (0, 4.0, 0), 5.5, GUN))
    for a in range(0, 360, 120):
        r = math.radians(a)
        pr.append(Cone((math.cos(r) * 5, 3, math.sin(r) * 5), (math.cos(r) * 6.5, 14, math.sin(r) * 6.5), 1.2, 0.6, BRASS))
    pr.append(Ellipsoid((0, 12, 0), (6.0, 8.0, 6.0), IDENT, M(P.GLOW_CYAN, glow=True)))
    pr.append(Sphere((-1.5, 14.5, 3.5), 1.6, M(P.GLOW_WHITE, glow=True)))
    return pr


def armor(god=False):
    """An armoured vest lying flat-ish; the god version is gold and blue and glows."""
    pr = []
    body = M(P.GOLD, gloss=0.8, shin=12, bias=-0.15) if god else M(P.ARMOR_GREEN, gloss=0.4, bias=-0.12)
    trim = M(P.ARMOR_BLUE, gloss=0.7, bias=-0.1) if god else M(P.GUNMETAL, gloss=0.5)
    lean = Xf(rot_x(-25), (0, 3, -2))
    pr.append(Ellipsoid(lean((0, 10, 0)), (11.0, 11.5, 4.0), lean.r, body))
    for s in (-1, 1):
        pr.append(Ellipsoid(lean((s * 8.5, 19, 0.5)), (5.0, 3.5, 4.2), lean.r, trim))          # shoulder pads
        pr.append(Bx(lean((s * 5.5, 10, 3.6)), (3.8, 6.5, 0.9), mmul(lean.r, rot_z(s * 4)), body))  # chest plates
    pr.append(Bx(lean((0, 2.5, 3.0)), (9.0, 1.6, 1.2), lean.r, trim))                           # belt
    pr.append(Bx(lean((0, 21.5, -0.5)), (4.0, 1.2, 2.0), lean.r, trim))                         # collar
    if god:
        pr.append(Sphere(lean((0, 12, 4.6)), 2.4, M(P.GLOW_CYAN, glow=True)))
    else:
        pr.append(Bx(lean((0, 13, 4.2)), (1.2, 3.5, 0.6), lean.r, M(P.HAZARD_YELLOW)))
    return pr


def ammo_bullets():
    """A small box of pistol rounds, lid open."""
    pr = []
    pr.append(Bx((0, 4, 0), (7, 4, 5), IDENT, M(P.hexes("#1e1808", "#3a3010", "#5a4a1a", "#7a6628", "#9a8438"))))
    for x in range(-5, 6, 2):
        for z in (-3, -1, 1, 3):
            pr.append(Cyl((x, 7.5, z), (x, 9.0, z), 0.9, BRASS))
            pr.append(Sphere((x, 9.0, z), 0.9, COPPER))
    pr.append(Bx((0, 9.5, -6.5), (7.2, 4.5, 0.6), mmul(IDENT, rot_x(20)), M(P.hexes("#1e1808", "#3a3010", "#5a4a1a", "#7a6628", "#9a8438"))))
    return pr


def ammo_shells():
    """Four shotgun shells lying side by side."""
    pr = []
    for k, x in enumerate((-6, -2, 2, 6)):
        z = (k % 2) * 1.5
        pr.append(Cyl((x, 2.2, z - 5), (x, 2.2, z + 3), 2.1, SHELL_RED))
        pr.append(Cyl((x, 2.2, z + 3), (x, 2.2, z + 6), 2.2, BRASS))
    return pr


def ammo_clips():
    """Two rifle magazines, one standing, one lying."""
    pr = []
    r = rot_z(-8)
    pr.append(Bx((3, 9, 0), (2.4, 9, 5), r, GUN))
    pr.append(Bx((3.8, 18.2, 1.0), (1.6, 1.0, 3.0), r, BRASS))
    for k in range(3):
        pr.append(Bx((3 + 0.4 * k, 4 + k * 5, 5.1), (2.0, 0.6, 0.2), r, STEEL))
    pr.append(Bx((-6, 2.5, 2), (9, 2.4, 5), rot_y(15), GUN))
    pr.append(Bx((-14.5, 2.5, 0), (1.0, 1.5, 3.0), rot_y(15), BRASS))
    return pr


def ammo_grenades():
    """Three grenades in an open crate."""
    pr = []
    crate = M(P.WOOD_LIGHT, grain=0.2)
    pr.append(Bx((0, 3.5, 0), (11, 3.5, 7), IDENT, crate))
    pr.append(Bx((0, 3.5, 7.2), (11.2, 1.0, 0.4), IDENT, M(P.WOOD)))
    for k, x in enumerate((-6, 0, 6)):
        pr.append(Ellipsoid((x, 9, 0), (3.4, 4.2, 3.4), IDENT, OLIVE))
        for yy in (7.5, 10.0):
            pr.append(Cyl((x, yy, 0), (x, yy + 0.6, 0), 3.6, M(P.hexes("#0e1208", "#1c2410", "#2c361a", "#3c4824", "#4e5a30"))))
        pr.append(Cyl((x, 13, 0), (x, 14.5, 0), 1.6, STEEL))
        pr.append(Bx((x + 2.0, 12.5, 0), (0.7, 2.5, 1.0), rot_z(-15), STEEL))   # spoon
    return pr


def ammo_rockets():
    """Two rockets strapped on a low pallet."""
    pr = []
    pr.append(Bx((0, 1.5, 0), (10, 1.5, 13), IDENT, M(P.WOOD, grain=0.2)))
    body = M(P.hexes("#14180c", "#283018", "#3e4a26", "#566434", "#728248"), gloss=0.4)
    for x in (-4.5, 4.5):
        pr.append(Cyl((x, 6.5, -11), (x, 6.5, 7), 3.5, body))
        pr.append(Cone((x, 6.5, 7), (x, 6.5, 13), 3.5, 0.8, M(P.PLASTIC_RED, gloss=0.5)))
        pr.append(Cyl((x, 6.5, 4), (x, 6.5, 5), 3.6, M(P.HAZARD_YELLOW)))
        for a in (0, 90, 180, 270):
            r = math.radians(a)
            pr.append(Bx((x + math.cos(r) * 4.2, 6.5 + math.sin(r) * 4.2, -10), (0.5 + abs(math.sin(r)) * 1.0, 0.5 + abs(math.cos(r)) * 1.0, 1.8), IDENT, STEEL))
    pr.append(Bx((0, 6.5, -2), (9.6, 3.9, 0.9), IDENT, RUBBER))                   # strap
    return pr


def ammo_cells():
    """An energy cell: a cylinder with a glowing core behind bars."""
    pr = []
    pr.append(Cyl((0, 0, 0), (0, 3, 0), 6.5, GUN))
    pr.append(Cyl((0, 3, 0), (0, 16, 0), 4.8, M(P.GLOW_BLUE, glow=True)))
    for a in range(0, 360, 60):
        r = math.radians(a)
        pr.append(Cyl((math.cos(r) * 5.2, 3, math.sin(r) * 5.2), (math.cos(r) * 5.2, 16, math.sin(r) * 5.2), 1.0, STEEL))
    pr.append(Cyl((0, 16, 0), (0, 19, 0), 6.5, GUN))
    pr.append(Cyl((0, 19, 0), (0, 20.5, 0), 2.5, COPPER))
    pr.append(Bx((0, 1.5, 6.4), (2.4, 1.0, 0.5), IDENT, M(P.HAZARD_YELLOW)))
    return pr


# The bows differ in shape as the HUD's key icons do: red round, blue square, yellow a triangle,
# green a cross, so a player who cannot tell the colours apart can still tell the keys.
KEY_BOWS = {"red": [], "blue": [(-4, -4), (4, -4), (4, 4), (-4, 4)],
            "yellow": [(-4, -4.6), (5, 0), (-4, 4.6)], "green": [(-2, -5.4), (2, -5.4), (2, -2), (5.4, -2), (5.4, 2), (2, 2), (2, 5.4), (-2, 5.4),
                      (-2, 2), (-5.4, 2), (-5.4, -2), (-2, -2)]}


def bow_path(corners, step=1.4):
    """Points every `step` along a closed outline through `corners` (none: a circle of radius 5)."""
    if not corners:
        return [(math.cos(math.radians(a)) * 5.0, math.sin(math.radians(a)) * 5.0) for a in range(0, 360, 20)]
    pts = []
    for i, (x0, y0) in enumerate(corners):
        x1, y1 = corners[(i + 1) % len(corners)]
        n = max(1, int(math.hypot(x1 - x0, y1 - y0) / step))
        for k in range(n):
            t = k / n
            pts.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
    return pts


def key(colour):
    """A heavy key: a bow (its shape as the key's) set with a glowing gem of the key's colour, a
    shaft and bits."""
    ramp = P.KEY_COLOURS[colour]
    metal = M(ramp[:5], gloss=0.8, shin=12)
    gem = M(ramp[1:], glow=True)
    pr = []
    r = rot_x(-62)
    x = Xf(r, (0, 4, 0))
    for px, py in bow_path(KEY_BOWS[colour]):
        pr.append(Sphere(x((-9 + px, py, 0)), 1.6, metal))
    pr.append(Sphere(x((-9, 0, 0.5)), 2.8, gem))
    pr.append(Cyl(x((-4, 0, 0)), x((10, 0, 0)), 1.5, metal))
    pr.append(Bx(x((7, -3.0, 0)), (1.2, 2.4, 0.9), r, metal))
    pr.append(Bx(x((10, -2.2, 0)), (1.0, 1.8, 0.9), r, metal))
    return pr


def generate(outdir):
    items = [
        ("health_small", health_small(), 30),
        ("health_big", health_big(), 25),
        ("health_god", health_god(), 25),
        ("armor", armor(), 20),
        ("armor_god", armor(True), 20),
        ("ammo_bullets", ammo_bullets(), 30),
        ("ammo_shells", ammo_shells(), 30),
        ("ammo_clips", ammo_clips(), 25),
        ("ammo_grenades", ammo_grenades(), 25),
        ("ammo_rockets", ammo_rockets(), 70),
        ("ammo_cells", ammo_cells(), 25),
    ]
    for k in ("red", "blue", "yellow", "green"):
        items.append(("key_" + k, key(k), 20))
    pivots = {}
    for name, prims, yaw in items:
        cv, em = shoot(prims, yaw=yaw, pitch=24)
        cv.save(os.path.join(outdir, name + ".png"))
        pivots[name + ".png"] = None
        if name in ("health_god", "armor_god", "ammo_cells") or name.startswith("key_"):
            em.save(os.path.join(outdir, name + "_emission.png"))
            pivots[name + "_emission.png"] = None
    meta.write(outdir, pivots)
