"""A tiny ray-cast modeller for pixel art.

Characters, props and weapons are built from solid primitives (spheres, ellipsoids, tapered
capsules, boxes, cylinders), seen through an orthographic or a perspective camera, lit by one
light fixed to the camera and shaded by quantising the light onto a short colour ramp. A last pass
draws the silhouette outline and darkens the far side of every depth step, which gives the clean
hand-drawn look of sprite art while every view of a model stays consistent.

Units are whatever the caller models in; the sprite generators model in sprite pixels, with y up
and the feet of a figure at the origin. A figure's own frame has x to its right and z forward.
"""

import math

from canvas import Canvas, CLEAR, hash2, bayer, scale_rgb

INF = float("inf")


# -- small vector and rotation helpers ----------------------------------------------------------

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    l = math.sqrt(dot(a, a))
    return (a[0] / l, a[1] / l, a[2] / l) if l > 0 else (0.0, 0.0, 1.0)


def lerp3(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


IDENT = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def rot_x(deg):
    """Rotation about x; positive turns +y toward +z (tips a figure's head forward)."""
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((1.0, 0.0, 0.0), (0.0, c, -s), (0.0, s, c))


def rot_y(deg):
    """Rotation about y; positive turns +z toward +x."""
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((c, 0.0, s), (0.0, 1.0, 0.0), (-s, 0.0, c))


def rot_z(deg):
    """Rotation about z; positive turns +x toward +y."""
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return ((c, -s, 0.0), (s, c, 0.0), (0.0, 0.0, 1.0))


def mmul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def mapply(m, v):
    return (m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2])


def mtapply(m, v):
    """Transpose (inverse rotation) applied to v."""
    return (m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2],
            m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
            m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2])


class Xf:
    """A rigid transform (rotation then translation) for building posed models."""

    def __init__(self, r=IDENT, t=(0.0, 0.0, 0.0)):
        self.r = r
        self.t = t

    def __call__(self, p):
        return add(mapply(self.r, p), self.t)

    def dir(self, v):
        return mapply(self.r, v)

    def then(self, r=IDENT, t=(0.0, 0.0, 0.0)):
        """Child transform: first r and t in the child's frame, then this one."""
        return Xf(mmul(self.r, r), self(t))

    def at(self, p):
        return Xf(self.r, self(p))

    def rot(self, r):
        return Xf(mmul(self.r, r), self.t)


# -- materials -----------------------------------------------------------------------------------

class Mat:
    """A colour ramp (dark to light) and how light maps onto it.

    gloss: strength of a hard highlight (0 = none); glow: unlit, emissive (counts in emission maps);
    grain: per-pixel noise added to the light before quantising; pattern: optional
    fn(point, normal) -> int ramp shift or a colour tuple.
    """

    def __init__(self, ramp, gloss=0.0, shin=24, glow=False, grain=0.0, contrast=1.35, bias=0.0,
                 line=None, pattern=None, dither=0.0, rim=0.3):
        self.ramp = ramp
        self.gloss = gloss
        self.shin = shin
        self.glow = glow
        self.grain = grain
        self.contrast = contrast
        self.bias = bias
        self.line = line if line is not None else scale_rgb(ramp[0], 0.55)
        self.pattern = pattern
        self.dither = dither
        self.rim = rim

    def with_(self, **kw):
        m = Mat(self.ramp, self.gloss, self.shin, self.glow, self.grain, self.contrast, self.bias,
                self.line, self.pattern, self.dither, self.rim)
        for k, v in kw.items():
            setattr(m, k, v)
        return m


# -- primitives -----------------------------------------------------------------------------------

class Sphere:
    def __init__(self, c, r, mat):
        self.c, self.r, self.mat = c, r, mat
        self.bound = (c, r)

    def hit(self, o, d):
        oc = sub(o, self.c)
        b = dot(oc, d)
        c = dot(oc, oc) - self.r * self.r
        h = b * b - c
        if h < 0:
            return None
        t = -b - math.sqrt(h)
        if t < 0:
            return None
        p = add(o, mul(d, t))
        return t, mul(sub(p, self.c), 1.0 / self.r)


