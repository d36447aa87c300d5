"""A small synthesiser for sound effects and music: oscillators, noise, envelopes, filters, FM,
distortion, echo, and a 16-bit mono WAV writer. Signals are plain lists of floats at RATE,
nominally in -1..1."""

import math
import random
import struct
import wave

RATE = 22050
TAU = 2 * math.pi


def n_of(sec):
    return int(round(sec * RATE))


def silence(sec):
    return [0.0] * n_of(sec)


def curve(a, b, n, shape=1.0):
    """n values from a to b; shape > 1 bends toward b late (exponential-like), < 1 early."""
    if n <= 1:
        return [float(b)] * n
    return [a + (b - a) * ((i / (n - 1.0)) ** shape) for i in range(n)]


def expcurve(a, b, n):
    """Geometric glide from a to b (both > 0): even in pitch."""
    if n <= 1:
        return [float(b)] * n
    r = math.log(b / a)
    return [a * math.exp(r * i / (n - 1.0)) for i in range(n)]


def osc(kind, freq, sec=None, duty=0.5, phase=0.0):
    """kind: sine, square, saw, tri, pulse. freq: a number or a list of per-sample frequencies."""
    if isinstance(freq, (int, float)):
        n = n_of(sec)
        freqs = None
    else:
        freqs = freq
        n = len(freq)
    out = [0.0] * n
    ph = phase
    f = freq
    for i in range(n):
        if freqs is not None:
            f = freqs[i]
        ph += f / RATE
        ph -= math.floor(ph)
        if kind == "sine":
            v = math.sin(TAU * ph)
        elif kind == "square":
            v = 1.0 if ph < 0.5 else -1.0
        elif kind == "pulse":
            v = 1.0 if ph < duty else -1.0
        elif kind == "saw":
            v = 2.0 * ph - 1.0
        else:  # triangle
            v = 4.0 * abs(ph - 0.5) - 1.0
        out[i] = v
    return out


def fm(carrier, ratio, index, sec=None):
    """Two-operator FM: carrier a number or per-sample list; index a number or list."""
    if isinstance(carrier, (int, float)):
        n = n_of(sec) if sec is not None else len(index)
        cs = [carrier] * n
    else:
        cs = carrier
        n = len(cs)
    idx = index if isinstance(index, list) else [index] * n
    out = [0.0] * n
    pc = pm = 0.0
    for i in range(n):
        pm += cs[i] * ratio / RATE
        pc += cs[i] / RATE
        out[i] = math.sin(TAU * pc + idx[i] * math.sin(TAU * pm))
    return out


def noise(sec, seed=0):
    rnd = random.Random(seed)
    return [rnd.uniform(-1.0, 1.0) for _ in range(n_of(sec))]


def crackle(sec, density, seed=0):
    """Sparse random clicks (fire, sizzling)."""
    rnd = random.Random(seed)
    out = []
    for _ in range(n_of(sec)):
        out.append(rnd.uniform(-1, 1) if rnd.random() < density else 0.0)
    return out


def env_exp(n, decay, attack=0.002):
    """Fast attack and exponential decay (decay = seconds to fall to about 1/e)."""
    a = max(1, n_of(attack))
    out = [0.0] * n
    for i in range(n):
        out[i] = (i / a if i < a else 1.0) * math.exp(-(max(0, i - a)) / (decay * RATE))
    return out


def adsr(n, a, d, s, r):
    """Attack, decay, sustain level, release (seconds); the release ends at n."""
    na, nd, nr = n_of(a), n_of(d), n_of(r)
    out = []
    for i in range(n):
        if i < na:
            v = i / max(1, na)
        elif i < na + nd:
            v = 1.0 - (1.0 - s) * (i - na) / max(1, nd)
        else:
            v = s
        if i >= n - nr:
            v *= max(0.0, (n - i) / max(1, nr))
        out.append(v)
    return out


def mul(a, b):
    if isinstance(b, (int, float)):
        return [x * b for x in a]
    n = min(len(a), len(b))
    return [a[i] * b[i] for i in range(n)]


def add_into(dst, src, at=0, gain=1.0):
    """Mixes src into dst starting at sample `at`, growing dst if needed."""
    end = at + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[at + i] += v * gain
    return dst


