#!/usr/bin/env python3
"""The first level played from recorded input: walking, running, jumping, pausing; and how it looks."""
import json
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

GAME = os.environ.get("FLATSHOT_BIN", "build/flatshot")
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")


def run(*args, data_dir):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    return subprocess.run([GAME, *args, "--data-dir", data_dir], capture_output=True, text=True,
                          timeout=600, env=env)


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_png(path):
    """RGBA rows of an 8-bit RGBA PNG, as the game writes them."""
    with open(path, "rb") as f:
        data = f.read()
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def component(dump, path, kind):
    for o in dump["objects"]:
        if o["path"] == path:
            for c in o["components"]:
                if c["type"] == kind:
                    return o, c["fields"]
    raise AssertionError(f"no {kind} on {path}")


class FirstLevel(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_walk_run_jump_pause_and_unpause(self):
        out = os.path.join(self.tmp.name, "dump.json")
        r = run("--headless", "--scene", "1", "--input", os.path.join(FIXTURES, "level1_walk.json"),
                "--dump-state", out, data_dir=os.path.join(self.tmp.name, "data"))
        self.assertEqual(r.returncode, 0, r.stderr)
        dump = load_json(out)
        player, movement = component(dump, "Player", "PlayerMovement")
        # Two seconds of walking (10 m) then one of running (15 m) east from x = 7, along the corridor.
        self.assertAlmostEqual(player["position"][0], 7 + 10 + 15, delta=0.6)
        self.assertAlmostEqual(player["position"][2], -7, delta=0.1)
        self.assertGreater(player["position"][1], 0.05, "still in the air after the jump")
        self.assertEqual(movement["playerWalkingSpeed"], 5)
        _, gm = component(dump, "GameManager", "GameManager")
        self.assertFalse(gm["paused"])
        self.assertEqual(dump["timeScale"], 1)
        # Airborne the movement writes 50 each frame; the crosshair may shrink it once after that.
        self.assertGreaterEqual(dump["classes"]["DynamicCrosshair"]["spread"], 49)
        with open(os.path.join(self.tmp.name, "data", "flatshot.log"), encoding="utf-8") as f:
            self.assertIn("Here", f.read().splitlines(), "unpausing says so")

    def test_screenshot_shows_the_level_and_the_hud(self):
        shot = os.path.join(self.tmp.name, "level1.png")
        r = run("--headless", "--scene", "1", "--frames", "30", "--screenshot", shot,
                data_dir=os.path.join(self.tmp.name, "data"))
        self.assertEqual(r.returncode, 0, r.stderr)
        width, height, rows = read_png(shot)
        self.assertEqual((width, height), (1280, 720))

        def pixel(x, y):
            return tuple(rows[y][x * 4:x * 4 + 3])

        # The status bar along the bottom: the red health number, the face in the middle.
        red = [pixel(x, y) for x in range(290, 400) for y in range(645, 690)]
        self.assertTrue(any(r > 180 and g < 110 and b < 110 for r, g, b in red), "red health digits")
        face = {pixel(x, y) for x in range(610, 670) for y in range(640, 700)}
        self.assertGreater(len(face), 12, "a detailed face, not a flat box")
        # The crosshair's white bars around the centre, and a lit level behind them.
        bars = [pixel(640, y) for y in range(300, 345)] + [pixel(640, y) for y in range(375, 420)]
        self.assertTrue(any(min(p) > 200 for p in bars), "crosshair bars")
        walls = {pixel(x, 250) for x in range(0, 1280, 16)}
        self.assertGreater(len(walls), 20, "textured walls")


if __name__ == "__main__":
    unittest.main()