class Ellipsoid:
    """Ellipsoid with semi-axes rad along the columns of rotation r."""

    def __init__(self, c, rad, r, mat):
        self.c, self.rad, self.r, self.mat = c, rad, r, mat
        self.bound = (c, max(rad))

    def hit(self, o, d):
        lo = mtapply(self.r, sub(o, self.c))
        ld = mtapply(self.r, d)
        ra = self.rad
        ocn = (lo[0] / ra[0], lo[1] / ra[1], lo[2] / ra[2])
        rdn = (ld[0] / ra[0], ld[1] / ra[1], ld[2] / ra[2])
        a = dot(rdn, rdn)
        b = dot(ocn, rdn)
        c = dot(ocn, ocn)
        h = b * b - a * (c - 1.0)
        if h < 0:
            return None
        t = (-b - math.sqrt(h)) / a
        if t < 0:
            return None
        lp = add(lo, mul(ld, t))
        ln = (lp[0] / (ra[0] * ra[0]), lp[1] / (ra[1] * ra[1]), lp[2] / (ra[2] * ra[2]))
        return t, norm(mapply(self.r, ln))


class Cone:
    """Round cone: the convex hull of a sphere of radius ra at a and one of radius rb at b.
    With ra == rb it is a capsule. Used for limbs, horns, claws and tails."""

    def __init__(self, a, b, ra, rb, mat):
        self.a, self.b, self.ra, self.rb, self.mat = a, b, ra, rb, mat
        mid = lerp3(a, b, 0.5)
        self.bound = (mid, math.sqrt(dot(sub(b, a), sub(b, a))) * 0.5 + max(ra, rb))

    def hit(self, o, d):
        pa, pb, ra, rb = self.a, self.b, self.ra, self.rb
        ba = sub(pb, pa)
        oa = sub(o, pa)
        ob = sub(o, pb)
        rr = ra - rb
        m0 = dot(ba, ba)
        m1 = dot(ba, oa)
        m2 = dot(ba, d)
        m3 = dot(d, oa)
        m5 = dot(oa, oa)
        m6 = dot(ob, d)
        m7 = dot(ob, ob)
        d2 = m0 - rr * rr
        best = None
        if d2 > 1e-9:
            k2 = d2 - m2 * m2
            k1 = d2 * m3 - m1 * m2 + m2 * rr * ra
            k0 = d2 * m5 - m1 * m1 + m1 * rr * ra * 2.0 - m0 * ra * ra
            if abs(k2) > 1e-9:
                h = k1 * k1 - k0 * k2
                if h >= 0:
                    t = (-math.sqrt(h) - k1) / k2
                    y = m1 - ra * rr + t * m2
                    if 0 < y < d2 and t > 0:
                        n = sub(mul(add(oa, mul(d, t)), d2), mul(ba, y))
                        return t, norm(n)
        h1 = m3 * m3 - m5 + ra * ra
        h2 = m6 * m6 - m7 + rb * rb
        if h1 > 0:
            t = -m3 - math.sqrt(h1)
            if t > 0:
                best = (t, mul(add(oa, mul(d, t)), 1.0 / ra))
        if h2 > 0:
            t = -m6 - math.sqrt(h2)
            if t > 0 and (best is None or t < best[0]):
                best = (t, mul(add(ob, mul(d, t)), 1.0 / rb))
        return best


