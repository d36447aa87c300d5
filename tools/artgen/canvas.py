"""RGBA pixel canvas with the few 2D drawing operations the generators need, and a PNG writer.

Colours are (r, g, b, a) tuples of 0..255. Coordinates are pixels with (0, 0) at the top left.
Everything here is integer and order-stable, so the same calls always give the same bytes.
"""

import struct
import zlib

CLEAR = (0, 0, 0, 0)


def rgb(hexstr, a=255):
    """'#rrggbb' -> (r, g, b, a)."""
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(c0, c1, t):
    """Linear mix of two colours, t in 0..1; alpha mixes too."""
    return tuple(int(round(c0[i] + (c1[i] - c0[i]) * t)) for i in range(4))


def scale_rgb(c, f):
    return (min(255, max(0, int(c[0] * f))), min(255, max(0, int(c[1] * f))),
            min(255, max(0, int(c[2] * f))), c[3])


def hash2(x, y, seed=0):
    """Deterministic hash of two integers to 0..1."""
    h = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(0x1000000)


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def bayer(x, y):
    """Ordered-dither threshold for a pixel, in -0.5..0.5."""
    return (BAYER4[y & 3][x & 3] + 0.5) / 16.0 - 0.5


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w = w
        self.h = h
        self.px = [fill] * (w * h)

    # -- pixel access -------------------------------------------------------------------------
    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return CLEAR

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def blend(self, x, y, c):
        """Alpha-over one pixel (used only for UI art that keeps soft alpha)."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        i = y * self.w + x
        d = self.px[i]
        if c[3] == 0:
            return
        if c[3] == 255 or d[3] == 0:
            self.px[i] = c
            return
        a = c[3] / 255.0
        da = d[3] / 255.0
        oa = a + da * (1 - a)
        out = tuple(int(round((c[k] * a + d[k] * da * (1 - a)) / oa)) for k in range(3))
        self.px[i] = out + (int(round(oa * 255)),)

    def wrap_set(self, x, y, c):
        self.px[(y % self.h) * self.w + (x % self.w)] = c

    def wrap_get(self, x, y):
        return self.px[(y % self.h) * self.w + (x % self.w)]

    def copy(self):
        c = Canvas(self.w, self.h)
        c.px = list(self.px)
        return c

    # -- shapes ---------------------------------------------------------------------------------
    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, inclusive corners."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            row = y * self.w
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[row + x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, c):
        """Filled ellipse centred on (cx, cy) (floats allowed), pixel centres tested."""
        if rx <= 0 or ry <= 0:
            return
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.set(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        """Filled annulus between radii r0 and r1."""
        for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if r0 <= d <= r1:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        """Filled polygon (even-odd), points as (x, y) floats, pixel centres tested."""
        ys = [p[1] for p in pts]
        n = len(pts)
        for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
            yc = y + 0.5
            xs = []
            for i in range(n):
                xa, ya = pts[i]
                xb, yb = pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                for x in range(int(xs[k] + 0.5), int(xs[k + 1] + 0.5)):
                    self.set(x, y, c)

    def thick_line(self, x0, y0, x1, y1, r, c):
        """A capsule of radius r between two points."""
        minx, maxx = int(min(x0, x1) - r) - 1, int(max(x0, x1) + r) + 2
        miny, maxy = int(min(y0, y1) - r) - 1, int(max(y0, y1) + r) + 2
        vx, vy = x1 - x0, y1 - y0
        ll = vx * vx + vy * vy
        for y in range(miny, maxy):
            for x in range(minx, maxx):
                px, py = x + 0.5 - x0, y + 0.5 - y0
                t = 0.0 if ll == 0 else max(0.0, min(1.0, (px * vx + py * vy) / ll))
                dx, dy = px - vx * t, py - vy * t
                if dx * dx + dy * dy <= r * r:
                    self.set(x, y, c)

    # -- composition ----------------------------------------------------------------------------
    def blit(self, src, x, y, flip=False, only_opaque=True):
        for sy in range(src.h):
            for sx in range(src.w):
                c = src.px[sy * src.w + (src.w - 1 - sx if flip else sx)]
                if c[3] == 0 and only_opaque:
                    continue
                self.set(x + sx, y + sy, c)

    def blit_blend(self, src, x, y):
        for sy in range(src.h):
            for sx in range(src.w):
                c = src.px[sy * src.w + sx]
                if c[3]:
                    self.blend(x + sx, y + sy, c)

    def flipped(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            row = y * self.w
            out.px[row:row + self.w] = self.px[row:row + self.w][::-1]
        return out

    def crop(self, x0, y0, w, h):
        out = Canvas(w, h)
        for y in range(h):
            for x in range(w):
                out.px[y * w + x] = self.get(x0 + x, y0 + y)
        return out

    def scaled(self, k):
        out = Canvas(self.w * k, self.h * k)
        for y in range(out.h):
            srow = (y // k) * self.w
            for x in range(out.w):
                out.px[y * out.w + x] = self.px[srow + x // k]
        return out

    def bbox(self):
        """(x0, y0, x1, y1) of opaque pixels, or None."""
        xs, ys = [], []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y * self.w + x][3]:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)

    def outline(self, c, diagonal=False):
        """Adds a one-pixel outline of colour c around every opaque region."""
        src = list(self.px)
        w, h = self.w, self.h
        for y in range(h):
            for x in range(w):
                if src[y * w + x][3]:
                    continue
                hit = False
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < w and 0 <= ny < h and src[ny * w + nx][3]:
                        hit = True
                        break
                if not hit and diagonal:
                    for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < w and 0 <= ny < h and src[ny * w + nx][3]:
                            hit = True
                            break
                if hit:
                    self.px[y * w + x] = c

    def hard_alpha(self, threshold=128):
        """Forces every pixel to alpha 0 or 255, as the sprite renderer cuts alpha out."""
        self.px = [(p[0], p[1], p[2], 255) if p[3] >= threshold else CLEAR for p in self.px]

    def map(self, fn):
        self.px = [fn(p) for p in self.px]

    # -- output ---------------------------------------------------------------------------------
    def png_bytes(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for p in self.px[y * self.w:(y + 1) * self.w]:
                raw.extend(p)
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

    def save(self, path):
        # Fully clear pixels carry no colour, so the files stay small and stable.
        self.px = [p if p[3] else CLEAR for p in self.px]
        with open(path, "wb") as f:
            f.write(self.png_bytes())


def read_png(path):
    """Reads back an 8-bit RGBA, non-interlaced PNG as written above (for contact sheets)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 8
    w = h = 0
    idat = b""
    while pos < len(data):
        ln = struct.unpack(">I", data[pos:pos + 4])[0]
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + ln]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + ln
    raw = zlib.decompress(idat)
    c = Canvas(w, h)
    stride = w * 4
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            cc = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - cc
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - cc)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else cc)
                line[i] = (line[i] + pr) & 255
        for x in range(w):
            c.px[y * w + x] = tuple(line[x * 4:x * 4 + 4])
        prev = line
    return c
