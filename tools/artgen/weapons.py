"""First-person weapons: pistol, shotgun, rifle (with aimed frames), rocket launcher and energy
blaster, each with idle, shot and reload frames, plus a side-view icon per weapon.

The guns are modelled in the camera's frame (x right, y up, z forward, units of about a
centimetre) and seen through a perspective camera whose view axis passes above the sprite, as it
does on screen: the sprite is drawn at the bottom centre of a 640 x 360 view. Pivot: bottom centre.
"""

import math
import os

import meta
import palette as P
from canvas import Canvas
from fx import muzzle_flash
from sculpt import (Sphere, Ellipsoid, Cone, Box, Cyl, Mat, Persp, Ortho, render, rot_x, rot_y, rot_z,
                    mmul, IDENT, Xf, add, sub, mul)

W, H = 256, 170
FOCAL = 312.0            # a 60 degree vertical view on a 360 pixel tall screen
CY = H - 180.0           # where the view axis crosses the sprite: the middle of the screen
AIM_H = 240              # aimed frames are taller, so that the sight reaches the middle



def Bx(c, half, r, mat):
    """A box with softened edges."""
    return Box(c, half, r, mat, bevel=0.3)

def M(r, **kw):
    return Mat(r, **kw)


GLOVE = M(P.hexes("#0e0a0a", "#1e1614", "#2e221e", "#42302a", "#584038", "#6e5246"), grain=0.06)
SLEEVE = M(P.hexes("#0a0c08", "#141a10", "#1e2818", "#2a3622", "#38462e", "#4a583c"), grain=0.1)
CUFF = M(P.hexes("#0c0c0e", "#18181c", "#26262c", "#36363e", "#4a4a54"))
STEEL = M(P.STEEL, gloss=0.9, shin=20, bias=-0.25)
GUN = M(P.GUNMETAL, gloss=0.7, shin=16, bias=-0.3)
DARK = M(P.IRON_DARK, gloss=0.5, bias=-0.05)
WOOD = M(P.WOOD, grain=0.18)
BRASS = M(P.BRASS, gloss=0.9)
OLIVE = M(P.hexes("#101408", "#1e2612", "#2e3a1c", "#405028", "#566836", "#6e8248"), gloss=0.4)
ORANGE = M(P.HAZARD_ORANGE, gloss=0.4)
HOLE = M(P.hexes("#030303", "#060606", "#0a0a0a", "#0e0e0e", "#121212"), rim=0.0)


def hand(pr, x, grip_axis=(0, -1, 0.25), fingers_side=1, arm_to=None, arm_r=(3.8, 4.8)):
    """A gloved fist closed around a grip at frame x's origin, and the sleeve running off-screen.
    arm_to: the far end of the forearm (beyond the sprite's lower edge), in camera space."""
    pr.append(Ellipsoid(x((0, 0, 0)), (4.4, 5.4, 4.6), x.r, GLOVE))
    for k in range(4):
        pr.append(Sphere(x((fingers_side * -2.6, 2.8 - k * 2.2, 3.0)), 1.4, GLOVE))     # fingers round the front
    pr.append(Cone(x((fingers_side * 3.0, 3.0, -1.0)), x((fingers_side * 2.0, 5.5, 3.5)), 1.8, 1.5, GLOVE))  # thumb
    if arm_to is not None:
        wrist = x((0, -4.5, -3.0))
        # The forearm runs down and back from the wrist until it leaves the sprite's lower edge
        # (which at depth z lies at y = -0.58 z); arm_to's x says which way it leans.
        ez = max(14.0, wrist[2] * 0.5)
        arm_to = (wrist[0] + (7.0 if arm_to[0] > 0 else -12.0), -0.58 * ez - 9.0, ez)
        pr.append(Cone(wrist, arm_to, arm_r[0], arm_r[1], SLEEVE))
        d = sub(arm_to, wrist)
        ln = math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
        pr.append(Cyl(add(wrist, mul(d, 1.2 / ln)), add(wrist, mul(d, 2.6 / ln)), arm_r[0] + 0.5, CUFF))


# -- the guns -------------------------------------------------------------------------------------------------------

