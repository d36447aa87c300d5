"""User interface art: the status faces, HUD panel, crosshair bars, key icons, the title logo,
button and slider frames, screen flash overlays, touch controls and full-screen posters.

UI pictures are drawn one texture pixel per reference-screen pixel of a 640 x 360 canvas. Unlike
world sprites, the flash overlays and the touch controls keep soft alpha: they are blended, not cut
out.
"""

import math
import os
import random

import meta
import palette as P
from canvas import Canvas, CLEAR, rgb, mix, scale_rgb, hash2, bayer
from font import draw_text, text_width, text_mask, centered
from noise import fbm
from sculpt import Sphere, Ellipsoid, Cone, Box, Cyl, Mat, Ortho, render, rot_x, rot_y, rot_z, IDENT

WHITE = (255, 255, 255, 255)


# -- status faces ----------------------------------------------------------------------------------------------------

SKIN = P.hexes("#2e1a16", "#5a3426", "#8a5238", "#b27650", "#d09a6c", "#e8bc8e")
HAIR = P.hexes("#0c0806", "#1a120c", "#2a1c12", "#3c2a1a", "#503a24")

FACE_STATES = [
    # name, brow (inner drop px), mouth, damage level 0..6, glow, head tilt
    ("face_200", -1, "grin", 0, True, 0),
    ("face_150", 0, "smirk", 0, False, 0),
    ("face_100", 1, "flat", 0, False, 0),
    ("face_90", 1, "flat", 1, False, 0),
    ("face_75", 2, "frown", 2, False, 3),
    ("face_40", 2, "teeth", 3, False, 5),
    ("face_25", 3, "teeth", 4, False, 7),
    ("face_10", 0, "open", 5, False, 12),
]