class Box:
    """Box of half sizes half along the columns of rotation r. bevel: width of the rounded-off
    edges (model units); only the shading sees it, the outline stays square."""

    bevel_default = 0.0

    def __init__(self, c, half, r, mat, bevel=None):
        self.c, self.half, self.r, self.mat = c, half, r, mat
        self.bevel = Box.bevel_default if bevel is None else bevel
        self.bound = (c, math.sqrt(dot(half, half)))

    def hit(self, o, d):
        lo = mtapply(self.r, sub(o, self.c))
        ld = mtapply(self.r, d)
        tn, tf = -INF, INF
        axis, sgn = 0, 1.0
        for i in range(3):
            if abs(ld[i]) < 1e-12:
                if abs(lo[i]) > self.half[i]:
                    return None
                continue
            t1 = (-self.half[i] - lo[i]) / ld[i]
            t2 = (self.half[i] - lo[i]) / ld[i]
            s = -1.0
            if t1 > t2:
                t1, t2 = t2, t1
                s = 1.0
            if t1 > tn:
                tn, axis, sgn = t1, i, s
            tf = min(tf, t2)
            if tn > tf:
                return None
        if tn < 0:
            return None
        ln = [0.0, 0.0, 0.0]
        ln[axis] = sgn
        bv = self.bevel
        if bv > 0:
            for j in range(3):
                if j == axis:
                    continue
                p = lo[j] + ld[j] * tn
                e = abs(p) - (self.half[j] - bv)
                if e > 0:
                    ln[j] = (1.0 if p > 0 else -1.0) * min(1.0, e / bv) * 1.2
            l = math.sqrt(ln[0] * ln[0] + ln[1] * ln[1] + ln[2] * ln[2])
            ln = [v / l for v in ln]
        return tn, mapply(self.r, tuple(ln))


class Cyl:
    """Capped cylinder of radius r between points a and b."""

    def __init__(self, a, b, r, mat):
        self.a, self.b, self.r, self.mat = a, b, r, mat
        mid = lerp3(a, b, 0.5)
        self.bound = (mid, math.sqrt(dot(sub(b, a), sub(b, a))) * 0.5 + r)

    def hit(self, o, d):
        ba = sub(self.b, self.a)
        oc = sub(o, self.a)
        baba = dot(ba, ba)
        bard = dot(ba, d)
        baoc = dot(ba, oc)
        k2 = baba - bard * bard
        k1 = baba * dot(oc, d) - baoc * bard
        k0 = baba * dot(oc, oc) - baoc * baoc - self.r * self.r * baba
        if abs(k2) < 1e-9:
            # Looking straight down the axis: only a cap can be hit.
            if k0 > 0:
                return None
            if abs(bard) < 1e-12:
                return None
            t0 = (0.0 - baoc) / bard
            t1 = (baba - baoc) / bard
            t = min(t0, t1)
            if t < 0:
                return None
            axis = mul(ba, 1.0 / math.sqrt(baba))
            return t, (mul(axis, -1.0) if t == t0 else axis)
        h = k1 * k1 - k2 * k0
        if h < 0:
            return None
        h = math.sqrt(h)
        t = (-k1 - h) / k2
        y = baoc + t * bard
        if 0 < y < baba and t > 0:
            n = mul(sub(add(oc, mul(d, t)), mul(ba, y / baba)), 1.0 / self.r)
            return t, n
        if abs(bard) < 1e-12:
            return None
        t = ((0.0 if y < 0 else baba) - baoc) / bard
        if abs(k1 + k2 * t) < h and t > 0:
            axis = mul(ba, 1.0 / math.sqrt(baba))
            return t, (mul(axis, -1.0) if y < 0 else axis)
        return None


# -- cameras --------------------------------------------------------------------------------------

