"""Props: barrels, lamps, columns, decorations, the animated torch and the four-view statue.

Props stand on the floor (pivot bottom centre) except the ceiling lamp, which hangs from its top
(pivot top centre). Glowing parts have emission maps of the same size: white where they glow.
"""

import math
import os
import random

import meta
import palette as P
from canvas import Canvas, CLEAR, hash2, bayer
from noise import fbm, vnoise
from rig import pose, leg_frames, arm_frames
from sculpt import (Sphere, Ellipsoid, Cone, Box, Cyl, Mat, Ortho, render, rot_x, rot_y, rot_z, mmul,
                    IDENT, Xf)
from studio import shoot, fixed



def Bx(c, half, r, mat):
    """A box with softened edges."""
    return Box(c, half, r, mat, bevel=1.2)

def M(r, **kw):
    return Mat(r, **kw)


STEEL = M(P.STEEL, gloss=0.8)
GUN = M(P.GUNMETAL, gloss=0.6)
BRASS = M(P.BRASS, gloss=0.9, shin=16)
IRON = M(P.IRON_DARK, gloss=0.5)
STONE = M(P.STONE, grain=0.14)
MARBLE = M(P.MARBLE, grain=0.08, bias=-0.05)
TOXIC = M(P.GLOW_GREEN, glow=True)
LAMP = M(P.GLOW_YELLOW, glow=True)

PITCH = 12.0


def barrel_body(burst=False):
    pr = []
    drum = M(P.hexes("#1a0e08", "#3a1c0e", "#6a3412", "#9a5018", "#c27428", "#e09a40"), gloss=0.6, shin=14,
             pattern=lambda q, n: (P.HAZARD_YELLOW[3] if 9.0 < q[1] < 12.5 and n[1] < 0.5 else 0))
    h = 13.0 if burst else 28.0
    pr.append(Cyl((0, 0, 0), (0, h, 0), 10.0, drum))
    for y in (1.0, 9.5, 19.0, 27.0):
        if y < h:
            pr.append(Cyl((0, y - 0.8, 0), (0, y + 0.8, 0), 10.6, M(P.RUST, gloss=0.5)))
    if not burst:
        pr.append(Cyl((0, 28, 0), (0, 28.6, 0), 9.4, M(P.GLOW_GREEN[:2] + P.ACID[3:], glow=True)))
        pr.append(Cyl((3.5, 28.2, -3), (3.5, 29.6, -3), 1.6, IRON))
    else:
        # torn steel petals around the rim, ooze inside and a puddle around the base
        rnd = random.Random(5)
        for a in range(0, 360, 30):
            t = math.radians(a + rnd.uniform(-8, 8))
            ln = rnd.uniform(3, 9)
            out = rnd.uniform(2, 6)
            pr.append(Bx((math.cos(t) * (10 + out * 0.4), h + ln * 0.4, math.sin(t) * (10 + out * 0.4)),
                          (2.6, ln * 0.5, 0.5), mmul(rot_y(-a + 90), rot_x(-out * 6)), drum))
        pr.append(Cyl((0, h - 2, 0), (0, h - 1, 0), 9.6, M(P.ACID, bias=-0.2)))
        pr.append(Ellipsoid((0, 0.2, 0), (18, 0.8, 15), IDENT, M(P.ACID, bias=-0.1)))
        for x, z in ((12, 6), (-13, 3), (4, 13)):
            pr.append(Ellipsoid((x, 0.2, z), (4, 0.7, 3), IDENT, M(P.ACID, bias=-0.1)))
    return pr