def pistol(s):
    pr = []
    g = s["frame"]
    # slide, frame, barrel
    slide_back = s.get("slide", 0.0) * 3.0
    pr.append(Bx(g((0, 3.2, 9.0 - slide_back)), (1.9, 1.8, 10.0), g.r, GUN))
    pr.append(Bx(g((0, 5.0, 9.0 - slide_back)), (1.2, 0.3, 9.8), g.r, STEEL))          # top rib
    for k in range(5):
        pr.append(Bx(g((0, 3.2, 1.0 + k * 1.0 - slide_back)), (2.0, 1.4, 0.2), g.r, DARK))  # grip serrations
    pr.append(Bx(g((0, 5.6, 17.5 - slide_back)), (0.4, 0.6, 0.5), g.r, STEEL))         # front sight
    pr.append(Bx(g((0, 5.5, 0.6 - slide_back)), (1.5, 0.6, 0.5), g.r, STEEL))          # rear sight
    pr.append(Cyl(g((0, 3.0, 18.8 - slide_back)), g((0, 3.0, 19.2 - slide_back)), 0.8, HOLE))
    pr.append(Bx(g((0, 0.6, 9.0)), (1.7, 1.2, 9.0), g.r, DARK))                        # frame
    pr.append(Bx(g((0, -5.0, 1.5)), (1.7, 5.5, 2.4), mmul(g.r, rot_x(-16)), DARK))      # grip
    pr.append(Bx(g((0, -1.6, 5.6)), (0.5, 1.6, 1.6), g.r, DARK))                       # trigger guard
    if s.get("mag", True):
        pr.append(Bx(g((0, -10.8, 0.2)), (1.4, 0.6, 2.2), mmul(g.r, rot_x(-16)), STEEL))
    hx = g.then(rot_x(-16), (0, -4.5, 1.6))
    hand(pr, hx, arm_to=(10.0, -58.0, 8.0))
    if s.get("support"):
        sx = g.then(mmul(rot_z(40), rot_x(-10)), (-3.5, -6.0, 1.8))
        hand(pr, sx, fingers_side=-1, arm_to=(-20.0, -58.0, 8.0))
    return pr, g((0, 3.0, 20.5 - slide_back))


def shotgun(s):
    pr = []
    g = s["frame"]
    pump = s.get("pump", 0.0) * 6.0
    pr.append(Cyl(g((0, 2.6, -4)), g((0, 2.6, 44)), 2.0, GUN))               # barrel
    pr.append(Cyl(g((0, 2.6, 43.6)), g((0, 2.6, 44.2)), 1.3, HOLE))
    pr.append(Cyl(g((0, -1.2, 0)), g((0, -1.2, 40)), 1.7, DARK))            # magazine tube
    pr.append(Cyl(g((0, -1.2, 39.5)), g((0, -1.2, 40.5)), 1.9, GUN))
    pr.append(Bx(g((0, 1.0, 40)), (0.8, 1.6, 0.8), g.r, DARK))              # barrel clamp
    pr.append(Bx(g((0, 4.7, 20)), (0.5, 0.35, 22), g.r, STEEL))             # vent rib
    pr.append(Sphere(g((0, 5.2, 42.5)), 0.7, BRASS))                        # bead sight
    pr.append(Bx(g((0, 1.0, -8)), (2.6, 3.4, 8.0), g.r, GUN))               # receiver
    pr.append(Bx(g((2.65, 1.8, -6)), (0.1, 1.2, 3.2), g.r, HOLE))           # ejection port
    pr.append(Bx(g((0, 4.45, -8)), (1.2, 0.1, 7.0), g.r, DARK))             # top groove
    pr.append(Bx(g((0, -2.6, 21 - pump)), (3.0, 2.6, 7.5), g.r, WOOD))     # pump
    for k in range(7):
        pr.append(Bx(g((0, -2.6, 15.5 - pump + k * 1.8)), (3.1, 2.7, 0.3), g.r, M(P.WOOD, bias=-0.25)))
    pr.append(Bx(g((0, -6.0, -16.0)), (2.2, 5.0, 2.8), mmul(g.r, rot_x(-22)), WOOD))     # grip
    pr.append(Bx(g((0, -4.0, -26.0)), (2.4, 4.0, 8.0), mmul(g.r, rot_x(-10)), WOOD))     # stock
    pr.append(Bx(g((0, -2.2, -12.5)), (0.6, 1.6, 1.8), g.r, DARK))                       # trigger guard
    # right hand on the grip, left hand on the pump
    hand(pr, g.then(rot_x(-22), (0, -5.5, -15.5)), arm_to=(14.0, -60.0, 8.0))
    lh = g.then(mmul(rot_z(75), rot_x(-5)), (-3.0, -5.0, 22.0 - pump))
    hand(pr, lh, fingers_side=-1, arm_to=(-24.0, -58.0, 8.0))
    if s.get("shell"):
        # a shell held in the left hand while loading
        pr.append(Cyl(lh((0, 6, 4)), lh((0, 12, 4)), 1.3, M(P.PLASTIC_RED, gloss=0.5)))
        pr.append(Cyl(lh((0, 5, 4)), lh((0, 6.5, 4)), 1.4, BRASS))
    return pr, g((0, 2.6, 46))