class Ortho:
    """Orthographic camera orbiting a figure.

    yaw 0 looks at the figure's front (its +z faces the viewer, its right hand on the viewer's
    left); yaw 90 shows its right side with the figure facing the viewer's right; 180 its back;
    270 its left side. pitch > 0 looks down from above. origin: the pixel where the world point
    `center` lands; scale: pixels per model unit.
    """

    def __init__(self, yaw=0.0, pitch=0.0, origin=(0.0, 0.0), scale=1.0, center=(0.0, 0.0, 0.0)):
        f, t = math.radians(yaw), math.radians(pitch)
        self.R = (-math.cos(f), 0.0, math.sin(f))
        b0 = (math.sin(f), 0.0, math.cos(f))
        up = (0.0, 1.0, 0.0)
        self.B = add(mul(b0, math.cos(t)), mul(up, math.sin(t)))
        self.U = sub(mul(up, math.cos(t)), mul(b0, math.sin(t)))
        self.origin = origin
        self.scale = scale
        self.center = center
        self.dirc = mul(self.B, -1.0)

    def ray(self, px, py):
        X = (px - self.origin[0]) / self.scale
        Y = (self.origin[1] - py) / self.scale
        o = add(add(self.center, mul(self.R, X)), add(mul(self.U, Y), mul(self.B, 10000.0)))
        return o, self.dirc

    def project(self, p):
        q = sub(p, self.center)
        return (self.origin[0] + dot(q, self.R) * self.scale, self.origin[1] - dot(q, self.U) * self.scale)

    def screen_bound(self, c, r):
        x, y = self.project(c)
        rr = r * self.scale + 1
        return int(math.floor(x - rr)), int(math.floor(y - rr)), int(math.ceil(x + rr)), int(math.ceil(y + rr))

    def to_world(self, v):
        return add(add(mul(self.R, v[0]), mul(self.U, v[1])), mul(self.B, v[2]))


class Persp:
    """Perspective camera at eye looking at target; focal length in pixels; (cx, cy) the pixel
    the view axis passes through."""

    def __init__(self, eye, target, focal, cx, cy, up=(0.0, 1.0, 0.0)):
        self.eye = eye
        F = norm(sub(target, eye))
        self.F = F
        self.R = norm(cross(up, F))
        self.U = cross(F, self.R)
        self.B = mul(F, -1.0)
        self.focal, self.cx, self.cy = focal, cx, cy

    def ray(self, px, py):
        d = add(mul(self.F, self.focal), add(mul(self.R, px - self.cx), mul(self.U, self.cy - py)))
        return self.eye, norm(d)

    def project(self, p):
        q = sub(p, self.eye)
        z = max(1e-6, dot(q, self.F))
        return self.cx + dot(q, self.R) * self.focal / z, self.cy - dot(q, self.U) * self.focal / z

    def screen_bound(self, c, r):
        q = sub(c, self.eye)
        z = dot(q, self.F)
        if z - r <= 1e-3:
            return -100000, -100000, 100000, 100000
        x, y = self.project(c)
        rr = r * self.focal / (z - r) + 2
        return int(math.floor(x - rr)), int(math.floor(y - rr)), int(math.ceil(x + rr)), int(math.ceil(y + rr))

    def to_world(self, v):
        return add(add(mul(self.R, v[0]), mul(self.U, v[1])), mul(self.B, v[2]))


# -- rendering ----------------------------------------------------------------------------------------

LIGHT = (-0.7, 0.58, 0.36)   # camera space: from the upper left, in front of the figure