def lamp_standing():
    pr = []
    pr.append(Cyl((0, 0, 0), (0, 2, 0), 7.0, IRON))
    pr.append(Cone((0, 2, 0), (0, 5, 0), 5.0, 2.0, IRON))
    pr.append(Cyl((0, 5, 0), (0, 56, 0), 1.5, GUN))
    for y in (20, 40):
        pr.append(Cyl((0, y, 0), (0, y + 1.5, 0), 2.4, BRASS))
    pr.append(Cyl((0, 56, 0), (0, 58, 0), 4.0, BRASS))
    pr.append(Sphere((0, 64, 0), 6.5, LAMP))
    for a in range(0, 360, 90):
        t = math.radians(a + 45)
        pr.append(Cone((math.cos(t) * 3.5, 58, math.sin(t) * 3.5), (math.cos(t) * 6.2, 66, math.sin(t) * 6.2), 0.8, 0.6, GUN))
    pr.append(Cone((0, 69.5, 0), (0, 73, 0), 4.5, 1.0, GUN))
    return pr


def lamp_ceiling():
    pr = []
    for k in range(6):
        y = -k * 3.0
        pr.append(Ellipsoid((0, y - 1.5, 0), (0.7 if k % 2 else 1.4, 1.8, 1.4 if k % 2 else 0.7), IDENT, IRON))
    pr.append(Cyl((0, -18, 0), (0, -20, 0), 2.5, BRASS))
    pr.append(Ellipsoid((0, -25, 0), (11.0, 6.0, 11.0), IDENT, M(P.GUNMETAL, gloss=0.6)))
    pr.append(Cyl((0, -26.5, 0), (0, -25.5, 0), 11.4, BRASS))
    pr.append(Sphere((0, -29.5, 0), 5.5, LAMP))
    return pr


def column():
    pr = []
    pr.append(Bx((0, 3, 0), (13, 3, 13), IDENT, STONE))
    pr.append(Cyl((0, 6, 0), (0, 9, 0), 11.5, STONE))
    fl = M(P.STONE, grain=0.1, pattern=lambda q, n: -1 if math.sin(math.atan2(q[0], q[2]) * 8) > 0.6 else 0)
    pr.append(Cyl((0, 9, 0), (0, 86, 0), 9.5, fl))
    pr.append(Cyl((0, 86, 0), (0, 89, 0), 11.5, STONE))
    pr.append(Bx((0, 92, 0), (13, 3, 13), IDENT, STONE))
    for y in (30, 58):
        pr.append(Cyl((0, y, 0), (0, y + 1.2, 0), 10.0, M(P.STONE, bias=-0.15)))
    return pr


def column_tech():
    pr = []
    pr.append(Bx((0, 4, 0), (11, 4, 11), IDENT, GUN))
    pr.append(Bx((0, 48, 0), (8, 40, 8), IDENT, M(P.GUNMETAL, gloss=0.4)))
    for y in range(14, 86, 12):
        pr.append(Bx((0, y, 0), (8.8, 1.5, 8.8), IDENT, M(P.HAZARD_YELLOW) if y in (14, 86 - 12) else STEEL))
    pr.append(Bx((0, 50, 8.3), (3.0, 14, 0.6), IDENT, M(P.GLOW_CYAN, glow=True)))
    pr.append(Bx((8.3, 50, 0), (0.6, 14, 3.0), IDENT, M(P.GLOW_CYAN, glow=True)))
    pr.append(Bx((0, 92, 0), (11, 4, 11), IDENT, GUN))
    return pr


def plant():
    pr = []
    pot = M(P.TERRACOTTA, grain=0.1)
    pr.append(Cone((0, 0, 0), (0, 11, 0), 6.0, 8.0, pot))
    pr.append(Cyl((0, 10, 0), (0, 13, 0), 9.0, pot))
    pr.append(Cyl((0, 12.5, 0), (0, 13.2, 0), 7.5, M(P.hexes("#120a06", "#22140c", "#321e12", "#42281a", "#52321e"))))
    leaf = M(P.PLANT, grain=0.1)
    leaf2 = M(P.PLANT, grain=0.1, bias=-0.12)
    rnd = random.Random(8)
    for k in range(11):
        a = k * 137.5
        t = math.radians(a)
        el = rnd.uniform(25, 70)
        ln = rnd.uniform(12, 20)
        base = (0, 13, 0)
        tipr = math.cos(math.radians(el)) * ln
        mid = (math.cos(t) * tipr * 0.5, 13 + math.sin(math.radians(el)) * ln * 0.75, math.sin(t) * tipr * 0.5)
        tip = (math.cos(t) * tipr, 13 + math.sin(math.radians(el)) * ln * 0.6, math.sin(t) * tipr)
        pr.append(Cone(base, mid, 0.9, 2.6, leaf if k % 2 else leaf2))
        pr.append(Cone(mid, tip, 2.6, 0.5, leaf if k % 2 else leaf2))
    return pr


