"""The four enemy kinds, modelled from primitives and posed frame by frame.

brute       melee fighter: a hunched, clawed mutant with bone plates
caster      missile thrower: a hooded, masked robe-wearer hurling green fire
juggernaut  the big one, melee and missiles: an armoured hulk with a cannon arm and a crusher fist
seeker      small flying homing drone: a shelled eye on tendrils

Views follow the game's billboard convention: "front" faces the viewer, "back" faces away,
"right" faces the viewer's right (showing the figure's right side), "left" faces the viewer's left.
"""

import math
import os
import random

import palette as P
from canvas import Canvas, CLEAR, hash2
from rig import pose, walk, blend, leg_frames, arm_frames
from sculpt import (Sphere, Ellipsoid, Cone, Box, Cyl, Ortho, Xf, Mat, render, rot_x, rot_y, rot_z,
                    mmul, add, sub, mul, IDENT, lerp3)

VIEWS = (("front", 0.0), ("back", 180.0), ("right", 90.0), ("left", 270.0))


def M(ramp, **kw):
    return Mat(ramp, **kw)



def Bx(c, half, r, mat):
    """A box with softened edges."""
    return Box(c, half, r, mat, bevel=1.0)

# -- shared painting helpers ------------------------------------------------------------------------

def blood_drops(cv, cx, cy, n, spread, seed, up=1.0, size=1):
    """Paints a spray of blood droplets around (cx, cy)."""
    rnd = random.Random(seed)
    cols = [P.BLOOD[1], P.BLOOD[2], P.BLOOD[3]]
    for _ in range(n):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(0.2, 1.0) * spread
        x = cx + math.cos(a) * r
        y = cy - abs(math.sin(a)) * r * up + math.sin(a) * r * (1 - up)
        s = rnd.choice((1, 1, 2)) if size > 1 else 1
        c = rnd.choice(cols)
        cv.rect(int(x), int(y), int(x) + s - 1, int(y) + s - 1, c)


def blood_pool(cv, cx, cy, rx, ry, seed):
    """A flat pool of blood on the floor, drawn under a body."""
    rnd = random.Random(seed)
    cv.ellipse(cx, cy, rx, ry, P.BLOOD_DARK[2])
    for k in range(5):
        ox = rnd.uniform(-rx * 0.8, rx * 0.8)
        cv.ellipse(cx + ox, cy + rnd.uniform(-0.5, 0.5), rx * rnd.uniform(0.25, 0.45), ry * 0.9,
                   P.BLOOD_DARK[2])
    cv.ellipse(cx - rx * 0.25, cy - ry * 0.25, rx * 0.5, max(1.0, ry * 0.35), P.BLOOD_DARK[3])
    cv.ellipse(cx - rx * 0.35, cy - ry * 0.35, rx * 0.18, 0.8, P.BLOOD[3])


# -- the figures ----------------------------------------------------------------------------------