class Frame:
    """Result of a render: colours plus the buffers the post passes and callers use."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.t = [INF] * (w * h)
        self.n = [None] * (w * h)
        self.prim = [None] * (w * h)
        self.canvas = Canvas(w, h)
        self.glow = [False] * (w * h)

    def emission(self):
        """White where a glowing material shows, black elsewhere (opaque everywhere)."""
        c = Canvas(self.w, self.h, (0, 0, 0, 255))
        for i, g in enumerate(self.glow):
            if g:
                c.px[i] = (255, 255, 255, 255)
        return c


def render(prims, cam, w, h, light=LIGHT, outline=None, edge=2.5, seed=0, under=None):
    """Ray-casts prims through cam into a w x h frame.

    outline: colour of the one-pixel silhouette line (None for none); edge: depth step (model
    units) beyond which the far pixel is drawn in its material's line colour (None: no inner
    lines); under: an optional Canvas drawn first, behind the model.
    """
    fr = Frame(w, h)
    tb, nb, pb = fr.t, fr.n, fr.prim
    for pi, pr in enumerate(prims):
        x0, y0, x1, y1 = cam.screen_bound(*pr.bound)
        if isinstance(pr, (Cone, Cyl)) and x1 - x0 > w:
            # long limbs reaching toward a perspective camera: bound them piece by piece
            r = max(pr.ra, pr.rb) if isinstance(pr, Cone) else pr.r
            boxes = [cam.screen_bound(lerp3(pr.a, pr.b, k / 8.0), r + 0.5 * math.sqrt(dot(sub(pr.b, pr.a), sub(pr.b, pr.a))) / 8.0)
                     for k in range(9)]
            x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
            x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(w - 1, x1), min(h - 1, y1)
        for py in range(y0, y1 + 1):
            row = py * w
            for px in range(x0, x1 + 1):
                o, d = cam.ray(px + 0.5, py + 0.5)
                hit = pr.hit(o, d)
                if hit is not None and hit[0] < tb[row + px]:
                    tb[row + px] = hit[0]
                    nb[row + px] = hit[1]
                    pb[row + px] = pi
    L = norm(cam.to_world(norm(light)))
    cv = fr.canvas
    if under is not None:
        cv.px = list(under.px)
    for i in range(w * h):
        pi = pb[i]
        if pi is None:
            continue
        pr = prims[pi]
        m = pr.mat
        n = nb[i]
        px, py = i % w, i // w
        o, d = cam.ray(px + 0.5, py + 0.5)
        ramp = m.ramp
        k = len(ramp)
        if m.glow:
            nv = max(0.0, -dot(n, d))
            lev = 0.3 + 0.66 * nv + (hash2(px, py, seed + pi) - 0.5) * m.grain
            idx = max(0, min(k - 1, int(lev * k)))
            col = ramp[idx]
            fr.glow[i] = True
        else:
            ndl = dot(n, L)
            lev = 0.5 + 0.5 * ndl
            lev = (lev - 0.5) * m.contrast + 0.5 + m.bias
            if m.grain:
                lev += (hash2(px, py, seed + pi * 7) - 0.5) * m.grain
            if m.dither:
                lev += bayer(px, py) * m.dither / k
            idx = max(0, min(k - 1, int(lev * k)))
            if m.rim and -dot(n, d) < m.rim and idx > 0:
                idx -= 1
            col = ramp[idx]
            if m.gloss:
                hv = norm(sub(L, d))
                s = max(0.0, dot(n, hv)) ** m.shin
                if s * m.gloss > 0.5:
                    col = ramp[-1]
            if m.pattern is not None:
                p = add(o, mul(d, tb[i]))
                r = m.pattern(p, n)
                if isinstance(r, tuple):
                    col = r
                elif r:
                    col = ramp[max(0, min(k - 1, idx + r))]
        cv.px[i] = col
    if edge is not None:
        src = list(cv.px)
        for i in range(w * h):
            if pb[i] is None:
                continue
            px, py = i % w, i // w
            ti = tb[i]
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = px + dx, py + dy
                if 0 <= nx < w and 0 <= ny < h:
                    j = ny * w + nx
                    if pb[j] is not None and tb[j] + edge < ti:
                        cv.px[i] = prims[pb[i]].mat.line
                        break
        del src
    if outline is not None:
        body = Canvas(w, h)
        for i in range(w * h):
            if pb[i] is not None:
                body.px[i] = cv.px[i]
        body.outline(outline)
        for i in range(w * h):
            if pb[i] is None and body.px[i][3]:
                cv.px[i] = outline
    return fr


def tapered(a, b, ra, rb, mat, out):
    """Appends a tapered limb (round cone) to out and returns it."""
    c = Cone(a, b, ra, rb, mat)
    out.append(c)
    return c
