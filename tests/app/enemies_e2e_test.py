#!/usr/bin/env python3
"""End-to-end checks of the enemies, through the real game binary.

- On scene 1, recorded input walks the player into the cone of the patrolling brute in the first
  room; the brute chases, attacks, and the player's health (and its label) ends lower.
- On the small test scene "EnemyViews" (scenes/tests/enemy_views.json), a headless screenshot shows a brute walking toward the camera with its
  front picture and one walking away with its back picture.
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")
INPUT = os.path.join(ROOT, "tests", "game", "enemies", "level1_brute_chase.json")

sys.path.insert(0, HERE)
from cli_test import component, load_json, read_png, run  # noqa: E402


class BruteChase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, frames):
        out = os.path.join(self.tmp.name, f"dump-{frames}.json")
        r = run("--headless", "--scene", "1", "--input", INPUT, "--frames", str(frames), "--dump-state", out,
                data_dir=os.path.join(self.tmp.name, f"data-{frames}"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(out)

    def test_the_player_walks_into_view_and_the_brute_chases_attacks_and_hurts(self):
        start = self.play(1)
        brute0, _ = component(start, "Enemies/Brute A", "EnemyStates")
        _, health0 = component(start, "Player", "PlayerHealth")
        self.assertEqual(health0["health"], 100)

        # Half a second of walking backwards (west) brings the player into the brute's cone.
        early = self.play(90)
        brute, states = component(early, "Enemies/Brute A", "EnemyStates")
        self.assertIn(states["currentState"], ("Chase", "Attack"))
        self.assertEqual(states["chaseTarget"], "Player")
        player, _ = component(early, "Player", "PlayerHealth")

        late = self.play(300)
        brute, states = component(late, "Enemies/Brute A", "EnemyStates")
        player, health = component(late, "Player", "PlayerHealth")
        self.assertEqual(states["currentState"], "Attack")

        def flat(a, b):
            return ((a[0] - b[0]) ** 2 + (a[2] - b[2]) ** 2) ** 0.5

        self.assertLess(flat(brute["position"], player["position"]),
                        flat(brute0["position"], player["position"]) - 0.5, "the brute came for the player")
        self.assertLess(health["health"], 100)
        _, label = component(late, "Player/Canvas/StatusBar/HealthText", "Text")
        self.assertLess(float(label["text"]), 100)
        self.assertEqual(float(label["text"]), health["health"])


def project(position, camera, fov_degrees, width, height):
    """Screen pixel of a world point for a camera looking along +z from `camera`."""
    import math
    f = (height / 2) / math.tan(math.radians(fov_degrees) / 2)
    dz = position[2] - camera[2]
    return (width / 2 + (position[0] - camera[0]) / dz * f, height / 2 - (position[1] - camera[1]) / dz * f)


def mismatch(shot, left, top, w, h, picture):
    """Mean colour difference over the opaque pixels of `picture` stretched over the rectangle."""
    pw, ph, prow = picture
    total, count = 0, 0
    sw, sh, srow = shot
    for j in range(h):
        y = top + j
        if not 0 <= y < sh:
            continue
        v = min(ph - 1, int((j + 0.5) / h * ph))
        for i in range(w):
            x = left + i
            if not 0 <= x < sw:
                continue
            u = min(pw - 1, int((i + 0.5) / w * pw))
            p = prow[v][u * 4:u * 4 + 4]
            if p[3] < 128:
                continue
            s = srow[y][x * 4:x * 4 + 3]
            total += abs(s[0] - p[0]) + abs(s[1] - p[1]) + abs(s[2] - p[2])
            count += 1
    return total / max(count, 1)


class BruteViews(unittest.TestCase):
    WIDTH, HEIGHT = 960, 540

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def best_view(self, shot, position, camera, fov):
        art = os.path.join(CONTENT, "art", "sprites", "enemies", "brute")
        pictures = {view: [read_png(os.path.join(art, f"walk_{view}_{i}.png")) for i in range(4)]
                    for view in ("front", "back", "right", "left")}
        # The picture's pivot is its bottom middle; 56 x 64 pixels at 32 a metre.
        x0, y0 = project((position[0] - 0.875, position[1] + 2, position[2]), camera, fov, self.WIDTH, self.HEIGHT)
        x1, y1 = project((position[0] + 0.875, position[1], position[2]), camera, fov, self.WIDTH, self.HEIGHT)
        w, h = round(x1 - x0), round(y1 - y0)
        self.assertGreater(h, 80, "the brute is large enough on screen to tell its pictures apart")
        scores = {}
        for view, frames in pictures.items():
            scores[view] = min(mismatch(shot, round(x0) + dx, round(y0) + dy, w, h, p)
                               for p in frames for dx in (-2, 0, 2) for dy in (-2, 0, 2))
        return min(scores, key=scores.get), scores

    def test_a_brute_walking_toward_the_camera_shows_its_front_and_one_walking_away_its_back(self):
        shot_path = os.path.join(self.tmp.name, "views.png")
        dump_path = os.path.join(self.tmp.name, "views.json")
        r = run("--headless", "--scene", "EnemyViews", "--frames", "60", "--size",
                f"{self.WIDTH}x{self.HEIGHT}", "--screenshot", shot_path, "--dump-state", dump_path,
                data_dir=os.path.join(self.tmp.name, "data"))
        self.assertEqual(r.returncode, 0, r.stderr)
        dump = load_json(dump_path)
        camera, fields = component(dump, "Main Camera", "Camera")
        shot = read_png(shot_path)
        for name, expected in (("Toward", "front"), ("Away", "back")):
            with self.subTest(brute=name):
                brute, _ = component(dump, name, "DynamicBillboardChange")
                view, scores = self.best_view(shot, brute["position"], camera["position"], fields["fieldOfView"])
                self.assertEqual(view, expected, scores)


if __name__ == "__main__":
    unittest.main()
