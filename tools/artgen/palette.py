"""Colour ramps shared by every generator, so that walls, monsters and pickups sit together.

A ramp runs from shadow to highlight. Shadows lean toward blue-violet and lose saturation a little,
highlights lean toward yellow, the way painters shift hue instead of only darkening.
"""

import colorsys

from canvas import rgb


def ramp(hue, sat, n=5, lo=0.16, hi=0.92, shift=18.0, sat_hi=None):
    """n colours from dark to light around hue (degrees)."""
    out = []
    sat_hi = sat if sat_hi is None else sat_hi
    for i in range(n):
        t = i / (n - 1)
        # shadows turn toward 250 degrees (blue-violet), lights toward 60 (yellow)
        h = hue
        toward = 250.0 if t < 0.5 else 60.0
        amt = (0.5 - t) * 2 if t < 0.5 else (t - 0.5) * 2
        dh = ((toward - hue + 540) % 360) - 180
        h = (hue + max(-shift, min(shift, dh)) * amt) % 360
        s = sat * (0.85 + 0.15 * t) + (sat_hi - sat) * t
        v = lo + (hi - lo) * (t ** 0.9)
        r, g, b = colorsys.hsv_to_rgb(h / 360.0, max(0.0, min(1.0, s)), v)
        out.append((int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), 255))
    return out


def hexes(*hs):
    return [rgb(h) for h in hs]


# Outlines: near black, tinted.
OUTLINE = rgb("#120d14")
OUTLINE_WARM = rgb("#1a0f0c")
OUTLINE_COOL = rgb("#0b1018")

# Flesh and creatures
SKIN_HUMAN = hexes("#3a1f22", "#6b3a30", "#a5604a", "#d08c68", "#efbd92")
SKIN_BRUTE = hexes("#2a1414", "#5a2420", "#8c3a2a", "#b8603c", "#dc9060")
SKIN_PALE = hexes("#1f2526", "#41504a", "#6e8268", "#9cb089", "#cfdcae")
SKIN_GREY = hexes("#231c26", "#4a3e4a", "#786670", "#a8929a", "#d6c2c2")
BONE = hexes("#3b2d25", "#76634c", "#b3a07c", "#dcd0ac", "#f6f0d8")
LEATHER = hexes("#1c1210", "#3a241a", "#5e3c26", "#865a36", "#a97a4c")
ROBE = hexes("#140f22", "#2a1c44", "#46306a", "#6a4a8e", "#9070ae")
ROBE_TRIM = hexes("#2a1a0e", "#5c3a12", "#9a6a1c", "#d6a23a", "#f6dc7a")
CLOTH_RED = hexes("#220a0e", "#4c1218", "#80201e", "#b43a26", "#e0703c")
CLOTH_GREEN = hexes("#0f1a10", "#1f3a1e", "#365a2a", "#5a7e3a", "#8aa656")
BLOOD = hexes("#2a0406", "#5a0a0c", "#8c1212", "#be2a1c", "#e25a3a")
BLOOD_DARK = hexes("#1a0204", "#3a0608", "#5e0c0c", "#7e1a14", "#9c3020")
GUTS = hexes("#2a0a10", "#5c1a24", "#8e3040", "#c05a5e", "#e8948a")