def rifle(s):
    pr = []
    g = s["frame"]
    pr.append(Bx(g((0, 1.5, 6)), (2.2, 2.6, 12.0), g.r, DARK))           # receiver
    pr.append(Bx(g((0, 1.8, 24)), (2.6, 2.4, 7.0), g.r, M(P.GUNMETAL, bias=-0.1)))  # handguard
    for k in range(4):
        pr.append(Bx(g((2.65, 1.8, 19 + k * 3.2)), (0.1, 0.8, 0.9), g.r, HOLE))
        pr.append(Bx(g((-2.65, 1.8, 19 + k * 3.2)), (0.1, 0.8, 0.9), g.r, HOLE))
    pr.append(Cyl(g((0, 2.0, 30)), g((0, 2.0, 40)), 0.9, GUN))             # barrel
    pr.append(Cyl(g((0, 2.0, 38)), g((0, 2.0, 42)), 1.4, DARK))            # flash hider
    pr.append(Cyl(g((0, 2.0, 41.8)), g((0, 2.0, 42.1)), 0.8, HOLE))
    # optic on a rail
    pr.append(Bx(g((0, 4.5, 6)), (1.0, 0.5, 10.0), g.r, GUN))
    pr.append(Cyl(g((0, 7.0, 2)), g((0, 7.0, 12)), 2.0, GUN))
    pr.append(Cyl(g((0, 7.0, 0.8)), g((0, 7.0, 2.0)), 2.4, DARK))
    pr.append(Cyl(g((0, 7.0, 12)), g((0, 7.0, 13.2)), 2.6, DARK))
    pr.append(Cyl(g((0, 7.0, 0.6)), g((0, 7.0, 0.8)), 1.8, M(P.hexes("#02040a", "#040a16", "#081426", "#0e1e36", "#162a48"))))
    pr.append(Sphere(g((0, 7.0, 0.5)), 0.35, M(P.GLOW_RED, glow=True)))
    if not s.get("aim"):
        pr.append(Bx(g((0, 0.0, -10)), (1.8, 2.6, 6.0), g.r, OLIVE))      # stock
    if s.get("mag", True):
        mag = g.then(rot_x(-12), (0, -6.0, 8.5))
        pr.append(Bx(mag((0, 0, 0)), (1.5, 6.0, 2.6), mag.r, OLIVE))
        pr.append(Bx(mag((0, -6.2, 0)), (1.7, 0.5, 2.8), mag.r, DARK))
    pr.append(Bx(g((0, -4.5, -1.0)), (1.6, 4.0, 2.2), mmul(g.r, rot_x(-18)), OLIVE))   # grip
    hand(pr, g.then(rot_x(-18), (0, -4.0, -1.0)), arm_to=(14.0, -60.0, 8.0))
    if not s.get("left_off"):
        lh = g.then(mmul(rot_z(70), rot_x(-4)), (-2.8, -1.2, 25.0))
        hand(pr, lh, fingers_side=-1, arm_to=(-26.0, -58.0, 8.0))
    return pr, g((0, 2.0, 44))