def crate(metal=False):
    pr = []
    if metal:
        body = M(P.hexes("#0e1418", "#1c262c", "#2c3a42", "#40525a", "#587078", "#7a9498"), gloss=0.4)
        pr.append(Bx((0, 12, 0), (12, 12, 12), IDENT, body))
        for s in (-1, 1):
            for ax in range(3):
                pass
        for y in (1.2, 22.8):
            pr.append(Bx((0, y, 0), (12.6, 1.2, 12.6), IDENT, M(P.HAZARD_YELLOW)))
        for x in (-11.4, 11.4):
            for z in (-11.4, 11.4):
                pr.append(Bx((x, 12, z), (1.2, 12.4, 1.2), IDENT, STEEL))
        pr.append(Bx((0, 12, 12.2), (5, 3, 0.4), IDENT, M(P.IRON_DARK)))
        return pr
    wood = M(P.WOOD_LIGHT, grain=0.25,
             pattern=lambda q, n: -1 if abs(n[1]) < 0.5 and int(q[1] + 100) % 6 == 0 else 0)
    plank = M(P.WOOD, grain=0.2)
    pr.append(Bx((0, 12, 0), (11.5, 11.5, 11.5), IDENT, wood))
    for y in (1.5, 22.5):
        pr.append(Bx((0, y, 0), (12.2, 1.5, 12.2), IDENT, plank))
    for x in (-10.7, 10.7):
        for z in (-10.7, 10.7):
            pr.append(Bx((x, 12, z), (1.6, 12.2, 1.6), IDENT, plank))
    # diagonal braces on two faces
    pr.append(Bx((0, 12, 11.8), (1.4, 14.5, 0.6), rot_z(45), plank))
    pr.append(Bx((11.8, 12, 0), (0.6, 14.5, 1.4), rot_x(45), plank))
    return pr


def skull(at, yaw, tilt, out, mat):
    x = Xf(mmul(rot_y(yaw), rot_x(tilt)), at)
    out.append(Ellipsoid(x((0, 1.4, -0.6)), (4.6, 4.4, 5.2), x.r, mat))
    out.append(Bx(x((0, -2.4, 2.4)), (3.0, 1.8, 2.0), x.r, mat))
    dark = M(P.hexes("#0a0606", "#140c0a", "#1e120e", "#281812", "#321e16"))
    for s in (-1, 1):
        out.append(Sphere(x((s * 1.9, 1.2, 3.9)), 1.5, dark))
    out.append(Sphere(x((0, -0.6, 4.6)), 0.8, dark))


def skulls():
    pr = []
    bone = M(P.BONE, grain=0.1)
    spots = [((-8, 4, 2), 10, 5), ((7, 4, 3), -20, -5), ((0, 4, -5), 30, 0), ((-1, 11, 0), 0, -10),
             ((-11, 4, -6), 60, 8), ((11, 4, -5), -50, 3), ((4, 10, -5), -15, 12)]
    for at, yaw, tilt in spots:
        skull(at, yaw, tilt, pr, bone)
    for k in range(6):
        a = math.radians(k * 60 + 15)
        pr.append(Cone((math.cos(a) * 6, 0.8, math.sin(a) * 6), (math.cos(a) * 13, 1.0, math.sin(a) * 11), 1.0, 1.0, bone))
    return pr


