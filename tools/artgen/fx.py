"""Effects: blood splashes, gibs, the explosion, bullet holes, puffs and smoke, muzzle flashes,
sparks, the player's rocket and the enemies' missiles with their impact bursts.

Effects float in the air: pivot at the centre. Flames and glowing missiles come with emission maps.
"""

import math
import os
import random

import meta
import palette as P
from canvas import Canvas, CLEAR, hash2, bayer
from noise import vnoise, fbm
from sculpt import Sphere, Ellipsoid, Cone, Box, Cyl, Mat, rot_x, rot_y, rot_z, IDENT
from studio import shoot, fixed

WHITE = (255, 255, 255, 255)


def quant(ramp, v, x, y, dither=0.8):
    k = len(ramp)
    return ramp[max(0, min(k - 1, int(v * k + bayer(x, y) * dither)))]


def field(w, h, fn, ramp, cut=0.0, emission=False, dither=0.8):
    """Fills a w x h sprite from fn(x, y) -> level; levels <= cut stay clear."""
    c = Canvas(w, h)
    e = Canvas(w, h, (0, 0, 0, 255))
    for y in range(h):
        for x in range(w):
            v = fn(x + 0.5, y + 0.5)
            if v is None:
                continue
            r = ramp
            if isinstance(v, tuple):
                v, r = v
            if v <= cut:
                continue
            c.set(x, y, quant(r, v, x, y, dither))
            e.set(x, y, WHITE)
    return (c, e) if emission else c


# -- blood and gibs -------------------------------------------------------------------------------------

def blood_splash(seed, frames=4, size=28, style="a"):
    """A burst of droplets that flies out and falls; frame list."""
    rnd = random.Random(seed)
    parts = []
    n = 26 if style == "a" else 18
    for _ in range(n):
        a = rnd.uniform(0, 2 * math.pi) if style == "a" else rnd.uniform(-2.6, -0.5)
        sp = rnd.uniform(2.0, 4.2) if style == "a" else rnd.uniform(2.5, 5.0)
        parts.append((math.cos(a) * sp, math.sin(a) * sp - (0.8 if style == "a" else 1.5), rnd.uniform(0.8, 2.2), rnd.randrange(3)))
    out = []
    for f in range(frames):
        t = f + 0.6
        c = Canvas(size, size)
        cx, cy = size / 2.0, size / 2.0
        if f == 0:
            c.ellipse(cx, cy, 4.5, 4.0, P.BLOOD[2])
            c.ellipse(cx - 1, cy - 1, 2.5, 2.0, P.BLOOD[3])
        elif f == 1:
            for k in range(5):
                a = k * 1.3
                c.ellipse(cx + math.cos(a) * 3, cy + math.sin(a) * 2.5, 2.6, 2.2, P.BLOOD[2])
        for vx, vy, r, tone in parts:
            x = cx + vx * t
            y = cy + vy * t + 0.35 * t * t
            rr = r * (1.0 - 0.18 * f)
            if rr < 0.5:
                continue
            col = P.BLOOD[1 + tone]
            if rr < 1.1:
                c.set(int(x), int(y), col)
            else:
                c.ellipse(x, y, rr, rr * 1.15, col)
                c.set(int(x - rr * 0.4), int(y - rr * 0.4), P.BLOOD[4])
            # a short streak behind fast drops
            if f >= 1 and rr >= 1.0:
                c.set(int(x - vx * 0.5), int(y - vy * 0.5 - 0.3 * t), P.BLOOD[1])
        c.outline(P.BLOOD_DARK[0])
        out.append(c)
    return out


def gibs():
    """Four loose chunks: flesh, a rib bone, an eye and a scrap of armour."""
    out = []
    flesh = Mat(P.GUTS, grain=0.2)
    bone = Mat(P.BONE)
    out.append([Ellipsoid((0, 4, 0), (6, 3.5, 4.5), rot_z(20), flesh), Sphere((3, 5, 2), 2.5, Mat(P.BLOOD, grain=0.2)),
                Cone((-4, 4, 1), (-7, 6, 2), 1.2, 0.6, bone)])
    out.append([Cone((-6, 2, 0), (6, 4, 0), 1.4, 1.0, bone), Sphere((-6.5, 2, 0), 2.0, bone), Sphere((6.5, 4, 0), 1.7, bone),
                Ellipsoid((0, 3, 0), (2.5, 2.2, 2.2), IDENT, flesh)])
    out.append([Sphere((0, 4, 0), 4.0, Mat(P.hexes("#5a4a3a", "#a09078", "#d8ccb0", "#f2ead4", "#fffaf0"))),
                Ellipsoid((0, 4, 3.4), (2.0, 2.0, 1.0), IDENT, Mat(P.GLOW_YELLOW[:3] + P.BLOOD[3:])),
                Sphere((0, 4, 4.2), 0.9, Mat(P.RUBBER)), Cone((-3, 2, -2), (-7, 0, -3), 1.4, 0.6, flesh)])
    out.append([Box((0, 2, 0), (5, 1, 4), rot_z(12), Mat(P.GUNMETAL, gloss=0.6)), Ellipsoid((2, 3, 1), (3, 2, 2.5), IDENT, flesh)])
    return [shoot(p, yaw=30, pitch=35)[0] for p in out]