def launcher(s):
    pr = []
    g = s["frame"]
    pr.append(Cyl(g((0, 4, -14)), g((0, 4, 34)), 5.5, OLIVE))             # tube
    pr.append(Cyl(g((0, 4, 33)), g((0, 4, 36)), 6.4, DARK))               # muzzle ring
    pr.append(Cyl(g((0, 4, 35.6)), g((0, 4, 36.2)), 4.4, HOLE))
    if s.get("loaded", True):
        pr.append(Cone(g((0, 4, 33)), g((0, 4, 39)), 3.6, 0.8, M(P.PLASTIC_RED, gloss=0.5)))
    pr.append(Cyl(g((0, 4, -15)), g((0, 4, -12)), 6.2, DARK))
    pr.append(Cyl(g((0, 4, -15.2)), g((0, 4, -14.0)), 4.6, HOLE))          # the open back end
    for z in (4, 20):
        pr.append(Cyl(g((0, 4, z)), g((0, 4, z + 2.0)), 5.9, M(P.HAZARD_YELLOW)))
    pr.append(Bx(g((-6.5, 5, 4)), (1.2, 2.5, 6.0), g.r, DARK))            # sight box
    pr.append(Bx(g((-6.8, 6.6, 4)), (0.8, 0.8, 5.0), g.r, M(P.GLOW_GREEN, glow=True)))
    pr.append(Bx(g((0, -4.0, 2.0)), (1.8, 5.0, 2.4), mmul(g.r, rot_x(-12)), DARK))   # grip
    pr.append(Bx(g((0, -3.0, 16.0)), (1.6, 4.0, 2.0), mmul(g.r, rot_x(8)), DARK))    # front grip
    hand(pr, g.then(rot_x(-12), (0, -3.8, 2.0)), arm_to=(16.0, -60.0, 8.0))
    if not s.get("left_off"):
        hand(pr, g.then(mmul(rot_z(10), rot_x(8)), (-0.6, -3.6, 16.0)), fingers_side=-1, arm_to=(-22.0, -60.0, 8.0))
    if s.get("rocket_in_hand") is not None:
        r = s["rocket_in_hand"]
        pr.append(Cyl(r((0, 0, -8)), r((0, 0, 6)), 3.0, OLIVE))
        pr.append(Cone(r((0, 0, 6)), r((0, 0, 11)), 3.0, 0.6, M(P.PLASTIC_RED, gloss=0.5)))
        hand(pr, r.then(rot_z(80), (-3.0, -2.5, -2.0)), fingers_side=-1, arm_to=(-22.0, -60.0, 8.0))
    return pr, g((0, 4, 40))


def blaster(s):
    pr = []
    g = s["frame"]
    heat = s.get("heat", 0.5)
    glow = [P.GLOW_CYAN[0], P.GLOW_CYAN[1]] if heat < 0.3 else P.GLOW_CYAN
    coil = M(glow if heat >= 0.3 else P.hexes("#0a2a30", "#0e3a40", "#124a50", "#165a60", "#1a6a70"), glow=heat >= 0.3)
    pr.append(Bx(g((0, 2.0, 6)), (2.8, 3.0, 10.0), g.r, M(P.hexes("#10141c", "#1c2230", "#2a3244", "#3c465a", "#525e74", "#6e7a90"), gloss=0.6)))   # housing
    pr.append(Bx(g((0, 2.0, 6)), (2.9, 0.8, 8.0), g.r, M(P.HAZARD_ORANGE, bias=-0.1)))                # stripe
    pr.append(Bx(g((0, 5.2, 6)), (1.8, 0.5, 9.0), g.r, DARK))
    pr.append(Cyl(g((0, 2.0, 14)), g((0, 2.0, 28)), 1.9, coil))                 # emitter core
    for k in range(5):
        z = 15.5 + k * 2.8
        pr.append(Cyl(g((0, 2.0, z)), g((0, 2.0, z + 1.0)), 3.2, GUN))            # cooling rings
    pr.append(Cyl(g((0, 2.0, 28)), g((0, 2.0, 30)), 3.6, DARK))
    pr.append(Sphere(g((0, 2.0, 30.5)), 1.7, coil))
    pr.append(Cyl(g((3.4, 0.0, -2)), g((3.4, 0.0, 12)), 1.2, coil))             # side capacitor
    pr.append(Cyl(g((-3.4, 0.0, -2)), g((-3.4, 0.0, 12)), 1.2, coil))
    pr.append(Bx(g((0, -4.5, 0.5)), (1.9, 4.5, 2.4), mmul(g.r, rot_x(-14)), DARK))   # grip
    pr.append(Bx(g((0, -0.6, -3.8)), (2.0, 1.0, 0.6), g.r, DARK))
    hand(pr, g.then(rot_x(-14), (0, -4.2, 0.5)), arm_to=(10.0, -58.0, 8.0))
    return pr, g((0, 2.0, 32))


