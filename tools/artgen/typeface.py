"""Flatshot Pixel: the game's 5 x 7 letters (font.py) as a TrueType font for the HUD and menus.

Every lit pixel of a glyph is a square of 128 font units on a grid of 8 pixels to the em, so the
font is sharp at 8, 16, 24, ... pixels; the game's text system finds the grid in the outlines
and keeps the font at whole multiples of it. Lower case is set as small capitals; accented Latin
letters are put together from a letter and its marks by Unicode decomposition, so every language
the game writes in Latin script is covered. Other scripts are left to the fallback fonts.

Needs fontTools (Debian's python3-fonttools); run the generator with the system Python if the
default one lacks it.
"""

import os
import sys
import unicodedata

from font import GLYPHS, MARKS, SIGNS, SMALL_CAPS

FAMILY = "Flatshot Pixel"
FILE_NAME = "FlatshotPixel.ttf"

UNIT = 128  # font units to a pixel
EM = 8  # pixels to the em
CAP_ROWS = 7
ASCENT = 9  # pixels above the baseline: a capital and the two rows of its accent
DESCENT = 2  # pixels below: commas, cedillas and ogoneks
SPACE_WIDTH = 3
# Both 1970-01-01 in the font's own clock (seconds since 1904), so two runs give the same bytes.
TIMESTAMP = 2082844800

# Characters put together from a letter and its marks: Latin-1, Latin Extended-A and the comma
# letters of Romanian.
COMPOSED_RANGES = [(0x00C0, 0x00FF), (0x0100, 0x017F), (0x0218, 0x021B)]


def _cells(rows, top):
    """{(column, row)} of the lit pixels of rows starting at row `top` (0: a capital's top)."""
    return {(x, top + y) for y, row in enumerate(rows) for x, bit in enumerate(row) if bit == "1"}


def _base_glyphs():
    """{character: (cells, box width, tabular)} for every hand-drawn glyph."""
    out = {}
    for ch, rows in GLYPHS.items():
        out[ch] = (_cells(rows, 0), len(rows[0]), ch.isdigit())
    for ch, rows in SMALL_CAPS.items():
        out[ch] = (_cells(rows, CAP_ROWS - len(rows)), len(rows[0]), False)
    for ch, spec in SIGNS.items():
        top, rows = spec if isinstance(spec, tuple) else (0, spec)
        out[ch] = (_cells(rows, top), max(len(r) for r in rows), False)
    return out


def _compose(ch, glyphs):
    """The glyph of an accented letter from its decomposition, or None when a part is missing."""
    parts = unicodedata.normalize("NFD", ch)
    if len(parts) < 2 or parts[0] not in glyphs:
        return None
    cells, width, _ = glyphs[parts[0]]
    marks = parts[1:]
    if any(m not in MARKS for m in marks) or sum(MARKS[m][0] == "above" for m in marks) > 1:
        return None
    cells = set(cells)
    ink_top = min(y for _, y in cells)
    shift = (width - 5) // 2
    for m in marks:
        where, rows = MARKS[m]
        top = ink_top - 2 if where == "above" else CAP_ROWS
        cells |= {(x + shift, y) for x, y in _cells(rows, top)}
    return cells, width, False


def all_glyphs():
    """{character: (cells, advance in pixels)}, the glyph moved so its ink starts at column 0."""
    raw = _base_glyphs()
    for lo, hi in COMPOSED_RANGES:
        for cp in range(lo, hi + 1):
            ch = chr(cp)
            if ch not in raw:
                composed = _compose(ch, raw)
                if composed:
                    raw[ch] = composed
    out = {}
    for ch, (cells, width, tabular) in raw.items():
        if not cells:
            out[ch] = (set(), SPACE_WIDTH + 1)
            continue
        if tabular:  # digits keep one width, so counters do not shake as they change
            left, right = 0, width - 1
        else:
            # Trimmed by the letter's own ink; marks hang over it (an "i" keeps its accent centred).
            left = min(x for x, _ in cells)
            right = max(x for x, _ in cells)
        out[ch] = ({(x - left, y) for x, y in cells}, right - left + 2)
    return out