def face(brow, mouth, dmg, glow, tilt):
    w = h = 48
    skin = Mat(SKIN, grain=0.05, contrast=1.3)
    hair = Mat(HAIR, grain=0.2)
    armour = Mat(P.ARMOR_GREEN, gloss=0.5, bias=-0.25)
    head = []
    r = rot_z(tilt)

    def R(p):
        x, y, z = p
        return (r[0][0] * x + r[0][1] * y, r[1][0] * x + r[1][1] * y, z)
    head.append(Ellipsoid(R((0, 2, 0)), (12.0, 14.5, 11.5), r, skin))
    head.append(Ellipsoid(R((0, -6, 2)), (10.5, 8.0, 9.5), r, skin))          # jaw
    head.append(Ellipsoid(R((0, 5.5, 8.0)), (10.0, 2.4, 4.0), r, skin))      # brow ridge
    head.append(Cone(R((0, 3.5, 10.5)), R((0, -2.5, 12.8)), 1.5, 2.3, skin))  # nose
    for s in (-1, 1):
        head.append(Ellipsoid(R((s * 11.8, 1, 0)), (2.2, 4.0, 3.0), r, skin))  # ears
    head.append(Ellipsoid(R((0, 9.5, -3.5)), (12.4, 8.5, 11.0), r, hair))      # close-cropped hair
    head.append(Cyl((0, -14, 0), (0, -30, 0), 8.0, skin))                      # neck
    head.append(Ellipsoid((0, -24, -2), (21, 7, 10), IDENT, armour))          # shoulder armour
    head.append(Box((0, -17.5, 4.0), (9.0, 1.6, 4.0), IDENT, Mat(P.GUNMETAL, gloss=0.5)))
    cam = Ortho(origin=(24.0, 25.0))
    fr = render(head, cam, w, h, outline=P.OUTLINE, edge=4.0, seed=7)
    cv = fr.canvas

    def px(p):
        x, y = cam.project(R(p))
        return int(round(x)), int(round(y))
    # eyes: a white, an iris, a dark upper lid line
    for s in (-1, 1):
        ex, ey = px((s * 4.8, 2.0, 11))
        x0, x1 = ex - 2, ex + 2
        swollen = (dmg >= 4 and s == 1)
        half = dmg >= 5
        if swollen:
            cv.ellipse(ex + 0.5, ey + 0.5, 3.2, 2.4, mix(SKIN[2], rgb("#5a2a5a"), 0.6))
            cv.hline(x0, x1, ey, SKIN[0])
        else:
            white = P.GLOW_YELLOW[3] if glow else rgb("#ece6d6")
            cv.hline(x0, x1, ey, white)
            if not half:
                cv.hline(x0, x1, ey + 1, white if glow else rgb("#c8beb0"))
            ix = ex - 1 if s < 0 else ex
            iris = P.GLOW_YELLOW[4] if glow else rgb("#3a6a8a")
            cv.rect(ix, ey, ix + 1, ey + (0 if half else 1), iris)
            if not glow:
                cv.set(ix + (1 if s < 0 else 0), ey, rgb("#0a1018"))
            cv.hline(x0, x1, ey - 1, SKIN[0])          # lid
            if half:
                cv.hline(x0, x1, ey, SKIN[1])
                cv.set(ix, ey + 1, iris)
        # brows: the inner end drops when straining
        bx0, by = px((s * 7.5, 5.6, 11))
        bx1, _ = px((s * 1.8, 5.6, 11))
        for k in range(0, abs(bx1 - bx0) + 1):
            xx = bx0 + (k if bx1 > bx0 else -k)
            t = k / max(1, abs(bx1 - bx0))
            cv.set(xx, by + int(round(t * brow)) - 1, HAIR[1])
            cv.set(xx, by + int(round(t * brow)), HAIR[2])
    # mouth
    mx, my = px((0, -6.5, 11.5))
    lip = rgb("#5a2a22")
    dark = rgb("#1a0a0a")
    teeth = rgb("#e8e0cc")
    if mouth == "grin":
        cv.rect(mx - 4, my - 1, mx + 4, my + 1, dark)
        cv.hline(mx - 3, mx + 3, my - 1, teeth)
        cv.hline(mx - 3, mx + 3, my, teeth)
        cv.set(mx - 5, my - 2, lip)
        cv.set(mx + 5, my - 2, lip)
    elif mouth == "smirk":
        cv.hline(mx - 3, mx + 2, my, lip)
        cv.set(mx + 3, my - 1, lip)
        cv.set(mx + 4, my - 1, lip)
    elif mouth == "flat":
        cv.hline(mx - 3, mx + 3, my, lip)
    elif mouth == "frown":
        cv.hline(mx - 2, mx + 2, my, lip)
        cv.set(mx - 3, my + 1, lip)
        cv.set(mx + 3, my + 1, lip)
    elif mouth == "teeth":
        cv.rect(mx - 4, my - 2, mx + 4, my + 2, dark)
        cv.rect(mx - 3, my - 1, mx + 3, my + 1, teeth)
        cv.hline(mx - 3, mx + 3, my, rgb("#a89a86"))
        for x in (mx - 2, mx, mx + 2):
            cv.vline(x, my - 1, my + 1, rgb("#c8bca8"))
    elif mouth == "open":
        cv.ellipse(mx + 0.5, my + 0.5, 3, 2.2, dark)
        cv.hline(mx - 1, mx + 1, my - 1, teeth)
    # damage: cuts, bruises, blood running down
    rnd = random.Random(dmg * 13 + 1)
    if dmg >= 1:
        cx, cy = px((7, 6.5, 10))
        cv.line(cx - 2, cy - 1, cx + 1, cy + 1, P.BLOOD[2])
    if dmg >= 2:
        bx, byy = px((-6.5, -3.5, 9))
        for y in range(byy - 2, byy + 3):
            for x in range(bx - 3, bx + 3):
                p = cv.get(x, y)
                if p[3] and p in SKIN:
                    cv.set(x, y, mix(p, rgb("#6a3a6a"), 0.45))
    if dmg >= 3:
        nx, ny = px((0, -2.0, 12.5))
        for k in range(4 + dmg):
            cv.set(nx - 1 + (k % 2), ny + 1 + k, P.BLOOD[2 + (k % 2)])
        cv.line(mx - 2, my + 2, mx - 3, my + 6, P.BLOOD[2])
    if dmg >= 4:
        fx, fy = px((3, 11, 9))
        for k in range(10):
            cv.set(fx + (k // 4), fy + k, P.BLOOD[2 + (k % 2)])
            if k > 5:
                cv.set(fx + 1 + (k // 4), fy + k, P.BLOOD[2])
        for _ in range(10):
            x, y = px((rnd.uniform(-9, 9), rnd.uniform(-10, 8), 11))
            if cv.get(x, y) in SKIN:
                cv.set(x, y, P.BLOOD[rnd.choice((1, 2, 3))])
    if dmg >= 5:
        for _ in range(30):
            x, y = px((rnd.uniform(-10, 10), rnd.uniform(-12, 10), 11))
            if cv.get(x, y)[3]:
                cv.set(x, y, P.BLOOD[rnd.choice((1, 2, 2, 3))])
        lx, ly = px((-8, 4, 10))
        for k in range(14):
            cv.set(lx, ly + k, P.BLOOD[2])
            cv.set(lx + 1, ly + k, P.BLOOD[3] if k < 8 else P.BLOOD[2])
    if glow:
        # a golden aura round the head
        halo = Canvas(w, h)
        for i, p in enumerate(cv.px):
            if p[3]:
                halo.px[i] = p
        halo.outline(P.GLOW_YELLOW[2])
        halo.outline(P.GLOW_YELLOW[1])
        for i, p in enumerate(halo.px):
            if p[3] and not cv.px[i][3] and hash2(i, 3, 5) > 0.25:
                cv.px[i] = p
    return cv


# -- small pieces ----------------------------------------------------------------------------------------------------

def bevel_box(w, h, ramp, border=2, inset=False, fill=None):
    """A raised (or inset) bevelled rectangle: the frame every button and panel is made of."""
    c = Canvas(w, h)
    hi, mid, lo = (ramp[4], ramp[2], ramp[1]) if not inset else (ramp[1], ramp[2], ramp[4])
    c.rect(0, 0, w - 1, h - 1, P.OUTLINE)
    c.rect(1, 1, w - 2, h - 2, mid)
    for k in range(border):
        c.hline(1 + k, w - 2 - k, 1 + k, hi)
        c.vline(1 + k, 1 + k, h - 2 - k, hi)
        c.hline(1 + k, w - 2 - k, h - 2 - k, lo)
        c.vline(w - 2 - k, 1 + k, h - 2 - k, lo)
    if fill is not None:
        c.rect(1 + border, 1 + border, w - 2 - border, h - 2 - border, fill)
    return c


UI_METAL = P.hexes("#10141a", "#1e2630", "#2e3846", "#44505e", "#62707e", "#8a98a4")


def rivet(c, x, y):
    c.set(x, y, UI_METAL[5])
    c.set(x + 1, y, UI_METAL[4])
    c.set(x, y + 1, UI_METAL[4])
    c.set(x + 1, y + 1, UI_METAL[1])


def hud_panel():
    """The status bar across the bottom of the screen: ammunition, health, the face, armour,
    keys and the weapon icon, each in its own inset well. The wells' captions are labels of the
    HUD, in the player's language, not part of the picture."""
    w, h = 640, 48
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            n = fbm(x, y, 64, 2, 3, 9, sx=8, sy=1)
            v = 0.5 + (n - 0.5) * 0.5 + (0.12 if y < 3 else 0) - (0.1 if y > h - 3 else 0)
            k = len(UI_METAL)
            c.px[y * w + x] = UI_METAL[max(0, min(k - 1, int((v + bayer(x, y) * 0.15) * k)))]
    c.hline(0, w - 1, 0, UI_METAL[5])
    c.hline(0, w - 1, 1, UI_METAL[4])
    c.hline(0, w - 1, h - 1, P.OUTLINE)
    wells = [(6, 110), (118, 222), (296, 344), (418, 522), (530, 570), (578, 634)]
    for x0, x1 in wells:
        c.rect(x0, 5, x1, h - 6, P.OUTLINE)
        c.rect(x0 + 1, 6, x1 - 1, h - 7, rgb("#0a0c10"))
        c.hline(x0, x1, h - 5, UI_METAL[4])
        c.vline(x1 + 1, 5, h - 5, UI_METAL[4])
    # the face sits in the middle, framed a little higher
    for x in list(range(230, 290, 8)) + list(range(352, 412, 8)):
        c.vline(x, 8, h - 9, UI_METAL[1])
        c.vline(x + 1, 8, h - 9, UI_METAL[3])
    for x in (228, 404):
        for y in (8, 34):
            rivet(c, x, y)
    for x in range(4, w - 4, 40):
        rivet(c, x, 2)
    return c


def crosshair():
    v = Canvas(2, 8, WHITE)
    hb = Canvas(8, 2, WHITE)
    dot = Canvas(2, 2, WHITE)
    return v, hb, dot


# Each key's bow has its own shape, so the keys tell apart without their colours: red round,
# blue square, yellow a triangle, green a cross.
KEY_BOWS = {"red": "round", "blue": "square", "yellow": "triangle", "green": "cross"}


def key_bow_points(shape, cx, cy, r):
    """Corners of a key's bow outline around (cx, cy), radius about r (None: a circle)."""
    if shape == "square":
        return [(cx - r, cy - r), (cx + r, cy - r), (cx + r, cy + r), (cx - r, cy + r)]
    if shape == "triangle":
        return [(cx - r, cy - r - 0.6), (cx + r + 0.8, cy), (cx - r, cy + r + 0.6)]
    if shape == "cross":
        a, b = 1.2, r + 1.0
        return [(cx - a, cy - b), (cx + a, cy - b), (cx + a, cy - a), (cx + b, cy - a), (cx + b, cy + a),
                (cx + a, cy + a), (cx + a, cy + b), (cx - a, cy + b), (cx - a, cy + a), (cx - b, cy + a),
                (cx - b, cy - a), (cx - a, cy - a)]
    return None


def key_icon(colour):
    ramp = P.KEY_COLOURS[colour]
    shape = KEY_BOWS[colour]
    c = Canvas(14, 10)
    pts = key_bow_points(shape, 4, 5, 3.6)
    if pts is None:
        c.ellipse(4, 5, 3.6, 3.6, ramp[3])
    else:
        c.polygon(pts, ramp[3])
    c.ellipse(3.4, 4.2, 1.5, 1.5, ramp[5])
    c.rect(7, 4, 12, 5, ramp[3])
    c.hline(7, 12, 4, ramp[4])
    c.rect(10, 6, 10, 7, ramp[2])
    c.rect(12, 6, 12, 8, ramp[2])
    c.set(4, 5, CLEAR)
    c.set(3, 5, CLEAR)
    c.set(4, 4, CLEAR)
    c.outline(P.OUTLINE)
    return c


# -- title logo ---------------------------------------------------------------------------------------------------------

def logo():
    """FLATSHOT in chunky bevelled letters: molten orange fading to blood red, a dark outline and
    a drop shadow."""
    scale = 7
    mask = text_mask("FLATSHOT", scale=scale, spacing=1, shear=0.22)
    pad = 8
    w, h = mask.w + pad * 2 + 4, mask.h + pad * 2 + 6
    c = Canvas(w, h)
    grad = P.hexes("#fff4b0", "#ffd050", "#ff9a20", "#e85a10", "#b02a08", "#6a1006")
    filled = [[False] * w for _ in range(h)]
    for y in range(mask.h):
        for x in range(mask.w):
            if mask.px[y * mask.w + x][3]:
                filled[y + pad][x + pad] = True

    def on(x, y):
        return 0 <= x < w and 0 <= y < h and filled[y][x]
    # drop shadow
    for y in range(h):
        for x in range(w):
            if on(x - 4, y - 5) and not on(x, y):
                c.set(x, y, rgb("#1a0806"))
    for y in range(h):
        for x in range(w):
            if not on(x, y):
                continue
            t = (y - pad) / float(mask.h)
            # a bright band above the middle, like light across metal
            v = t + (0.18 if 0.32 < t < 0.42 else 0.0) * -1
            idx = max(0, min(len(grad) - 1, int(v * (len(grad) - 0.01) + bayer(x, y) * 0.6)))
            col = grad[idx]
            if not on(x, y - 1) or not on(x - 1, y):
                col = grad[0]            # lit top and left edges
            elif not on(x, y + 1) or not on(x + 1, y):
                col = rgb("#3a0804")     # shaded bottom and right edges
            elif not on(x, y - 2) or not on(x - 2, y):
                col = mix(col, grad[0], 0.5)
            c.set(x, y, col)
    c.outline(P.OUTLINE)
    c.outline(rgb("#2a0a06"))
    return c


# -- buttons, sliders, panels ----------------------------------------------------------------------------------------

def buttons():
    out = {}
    out["button"] = bevel_box(96, 24, UI_METAL)
    out["button_hover"] = bevel_box(96, 24, P.hexes("#1a1208", "#3a2a12", "#5a4018", "#8a6424", "#c89838", "#f0c860"))
    out["button_pressed"] = bevel_box(96, 24, UI_METAL, inset=True)
    out["button_disabled"] = bevel_box(96, 24, P.hexes("#141416", "#202024", "#2a2a30", "#34343a", "#3e3e46", "#48484e"))
    out["panel"] = bevel_box(64, 64, UI_METAL, border=3, fill=rgb("#141a22"))
    out["panel_dark"] = bevel_box(64, 64, UI_METAL, border=2, inset=True, fill=rgb("#0a0d12"))
    track = bevel_box(128, 12, UI_METAL, inset=True, fill=rgb("#06080a"))
    out["slider_track"] = track
    fill = Canvas(128, 8)
    for x in range(128):
        for y in range(8):
            fill.set(x, y, P.HAZARD_ORANGE[3] if y < 3 else (P.HAZARD_ORANGE[2] if y < 6 else P.HAZARD_ORANGE[1]))
    out["slider_fill"] = fill
    handle = bevel_box(12, 20, UI_METAL)
    for y in (7, 10, 13):
        handle.hline(3, 8, y, UI_METAL[1])
        handle.hline(3, 8, y + 1, UI_METAL[5])
    out["slider_handle"] = handle
    for name, flip in (("arrow_left", False), ("arrow_right", True)):
        a = bevel_box(20, 24, UI_METAL)
        pts = [(13, 6), (6, 12), (13, 18)] if not flip else [(7, 6), (14, 12), (7, 18)]
        a.polygon(pts, P.HAZARD_ORANGE[3])
        out[name] = a
    cb = bevel_box(20, 20, UI_METAL, inset=True, fill=rgb("#06080a"))
    out["checkbox"] = cb
    cbo = cb.copy()
    for k in range(5):
        cbo.rect(5 + k, 9 + k, 6 + k, 10 + k, P.GLOW_GREEN[2])
    for k in range(7):
        cbo.rect(10 + k, 13 - k, 11 + k, 14 - k, P.GLOW_GREEN[2])
    out["checkbox_on"] = cbo
    close = bevel_box(28, 28, P.hexes("#200808", "#4a1010", "#7a1a16", "#aa2a1e", "#d8523a", "#f08a6a"))
    for k in range(14):
        for d in (0, 1):
            close.set(7 + k, 7 + k + d, WHITE)
            close.set(20 - k, 7 + k + d, WHITE)
    out["button_close"] = close
    return out


# -- flashes -------------------------------------------------------------------------------------------------------------

def flashes():
    """Screen overlays, stretched over the whole view and tinted by the game: a vignette that
    reddens the edges when hurt, and a plain sheet for pickup flashes."""
    w, h = 320, 180
    vig = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            dx = (x + 0.5 - w / 2) / (w / 2)
            dy = (y + 0.5 - h / 2) / (h / 2)
            d = math.sqrt(dx * dx * 0.85 + dy * dy)
            n = fbm(x, y, 64, 4, 3, 5)
            a = max(0.0, min(1.0, (d - 0.45) / 0.75 + (n - 0.5) * 0.25))
            a = a ** 1.6
            col = mix(rgb("#ff3020"), rgb("#600000"), min(1.0, a * 1.2))
            vig.px[y * w + x] = (col[0], col[1], col[2], int(a * 235))
    plain = Canvas(16, 16, WHITE)
    soft = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            dx = (x + 0.5 - w / 2) / (w / 2)
            dy = (y + 0.5 - h / 2) / (h / 2)
            d = math.sqrt(dx * dx + dy * dy)
            a = 0.35 + 0.65 * min(1.0, d / 1.3)
            soft.px[y * w + x] = (255, 255, 255, int(a * 255))
    return {"flash_damage": vig, "flash_pickup": plain, "flash_soft": soft}


# -- touch controls -----------------------------------------------------------------------------------------------------

def disc(size, r0, r1, col, edge=None, alpha=255):
    c = Canvas(size, size)
    cx = cy = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r0 <= d <= r1:
                a = alpha
                if d > r1 - 1.0:
                    a = int(alpha * (r1 - d))
                if r0 > 0 and d < r0 + 1.0:
                    a = int(alpha * (d - r0))
                cc = col if edge is None or d < r1 - 2.5 else edge
                c.px[y * size + x] = (cc[0], cc[1], cc[2], max(0, min(255, a)))
    return c


def touch():
    out = {}
    base = disc(128, 0, 63, rgb("#1a2230"), alpha=110)
    ring = disc(128, 56, 63, rgb("#c8d4e0"), alpha=170)
    base.blit_blend(ring, 0, 0)
    for a in range(4):
        t = a * math.pi / 2
        cx, cy = 64 + math.cos(t) * 46, 64 + math.sin(t) * 46
        pts = [(cx + math.cos(t) * 6, cy + math.sin(t) * 6),
               (cx + math.cos(t + 2.2) * 5, cy + math.sin(t + 2.2) * 5),
               (cx + math.cos(t - 2.2) * 5, cy + math.sin(t - 2.2) * 5)]
        tri = Canvas(128, 128)
        tri.polygon(pts, (200, 212, 224, 170))
        base.blit_blend(tri, 0, 0)
    out["stick_base"] = base
    knob = disc(64, 0, 31, rgb("#5a6a7c"), edge=rgb("#d8e2ec"), alpha=220)
    hi = disc(64, 0, 16, rgb("#8a9aac"), alpha=120)
    knob.blit_blend(hi, -6, -6)
    out["stick_knob"] = knob
    out["button_round"] = disc(96, 0, 47, rgb("#1a2230"), edge=rgb("#c8d4e0"), alpha=140)
    out["button_round_pressed"] = disc(96, 0, 47, rgb("#d07020"), edge=rgb("#ffd8a0"), alpha=190)
    return out


def icon_canvas():
    return Canvas(48, 48)


def touch_icons():
    """White glyphs for the touch buttons (the game tints them)."""
    out = {}
    # jump: an arrow up over a bar
    c = icon_canvas()
    c.polygon([(24, 6), (40, 24), (30, 24), (30, 34), (18, 34), (18, 24), (8, 24)], WHITE)
    c.rect(10, 38, 37, 42, WHITE)
    out["icon_jump"] = c
    # fire: a crosshair
    c = icon_canvas()
    c.ring(24, 24, 11, 15, WHITE)
    for a, b in (((24, 2), (24, 14)), ((24, 34), (24, 46)), ((2, 24), (14, 24)), ((34, 24), (46, 24))):
        c.thick_line(a[0], a[1], b[0], b[1], 2.0, WHITE)
    c.ellipse(24, 24, 3, 3, WHITE)
    out["icon_fire"] = c
    # use: an open hand
    c = icon_canvas()
    c.rect(14, 22, 34, 40, WHITE)
    c.ellipse(24, 40, 10, 5, WHITE)
    for k, (x, top) in enumerate(((15, 12), (21, 7), (27, 8), (33, 12))):
        c.thick_line(x + 1, top, x + 1, 24, 2.6, WHITE)
    c.thick_line(14, 30, 6, 22, 2.6, WHITE)
    out["icon_use"] = c
    # reload: a circular arrow
    c = icon_canvas()
    for k in range(0, 300, 2):
        t = math.radians(k - 60)
        c.ellipse(24 + math.cos(t) * 14, 24 + math.sin(t) * 14, 2.6, 2.6, WHITE)
    t = math.radians(-60)
    ex, ey = 24 + math.cos(t) * 14, 24 + math.sin(t) * 14
    c.polygon([(ex - 8, ey - 3), (ex + 6, ey - 6), (ex + 2, ey + 8)], WHITE)
    out["icon_reload"] = c
    # next weapon: two chevrons
    c = icon_canvas()
    for x0 in (8, 22):
        c.polygon([(x0, 10), (x0 + 8, 10), (x0 + 20, 24), (x0 + 8, 38), (x0, 38), (x0 + 12, 24)], WHITE)
    out["icon_next_weapon"] = c
    # pause: two bars
    c = icon_canvas()
    c.rect(12, 8, 20, 40, WHITE)
    c.rect(28, 8, 36, 40, WHITE)
    out["icon_pause"] = c
    # aim: a dot in a square sight
    c = icon_canvas()
    c.frame(8, 8, 39, 39, WHITE)
    c.frame(9, 9, 38, 38, WHITE)
    c.ellipse(24, 24, 4, 4, WHITE)
    out["icon_aim"] = c
    # back to the menu: a door with an arrow
    c = icon_canvas()
    c.frame(10, 6, 30, 42, WHITE)
    c.frame(11, 7, 29, 41, WHITE)
    c.polygon([(22, 24), (34, 14), (34, 20), (44, 20), (44, 28), (34, 28), (34, 34)], WHITE)
    out["icon_menu"] = c
    return out


def generate(outdir):
    icons = os.path.join(outdir, "icons")
    os.makedirs(icons, exist_ok=True)
    piv = {}

    def save(name, c, pivot=None, folder=outdir):
        c.save(os.path.join(folder, name + ".png"))
        if folder == outdir:
            piv[name + ".png"] = pivot

    for name, brow, mouth, dmg, glow, tilt in FACE_STATES:
        save(name, face(brow, mouth, dmg, glow, tilt))
    save("hud_panel", hud_panel())
    v, hb, dot = crosshair()
    save("crosshair_bar", v)
    save("crosshair_bar_h", hb)
    save("crosshair_dot", dot)
    for k in ("red", "blue", "yellow", "green"):
        save("key_" + k, key_icon(k), folder=icons)
    save("logo", logo())
    for name, c in buttons().items():
        save(name, c)
    for name, c in flashes().items():
        save(name, c)
    for name, c in touch().items():
        save(name, c)
    for name, c in touch_icons().items():
        save(name, c, folder=icons)
    import posters
    for name, c in posters.all_posters().items():
        save(name, c)
    meta.write(outdir, piv, default=(0.5, 0.5))
    meta.write_folder(icons, default=(0.5, 0.5))