def mix(*parts):
    """mix((signal, gain, start_seconds), ...)"""
    out = []
    for sig, g, t in parts:
        add_into(out, sig, n_of(t), g)
    return out


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff in Hz, a number or per-sample list."""
    out = [0.0] * len(x)
    y = 0.0
    cl = cutoff if isinstance(cutoff, list) else None
    a = 1.0 - math.exp(-TAU * (cutoff if cl is None else 1000.0) / RATE)
    for i, v in enumerate(x):
        if cl is not None:
            a = 1.0 - math.exp(-TAU * cl[min(i, len(cl) - 1)] / RATE)
        y += a * (v - y)
        out[i] = y
    return out


def lowpass2(x, cutoff):
    return lowpass(lowpass(x, cutoff), cutoff)


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [x[i] - lp[i] for i in range(len(x))]


def biquad(x, kind, freq, q=0.7, gain_db=0.0):
    """RBJ biquad: kind 'lp', 'hp', 'bp'; freq a number or a per-sample list (recomputed every
    32 samples)."""
    out = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    fl = freq if isinstance(freq, list) else None
    b0 = b1 = b2 = a1 = a2 = 0.0

    def coeffs(f):
        f = max(20.0, min(RATE * 0.45, f))
        w = TAU * f / RATE
        cw, sw = math.cos(w), math.sin(w)
        al = sw / (2 * q)
        if kind == "lp":
            bb0, bb1, bb2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        elif kind == "hp":
            bb0, bb1, bb2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        else:
            bb0, bb1, bb2 = al, 0.0, -al
        a0 = 1 + al
        return bb0 / a0, bb1 / a0, bb2 / a0, (-2 * cw) / a0, (1 - al) / a0
    if fl is None:
        b0, b1, b2, a1, a2 = coeffs(freq)
    for i, v in enumerate(x):
        if fl is not None and i % 32 == 0:
            b0, b1, b2, a1, a2 = coeffs(fl[min(i, len(fl) - 1)])
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out[i] = y
    return out


def drive(x, amount):
    """Soft clipping distortion."""
    k = math.tanh(amount)
    return [math.tanh(v * amount) / k for v in x]


def crush(x, bits=8, hold=1):
    """Bit and rate reduction, for a gritty, older sound."""
    step = 2.0 / (2 ** bits)
    out = []
    last = 0.0
    for i, v in enumerate(x):
        if i % hold == 0:
            last = round(v / step) * step
        out.append(last)
    return out


def echo(x, delay, feedback, mixamt, tail=0.0):
    d = n_of(delay)
    out = list(x) + [0.0] * n_of(tail)
    buf = list(out)
    for i in range(d, len(buf)):
        buf[i] += buf[i - d] * feedback
    return [out[i] * (1 - mixamt) + buf[i] * mixamt for i in range(len(out))]


def reverb(x, size=1.0, wet=0.3, tail=0.8):
    """A small Schroeder reverb: four combs into two all-passes."""
    n = len(x) + n_of(tail)
    src = list(x) + [0.0] * (n - len(x))
    acc = [0.0] * n
    for dl, fb in ((0.0297, 0.77), (0.0371, 0.74), (0.0411, 0.72), (0.0437, 0.7)):
        d = max(1, n_of(dl * size))
        buf = [0.0] * n
        for i in range(n):
            buf[i] = src[i] + (buf[i - d] * fb if i >= d else 0.0)
        for i in range(n):
            acc[i] += buf[i] * 0.25
    for dl, g in ((0.005, 0.7), (0.0017, 0.7)):
        d = max(1, n_of(dl * size))
        out = [0.0] * n
        for i in range(n):
            xd = acc[i - d] if i >= d else 0.0
            yd = out[i - d] if i >= d else 0.0
            out[i] = -g * acc[i] + xd + g * yd
        acc = out
    return [src[i] * (1 - wet) + acc[i] * wet for i in range(n)]


def formant(src, f1, f2, f3=None, q=6.0):
    """Vowel colouring: the source through two or three band-passes."""
    a = biquad(src, "bp", f1, q)
    b = biquad(src, "bp", f2, q)
    out = [a[i] + b[i] * 0.6 for i in range(len(src))]
    if f3:
        c = biquad(src, "bp", f3, q)
        out = [out[i] + c[i] * 0.3 for i in range(len(src))]
    return out


def vibrato(base, rate, depth, n, phase=0.0):
    """Per-sample frequencies: base (number or list) wobbling by depth (ratio) at rate Hz."""
    out = []
    for i in range(n):
        b = base if isinstance(base, (int, float)) else base[min(i, len(base) - 1)]
        out.append(b * (1.0 + depth * math.sin(TAU * rate * i / RATE + phase)))
    return out


def normalize(x, peak=0.9):
    m = max((abs(v) for v in x), default=0.0)
    if m <= 1e-9:
        return list(x)
    return [v * peak / m for v in x]


def fade(x, fin=0.002, fout=0.01):
    n = len(x)
    a, b = n_of(fin), n_of(fout)
    out = list(x)
    for i in range(min(a, n)):
        out[i] *= i / max(1, a)
    for i in range(min(b, n)):
        out[n - 1 - i] *= i / max(1, b)
    return out


def trim(x, threshold=0.0008):
    """Drops the silent tail."""
    end = len(x)
    while end > 1 and abs(x[end - 1]) < threshold:
        end -= 1
    return x[:end]


def write_wav(path, x):
    data = bytearray()
    for v in x:
        s = int(round(max(-1.0, min(1.0, v)) * 32767))
        data += struct.pack("<h", s)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))