# -- fire, smoke, explosion -------------------------------------------------------------------------------

def explosion(frames=8, size=64, seed=21):
    out = []
    for f in range(frames):
        t = f / (frames - 1.0)
        R = size * (0.15 + 0.24 * (1 - (1 - t) ** 2.2))
        heat = max(0.0, 1.0 - t * 1.35)             # how much is still fire
        cut = 0.0 + t * 0.55                          # the cloud breaks up as it fades

        def fn(x, y, R=R, heat=heat, cut=cut, f=f):
            dx, dy = x - size / 2.0, y - size / 2.0 + f * 0.9   # the cloud rises a little
            r = math.hypot(dx, dy) / R
            if r > 1.6:
                return None
            n = fbm(x + f * 3, y + f * 5, size, 4, 4, seed)
            a = math.atan2(dy, dx)
            tongues = 0.18 * math.sin(a * 7 + f) * r
            v = 1.0 - r + (n - 0.5) * 1.3 + tongues
            if v <= cut * 0.6:
                return None
            inner = v + heat * 0.5 - 0.3
            if inner > 0.4 and heat > 0:
                return min(1.0, (inner - 0.2) * (0.8 + heat * 0.6)), P.FIRE
            return 0.15 + v * 0.8, P.SMOKE
        c, e = field(size, size, fn, P.FIRE, cut=0.0, emission=True)
        # smoke pixels do not glow
        for i, p in enumerate(c.px):
            if p[3] and p in P.SMOKE:
                e.px[i] = (0, 0, 0, 255)
        c.outline(P.OUTLINE_WARM)
        out.append((c, e))
    return out


def puff(frames=4, size=16, seed=31, ramp=P.SMOKE, grow=(0.25, 0.45)):
    out = []
    for f in range(frames):
        t = f / (frames - 1.0)
        R = size * (grow[0] + (grow[1] - grow[0]) * t)

        def fn(x, y, R=R, t=t, f=f):
            dx, dy = x - size / 2.0, y - size / 2.0 + f * 0.6
            r = math.hypot(dx, dy) / R
            n = vnoise(x * 0.35, y * 0.35 + f, 64, seed)
            v = 1.0 - r + (n - 0.5) * 0.6 - t * 0.35
            return None if v <= 0.05 else 0.25 + v * 0.9
        c = field(size, size, fn, ramp)
        out.append(c)
    return out


def muzzle_flash(size=32, seed=41, ramp=P.GLOW_YELLOW, points=5, rot=0.0):
    def fn(x, y):
        dx, dy = x - size / 2.0, y - size / 2.0
        r = math.hypot(dx, dy) / (size / 2.0)
        a = math.atan2(dy, dx) + rot
        star = 0.35 + 0.65 * abs(math.cos(a * points / 2.0)) ** 3
        n = vnoise(a * 3 + 10, r * 4, 64, seed)
        v = star - r + (n - 0.5) * 0.3
        return None if v <= 0.0 else min(1.0, 0.3 + v * 1.6)
    return field(size, size, fn, ramp, emission=True)