# -- frames ------------------------------------------------------------------------------------------------------------

def place(base, recoil=0.0, lower=0.0, tilt=0.0, roll=0.0, dx=0.0, yaw=0.0):
    """The gun's frame: base position (camera space) with recoil (back and muzzle up), lowering
    (down and away), a tilt (muzzle up, degrees) and a roll (degrees, to the left)."""
    x, y, z = base[:3]
    yaw += base[3] if len(base) > 3 else 0.0
    return Xf(mmul(mmul(rot_y(yaw), rot_z(roll)), rot_x(-(tilt + recoil * 6.0))),
              (x + dx, y - lower, z - recoil * 2.5 + lower * 0.3))


def render_view(prims, muzzle=None, flash=0, flash_ramp=P.GLOW_YELLOW, flash_size=1.0, h=H):
    cam = Persp((0, 0, 0), (0, 0, 1), FOCAL, W / 2.0, h - 180.0)
    fr = render(prims, cam, W, h, outline=P.OUTLINE, edge=1.6)
    cv, em = fr.canvas, fr.emission()
    if flash and muzzle is not None:
        mx, my = cam.project(muzzle)
        size = int((46 if flash == 1 else 30) * flash_size)
        fl, fe = muzzle_flash(size, seed=40 + flash, ramp=flash_ramp, points=6 if flash == 1 else 4, rot=0.3 * flash)
        ox, oy = int(mx - size / 2), int(my - size / 2)
        for y in range(size):
            for x in range(size):
                p = fl.px[y * size + x]
                if p[3]:
                    cv.set(ox + x, oy + y, p)
                    em.set(ox + x, oy + y, (255, 255, 255, 255))
    return cv, em


def calm_frames(frames):
    """The same frames drawn without their muzzle flash, as "<frame>_calm": what the game shows
    players who turn screen flashes down."""
    for fname, kw, fl in frames:
        if fl:
            yield fname + "_calm", kw, 0