# Metals
STEEL = hexes("#151a22", "#2c3440", "#4c5866", "#7a8896", "#b4c0c8", "#e6eef0")
GUNMETAL = hexes("#0f1116", "#20242c", "#363c48", "#545c6a", "#7e8896", "#b0bac4")
IRON_DARK = hexes("#0c0c10", "#1a1a22", "#2c2c36", "#44444e", "#64646c")
BRASS = hexes("#2a1a08", "#5a3a10", "#8e6418", "#c4962c", "#ecc860", "#fff0b0")
COPPER = hexes("#2a120a", "#5a2612", "#8e421e", "#c2683a", "#e6a070")
RUST = hexes("#21110b", "#472212", "#73381a", "#9c5526", "#c07c40")
HAZARD_ORANGE = hexes("#3a1406", "#7a2c08", "#c2520c", "#ee8420", "#ffbe5a")
HAZARD_YELLOW = hexes("#3a2a06", "#7a5a0a", "#c09a14", "#ecc82c", "#fff07a")
ARMOR_BLUE = hexes("#0e1426", "#1c2a4a", "#2e4672", "#4a6c9c", "#7aa0c8", "#b8d4ec")
ARMOR_GREEN = hexes("#0c180e", "#1a3420", "#2c5232", "#467a48", "#72a668", "#b4d49a")
GOLD = hexes("#3a2204", "#7a4c06", "#bc8010", "#eebc2a", "#fff07a", "#ffffd0")
WOOD = hexes("#1e1008", "#3e2210", "#64381a", "#8c5428", "#b0763e")
WOOD_LIGHT = hexes("#3a2210", "#64401e", "#8e6230", "#b88848", "#dcb06a")
PLASTIC_WHITE = hexes("#3a3c48", "#70747e", "#a8acb2", "#d8dadc", "#f8f8f4")
PLASTIC_RED = hexes("#2a0608", "#5e0e12", "#98181c", "#cc3228", "#f06a4a")
RUBBER = hexes("#0c0c0e", "#18181c", "#26262c", "#36363e", "#4a4a52")
STONE = hexes("#1c1a1e", "#38343a", "#58525a", "#7e767c", "#a89ea0", "#d0c6c2")
STONE_WARM = hexes("#231a16", "#463428", "#6c523e", "#927058", "#b89478", "#dcbc9c")
MARBLE = hexes("#2c2a30", "#5a5660", "#8a8690", "#b8b4b8", "#e0dcd8", "#fcf8f0")
PLANT = hexes("#0a1a0c", "#14361a", "#22582a", "#3a7e36", "#62a648", "#9ccc6a")
TERRACOTTA = hexes("#2a100a", "#561e12", "#86341c", "#b4542c", "#d8824c")

# Glows
GLOW_YELLOW = hexes("#b07010", "#e8a820", "#ffd850", "#fff4a8", "#ffffff")
GLOW_RED = hexes("#801010", "#c02018", "#f04828", "#ff8a50", "#ffd8a0")
GLOW_GREEN = hexes("#1a6a10", "#32a01c", "#5ad032", "#a0f070", "#eaffc8")
GLOW_BLUE = hexes("#103a8a", "#1a66c8", "#3aa0f0", "#8ad4ff", "#e8f8ff")
GLOW_CYAN = hexes("#0a5a6a", "#12909a", "#2ccacc", "#86f2e6", "#e6fff8")
GLOW_PURPLE = hexes("#4a1480", "#7a28c0", "#ac50ee", "#d698ff", "#f6e4ff")
GLOW_WHITE = hexes("#8a8a9a", "#b8b8c8", "#dcdce8", "#f4f4fa", "#ffffff")
FIRE = hexes("#5a0e06", "#a8200a", "#e04a10", "#ff8a1c", "#ffc848", "#fff4b0")
SMOKE = hexes("#1c1a1c", "#343034", "#4e484a", "#6c6462", "#8e8480", "#b0a69e")
ACID = hexes("#0c2a08", "#1a5210", "#2e8018", "#5ab42a", "#9ce050", "#e0ff9a")
LAVA = hexes("#2a0604", "#6a1006", "#b02a08", "#e85a10", "#ff9a2a", "#fff07a")

KEY_COLOURS = {
    "red": hexes("#2a0406", "#6a0a0e", "#b01818", "#e83c2c", "#ff8a6a", "#ffd0c0"),
    "blue": hexes("#060c2a", "#0e1e6a", "#1a3cb0", "#3a6ae8", "#7aa8ff", "#d0e4ff"),
    "yellow": hexes("#2a2004", "#6a500a", "#b08c14", "#e8c82c", "#fff07a", "#fffad0"),
    "green": hexes("#042a0a", "#0a6a1a", "#18b02c", "#3ce84c", "#8aff8a", "#d8ffd0"),
}