def _runs(cells):
    """Rectangles (x0, y0, x1, y1) in pixels covering the cells: runs within a row, then runs of
    equal rows stacked into one."""
    rows = {}
    for x, y in cells:
        rows.setdefault(y, []).append(x)
    spans = []
    for y in sorted(rows):
        xs = sorted(rows[y])
        start = prev = xs[0]
        for x in xs[1:] + [None]:
            if x is not None and x == prev + 1:
                prev = x
                continue
            spans.append((start, y, prev + 1, y + 1))
            if x is not None:
                start = prev = x
    merged = []
    for s in spans:
        for k, m in enumerate(merged):
            if m[0] == s[0] and m[2] == s[2] and m[3] == s[1]:
                merged[k] = (m[0], m[1], m[2], s[3])
                break
        else:
            merged.append(s)
    return merged


def _outline(cells, pen_cls):
    pen = pen_cls(None)
    for x0, r0, x1, r1 in _runs(cells):
        # Rows count down from a capital's top; font units count up from the baseline.
        y0, y1 = (CAP_ROWS - r1) * UNIT, (CAP_ROWS - r0) * UNIT
        X0, X1 = x0 * UNIT, x1 * UNIT
        pen.moveTo((X0, y0))  # clockwise: the filled side of a TrueType contour
        pen.lineTo((X0, y1))
        pen.lineTo((X1, y1))
        pen.lineTo((X1, y0))
        pen.closePath()
    return pen.glyph()


def _notdef():
    box = {(x, y) for x in range(5) for y in range(CAP_ROWS) if x in (0, 4) or y in (0, CAP_ROWS - 1)}
    return box, 6


def build():
    """The font as a fontTools TTFont."""
    try:
        from fontTools.fontBuilder import FontBuilder
        from fontTools.pens.ttGlyphPen import TTGlyphPen
    except ImportError:
        sys.exit("fonts: fontTools is missing (Debian: python3-fonttools; then run this with /usr/bin/python3)")

    glyphs = all_glyphs()
    chars = sorted(glyphs, key=ord)
    names = {ch: "space" if ch == " " else "uni%04X" % ord(ch) for ch in chars}
    order = [".notdef"] + [names[ch] for ch in chars]
    shapes = {".notdef": _notdef()}
    shapes.update({names[ch]: glyphs[ch] for ch in chars})

    fb = FontBuilder(EM * UNIT, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(ch): names[ch] for ch in chars})
    fb.setupGlyf({n: _outline(shapes[n][0], TTGlyphPen) for n in order})
    metrics = {}
    for n in order:
        cells, advance = shapes[n]
        lsb = min((x for x, _ in cells), default=0) * UNIT
        metrics[n] = (advance * UNIT, lsb)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT * UNIT, descent=-DESCENT * UNIT, lineGap=0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY.replace(" ", "") + "-Regular",
        "fullName": FAMILY + " Regular",
        "psName": FAMILY.replace(" ", "") + "-Regular",
        "version": "Version 1.000",
        "description": "The 5 x 7 letters of Flatshot's art",
    })
    fb.setupOS2(sTypoAscender=ASCENT * UNIT, sTypoDescender=-DESCENT * UNIT, sTypoLineGap=0,
                usWinAscent=ASCENT * UNIT, usWinDescent=DESCENT * UNIT, sxHeight=5 * UNIT,
                sCapHeight=CAP_ROWS * UNIT, achVendID="FSHT", fsType=0)
    fb.setupPost()
    fb.setupHead(unitsPerEm=EM * UNIT, created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0)
    return fb.font


def generate(folder):
    build().save(os.path.join(folder, FILE_NAME))
