"""Posing helpers for two-legged figures: a pose is a dict of joint angles in degrees, and the
functions here turn it into joint frames (Xf) that the figure builders hang primitives on.

Angles: swing > 0 moves a limb forward; knee > 0 bends the shin back; elbow > 0 bends the forearm
forward; out > 0 raises a limb sideways away from the body; lean > 0 bends the trunk forward.
"""

import math

from sculpt import Xf, rot_x, rot_y, rot_z, mmul, IDENT


def pose(**kw):
    p = dict(bob=0.0, lean=0.0, twist=0.0, tilt=0.0, hl=0.0, hr=0.0, kl=0.0, kr=0.0, sl=0.0,
             sr=0.0, al=0.0, ar=0.0, ol=10.0, orr=10.0, el=15.0, er=15.0, hp=0.0, hy=0.0, ht=0.0,
             jaw=0.0, root_rz=0.0, root_rx=0.0, root_dx=0.0, root_dy=0.0, flash=0.0, open=0.0)
    p.update(kw)
    return p


def blend(a, b, t):
    return {k: a[k] + (b[k] - a[k]) * t for k in a}


def walk(i, n=4, stride=28.0, knee=40.0, arm=24.0, bob=1.5, **extra):
    """Frame i of an n-frame walk cycle; frame 0 has the left foot forward."""
    ph = 2 * math.pi * i / n
    c, s = math.cos(ph), math.sin(ph)
    return pose(hl=stride * c, hr=-stride * c,
                kl=knee * max(0.0, -s) + 6, kr=knee * max(0.0, s) + 6,
                al=-arm * c, ar=arm * c, bob=-bob * abs(c), twist=4 * c, **extra)


def leg_frames(base, root, hip, swing, knee, out, thigh, shin):
    """Frames of one leg hanging from hip (a point in the root frame); base is the figure's frame
    before any lean, which the foot keeps so that it stays level with the ground.
    Returns (thigh frame at hip, shin frame at knee, ankle point, foot frame at ankle)."""
    t = root.then(mmul(rot_z(out), rot_x(-swing)), hip)
    kneep = t((0.0, -thigh, 0.0))
    s = Xf(mmul(t.r, rot_x(knee)), kneep)
    ankle = s((0.0, -shin, 0.0))
    foot = Xf(base.r, ankle)
    return t, s, ankle, foot


def arm_frames(chest, shoulder, swing, out, elbow, upper, fore, side):
    """Frames of one arm from shoulder (a point in the chest frame); side +1 right, -1 left.
    Returns (upper arm frame, forearm frame, wrist point)."""
    u = chest.then(mmul(rot_z(out * side), rot_x(-swing)), shoulder)
    elb = u((0.0, -upper, 0.0))
    f = Xf(mmul(u.r, rot_x(-elbow)), elb)
    wrist = f((0.0, -fore, 0.0))
    return u, f, wrist


def lowest_y(points):
    return min(p[1] for p in points)
