"""The level music and the menu theme, composed and rendered here.

level_theme: E minor, 140 beats a minute, 24 bars (about 41 s). Drums, a galloping bass, chugging
power chords, an arpeggio hook in the first section and a lead melody in the second and third.
menu_theme: the same key, slower and darker, 12 bars at 105 (about 27 s).

Both loop seamlessly: the tempo gives a whole number of samples per beat, and every note's tail
that runs past the end is folded back onto the start.
"""

import math
import os
import random

import synth as S
from synth import RATE, TAU


def midi(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


class Track:
    def __init__(self, bpm, bars):
        self.spb = RATE * 60 // bpm           # samples per beat (whole by choice of tempo)
        assert RATE * 60 % bpm == 0
        self.n = self.spb * 4 * bars
        self.buf = [0.0] * self.n

    def at(self, beat):
        return int(round(beat * self.spb))

    def put(self, sig, beat, gain=1.0):
        start = self.at(beat)
        n = self.n
        b = self.buf
        for i, v in enumerate(sig):
            b[(start + i) % n] += v * gain


# -- instruments -----------------------------------------------------------------------------------------------

_cache = {}


def kick():
    if "kick" not in _cache:
        n = S.n_of(0.32)
        body = S.mul(S.osc("sine", S.expcurve(160, 42, n)), S.env_exp(n, 0.11, 0.001))
        clk = S.mul(S.lowpass(S.noise(0.01, 5), 3000), S.env_exp(S.n_of(0.01), 0.003))
        _cache["kick"] = S.drive(S.mix((body, 1.0, 0), (clk, 0.5, 0)), 1.5)
    return _cache["kick"]


def snare(seed=0):
    key = "snare%d" % seed
    if key not in _cache:
        n = S.n_of(0.25)
        nz = S.mul(S.biquad(S.noise(0.25, 10 + seed), "bp", 2200, 0.6), S.env_exp(n, 0.07, 0.001))
        tone = S.mul(S.osc("tri", S.expcurve(240, 170, n)), S.env_exp(n, 0.04))
        _cache[key] = S.drive(S.mix((nz, 1.0, 0), (tone, 0.6, 0)), 1.8)
    return _cache[key]


def hat(open_=False, seed=0):
    key = "hat%d%d" % (open_, seed)
    if key not in _cache:
        sec = 0.3 if open_ else 0.06
        n = S.n_of(sec)
        x = S.highpass(S.noise(sec, 20 + seed), 7000)
        _cache[key] = S.mul(x, S.env_exp(n, 0.12 if open_ else 0.018, 0.0005))
    return _cache[key]


def crash(seed=0):
    key = "crash%d" % seed
    if key not in _cache:
        n = S.n_of(1.6)
        x = S.highpass(S.noise(1.6, 30 + seed), 4000)
        ring = S.fm(5200, 1.41, 2.0, 1.6)
        _cache[key] = S.mul(S.mix((x, 1.0, 0), (ring, 0.15, 0)), S.env_exp(n, 0.5, 0.001))
    return _cache[key]


def tom(f):
    n = S.n_of(0.3)
    return S.mul(S.osc("sine", S.expcurve(f * 1.5, f, n)), S.env_exp(n, 0.1))


def bass_note(m, beats, spb, accent=1.0):
    sec = beats * spb / RATE
    n = S.n_of(sec)
    f = midi(m)
    x = S.mix((S.osc("saw", f, sec), 0.6, 0), (S.osc("square", f * 0.5, sec), 0.5, 0))
    cut = [200 + 1400 * accent * math.exp(-i / (0.05 * RATE)) for i in range(n)]
    x = S.biquad(x, "lp", cut, 1.2)
    x = S.drive(x, 1.6)
    return S.mul(x, S.adsr(n, 0.003, 0.05, 0.75, min(0.03, sec * 0.3)))


def power_chord(m, beats, spb, mute=True, seed=0):
    """Root, fifth and octave through a hot amp; palm-muted chugs are short and dark."""
    sec = beats * spb / RATE
    n = S.n_of(sec)
    parts = []
    for k, (iv, det) in enumerate(((0, 1.0), (7, 1.003), (12, 0.997), (0, 0.994))):
        parts.append((S.osc("saw", midi(m + iv - 12) * det, sec), 0.35, 0))
    x = S.mix(*parts)
    x = S.drive(x, 5.0)
    x = S.biquad(x, "lp", 1300 if mute else 2800, 0.9)
    env = S.env_exp(n, 0.06, 0.002) if mute else S.adsr(n, 0.005, 0.2, 0.6, min(0.08, sec * 0.3))
    return S.mul(x, env)


def lead_note(m, beats, spb):
    sec = beats * spb / RATE
    n = S.n_of(sec + 0.05)
    f = S.vibrato(midi(m), 5.5, 0.0 if beats < 1 else 0.012, n)
    x = S.mix((S.osc("pulse", f, duty=0.25), 0.5, 0), (S.osc("saw", [v * 1.004 for v in f]), 0.3, 0))
    x = S.biquad(x, "lp", 3200, 0.8)
    return S.mul(x, S.adsr(n, 0.01, 0.1, 0.75, 0.06))


def arp_note(m, spb, beats=0.25):
    sec = beats * spb / RATE
    n = S.n_of(sec)
    x = S.osc("square", midi(m), sec)
    x = S.biquad(x, "lp", [900 + 2500 * math.exp(-i / (0.03 * RATE)) for i in range(n)], 1.5)
    return S.mul(x, S.env_exp(n, sec * 0.6, 0.002))


def pad_chord(ms, beats, spb, seed=0):
    sec = beats * spb / RATE
    n = S.n_of(sec + 0.3)
    parts = []
    for k, m in enumerate(ms):
        for det in (0.996, 1.004):
            parts.append((S.osc("saw", midi(m) * det, sec + 0.3, phase=(k * 0.37 + det) % 1.0), 0.18, 0))
    x = S.lowpass2(S.mix(*parts), 1400)
    return S.mul(x, S.adsr(n, 0.35, 0.3, 0.8, 0.5))


def bell_note(m, sec):
    n = S.n_of(sec)
    return S.mul(S.fm(midi(m), 3.5, S.curve(2.5, 0.2, n)), S.env_exp(n, sec * 0.4))


# -- the level theme -----------------------------------------------------------------------------------------------

E2, G2, A2, B2, C3, D3 = 40, 43, 45, 47, 48, 50

LEAD_B = [  # (beat in the section, length, note) over bars Em Em C D | Em Em C B
    (0, 1, 76), (1, .5, 79), (1.5, .5, 81), (2, 1.5, 83), (3.5, .5, 81),
    (4, 1, 79), (5, .5, 78), (5.5, .5, 76), (6, 1, 78), (7, 1, 71),
    (8, 1, 72), (9, .5, 76), (9.5, .5, 79), (10, 1.5, 84), (11.5, .5, 83),
    (12, 1, 81), (13, .5, 78), (13.5, .5, 74), (14, 1, 81), (15, 1, 78),
    (16, 1, 76), (17, .5, 79), (17.5, .5, 81), (18, 1, 83), (19, 1, 88),
    (20, 1, 86), (21, .5, 83), (21.5, .5, 79), (22, 1, 81), (23, 1, 83),
    (24, 1.5, 84), (25.5, .5, 83), (26, 1, 81), (27, 1, 79),
    (28, 1, 78), (29, 1, 75), (30, 1, 71), (31, 1, 75),
]

LEAD_C = [  # over Am Am C D | Em C D B
    (0, 2, 81), (2, 1, 84), (3, 1, 83),
    (4, 1, 81), (5, 1, 79), (6, 2, 76),
    (8, 2, 79), (10, 1, 76), (11, 1, 79),
    (12, 1, 78), (13, 1, 81), (14, 2, 86),
    (16, 2, 88), (18, 1, 86), (19, 1, 83),
    (20, 2, 84), (22, 1, 83), (23, 1, 79),
    (24, 2, 81), (26, 1, 78), (27, 1, 74),
    (28, 1, 75), (29, 1, 78), (30, 1, 83), (31, 1, 87),
]

# chord roots (bass MIDI) and chord tones for each bar of the three sections
SECTION_A = [(E2, "m"), (E2, "m"), (C3 - 12, "M"), (D3 - 12, "M"), (E2, "m"), (E2, "m"), (C3 - 12, "M"), (B2 - 12, "M")]
SECTION_C = [(A2 - 12, "m"), (A2 - 12, "m"), (C3 - 12, "M"), (D3 - 12, "M"), (E2, "m"), (C3 - 12, "M"), (D3 - 12, "M"), (B2 - 12, "M")]


def triad(root, q):
    return [root, root + (3 if q == "m" else 4), root + 7]


def level_theme():
    t = Track(140, 24)
    spb = t.spb
    sections = [("A", SECTION_A), ("B", SECTION_A), ("C", SECTION_C)]
    for si, (name, bars) in enumerate(sections):
        s0 = si * 32
        t.put(crash(si), s0, 0.35)
        for bi, (root, q) in enumerate(bars):
            b0 = s0 + bi * 4
            r = root + 12 if root < E2 else root          # keep the bass between E1 and D#2
            r = r if r <= 51 else r - 12
            last = bi == len(bars) - 1
            # drums
            t.put(kick(), b0, 0.9)
            t.put(kick(), b0 + 2, 0.9)
            t.put(kick(), b0 + 2.5, 0.6)
            if name != "A" or bi >= 4:
                t.put(kick(), b0 + 3.5, 0.5)
            if name == "B":
                t.put(kick(), b0 + 0.5, 0.5)
            for beat in (1, 3):
                t.put(snare(beat), b0 + beat, 0.75)
            for k in range(8):
                if last and si == 2 and k >= 4:
                    continue
                t.put(hat(open_=(k == 7 and bi % 2 == 1), seed=k), b0 + k * 0.5, 0.22 if k % 2 == 0 else 0.15)
            if last:
                # a fill into the next section (and, at the end, into the loop's start)
                for k, f in enumerate((220, 180, 150, 120)):
                    t.put(tom(f), b0 + 2 + k * 0.5, 0.6)
                t.put(snare(2), b0 + 3.75, 0.5)
            # bass: eighth notes with an octave kick on the offbeats
            for k in range(8):
                m = r + (12 if k in (2, 6) else 0)
                t.put(bass_note(m, 0.5, spb, 1.0 if k % 2 == 0 else 0.6), b0 + k * 0.5, 0.42)
            # guitar
            g = root + 12 if root < E2 else root
            if name == "A":
                for k in range(8):
                    t.put(power_chord(g + 12, 0.5, spb, mute=True, seed=k), b0 + k * 0.5, 0.2)
            elif name == "B":
                t.put(power_chord(g + 12, 1.5, spb, mute=False), b0, 0.22)
                for k in (3, 4, 5):
                    t.put(power_chord(g + 12, 0.5, spb, mute=True), b0 + k * 0.5, 0.18)
                t.put(power_chord(g + 12, 1.0, spb, mute=False), b0 + 3, 0.2)
            else:
                t.put(power_chord(g + 12, 2.0, spb, mute=False), b0, 0.2)
                t.put(power_chord(g + 12, 2.0, spb, mute=False), b0 + 2, 0.18)
                t.put(pad_chord([m + 36 for m in triad(g, q)], 4.0, spb), b0, 0.16)
            # the arpeggio hook in the first section
            if name == "A":
                tones = triad(g + 36, q)
                seq = [tones[0], tones[1], tones[2], tones[1] + 12, tones[2], tones[1], tones[0] + 12, tones[2]]
                for k in range(16):
                    t.put(arp_note(seq[k % 8], spb), b0 + k * 0.25, 0.12 if bi < 4 else 0.16)
        lead = LEAD_B if name == "B" else (LEAD_C if name == "C" else [])
        for beat, ln, m in lead:
            t.put(lead_note(m, ln, spb), s0 + beat, 0.26)
            t.put(lead_note(m, ln, spb), s0 + beat + 0.75, 0.08)        # a dotted-eighth echo
    out = S.drive(t.buf, 1.3)
    return S.normalize(out, 0.88)


# -- the menu theme -----------------------------------------------------------------------------------------------

def menu_theme():
    t = Track(105, 12)
    spb = t.spb
    bars = [(E2, "m"), (E2, "m"), (C3 - 12, "M"), (C3 - 12, "M"), (A2 - 12, "m"), (A2 - 12, "m"),
            (B2 - 12, "M"), (B2 - 12, "M"), (E2, "m"), (C3 - 12, "M"), (D3 - 12, "M"), (B2 - 12, "M")]
    melody = {0: (76, 3), 4: (79, 1), 5: (78, 1), 6: (76, 2), 8: (72, 4), 12: (76, 2), 14: (74, 2),
              16: (72, 3), 19: (71, 1), 20: (69, 4), 24: (71, 3), 27: (75, 1), 28: (78, 4),
              32: (76, 2), 34: (79, 2), 36: (84, 2), 38: (83, 2), 40: (81, 2), 42: (78, 2), 44: (75, 4)}
    for bi, (root, q) in enumerate(bars):
        b0 = bi * 4
        g = root + 12 if root < E2 else root
        t.put(pad_chord([m + 24 for m in triad(g, q)], 4.0, spb, seed=bi), b0, 0.3)
        t.put(bass_note(g - 12 if g > 47 else g, 3.5, spb, 0.4), b0, 0.35)
        tones = triad(g + 36, q)
        seq = [tones[0], tones[2], tones[1] + 12, tones[2]]
        for k in range(8):
            t.put(arp_note(seq[k % 4], spb, 0.5), b0 + k * 0.5, 0.08)
        # a slow, heavy beat: kick on one, a distant snare on three
        t.put(kick(), b0, 0.6)
        if bi >= 4:
            t.put(snare(7), b0 + 2, 0.3)
            t.put(kick(), b0 + 2.5, 0.35)
            for k in range(4):
                t.put(hat(seed=k + 3), b0 + k + 0.5, 0.1)
    for beat, (m, ln) in melody.items():
        sig = bell_note(m, ln * spb / RATE + 0.8)
        t.put(sig, beat, 0.22)
        t.put(sig, beat + 1.5, 0.07)
    out = S.drive(t.buf, 1.2)
    return S.normalize(out, 0.85)


def generate(outdir):
    S.write_wav(os.path.join(outdir, "level_theme.wav"), level_theme())
    S.write_wav(os.path.join(outdir, "menu_theme.wav"), menu_theme())
