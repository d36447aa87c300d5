"""Tileable value noise for textures: every function wraps with the given period, so a texture
built from it repeats without seams."""

import math

from canvas import hash2


def smooth(t):
    return t * t * (3 - 2 * t)


def vnoise(x, y, period, seed=0):
    """Value noise in 0..1 at (x, y) measured in lattice cells; wraps every `period` cells."""
    xi, yi = int(math.floor(x)), int(math.floor(y))
    fx, fy = smooth(x - xi), smooth(y - yi)
    x0, y0 = xi % period, yi % period
    x1, y1 = (xi + 1) % period, (yi + 1) % period
    a = hash2(x0, y0, seed)
    b = hash2(x1, y0, seed)
    c = hash2(x0, y1, seed)
    d = hash2(x1, y1, seed)
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy


def fbm(px, py, size, cells, octaves=4, seed=0, gain=0.5, sx=1.0, sy=1.0):
    """Fractal noise in about 0..1 at pixel (px, py) of a size x size tile; `cells` lattice cells
    across the tile for the first octave, doubling each octave. sx, sy stretch the lattice (it
    keeps tiling while cells * s is a whole number)."""
    tot, amp, total = 0.0, 1.0, 0.0
    c = cells
    for o in range(octaves):
        nx, ny = int(round(c * sx)), int(round(c * sy))
        tot += amp * _vnoise2(px * nx / size, py * ny / size, nx, ny, seed + o * 31)
        total += amp
        amp *= gain
        c *= 2
    return tot / total


def _vnoise2(x, y, periodx, periody, seed):
    xi, yi = int(math.floor(x)), int(math.floor(y))
    fx, fy = smooth(x - xi), smooth(y - yi)
    x0, y0 = xi % periodx, yi % periody
    x1, y1 = (xi + 1) % periodx, (yi + 1) % periody
    a = hash2(x0, y0, seed)
    b = hash2(x1, y0, seed)
    c = hash2(x0, y1, seed)
    d = hash2(x1, y1, seed)
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy


def worley(px, py, size, cells, seed=0):
    """Distances (nearest, second nearest) in pixels to jittered cell points, wrapping; and the
    id of the nearest cell."""
    cs = size / cells
    cx, cy = int(px // cs), int(py // cs)
    best, second, bid = 1e9, 1e9, 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            gx, gy = cx + dx, cy + dy
            wx, wy = gx % cells, gy % cells
            fx = (gx + 0.15 + 0.7 * hash2(wx, wy, seed)) * cs
            fy = (gy + 0.15 + 0.7 * hash2(wx, wy, seed + 1)) * cs
            d = math.hypot(px - fx, py - fy)
            if d < best:
                second = best
                best, bid = d, wy * cells + wx
            elif d < second:
                second = d
    return best, second, bid
