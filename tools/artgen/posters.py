"""Full-screen 640 x 360 posters shown between levels. The top-right corner (56 x 56) is kept
clear of anything important, for the close button."""

import math
import random

import palette as P
from canvas import Canvas, rgb, mix, bayer, hash2
from font import draw_text, text_width, text_mask
from noise import fbm
from sculpt import Ortho, render

W, H = 640, 360


def sky(top, bottom, seed, stars=False):
    c = Canvas(W, H)
    for y in range(H):
        t = y / (H - 1.0)
        for x in range(W):
            n = fbm(x, y, 640, 6, 4, seed, sx=1.0, sy=1.0)
            v = t + (n - 0.5) * 0.25 + bayer(x, y) * 0.06
            c.px[y * W + x] = mix(top, bottom, max(0.0, min(1.0, v)))
    if stars:
        rnd = random.Random(seed)
        for _ in range(120):
            x, y = rnd.randrange(W), rnd.randrange(H // 2)
            c.set(x, y, rgb("#c8c8e0") if rnd.random() > 0.3 else rgb("#7a7a9a"))
    return c


def skyline(c, base_y, col, seed, tall=120):
    """Silhouettes of towers, chimneys and pipes along the horizon."""
    rnd = random.Random(seed)
    x = 0
    while x < W:
        bw = rnd.randint(20, 60)
        bh = rnd.randint(tall // 4, tall)
        c.rect(x, base_y - bh, x + bw, H - 1, col)
        if rnd.random() > 0.5:
            cx = x + rnd.randint(4, max(5, bw - 8))
            c.rect(cx, base_y - bh - rnd.randint(10, 40), cx + 5, base_y - bh, col)
        if rnd.random() > 0.6:
            for k in range(rnd.randint(1, 4)):
                wx = x + 4 + k * 9
                wy = base_y - bh + 8
                if wx + 3 < x + bw:
                    c.rect(wx, wy, wx + 3, wy + 4, P.GLOW_YELLOW[1])
        x += bw + rnd.randint(0, 8)


def big_text(c, x, y, s, scale, fill, edge=P.OUTLINE, shadow=rgb("#050203"), shear=0.0, top=None):
    mask = text_mask(s, scale=scale, spacing=1, shear=shear)
    for yy in range(mask.h):
        for xx in range(mask.w):
            if mask.px[yy * mask.w + xx][3]:
                c.rect(x + xx + scale // 2, y + yy + scale // 2, x + xx + scale // 2, y + yy + scale // 2, shadow)
    for yy in range(mask.h):
        for xx in range(mask.w):
            if mask.px[yy * mask.w + xx][3]:
                for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2), (-1, -1), (1, 1), (-1, 1), (1, -1)):
                    p = (x + xx + dx, y + yy + dy)
                    if 0 <= p[0] < W and 0 <= p[1] < H:
                        c.set(p[0], p[1], edge)
    for yy in range(mask.h):
        t = yy / float(mask.h)
        col = mix(top, fill, min(1.0, t * 1.6)) if top is not None else fill
        for xx in range(mask.w):
            if mask.px[yy * mask.w + xx][3]:
                c.set(x + xx, y + yy, col)
    return mask.w


def figure(c, fig, pose, yaw, scale, x, y_floor, pitch=0.0):
    """Renders an enemy figure big onto the poster with its feet at (x, y_floor)."""
    w, h = int(fig.size[0] * scale * 1.6), int(fig.size[1] * scale * 1.2)
    prims = fig.grounded(pose)
    cam = Ortho(yaw=yaw, pitch=pitch, origin=(w / 2.0, h - 2.0), scale=scale)
    fr = render(prims, cam, w, h, outline=P.OUTLINE, edge=2.5 / scale)
    # a second, thicker outline so the figure reads against busy skies
    cv = fr.canvas
    cv.outline(P.OUTLINE)
    c.blit(cv, int(x - w / 2), int(y_floor - h + 2))


def poster_next_level():
    import enemies
    c = sky(rgb("#1a0606"), rgb("#e0601a"), 3)
    skyline(c, 300, rgb("#2a0e0a"), 5, tall=150)
    skyline(c, 330, rgb("#140605"), 9, tall=90)
    # a lava river across the bottom
    for y in range(318, H):
        for x in range(W):
            n = fbm(x, y, 640, 16, 3, 11)
            v = 0.3 + n * 0.7 - (y - 318) / 200.0
            k = len(P.LAVA)
            c.set(x, y, P.LAVA[max(0, min(k - 1, int((v + bayer(x, y) * 0.15) * k)))])
    jug = enemies.Juggernaut()
    figure(c, jug, jug.attack_pose(0), 30.0, 2.7, 530, 340)
    big_text(c, 28, 40, "NEXT LEVEL", 5, rgb("#ffd050"), top=rgb("#fff4b0"))
    big_text(c, 28, 100, "THE FOUNDRY", 7, rgb("#e85a10"), top=rgb("#ffbe5a"), shear=0.2)
    big_text(c, 30, 190, "THE FURNACES NEVER COOL.", 2, rgb("#f0e0c0"))
    big_text(c, 30, 210, "NEITHER DOES HE.", 2, rgb("#f0e0c0"))
    banner(c, 28, 262, "COMING SOON", rgb("#ffd050"))
    return c


def poster_arena():
    import enemies
    c = sky(rgb("#0a0614"), rgb("#6a1a3a"), 21, stars=True)
    # a blood moon
    c.ellipse(470, 110, 70, 70, rgb("#8a1a1a"))
    c.ellipse(458, 98, 58, 58, rgb("#b02a22"))
    for _ in range(20):
        rnd = random.Random(_ + 3)
        c.ellipse(430 + rnd.uniform(0, 80), 70 + rnd.uniform(0, 80), rnd.uniform(4, 10), rnd.uniform(3, 8), rgb("#9a2020"))
    skyline(c, 320, rgb("#12060c"), 23, tall=70)
    c.rect(0, 320, W - 1, H - 1, rgb("#0c0408"))
    br = enemies.Brute()
    ca = enemies.Caster()
    figure(c, ca, ca.attack_pose(1), 20.0, 2.6, 560, 340)
    figure(c, br, br.attack_pose(0), -20.0, 3.0, 400, 350)
    big_text(c, 28, 50, "ENTER THE", 5, rgb("#e0d0ff"), top=rgb("#ffffff"))
    big_text(c, 28, 108, "ARENA", 11, rgb("#c02018"), top=rgb("#ff8a50"), shear=0.2)
    big_text(c, 30, 216, "WAVE AFTER WAVE.", 2, rgb("#f0e0e0"))
    big_text(c, 30, 236, "HOW LONG CAN YOU LAST?", 2, rgb("#f0e0e0"))
    banner(c, 28, 280, "PLAY NOW", rgb("#ff8a50"))
    return c


def poster_seekers():
    import enemies
    c = sky(rgb("#020a12"), rgb("#0e4a5a"), 31)
    # a tech corridor in perspective
    for y in range(H):
        for x in range(W):
            dx = abs(x - 200) / 320.0
            dy = abs(y - 180) / 180.0
            if max(dx, dy) > 0.55:
                v = (max(dx, dy) - 0.55) * 2
                band = int(max(dx, dy) * 30) % 3 == 0
                c.set(x, y, mix(rgb("#0c1a24"), rgb("#2a4a5a"), min(1.0, v)) if not band else rgb("#081018"))
    sk = enemies.Seeker()
    rnd = random.Random(5)
    for k, (x, y, s) in enumerate(((420, 200, 4.0), (540, 110, 2.6), (330, 120, 2.0), (590, 260, 1.8), (330, 300, 1.4))):
        w, h = int(44 * s), int(44 * s)
        prims = sk.grounded(sk.attack_pose(k % 3) if k == 0 else sk.walk_pose(k % 4))
        cam = Ortho(yaw=rnd.uniform(-30, 30), origin=(w / 2.0, h / 2.0), scale=s)
        fr = render(prims, cam, w, h, outline=P.OUTLINE, edge=2.0 / s)
        cv = fr.canvas
        cv.outline(P.OUTLINE)
        c.blit(cv, int(x - w / 2), int(y - h / 2))
    big_text(c, 28, 40, "THEY", 8, rgb("#86f2e6"), top=rgb("#e6fff8"))
    big_text(c, 28, 110, "HUNT IN", 6, rgb("#2ccacc"), top=rgb("#86f2e6"))
    big_text(c, 28, 170, "SWARMS", 8, rgb("#ac50ee"), top=rgb("#f6e4ff"), shear=0.2)
    big_text(c, 30, 250, "NEW LEVEL: THE HIVE", 2, rgb("#e0f0f0"))
    banner(c, 28, 280, "COMING SOON", rgb("#86f2e6"))
    return c


def banner(c, x, y, s, col):
    w = text_width(s, 3) + 24
    c.rect(x, y, x + w, y + 34, P.OUTLINE)
    c.rect(x + 2, y + 2, x + w - 2, y + 32, rgb("#1a1a1e"))
    c.hline(x + 2, x + w - 2, y + 2, col)
    c.hline(x + 2, x + w - 2, y + 32, col)
    draw_text(c, x + 12, y + 7, s, col, scale=3)


def all_posters():
    return {"poster_next_level": poster_next_level(), "poster_arena": poster_arena(), "poster_seekers": poster_seekers()}