def frames_for(name, calm=False):
    """Yields (file name, canvas) for one weapon; with calm, only the flash frames, without it."""
    pick = calm_frames if calm else (lambda frames: frames)
    if name == "pistol":
        base = (4.5, -16.5, 36.0, -16.0)
        b = lambda **k: pistol(dict(frame=place(base, **{a: v for a, v in k.items() if a in ("recoil", "lower", "tilt", "roll", "dx", "yaw")}),
                                    **{a: v for a, v in k.items() if a not in ("recoil", "lower", "tilt", "roll", "dx", "yaw")}))
        seq = [("idle", {}, 0),
               ("shot_0", dict(recoil=1.0, slide=1.0), 1), ("shot_1", dict(recoil=0.6, slide=0.5), 2), ("shot_2", dict(recoil=0.25), 0),
               ("reload_0", dict(lower=3, roll=15, tilt=10), 0), ("reload_1", dict(lower=6, roll=28, tilt=18, mag=False), 0),
               ("reload_2", dict(lower=7, roll=30, tilt=20, mag=False, support=True), 0), ("reload_3", dict(lower=6, roll=28, tilt=18, support=True), 0),
               ("reload_4", dict(lower=3, roll=14, tilt=8, slide=1.0), 0), ("reload_5", dict(lower=1, roll=4, tilt=2), 0)]
        fs = 0.8
    elif name == "shotgun":
        base = (6.0, -22.5, 56.0, -16.0)
        b = lambda **k: shotgun(dict(frame=place(base, **{a: v for a, v in k.items() if a in ("recoil", "lower", "tilt", "roll", "dx", "yaw")}),
                                     **{a: v for a, v in k.items() if a not in ("recoil", "lower", "tilt", "roll", "dx", "yaw")}))
        seq = [("idle", {}, 0),
               ("shot_0", dict(recoil=1.4), 1), ("shot_1", dict(recoil=0.6, pump=1.0), 2), ("shot_2", dict(recoil=0.2, pump=0.5), 0),
               ("reload_0", dict(lower=3, roll=-12, tilt=8, yaw=-8), 0), ("reload_1", dict(lower=5, roll=-22, tilt=12, yaw=-12, shell=True), 0),
               ("reload_2", dict(lower=5, roll=-24, tilt=12, yaw=-12, pump=0.3), 0), ("reload_3", dict(lower=5, roll=-22, tilt=12, yaw=-12, shell=True), 0),
               ("reload_4", dict(lower=3, roll=-10, tilt=6, pump=1.0), 0), ("reload_5", dict(lower=1, roll=-3, tilt=2), 0)]
        fs = 1.3
    elif name == "rifle":
        base = (7.0, -22.0, 50.0, -17.0)
        keys = ("recoil", "lower", "tilt", "roll", "dx", "yaw")
        b = lambda **k: rifle(dict(frame=place(base, **{a: v for a, v in k.items() if a in keys}),
                                   **{a: v for a, v in k.items() if a not in keys}))
        ab = (0.0, -8.0, 40.0)   # aimed: the optic in the middle of the view
        a = lambda **k: rifle(dict(frame=place(ab, **{x: v for x, v in k.items() if x in keys}),
                                   **{x: v for x, v in k.items() if x not in keys}))
        seq = [("idle", {}, 0),
               ("shot_0", dict(recoil=0.9), 1), ("shot_1", dict(recoil=0.5), 2), ("shot_2", dict(recoil=0.2), 0),
               ("reload_0", dict(lower=3, roll=18, tilt=10), 0), ("reload_1", dict(lower=6, roll=30, tilt=16, mag=False), 0),
               ("reload_2", dict(lower=7, roll=32, tilt=16, mag=False, left_off=True), 0),
               ("reload_3", dict(lower=6, roll=30, tilt=16), 0),
               ("reload_4", dict(lower=3, roll=14, tilt=8), 0), ("reload_5", dict(lower=1, roll=4, tilt=2), 0)]
        for fname, kw, fl in pick(seq):
            prims, muzzle = b(**kw)
            yield fname, render_view(prims, muzzle, fl, flash_size=1.0)
        for fname, kw, fl in pick([("aim_idle", dict(aim=True), 0), ("aim_shot_0", dict(recoil=0.6, aim=True), 1),
                                   ("aim_shot_1", dict(recoil=0.3, aim=True), 2)]):
            prims, muzzle = a(**kw)
            yield fname, render_view(prims, muzzle, fl, flash_size=0.8, h=AIM_H)
        return
    elif name == "launcher":
        base = (10.0, -31.0, 64.0, -12.0)
        keys = ("recoil", "lower", "tilt", "roll", "dx", "yaw")
        b = lambda **k: launcher(dict(frame=place(base, **{a: v for a, v in k.items() if a in keys}),
                                      **{a: v for a, v in k.items() if a not in keys}))
        seq = [("idle", {}, 0),
               ("shot_0", dict(recoil=1.6, loaded=False), 1), ("shot_1", dict(recoil=0.8, loaded=False), 2), ("shot_2", dict(recoil=0.3, loaded=False), 0),
               ("reload_0", dict(lower=4, tilt=14, loaded=False, roll=-6), 0),
               ("reload_1", dict(lower=8, tilt=20, loaded=False, roll=-10, left_off=True,
                                 rocket_in_hand=Xf(rot_x(-30), (-10.0, -30.0, 40.0))), 0),
               ("reload_2", dict(lower=8, tilt=20, loaded=False, roll=-10, left_off=True,
                                 rocket_in_hand=Xf(rot_x(-25), (-2.0, -17.0, 56.0))), 0),
               ("reload_3", dict(lower=8, tilt=20, roll=-10), 0),
               ("reload_4", dict(lower=4, tilt=10, roll=-5), 0), ("reload_5", dict(lower=1, tilt=2), 0)]
        fs = 1.4
    elif name == "blaster":
        base = (4.5, -22.5, 50.0, -15.0)
        keys = ("recoil", "lower", "tilt", "roll", "dx", "yaw")
        b = lambda **k: blaster(dict(frame=place(base, **{a: v for a, v in k.items() if a in keys}),
                                     **{a: v for a, v in k.items() if a not in keys}))
        seq = [("idle", dict(heat=0.5), 0),
               ("shot_0", dict(recoil=0.8, heat=1.0), 1), ("shot_1", dict(recoil=0.4, heat=1.0), 2), ("shot_2", dict(recoil=0.15, heat=0.7), 0),
               # it never runs dry; "reloading" vents the heat and lets the coils recharge
               ("reload_0", dict(lower=2, roll=10, tilt=8, heat=0.2), 0), ("reload_1", dict(lower=4, roll=20, tilt=14, heat=0.1), 0),
               ("reload_2", dict(lower=4, roll=22, tilt=14, heat=0.1), 0), ("reload_3", dict(lower=4, roll=20, tilt=14, heat=0.35), 0),
               ("reload_4", dict(lower=2, roll=10, tilt=6, heat=0.6), 0), ("reload_5", dict(lower=0.5, roll=3, tilt=2, heat=0.8), 0)]
        for fname, kw, fl in pick(seq):
            prims, muzzle = b(**kw)
            cv, em = render_view(prims, muzzle, fl, flash_ramp=P.GLOW_CYAN, flash_size=1.0)
            if fname in ("reload_1", "reload_2"):
                vent(cv, prims, muzzle, fname == "reload_2")
            yield fname, (cv, em)
        return
    for fname, kw, fl in pick(seq):
        prims, muzzle = b(**kw)
        yield fname, render_view(prims, muzzle, fl, flash_size=fs)


