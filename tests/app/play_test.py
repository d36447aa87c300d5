#!/usr/bin/env python3
"""The first level played from recorded input: walking, running, jumping, pausing; and how it looks."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cli_test import FIXTURES, component, load_json, read_png, run  # noqa: E402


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