def sparks(frames=3, size=16, seed=51):
    rnd = random.Random(seed)
    rays = [(rnd.uniform(0, 2 * math.pi), rnd.uniform(0.5, 1.0)) for _ in range(7)]
    out = []
    for f in range(frames):
        c = Canvas(size, size)
        e = Canvas(size, size, (0, 0, 0, 255))
        cx = cy = size / 2.0
        for a, sp in rays:
            r0 = 1 + f * 2.2 * sp
            r1 = r0 + 3.0 - f
            for k in range(6):
                r = r0 + (r1 - r0) * k / 5.0
                x, y = cx + math.cos(a) * r, cy + math.sin(a) * r + f * f * 0.4
                col = P.GLOW_YELLOW[4 - min(3, k // 2 + f)]
                c.set(int(x), int(y), col)
                e.set(int(x), int(y), WHITE)
        if f == 0:
            c.ellipse(cx, cy, 2, 2, P.GLOW_YELLOW[4])
            e.ellipse(cx, cy, 2, 2, WHITE)
        out.append((c, e))
    return out


def bullet_hole():
    c = Canvas(8, 8)
    c.ellipse(4, 4, 3.6, 3.6, P.hexes("#2a2624")[0])
    c.ellipse(4, 4, 2.6, 2.6, P.hexes("#141110")[0])
    c.ellipse(3.7, 3.7, 1.5, 1.5, P.hexes("#050404")[0])
    c.set(5, 5, P.hexes("#4a4440")[0])
    c.set(6, 4, P.hexes("#4a4440")[0])
    c.set(2, 2, P.hexes("#0a0808")[0])
    return c


def rocket():
    """The player's rocket as seen flying away: a body end-on with four fins and a hot exhaust;
    plus a side view for effects that need it."""
    body = Mat(P.hexes("#14180c", "#283018", "#3e4a26", "#566434", "#728248"), gloss=0.5)
    fin = Mat(P.GUNMETAL, gloss=0.5)
    hot = Mat(P.FIRE[2:], glow=True)
    pr = [Cyl((0, 0, -8), (0, 0, 8), 3.0, body), Cone((0, 0, 8), (0, 0, 13), 3.0, 0.6, Mat(P.PLASTIC_RED, gloss=0.5)),
          Cyl((0, 0, -9), (0, 0, -8), 2.4, fin)]
    for a in (45, 135, 225, 315):
        t = math.radians(a)
        pr.append(Box((math.cos(t) * 4.2, math.sin(t) * 4.2, -6.5), (0.6 + abs(math.sin(t)) * 0.0, 1.8, 2.0),
                      rot_z(a - 90), fin))
    tail = pr + [Sphere((0, 0, -10.5), 2.6, hot), Cone((0, 0, -10), (0, 0, -17), 2.4, 0.6, hot)]
    back = shoot(tail, yaw=180 + 25, pitch=20)
    side = shoot(tail, yaw=90, pitch=8)
    return back, side


def missile(kind, frame):
    """A glowing enemy missile, two flickering frames: a hot ball with a tail."""
    ramps = {"caster": P.GLOW_GREEN, "juggernaut": P.GLOW_RED, "seeker": P.GLOW_PURPLE}
    ramp = ramps[kind]
    size = {"caster": 24, "juggernaut": 28, "seeker": 18}[kind]
    seed = {"caster": 61, "juggernaut": 62, "seeker": 63}[kind] + frame * 7

    def fn(x, y):
        dx, dy = x - size / 2.0, y - size / 2.0
        r = math.hypot(dx, dy) / (size * 0.34)
        a = math.atan2(dy, dx)
        n = vnoise(a * 2.5 + 5, r * 3 + frame * 2.0, 64, seed)
        v = 1.0 - r + (n - 0.5) * 0.7
        if kind == "juggernaut":
            v += 0.15 * math.cos(a * 6 + frame)     # a spiky plasma bolt
        if kind == "seeker":
            v += 0.2 * math.cos(a * 3 + frame * 1.5)
        return None if v <= 0.02 else min(1.0, 0.15 + v * 1.2)
    c, e = field(size, size, fn, ramp, emission=True)
    c.outline(ramp[0])
    return c, e


def missile_hit(kind, frame):
    ramps = {"caster": P.GLOW_GREEN, "juggernaut": P.GLOW_RED, "seeker": P.GLOW_PURPLE}
    ramp = ramps[kind]
    size = 32
    t = frame / 2.0
    seed = 71 + frame

    def fn(x, y):
        dx, dy = x - size / 2.0, y - size / 2.0
        r = math.hypot(dx, dy) / (size * (0.2 + 0.25 * t))
        a = math.atan2(dy, dx)
        n = vnoise(a * 3 + 3, r * 3, 64, seed)
        ring = 1.0 - abs(r - 0.7) * 2.5 if frame else 1.0 - r
        v = ring + (n - 0.5) * 0.8 - t * 0.3
        return None if v <= 0.05 else min(1.0, 0.2 + v)
    return field(size, size, fn, ramp, emission=True)


def generate(outdir):
    pivots = {}

    def save(name, cv, em=None):
        cv.save(os.path.join(outdir, name + ".png"))
        pivots[name + ".png"] = None
        if em is not None:
            em.save(os.path.join(outdir, name + "_emission.png"))
            pivots[name + "_emission.png"] = None

    for i, c in enumerate(blood_splash(101, style="a")):
        save("blood_a_%d" % i, c)
    for i, c in enumerate(blood_splash(202, style="b")):
        save("blood_b_%d" % i, c)
    for i, c in enumerate(blood_splash(303, style="a", size=20)):
        save("blood_c_%d" % i, c)
    for i, c in enumerate(gibs()):
        save("gib_%d" % i, c)
    for i, (c, e) in enumerate(explosion()):
        save("explosion_%d" % i, c, e)
    for i, c in enumerate(puff()):
        save("puff_%d" % i, c)
    for i, c in enumerate(puff(size=32, seed=37, grow=(0.2, 0.48))):
        save("smoke_%d" % i, c)
    for i in range(2):
        c, e = muzzle_flash(seed=41 + i, rot=i * 0.6)
        save("muzzle_flash_%d" % i, c, e)
    for i, (c, e) in enumerate(sparks()):
        save("sparks_%d" % i, c, e)
    save("bullet_hole", bullet_hole())
    (rb, rbe), (rs, rse) = rocket()
    save("rocket", rb, rbe)
    save("rocket_side", rs, rse)
    for kind in ("caster", "juggernaut", "seeker"):
        for i in range(2):
            c, e = missile(kind, i)
            save("missile_%s_%d" % (kind, i), c, e)
        for i in range(3):
            c, e = missile_hit(kind, i)
            save("missile_%s_hit_%d" % (kind, i), c, e)
    meta.write(outdir, pivots, default=(0.5, 0.5))