def vent(cv, prims, muzzle, late):
    """Puffs of vapour drifting off the blaster's coils while it recharges."""
    cam = Persp((0, 0, 0), (0, 0, 1), FOCAL, W / 2.0, CY)
    mx, my = cam.project(muzzle)
    ramp = P.hexes("#6a7a86", "#8a9aa6", "#aebcc4", "#d0dade")
    import random
    rnd = random.Random(91 + late)
    for k in range(9):
        x = mx + rnd.uniform(-22, 8) + (8 if late else 0)
        y = my + rnd.uniform(-4, 26) - (10 if late else 0)
        r = rnd.uniform(2.0, 4.5)
        cv.ellipse(x, y, r, r * 0.8, ramp[1])
        cv.ellipse(x - r * 0.3, y - r * 0.3, r * 0.5, r * 0.4, ramp[3])


ICON_MODELS = {
    "pistol": (pistol, 1.3), "shotgun": (shotgun, 0.72), "rifle": (rifle, 0.85),
    "launcher": (launcher, 0.7), "blaster": (blaster, 1.0),
}


def icon(name):
    """A side view of the bare gun (no hands) for the HUD, about 64 x 24."""
    fn, scale = ICON_MODELS[name]
    prims, _ = fn(dict(frame=Xf(IDENT, (0, 0, 0)), left_off=True))
    # drop the hands and sleeves: icons show the gun only
    prims = [p for p in prims if p.mat not in (GLOVE, SLEEVE, CUFF)]
    w, h = 72, 32
    cam = Ortho(yaw=90, pitch=0, origin=(w / 2.0, h / 2.0), scale=scale, center=(0, 0, 10))
    fr = render(prims, cam, w, h, outline=P.OUTLINE, edge=1.5)
    cv = fr.canvas
    bb = cv.bbox()
    return cv.crop(bb[0], bb[1], bb[2] - bb[0] + 1, bb[3] - bb[1] + 1)


NAMES = ("pistol", "shotgun", "rifle", "launcher", "blaster")


def generate(outdir, icondir):
    for name in NAMES:
        d = os.path.join(outdir, name)
        os.makedirs(d, exist_ok=True)
        pivots = {}
        for fname, (cv, em) in list(frames_for(name)) + list(frames_for(name, calm=True)):
            cv.save(os.path.join(d, fname + ".png"))
            pivots[fname + ".png"] = None
        meta.write(d, pivots, default=(0.5, 0.0))
    os.makedirs(icondir, exist_ok=True)
    for name in NAMES:
        icon(name).save(os.path.join(icondir, "weapon_%s.png" % name))
    meta.write_folder(icondir, default=(0.5, 0.5))