def statue_figure():
    """A warden in stone: helmeted, a tall spear in the right hand, a round shield on the left arm,
    on a square pedestal. Faces +z."""
    pr = []
    stone = MARBLE
    dark = M(P.MARBLE, bias=-0.25, grain=0.08)
    pr.append(Bx((0, 4, 0), (15, 4, 12), IDENT, M(P.STONE, grain=0.1)))
    pr.append(Bx((0, 9, 0), (13, 1.2, 10), IDENT, M(P.STONE, grain=0.1, bias=0.1)))
    base = Xf(IDENT, (0, 10, 0))
    pelvis = base.then(IDENT, (0, 26, 0))
    for side, sw, kn in ((-1, 10, 4), (1, -6, 8)):
        th, sh, ank, foot = leg_frames(base, pelvis, (side * 4.5, 0, 0), sw, kn, side * 3, 13, 13)
        pr.append(Cone(th((0, 0, 0)), th((0, -13, 0)), 4.0, 3.0, stone))
        pr.append(Cone(sh((0, 0, 0)), sh((0, -12.5, 0)), 3.0, 2.4, stone))
        pr.append(Ellipsoid(foot((0, -1.2, 1.8)), (2.6, 1.8, 4.4), base.r, stone))
    pr.append(Cone(pelvis((0, 1, 0)), pelvis((0, -8, 0)), 6.0, 7.2, dark))         # kilt
    pr.append(Cyl(pelvis((0, 1, 0)), pelvis((0, 2.6, 0)), 6.6, M(P.COPPER, gloss=0.6)))
    chest = pelvis.then(IDENT, (0, 2, 0))
    pr.append(Ellipsoid(chest((0, 7, 0)), (6.5, 7.0, 4.6), chest.r, stone))
    pr.append(Ellipsoid(chest((0, 13, 0.5)), (9.5, 5.5, 5.6), chest.r, stone))
    for sd in (-1, 1):
        pr.append(Ellipsoid(chest((sd * 9.5, 15.5, 0)), (4.2, 3.2, 4.4), chest.r, stone))  # pauldrons
    # cloak down the back
    pr.append(Cone(chest((0, 15, -4.5)), chest((0, -18, -7)), 6.5, 7.5, dark))
    head = chest.then(IDENT, (0, 22, 0.5))
    pr.append(Sphere(head((0, 0, 0)), 5.2, stone))
    pr.append(Cyl(head((0, 1.2, 0)), head((0, 2.2, 0)), 6.0, stone))             # helmet brim
    pr.append(Bx(head((0, 4.8, -0.5)), (1.0, 3.0, 5.0), head.r, stone))           # crest
    pr.append(Bx(head((0, -0.3, 4.2)), (2.8, 0.6, 0.6), head.r, dark))            # visor slit
    for side, sw, out, el in ((1, 30, 28, 60), (-1, 40, 20, 80)):
        up, fo, wr = arm_frames(chest, (side * 9.5, 14, 0), sw, out, el, 10, 9, side)
        pr.append(Cone(up((0, 0, 0)), up((0, -10, 0)), 3.0, 2.6, stone))
        pr.append(Cone(fo((0, 0, 0)), fo((0, -9, 0)), 2.6, 2.2, stone))
        pr.append(Sphere(wr, 2.4, stone))
        if side == 1:
            # spear held upright
            bronze = M(P.COPPER, gloss=0.7)
            pr.append(Cyl((wr[0], 12, wr[2]), (wr[0], 92, wr[2]), 1.1, M(P.WOOD)))
            pr.append(Cone((wr[0], 92, wr[2]), (wr[0], 102, wr[2]), 2.4, 0.3, bronze))
        else:
            bronze = M(P.COPPER, gloss=0.7, bias=-0.05)
            pr.append(Cyl(add3(wr, (-1.5, 0, 1.0)), add3(wr, (-3.2, 0, 2.0)), 9.5, bronze))   # shield
            pr.append(Cyl(add3(wr, (-3.0, 0, 1.9)), add3(wr, (-3.4, 0, 2.1)), 7.5, M(P.COPPER, bias=-0.25)))
            pr.append(Sphere(add3(wr, (-3.4, 0, 2.1)), 2.4, bronze))
    return pr