class Figure:
    name = ""
    size = (48, 64)
    death_size = (72, 64)
    outline = P.OUTLINE
    flying = False
    scale = 1.0          # sprite pixels per model unit
    attack_size = None   # attack frames may be wider, for a reach that leaves the walking frame
    walk_frames = 4
    attack_frames = 3

    def build(self, p):
        raise NotImplementedError

    def grounded(self, p):
        """Builds the figure and lifts it so that its lowest foot touches the floor (y = 0)."""
        prims, low = self.build(p)
        q = dict(p)
        q["root_dy"] = p["root_dy"] - low
        prims, _ = self.build(q)
        return prims

    def walk_pose(self, i):
        return walk(i)

    def attack_pose(self, i):
        raise NotImplementedError

    def hurt_pose(self):
        return pose(lean=-14, hp=-18, al=30, ar=30, ol=30, orr=30, el=40, er=40, jaw=1)

    def death_pose(self, i):
        raise NotImplementedError

    def dead_pose(self):
        return self.death_pose(4)

    def render_pose(self, p, yaw, size=None, under=None, pitch=0.0, seed=0, floor=None):
        w, h = size or self.size
        prims = self.grounded(p)
        cam = Ortho(yaw=yaw, pitch=pitch, origin=(w / 2.0, h - 1.0 if floor is None else floor), scale=self.scale)
        fr = render(prims, cam, w, h, outline=self.outline, edge=2.5, seed=seed, under=under)
        return fr.canvas

    def decorate(self, cv, what, i, view):
        """Hook for 2D extras drawn over a frame (muzzle flashes, blood)."""
        return cv

    def frames(self):
        """Yields (file name, Canvas, pivot or None)."""
        for view, yaw in VIEWS:
            for i in range(self.walk_frames):
                cv = self.render_pose(self.walk_pose(i), yaw, seed=i)
                yield "walk_%s_%d.png" % (view, i), self.decorate(cv, "walk", i, view), None
            for i in range(self.attack_frames):
                cv = self.render_pose(self.attack_pose(i), yaw, self.attack_size, seed=10 + i)
                yield "attack_%s_%d.png" % (view, i), self.decorate(cv, "attack", i, view), None
            cv = self.render_pose(self.hurt_pose(), yaw, seed=20)
            yield "hurt_%s.png" % view, self.decorate(cv, "hurt", 0, view), None
        for i in range(5):
            yield "death_%d.png" % i, self.death_frame(i), None
        yield "dead.png", self.dead_frame(), None

    def settled(self, p, size, under=None, seed=0):
        """Renders a falling or lying pose and drops it so its lowest pixel rests on the floor."""
        w, h = size
        pad = 24
        cv = self.render_pose(p, 0.0, (w, h + pad), seed=seed, floor=h - 1.0)
        bb = cv.bbox()
        out = under.copy() if under is not None else Canvas(w, h)
        dy = (h - 1) - bb[3]
        out.blit(cv, 0, dy)
        return out

    def death_frame(self, i):
        w, h = self.death_size
        under = Canvas(w, h)
        if i >= 3:
            blood_pool(under, w / 2.0 + (i - 3) * 2, h - 3, 8 + (i - 3) * 6, 1.5 + (i - 3), 500 + i)
        cv = self.settled(self.death_pose(i), (w, h), under, seed=30 + i)
        return self.death_blood(cv, i)

    def death_blood(self, cv, i):
        w, h = cv.w, cv.h
        if i == 0:
            blood_drops(cv, w // 2, h - self.size[1] * 0.62, 14, 9, 77, size=2)
        elif i == 1:
            blood_drops(cv, w // 2 + 4, h - self.size[1] * 0.55, 18, 14, 78, size=2)
        elif i == 2:
            blood_drops(cv, w // 2 + 10, h - self.size[1] * 0.35, 10, 12, 79)
        return cv

    def dead_frame(self):
        w, h = self.death_size
        under = Canvas(w, h)
        blood_pool(under, w / 2.0 + 3, h - 3, 22, 3.5, 901)
        return self.settled(self.dead_pose(), (w, h), under, seed=40)


def fall(p, angle, slide, drop=0.0):
    """Tips a whole pose over sideways (in the picture plane) about the feet."""
    q = dict(p)
    q["root_rz"] = angle
    q["root_dx"] = slide if angle > 0 else -slide
    return q


# ---------------------------------------------------------------------------------------------------
class Brute(Figure):
    """Melee fighter: hunched, thick-armed mutant; bone shoulder plates; three bone claws per hand."""
    name = "brute"
    size = (56, 64)
    death_size = (96, 64)
    attack_size = (80, 64)
    scale = 0.9

    skin = M(P.hexes("#1c0c0e", "#3e1c1a", "#683024", "#944c30", "#bc7446", "#dca070"), grain=0.08, bias=-0.1)
    belly = M(P.hexes("#2e1812", "#5a3222", "#86523a", "#ac7852", "#d0a070"), grain=0.06)
    bone = M(P.BONE, grain=0.1)
    claw = M(P.BONE, contrast=1.3)
    leather = M(P.hexes("#120c10", "#261a1e", "#3c2a2a", "#5a4034", "#7a5a44"), grain=0.15)
    eye = M(P.GLOW_YELLOW, glow=True)
    mouth = M(P.hexes("#12060a", "#2a0a10", "#4a1018", "#6a1a20", "#8a2a2a"))
    strap = M(P.IRON_DARK, gloss=0.8)

    def build(self, p):
        pr = []
        base = Xf(rot_z(p["root_rz"]), (p["root_dx"], p["root_dy"], 0.0))
        hipy = 25.0 + p["bob"]
        pelvis = base.then(mmul(rot_y(p["twist"]), rot_x(p["root_rx"])), (0.0, hipy, 0.0))
        feet = []
        for side, sw, kn in ((-1, p["hl"], p["kl"]), (1, p["hr"], p["kr"])):
            th, sh, ank, foot = leg_frames(base, pelvis, (side * 6.0, 0.0, 0.0), sw, kn, side * 5, 12.0, 11.5)
            pr.append(Cone(th((0, 0, 0)), th((0, -12, 0)), 6.0, 4.4, self.skin))
            pr.append(Ellipsoid(th((0, -5, 1.5)), (4.6, 6.0, 4.2), th.r, self.skin))  # thigh muscle
            pr.append(Cone(sh((0, 0, 0)), sh((0, -11.5, 0)), 4.4, 3.0, self.skin))
            pr.append(Ellipsoid(sh((0, -3.5, -1.5)), (3.6, 4.5, 3.4), sh.r, self.skin))  # calf
            pr.append(Ellipsoid(foot((0, -1.6, 2.2)), (3.6, 2.4, 5.2), base.r, self.skin))
            for t in (-1.8, 0.0, 1.8):
                pr.append(Cone(foot((t, -2.2, 6.0)), foot((t * 1.2, -3.4, 8.4)), 1.1, 0.4, self.claw))
            feet.append(foot((0, -4.0, 0))[1])
        # loincloth and belt
        pr.append(Ellipsoid(pelvis((0, 1, 0)), (9.0, 5.5, 6.2), pelvis.r, self.leather))
        pr.append(Bx(pelvis((0, -5, 5.4)), (3.8, 5.5, 0.8), mmul(pelvis.r, rot_x(-8 - max(p["hl"], p["hr"]) * 0.4)), self.leather))
        pr.append(Bx(pelvis((0, -5, -5.4)), (3.8, 5.5, 0.8), mmul(pelvis.r, rot_x(8 + max(-p["hl"], -p["hr"]) * 0.4)), self.leather))
        pr.append(Cyl(pelvis((0, 3.6, 0)), pelvis((0, 5.0, 0)), 8.6, self.strap))
        # trunk leans forward from the hips
        chest = pelvis.then(mmul(rot_x(18 + p["lean"]), rot_z(p["tilt"])), (0.0, 4.0, 0.0))
        pr.append(Ellipsoid(chest((0, 7, 0)), (9.0, 8.5, 7.0), chest.r, self.skin))
        pr.append(Ellipsoid(chest((0, 4.5, 3.0)), (6.5, 6.0, 5.0), chest.r, self.belly))
        for side in (-1, 1):
            pr.append(Ellipsoid(chest((side * 4.6, 13.0, 4.4)), (5.4, 4.2, 3.8), chest.r, self.skin))  # pectorals
        pr.append(Ellipsoid(chest((0, 15, -1.5)), (12.5, 7.0, 8.0), chest.r, self.skin))
        pr.append(Bx(chest((0, 10, 0.5)), (10.4, 1.1, 8.2), mmul(chest.r, rot_z(-40)), self.strap))
        # a ridge of bone spines down the back
        for k, (y, ln) in enumerate(((18, 5.0), (13.5, 4.5), (9, 3.8), (4.5, 3.0))):
            pr.append(Cone(chest((0, y, -7.5 + k * 0.6)), chest((0, y + 1.5, -7.5 - ln)), 1.8, 0.4, self.bone))
        # shoulder plates with spikes
        for side in (-1, 1):
            sp = chest.then(rot_z(side * 18), (side * 12.0, 17.5, -1.0))
            pr.append(Ellipsoid(sp((0, 0, 0)), (6.8, 5.0, 7.0), sp.r, self.bone))
            pr.append(Cone(sp((0, 3, -1)), sp((side * 2.0, 9.5, -3.0)), 2.2, 0.5, self.bone))
            pr.append(Cone(sp((side * 4, 2, 1)), sp((side * 8.0, 6.5, 0.0)), 1.8, 0.4, self.bone))
        # head, low and forward between the shoulders
        neck = chest.then(rot_x(-24 + p["hp"]), (0.0, 18.0, 4.0))
        head = neck.then(mmul(rot_y(p["hy"]), rot_z(p["ht"])), (0.0, 2.0, 3.0))
        pr.append(Ellipsoid(head((0, 2.4, -0.5)), (6.4, 6.0, 6.2), head.r, self.skin))
        pr.append(Ellipsoid(head((0, 4.6, 3.4)), (6.0, 1.8, 2.8), head.r, self.skin))  # brow
        jaw = head.then(rot_x(p["jaw"] * 18), (0.0, -1.0, 1.0))
        pr.append(Ellipsoid(jaw((0, -1.6, 2.5)), (6.6, 3.0, 4.4), jaw.r, self.skin))
        pr.append(Ellipsoid(head((0, -0.2, 4.4)), (3.8, 1.0 + p["jaw"] * 1.8, 1.4), head.r, self.mouth))
        for side in (-1, 1):
            pr.append(Cone(jaw((side * 3.4, -1.0, 5.8)), jaw((side * 4.0, 3.2, 6.4)), 1.2, 0.35, self.bone))
            pr.append(Sphere(head((side * 2.5, 3.0, 5.0)), 1.45, self.eye))
            pr.append(Cone(head((side * 4.2, 5.5, -1.0)), head((side * 8.5, 9.5, -4.5)), 1.7, 0.4, self.bone))
        # arms: long, heavy forearms ending in three claws
        for side, sw, out, el in ((-1, p["al"], p["ol"], p["el"]), (1, p["ar"], p["orr"], p["er"])):
            up, fo, wr = arm_frames(chest, (side * 13.0, 15.0, 0.0), sw, out + 8, el, 10.5, 11.0, side)
            pr.append(Cone(up((0, 0, 0)), up((0, -10.5, 0)), 4.8, 4.0, self.skin))
            pr.append(Ellipsoid(up((0, -4.5, 1.2)), (4.2, 5.0, 4.0), up.r, self.skin))  # biceps
            pr.append(Cone(fo((0, 0, 0)), fo((0, -10.0, 0)), 4.6, 5.4, self.skin))
            pr.append(Bx(fo((0, -6.0, 0)), (5.7, 2.0, 5.7), fo.r, self.leather))
            hand = fo.then(IDENT, (0.0, -12.0, 0.0))
            pr.append(Sphere(hand((0, 0, 0)), 4.2, self.skin))
            for k, t in enumerate((-2.5, 0.0, 2.5)):
                pr.append(Cone(hand((t, -2.0, 1.5)), hand((t * 1.3, -8.5, 4.0 + abs(t) * -0.4)), 1.3, 0.3, self.claw))
        low = min(feet)
        return pr, low

    def walk_pose(self, i):
        return walk(i, stride=26, knee=36, arm=20, bob=1.5, ol=14, orr=14, el=30, er=30)

    def attack_pose(self, i):
        # wind up with both arms high, then rake down and forward
        if i == 0:
            return pose(lean=-8, al=125, ar=125, ol=26, orr=26, el=55, er=55, hp=-12, jaw=1, hl=10, hr=-14, kl=10, kr=14)
        if i == 1:
            return pose(lean=4, al=100, ar=80, ol=18, orr=18, el=35, er=40, hp=-4, jaw=1.2, hl=18, hr=-20, kl=12, kr=16)
        return pose(lean=24, al=40, ar=20, ol=14, orr=14, el=20, er=30, hp=4, jaw=0.6, hl=22, hr=-22, kl=16, kr=12)

    def hurt_pose(self):
        return pose(lean=-18, hp=-20, al=-20, ar=40, ol=24, orr=22, el=50, er=60, jaw=1.2, hl=-6, hr=8, kl=8, kr=10, tilt=8)

    def death_pose(self, i):
        seq = [
            pose(lean=-22, hp=-26, al=60, ar=50, ol=50, orr=45, el=60, er=40, jaw=1.3, tilt=10, hl=-8, hr=6),
            pose(lean=-10, hp=-10, al=110, ar=20, ol=60, orr=50, el=30, er=60, jaw=1.2, tilt=14, kl=50, kr=40, hl=20, hr=10, bob=-6),
            fall(pose(lean=5, hp=10, al=140, ar=60, ol=70, orr=60, el=20, er=50, jaw=0.8, kl=60, kr=30, hl=30, hr=10, bob=-6), -48, 16),
            fall(pose(lean=20, hp=20, al=160, ar=90, ol=80, orr=80, el=10, er=20, jaw=0.6, kl=30, kr=20, hl=20, hr=5, bob=-6), -78, 30),
            fall(pose(lean=20, hp=24, al=170, ar=110, ol=90, orr=90, el=5, er=10, jaw=0.5, kl=25, kr=10, hl=15, hr=0, bob=-6), -88, 36),
        ]
        return seq[i]


# ---------------------------------------------------------------------------------------------------
class Caster(Figure):
    """Missile thrower: tall, thin, in a hooded robe with a bone mask; hurls balls of green fire."""
    name = "caster"
    size = (56, 64)
    attack_size = (76, 64)
    death_size = (80, 64)

    robe = M(P.ROBE, grain=0.06, bias=-0.05)
    # vertical folds: every few degrees around the body axis the cloth turns into shadow
    folds = M(P.ROBE, grain=0.06, bias=-0.05,
              pattern=lambda q, n: -1 if math.sin(math.atan2(q[0], q[2]) * 6.0 + q[1] * 0.05) > 0.55 else 0)
    robe_in = M(P.hexes("#07050c", "#100a1a", "#1a1028", "#241634", "#2e1c40"))
    trim = M(P.ROBE_TRIM, gloss=0.6)
    mask = M(P.BONE, contrast=1.5)
    hand = M(P.SKIN_PALE, grain=0.06)
    eye = M(P.GLOW_GREEN, glow=True)
    fire = M(P.GLOW_GREEN, glow=True)
    boot = M(P.LEATHER)
    hole = M(P.hexes("#050308", "#0a0610", "#100a18", "#160e20", "#1c1228"))

    def build(self, p):
        pr = []
        base = Xf(rot_z(p["root_rz"]), (p["root_dx"], p["root_dy"], 0.0))
        hipy = 25.0 + p["bob"]
        pelvis = base.then(mmul(rot_y(p["twist"]), rot_x(p["root_rx"])), (0.0, hipy, 0.0))
        feet = []
        # legs are under the robe; only the boots show
        for side, sw, kn in ((-1, p["hl"], p["kl"]), (1, p["hr"], p["kr"])):
            th, sh, ank, foot = leg_frames(base, pelvis, (side * 3.5, 0.0, 0.0), sw, kn, side * 3, 12.0, 11.5)
            pr.append(Cone(sh((0, -6, 0)), sh((0, -12.5, 0)), 2.4, 2.2, self.boot))
            pr.append(Ellipsoid(foot((0, -1.2, 2.0)), (2.6, 1.8, 4.2), base.r, self.boot))
            pr.append(Cone(foot((0, -1.0, 4.5)), foot((0, 0.5, 8.0)), 1.2, 0.5, self.boot))  # curled toe
            feet.append(foot((0, -3.0, 0))[1])
        chest = pelvis.then(mmul(rot_x(6 + p["lean"]), rot_z(p["tilt"])), (0.0, 2.0, 0.0))
        # the robe: a long cone from the chest to the floor, swinging with the stride
        sway = (p["hl"] - p["hr"]) * 0.12
        skirt = chest.then(rot_x(-sway - p["lean"] * 0.7), (0.0, 0.0, 0.0))
        top = skirt((0.0, 12.0, 0.0))
        hem = skirt((0.0, -22.5 - p["bob"], -0.5))
        pr.append(Cone(top, hem, 7.0, 9.0, self.folds))
        pr.append(Ellipsoid(hem, (8.7, 1.6, 8.7), skirt.r, self.robe_in))
        pr.append(Cone(skirt((0.0, -17.5 - p["bob"], 0.0)), skirt((0.0, -18.7 - p["bob"], 0.0)), 8.75, 8.8, self.trim))
        for k in range(9):
            a = 2 * math.pi * (k + 0.5) / 9
            c, sn = math.cos(a), math.sin(a)
            pr.append(Cone(skirt((c * 8.2, -20.0 - p["bob"], sn * 8.2)), skirt((c * 9.0, -25.0 - p["bob"] - (k % 2) * 1.5, sn * 9.0)),
                           1.8, 0.5, self.robe))
        pr.append(Cyl(chest((0, 0.5, 0)), chest((0, 2.5, 0)), 7.4, self.trim))  # sash
        pr.append(Bx(chest((0, -5.0, 7.2)), (1.8, 6.0, 0.6), mmul(chest.r, rot_x(-10)), self.trim))
        pr.append(Ellipsoid(chest((0, 12, 0)), (8.5, 7.5, 6.0), chest.r, self.robe))
        # mantle over the shoulders
        pr.append(Ellipsoid(chest((0, 17.5, -0.5)), (10.5, 4.2, 7.0), chest.r, self.robe))
        pr.append(Ellipsoid(chest((0, 15.8, -0.5)), (10.8, 1.3, 7.3), chest.r, self.trim))
        pr.append(Sphere(chest((0, 13.5, 6.2)), 1.8, self.eye))  # charm
        # hooded head with a bone mask
        neck = chest.then(rot_x(p["hp"]), (0.0, 19.0, 0.5))
        head = neck.then(mmul(rot_y(p["hy"]), rot_z(p["ht"])), (0.0, 4.5, 0.0))
        pr.append(Ellipsoid(head((0, 1.5, -1.5)), (6.6, 7.6, 7.0), head.r, self.robe))
        pr.append(Cone(head((0, 5.5, -4.5)), head((0, 7.5 + p["bob"] * 0.4, -10.5)), 3.0, 0.6, self.robe))  # hood peak
        pr.append(Ellipsoid(head((0, 0.5, 2.6)), (4.9, 6.0, 3.5), head.r, self.hole))
        mask = head.then(rot_x(p["jaw"] * 6), (0.0, -0.3, 4.6))
        pr.append(Ellipsoid(mask((0, 0, 0)), (3.7, 5.0, 2.4), mask.r, self.mask))
        for side in (-1, 1):
            pr.append(Ellipsoid(mask((side * 1.6, 1.2, 2.1)), (1.3, 0.9, 0.7), mask.r, self.eye))
        pr.append(Bx(mask((0, -2.6, 2.0)), (1.6, 0.35 + p["jaw"] * 0.5, 0.8), mask.r, self.hole))
        # sleeves widen toward the wrists; long pale fingers
        for side, sw, out, el in ((-1, p["al"], p["ol"], p["el"]), (1, p["ar"], p["orr"], p["er"])):
            up, fo, wr = arm_frames(chest, (side * 8.5, 16.0, 0.0), sw, out + 4, el, 10.0, 9.5, side)
            pr.append(Cone(up((0, 0, 0)), up((0, -10, 0)), 3.4, 3.0, self.robe))
            pr.append(Cone(fo((0, 0, 0)), fo((0, -8.0, 0)), 3.0, 4.4, self.robe))
            pr.append(Ellipsoid(fo((0, -8.4, 0)), (4.3, 0.9, 4.3), fo.r, self.trim))
            pr.append(Cone(fo((0, -7.0, 0)), fo((0, -8.5, 0)), 3.6, 3.6, self.robe_in))
            hand = fo.then(IDENT, (0.0, -10.0, 0.0))
            pr.append(Ellipsoid(hand((0, 0, 0)), (2.0, 2.6, 2.4), fo.r, self.hand))
            for t in (-1.2, 0.0, 1.2):
                pr.append(Cone(hand((t, -1.5, 0.8)), hand((t * 1.5, -5.5, 2.5)), 0.8, 0.35, self.hand))
            if p["flash"] > 0 and p.get("orb_hand") == side:
                pr.append(Sphere(hand((0, -2.0, 4.0)), 2.5 + p["flash"] * 2.0, self.fire))
        if p["flash"] > 0 and p.get("orb_hand") is None:
            pr.append(Sphere(chest(p.get("orb_at", (0.0, 26.0, 10.0))), 2.0 + p["flash"] * 3.5, self.fire))
        low = min(feet)
        return pr, low

    def walk_pose(self, i):
        return walk(i, stride=20, knee=30, arm=14, bob=1.0, ol=8, orr=8, el=40, er=40)

    def attack_pose(self, i):
        if i == 0:   # gathers the fire between its hands
            return pose(lean=-6, al=70, ar=70, ol=-14, orr=-14, el=60, er=60, hp=-8, flash=0.35,
                        orb_at=(0.0, 13.0, 11.0), hl=6, hr=-8)
        if i == 1:   # the ball at full size, lifted before the throw
            return pose(lean=-10, al=92, ar=92, ol=-10, orr=-10, el=48, er=48, hp=-10, flash=1.0,
                        orb_at=(0.0, 15.0, 13.0), hl=8, hr=-12, jaw=1)
        return pose(lean=12, al=80, ar=95, ol=6, orr=2, el=0, er=0, hp=6, flash=0.6,
                    orb_at=(0.0, 18.0, 19.0), hl=16, hr=-18, kl=10, jaw=1)

    def hurt_pose(self):
        return pose(lean=-16, hp=-22, al=40, ar=60, ol=34, orr=40, el=70, er=50, jaw=1, tilt=-8, hl=-6, hr=6)

    def death_pose(self, i):
        seq = [
            pose(lean=-22, hp=-30, al=70, ar=90, ol=50, orr=50, el=50, er=30, jaw=1, tilt=-12),
            pose(lean=-6, hp=-16, al=120, ar=40, ol=70, orr=40, el=20, er=60, jaw=1, tilt=-16, kl=50, kr=40, hl=20, hr=10, bob=-5),
            fall(pose(lean=10, hp=10, al=150, ar=70, ol=70, orr=60, el=20, er=40, kl=50, kr=30, hl=30, hr=10, bob=-5), 50, 14),
            fall(pose(lean=20, hp=20, al=160, ar=90, ol=80, orr=80, el=10, er=20, kl=30, kr=20, hl=20, hr=5, bob=-5), 80, 26),
            fall(pose(lean=24, hp=26, al=170, ar=110, ol=90, orr=90, el=5, er=10, kl=25, kr=10, hl=15, hr=0, bob=-5), 90, 30),
        ]
        return seq[i]

    def decorate(self, cv, what, i, view):
        return cv


# ---------------------------------------------------------------------------------------------------
def stripes(q, n):
    """Diagonal hazard stripes for armour plates."""
    return 0 if int(math.floor((q[0] + q[1] + q[2]) / 2.6)) % 2 else (20, 18, 16, 255)


class Juggernaut(Figure):
    """The big one: an armoured hulk with a shoulder-fed cannon for a right forearm and a spiked
    crusher fist on the left. Fires from the cannon, punches when close."""
    name = "juggernaut"
    size = (120, 96)
    death_size = (120, 96)
    outline = P.OUTLINE_COOL

    armor = M(P.hexes("#0e1418", "#1e2a30", "#324650", "#4e6a72", "#7a989a", "#b2c8c2"), gloss=0.7, shin=18, bias=-0.04)
    armor_dark = M(P.GUNMETAL, gloss=0.5)
    hazard = M(P.HAZARD_ORANGE, pattern=stripes)
    orange = M(P.HAZARD_ORANGE, gloss=0.4)
    flesh = M(P.SKIN_GREY, grain=0.1, bias=-0.05)
    visor = M(P.hexes("#600808", "#a01010", "#e02818", "#ff5a30", "#ff9a60"), glow=True)
    core = M(P.GLOW_RED, glow=True)
    rubber = M(P.RUBBER)
    pipe = M(P.STEEL, gloss=0.8)
    brass = M(P.BRASS, gloss=0.8)
    flash_m = M(P.GLOW_YELLOW, glow=True)

    def build(self, p):
        pr = []
        base = Xf(rot_z(p["root_rz"]), (p["root_dx"], p["root_dy"], 0.0))
        hipy = 34.0 + p["bob"]
        pelvis = base.then(mmul(rot_y(p["twist"]), rot_x(p["root_rx"])), (0.0, hipy, 0.0))
        feet = []
        for side, sw, kn in ((-1, p["hl"], p["kl"]), (1, p["hr"], p["kr"])):
            th, sh, ank, foot = leg_frames(base, pelvis, (side * 9.5, 0.0, 0.0), sw, kn, side * 4, 15.0, 15.0)
            pr.append(Cone(th((0, 0, 0)), th((0, -15, 0)), 7.0, 5.6, self.rubber))
            pr.append(Bx(th((side * 0.5, -6.5, 0.8)), (6.6, 7.0, 6.4), th.r, self.armor))
            pr.append(Sphere(th((0, -15, 1.0)), 5.8, self.armor_dark))          # knee
            pr.append(Bx(sh((0, -3.0, 3.5)), (4.4, 4.4, 2.0), mmul(sh.r, rot_x(-10)), self.orange))  # knee guard
            pr.append(Cone(sh((0, 0, 0)), sh((0, -14, 0)), 5.6, 5.0, self.armor))
            pr.append(Cyl(sh((0, -2, -5.5)), sh((0, -12, -5.0)), 1.5, self.pipe))  # piston
            pr.append(Bx(foot((0, -3.0, 2.8)), (6.2, 3.0, 8.6), base.r, self.armor_dark))
            pr.append(Bx(foot((0, -1.0, 7.0)), (5.6, 1.6, 3.2), mmul(base.r, rot_x(20)), self.armor))
            feet.append(foot((0, -6.0, 0))[1])
        # hips and belly plates
        pr.append(Bx(pelvis((0, 1, 0)), (12.0, 5.0, 8.0), pelvis.r, self.armor_dark))
        pr.append(Bx(pelvis((0, -3.5, 8.0)), (5.5, 6.0, 1.2), mmul(pelvis.r, rot_x(-6)), self.hazard))
        chest = pelvis.then(mmul(rot_x(12 + p["lean"]), rot_z(p["tilt"])), (0.0, 5.0, 0.0))
        pr.append(Ellipsoid(chest((0, 8, 0)), (12.0, 9.0, 9.0), chest.r, self.flesh))     # gut
        pr.append(Bx(chest((0, 20, 1.0)), (16.0, 10.0, 11.0), chest.r, self.armor))      # chest plate
        pr.append(Bx(chest((0, 19, 11.2)), (11.0, 7.0, 1.0), chest.r, self.armor_dark))
        pr.append(Cyl(chest((0, 19, 11.5)), chest((0, 19, 13.2)), 3.4, self.armor))        # reactor ring
        pr.append(Sphere(chest((0, 19, 12.2)), 2.4 + p["flash"] * 0.6, self.core))
        for side in (-1, 1):
            for k in range(3):
                pr.append(Bx(chest((side * 9.0, 14.5 + k * 3.5, 11.7)), (2.2, 0.8, 0.6), chest.r, self.orange))
        # backpack with exhaust stacks: the silhouette you know from across a room
        pr.append(Bx(chest((0, 21, -12.5)), (11.0, 9.0, 4.0), chest.r, self.armor_dark))
        for side in (-1, 1):
            pr.append(Cyl(chest((side * 6.0, 22, -15.0)), chest((side * 7.5, 40, -17.0)), 2.6, self.pipe))
            pr.append(Cyl(chest((side * 7.5, 40, -17.0)), chest((side * 7.7, 42, -17.3)), 3.2, self.armor_dark))
        # head: small, sunk between the shoulders, a red visor slit
        neck = chest.then(rot_x(-12 + p["hp"]), (0.0, 30.0, 4.0))
        head = neck.then(mmul(rot_y(p["hy"]), rot_z(p["ht"])), (0.0, 3.0, 2.0))
        pr.append(Sphere(head((0, 1.5, 0)), 7.0, self.armor))
        pr.append(Bx(head((0, 2.2, 6.0)), (5.2, 1.2, 1.6), head.r, self.visor))
        pr.append(Bx(head((0, -3.0, 4.6)), (5.0, 2.8, 2.6), head.r, self.armor_dark))       # jaw guard
        pr.append(Bx(head((0, 7.5, -0.5)), (1.6, 1.8, 6.5), head.r, self.orange))          # crest
        # shoulder pauldrons
        for side in (-1, 1):
            sp = chest.then(rot_z(side * 12), (side * 18.5, 27.0, 0.0))
            pr.append(Ellipsoid(sp((0, 0, 0)), (9.5, 7.5, 10.0), sp.r, self.armor))
            pr.append(Ellipsoid(sp((side * 1.5, -4.0, 0)), (9.8, 2.5, 10.3), sp.r, self.hazard))
            for k in (-4, 0, 4):
                pr.append(Sphere(sp((side * 3.0, 6.4, k)), 1.2, self.brass))
        # left arm: bare flesh and a spiked crusher fist
        up, fo, wr = arm_frames(chest, (-20.0, 23.0, 0.0), p["al"], p["ol"] + 8, p["el"], 13.0, 13.0, -1)
        pr.append(Cone(up((0, 0, 0)), up((0, -13, 0)), 6.0, 5.2, self.flesh))
        pr.append(Cone(fo((0, 0, 0)), fo((0, -10, 0)), 5.4, 6.4, self.armor))
        fist = fo.then(IDENT, (0.0, -15.0, 0.0))
        pr.append(Bx(fist((0, 0, 0)), (6.2, 6.0, 6.2), fist.r, self.armor_dark))
        for t in (-3.6, -1.2, 1.2, 3.6):
            pr.append(Cone(fist((t, -5.8, 2.5)), fist((t, -9.5, 3.5)), 1.4, 0.3, self.pipe))
        # right arm: the cannon, fed by a belt from the backpack
        up, fo, wr = arm_frames(chest, (20.0, 23.0, 0.0), p["ar"], p["orr"] + 8, p["er"], 13.0, 14.0, 1)
        pr.append(Cone(up((0, 0, 0)), up((0, -13, 0)), 6.2, 5.6, self.armor_dark))
        pr.append(Cyl(fo((0, 2, 0)), fo((0, -20, 0)), 6.8, self.armor))
        pr.append(Cyl(fo((0, -20, 0)), fo((0, -24, 0)), 5.2, self.armor_dark))
        pr.append(Cyl(fo((0, -24, 0)), fo((0, -25.5, 0)), 5.8, self.orange))
        pr.append(Cyl(fo((0, -25.0, 0)), fo((0, -25.8, 0)), 3.2, self.core if p["flash"] else self.rubber))
        for a in range(0, 360, 90):
            c, sn = math.cos(math.radians(a)), math.sin(math.radians(a))
            pr.append(Cyl(fo((c * 4.2, -8, sn * 4.2)), fo((c * 4.2, -21, sn * 4.2)), 1.4, self.pipe))
        pr.append(Bx(fo((7.2, -8, 0)), (1.6, 6.0, 3.0), fo.r, self.brass))
        if p["flash"] >= 1.0:
            pr.append(Sphere(fo((0, -30, 0)), 7.0, self.flash_m))
            pr.append(Cone(fo((0, -30, 0)), fo((0, -39, 0)), 5.0, 0.8, self.flash_m))
            for a in range(0, 360, 72):
                c, sn = math.cos(math.radians(a)), math.sin(math.radians(a))
                pr.append(Cone(fo((0, -30, 0)), fo((c * 9, -32, sn * 9)), 2.4, 0.5, self.flash_m))
        low = min(feet)
        return pr, low

    def walk_pose(self, i):
        return walk(i, stride=20, knee=30, arm=12, bob=2.0, ol=6, orr=10, el=30, er=70, lean=4)

    def attack_pose(self, i):
        # levels the cannon, fires, and rides the recoil
        if i == 0:
            return pose(ar=80, er=10, orr=0, al=10, el=40, ol=10, hl=8, hr=-8, flash=0.5, twist=-8)
        if i == 1:
            return pose(ar=88, er=4, orr=0, al=14, el=40, ol=10, hl=8, hr=-8, flash=1.0, twist=-10, lean=-4)
        return pose(ar=104, er=16, orr=2, al=6, el=40, ol=10, hl=8, hr=-8, flash=0.5, twist=-4, lean=-8, hp=-6)

    def melee_pose(self, i):
        if i == 0:
            return pose(al=120, el=90, ol=20, ar=20, er=60, twist=18, lean=-6, hl=-6, hr=10)
        if i == 1:
            return pose(al=70, el=30, ol=6, ar=10, er=60, twist=4, lean=8, hl=10, hr=-10)
        return pose(al=84, el=0, ol=0, ar=0, er=70, twist=-16, lean=14, hl=18, hr=-14, kl=10)

    def hurt_pose(self):
        return pose(lean=-12, hp=-18, al=30, ar=40, ol=26, orr=30, el=50, er=60, tilt=6, hl=-6, hr=6)

    def death_pose(self, i):
        seq = [
            pose(lean=-16, hp=-24, al=50, ar=40, ol=40, orr=40, el=50, er=40, tilt=8, flash=0.6),
            pose(lean=8, hp=10, al=30, ar=20, ol=30, orr=40, el=40, er=40, tilt=12, kl=70, kr=60, hl=40, hr=30, bob=-10),
            fall(pose(lean=20, hp=16, al=90, ar=40, ol=50, orr=60, el=30, er=30, kl=70, kr=40, hl=40, hr=20, bob=-10), -50, 22),
            fall(pose(lean=24, hp=20, al=120, ar=80, ol=70, orr=80, el=20, er=20, kl=40, kr=20, hl=20, hr=10, bob=-10), -80, 40),
            fall(pose(lean=24, hp=24, al=130, ar=100, ol=80, orr=90, el=10, er=10, kl=30, kr=10, hl=15, hr=0, bob=-10), -90, 46),
        ]
        return seq[i]

    def frames(self):
        yield from Figure.frames(self)
        for view, yaw in VIEWS:
            for i in range(3):
                cv = self.render_pose(self.melee_pose(i), yaw, seed=50 + i)
                yield "melee_%s_%d.png" % (view, i), cv, None

    def death_blood(self, cv, i):
        w, h = cv.w, cv.h
        if i == 0:
            blood_drops(cv, w // 2, h - 60, 18, 12, 71, size=2)
        elif i == 1:
            blood_drops(cv, w // 2 - 4, h - 50, 22, 16, 72, size=2)
        elif i == 2:
            blood_drops(cv, w // 2 - 14, h - 34, 12, 14, 73)
        return cv


# ---------------------------------------------------------------------------------------------------
class Seeker(Figure):
    """Small flying homing drone: a round shell of plates around one big eye, stubby fins and
    hanging tendrils. It hovers, so its frames are centred on it rather than standing on a floor."""
    name = "seeker"
    size = (40, 40)
    death_size = (48, 48)
    flying = True
    outline = P.OUTLINE

    shell = M(P.hexes("#120a14", "#261830", "#3e2a4c", "#5c4270", "#84689a", "#b4a0c4"), gloss=0.8, shin=14)
    flesh = M(P.GUTS, grain=0.12)
    sclera = M(P.hexes("#5a4a3a", "#a09078", "#d8ccb0", "#f2ead4", "#fffaf0"), contrast=1.2)
    iris = M(P.hexes("#5a0a08", "#9a1810", "#dc3018", "#ff6a2a", "#ffc070"), glow=True)
    pupil = M(P.hexes("#050304", "#0a0608", "#100a0c", "#160e10", "#1c1214"))
    tooth = M(P.BONE)
    brass = M(P.BRASS, gloss=0.8)

    def build(self, p):
        pr = []
        t = p.get("time", 0.0)
        base = Xf(mmul(rot_z(p["root_rz"]), rot_x(p["root_rx"] + p["lean"])), (p["root_dx"], p["root_dy"] + p["bob"], 0.0))
        # shell of plates around a fleshy core
        pr.append(Sphere(base((0, 0, 0)), 9.5, self.flesh))
        opn = p["open"]
        top = base.then(rot_x(-8 - opn * 14), (0, 0, 0))
        bot = base.then(rot_x(10 + opn * 16), (0, 0, 0))
        pr.append(Ellipsoid(top((0, 3.2, -1.2)), (11.0, 7.5, 10.5), top.r, self.shell))
        pr.append(Ellipsoid(bot((0, -3.6, -1.2)), (10.5, 6.6, 10.0), bot.r, self.shell))
        for side in (-1, 1):
            pr.append(Sphere(top((side * 8.5, 4.5, 2.5)), 1.2, self.brass))
            # stubby fins that beat
            fin = base.then(rot_z(side * (20 + 18 * math.sin(t * 2 * math.pi))), (side * 10.0, 1.0, -2.0))
            pr.append(Cone(fin((0, 0, 0)), fin((side * 7.0, 2.5, -3.0)), 3.0, 0.8, self.shell))
        pr.append(Cone(top((0, 9.0, -3.0)), top((0, 14.0, -7.0)), 1.6, 0.4, self.shell))   # antenna
        pr.append(Sphere(top((0, 14.0, -7.0)), 1.1, self.iris))
        if p.get("wreck"):
            return pr, 0.0
        # the eye
        look = base.then(rot_x(p["hp"]), (0, 0.5, 5.0))
        pr.append(Sphere(look((0, 0, 0)), 6.8, self.sclera))
        pr.append(Ellipsoid(look((0, 0, 5.0)), (4.0 + p["flash"], 4.0 + p["flash"], 2.4), look.r, self.iris))
        pr.append(Ellipsoid(look((0, 0, 6.6)), (1.5 - p["flash"] * 0.7, 2.4, 1.0), look.r, self.pupil))
        # teeth on the lower lip, bared when it attacks
        for k in range(5):
            x = -4.0 + k * 2.0
            pr.append(Cone(bot((x, -4.6 + opn * 1.2, 8.4)), bot((x * 0.9, -2.2 + opn * 1.8, 9.4)), 0.9, 0.25, self.tooth))
        # tendrils, swaying out of phase
        for k, (x, z) in enumerate(((-4.0, 1.0), (0.0, 2.5), (4.0, 1.0), (0.0, -3.0))):
            a = base((x, -8.0, z))
            ph = t * 2 * math.pi + k * 1.7
            prev = a
            r = 1.8
            for seg in range(3):
                nxt = add(prev, base.dir((math.sin(ph + seg) * 1.6, -4.0, math.cos(ph * 0.7 + seg) * 1.2 - p["lean"] * 0.05)))
                pr.append(Cone(prev, nxt, r, r * 0.7, self.flesh))
                prev = nxt
                r *= 0.7
        return pr, 0.0

    def grounded(self, p):
        prims, _ = self.build(p)
        return prims

    def render_pose(self, p, yaw, size=None, under=None, pitch=0.0, seed=0, floor=None):
        w, h = size or self.size
        prims = self.grounded(p)
        cy = h / 2.0 if floor is None else floor
        cam = Ortho(yaw=yaw, pitch=pitch, origin=(w / 2.0, cy))
        fr = render(prims, cam, w, h, outline=self.outline, edge=2.0, seed=seed, under=under)
        return fr.canvas

    def walk_pose(self, i):
        return pose(bob=1.2 * math.sin(2 * math.pi * i / 4), time=i / 4.0, hp=0)

    def attack_pose(self, i):
        return [pose(open=0.5, flash=0.5, time=0.1, lean=-6),
                pose(open=1.0, flash=1.2, time=0.3, lean=-10),
                pose(open=0.7, flash=0.8, time=0.5, lean=8)][i]

    def hurt_pose(self):
        return pose(open=0.6, lean=-22, time=0.6, flash=-0.3, root_rz=10)

    def death_pose(self, i):
        return pose(open=0.8 + i * 0.1, lean=-20 - i * 12, root_rz=i * 25, time=0.2 * i, flash=-0.5)

    def frames(self):
        for name, cv, pivot in Figure.frames(self):
            if name == "dead.png":
                pivot = [0.5, 0.0]
            yield name, cv, pivot

    def death_frame(self, i):
        w, h = self.death_size
        if i <= 1:
            cv = self.render_pose(self.death_pose(i), 0.0, (w, h), seed=30 + i)
            blood_drops(cv, w // 2, h // 2, 16 + i * 10, 10 + i * 6, 60 + i, up=0.5, size=2)
            return cv
        # it bursts: chunks of shell and flesh fly apart
        cv = Canvas(w, h)
        rnd = random.Random(70 + i)
        n = [0, 0, 14, 12, 8][i]
        spread = [0, 0, 9, 14, 16][i]
        for k in range(n):
            a = rnd.uniform(0, 2 * math.pi)
            r = spread * rnd.uniform(0.4, 1.0)
            x = w / 2 + math.cos(a) * r
            y = h / 2 + math.sin(a) * r * 0.8 + (i - 2) * 2.5
            s = rnd.uniform(1.5, 3.2) * (1.0 - 0.15 * (i - 2))
            ramp = self.shell.ramp if k % 3 == 0 else P.GUTS
            cv.ellipse(x, y, s, s * 0.8, ramp[2])
            cv.ellipse(x - s * 0.3, y - s * 0.3, s * 0.5, s * 0.4, ramp[3])
        if i == 2:
            cv.ellipse(w / 2, h / 2, 7, 7, P.GLOW_RED[3])
            cv.ellipse(w / 2, h / 2, 4, 4, P.GLOW_RED[4])
        blood_drops(cv, w // 2, h // 2, 20, spread + 4, 80 + i, up=0.5, size=2)
        cv.outline(self.outline)
        return cv

    def dead_frame(self):
        # what is left on the floor: a cracked shell in a pool
        w, h = 40, 28
        under = Canvas(w, h)
        blood_pool(under, w / 2.0, h - 3, 15, 2.5, 907)
        prims = self.grounded(pose(open=1.6, lean=-30, root_rz=160, time=0.9, flash=-1, root_dy=0, wreck=True))
        prims += [Cone((-6, -9, 4), (-14, -12, 8), 1.6, 0.8, self.flesh), Cone((5, -10, 6), (13, -12, 2), 1.4, 0.7, self.flesh),
                  Sphere((0, -8, 9), 3.5, self.sclera), Sphere((0, -8, 12), 2.2, self.pupil)]
        cam = Ortho(yaw=0.0, origin=(w / 2.0, h - 1.0 - 6.0))
        fr = render(prims, cam, w, h + 12, outline=self.outline, edge=2.0, seed=41)
        out = under.copy()
        bb = fr.canvas.bbox()
        out.blit(fr.canvas, 0, (h - 2) - bb[3])
        return out


# ---------------------------------------------------------------------------------------------------
def generate(outdir, only=None):
    import meta
    for fig in (Brute(), Caster(), Juggernaut(), Seeker()):
        if only and fig.name not in only:
            continue
        d = os.path.join(outdir, fig.name)
        os.makedirs(d, exist_ok=True)
        pivots = {}
        for name, cv, pivot in fig.frames():
            cv.save(os.path.join(d, name))
            pivots[name] = pivot
        meta.write(d, pivots, default=(0.5, 0.5) if fig.flying else (0.5, 0.0))