def add3(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def banner():
    """A crimson banner on a crossbar pole, with a gold sun-wheel drawn on it."""
    w, h = 30, 80
    c = Canvas(w, h)
    pole = P.WOOD
    for y in range(4, h):
        c.set(14, y, pole[2])
        c.set(15, y, pole[3])
        c.set(16, y, pole[1])
    c.rect(2, 4, 27, 5, pole[3])
    c.hline(2, 27, 6, pole[1])
    for x in (1, 28):
        c.rect(x, 3, x, 6, P.BRASS[3])
    c.ellipse(15.5, 2.5, 2.5, 2.5, P.BRASS[3])
    c.set(14, 1, P.BRASS[5])
    cloth = P.CLOTH_RED
    for y in range(7, 60):
        for x in range(4, 26):
            # the cloth hangs in soft folds and ends in a swallowtail
            if y > 52 and abs(x - 14.5) < (y - 52) * 1.3:
                continue
            fold = math.sin((x - 4) / 21.0 * math.pi * 3.0)
            v = 0.55 + fold * 0.22 - (y - 7) / 200.0
            if x in (4, 5) or x in (24, 25):
                c.set(x, y, P.ROBE_TRIM[3] if x in (5, 24) else P.ROBE_TRIM[2])
                continue
            k = len(cloth)
            c.set(x, y, cloth[max(0, min(k - 1, int((v + bayer(x, y) * 0.5 / k) * k)))])
    # the emblem: a ring with eight rays
    cx, cy = 14.5, 27.5
    for y in range(14, 42):
        for x in range(6, 24):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            ray = abs(math.sin(a * 4)) > 0.86 and 6.5 < d < 10.5
            if 3.5 < d < 5.8 or ray or d < 1.6:
                c.set(x, y, P.GOLD[3] if dy < 0 else P.GOLD[2])
    for y in range(47, 50):
        c.hline(6, 23, y, P.ROBE_TRIM[2] if y != 48 else P.ROBE_TRIM[3])
    c.outline(P.OUTLINE)
    return c


def flame(w, h, phase, seed=3, scale=1.0):
    """A flickering flame, w x h, its base at the bottom centre; phase 0..1 loops. Returns
    (picture, emission)."""
    c = Canvas(w, h)
    e = Canvas(w, h, (0, 0, 0, 255))
    ramp = P.FIRE
    per = 4
    for y in range(h):
        for x in range(w):
            u = (x + 0.5 - w / 2.0) / (w / 2.0)
            t = 1.0 - (y + 0.5) / h                      # 0 at the base, 1 at the tip
            n = vnoise(x * 0.45, (y * 0.3 + phase * per * 2), per * 2, seed)
            n2 = vnoise(x * 0.9 + 7, (y * 0.6 + phase * per * 4), per * 4, seed + 1)
            sway = (vnoise(3.0, phase * per, per, seed + 5) - 0.5) * 0.5 * t
            width = (1.0 - t) ** 0.7 * (0.55 + 0.45 * math.sin(min(1.0, t * 3.2) * math.pi * 0.5))
            d = abs(u - sway) / max(0.05, width)
            v = 1.0 - d - t * 0.35 + (n - 0.5) * 0.8 + (n2 - 0.5) * 0.4
            if v <= 0.08:
                continue
            k = len(ramp)
            idx = max(0, min(k - 1, int(v * 1.25 * k + bayer(x, y) * 0.8)))
            c.set(x, y, ramp[idx])
            e.set(x, y, (255, 255, 255, 255))
    return c, e


def torch_frames():
    """A brazier on an iron tripod with a burning flame; four frames plus emission maps."""
    w, h = 24, 56
    stand = []
    stand.append(Cone((0, 30, 0), (0, 36, 0), 4.0, 8.5, IRON))
    stand.append(Cyl((0, 36, 0), (0, 37.5, 0), 9.0, M(P.RUST, gloss=0.5)))
    stand.append(Cyl((0, 36.6, 0), (0, 37.8, 0), 7.5, M(P.FIRE[:4], glow=True)))  # embers
    stand.append(Cyl((0, 4, 0), (0, 30, 0), 1.6, IRON))
    for a in (90, 210, 330):
        t = math.radians(a)
        stand.append(Cone((0, 10, 0), (math.cos(t) * 9, 0.8, math.sin(t) * 9), 1.2, 1.0, IRON))
    for y in (14, 24):
        stand.append(Cyl((0, y, 0), (0, y + 1.4, 0), 2.4, M(P.RUST)))
    base, base_e = fixed(stand, w, h, foot=(0.5, 1.0), yaw=20, pitch=PITCH)
    out = []
    for i in range(4):
        cv = base.copy()
        em = base_e.copy()
        fl, fe = flame(16, 22, i / 4.0, seed=11)
        ox, oy = (w - 16) // 2, h - 1 - 36 - 20
        for y in range(fl.h):
            for x in range(fl.w):
                p = fl.px[y * fl.w + x]
                if p[3]:
                    cv.set(ox + x, oy + y, p)
                    em.set(ox + x, oy + y, (255, 255, 255, 255))
        out.append((cv, em))
    return out


def exit_sign():
    """The level exit's sign: EXIT in green letters on a dark plate in a metal frame, and its glow."""
    from font import draw_text, text_width
    w, h = text_width("EXIT", scale=2) + 12, 24
    cv, em = Canvas(w, h), Canvas(w, h, (0, 0, 0, 255))
    frame = P.hexes("#1c2026", "#3a424c", "#5a6470")
    cv.rect(0, 0, w - 1, h - 1, frame[0])
    cv.rect(1, 1, w - 2, h - 2, frame[2])
    cv.rect(2, 2, w - 3, h - 3, frame[1])
    cv.rect(3, 3, w - 4, h - 4, (8, 16, 10, 255))
    x = (w - text_width("EXIT", scale=2)) // 2 + 1
    draw_text(cv, x, 5, "EXIT", (90, 255, 120, 255), scale=2)
    draw_text(em, x, 5, "EXIT", (255, 255, 255, 255), scale=2)
    return cv, em


def generate(outdir):
    pivots = {}

    def save(name, cv, em=None, pivot=None):
        cv.save(os.path.join(outdir, name + ".png"))
        pivots[name + ".png"] = pivot
        if em is not None:
            em.save(os.path.join(outdir, name + "_emission.png"))
            pivots[name + "_emission.png"] = pivot

    cv, _ = shoot(barrel_body(), yaw=20, pitch=PITCH)
    save("barrel", cv)
    cv, _ = shoot(barrel_body(True), yaw=20, pitch=PITCH)
    save("barrel_burst", cv)
    cv, em = shoot(lamp_standing(), yaw=20, pitch=PITCH)
    save("lamp_standing", cv, em)
    cv, em = shoot(lamp_ceiling(), yaw=20, pitch=-PITCH)
    save("lamp_ceiling", cv, em, pivot=[0.5, 1.0])
    cv, _ = shoot(column(), yaw=20, pitch=PITCH)
    save("column", cv)
    cv, em = shoot(column_tech(), yaw=30, pitch=PITCH)
    save("column_tech", cv, em)
    cv, _ = shoot(plant(), yaw=20, pitch=PITCH + 8)
    save("plant", cv)
    cv, _ = shoot(crate(), yaw=30, pitch=PITCH + 6)
    save("crate", cv)
    cv, _ = shoot(crate(True), yaw=30, pitch=PITCH + 6)
    save("crate_metal", cv)
    cv, _ = shoot(skulls(), yaw=10, pitch=PITCH + 14)
    save("skulls", cv)
    save("banner", banner())
    for i, (cv, em) in enumerate(torch_frames()):
        save("torch_%d" % i, cv, em)
    st = statue_figure()
    w, h = 40, 108
    for i, yaw in enumerate((0.0, 90.0, 180.0, 270.0)):
        cv, _ = fixed(st, w, h, yaw=yaw, pitch=PITCH * 0.5)
        save("statue_%d" % i, cv)
    cv, em = exit_sign()
    save("exit_sign", cv, em, pivot=[0.5, 0.5])
    meta.write(outdir, pivots)
