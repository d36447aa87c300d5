#!/usr/bin/env python3
"""The weapons played from recorded input on the shooting range (content/scenes/tests/weapons_range.json):
a patrolling brute shot from behind turns toward the shooter, four pistol shots kill it, a reload draws
on the pool, and one rocket at the first of four barrels sets off the whole row."""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GAME = os.environ.get("FLATSHOT_BIN", "build/flatshot")
HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")
SCENE = "WeaponsRange"
SCENE_FILE = "scenes/tests/weapons_range.json"

sys.path.insert(0, HERE)
from cli_test import component_record, find, load_json  # noqa: E402

# 60 frames a second. The player stands at (4, 0, -8) looking along +x, the brute patrols away from
# it down the same line, the barrels stand along the south wall.
LOOK_DOWN = {"at": 30, "axes": {"Mouse Y": -2}}  # so the shots meet the brute's body, not its head
SHOTS = [{"at": f, "press": ["MouseLeft"]} for f in (60, 90, 120, 150, 180)]
RELOAD = {"at": 220, "press": ["R"]}
LAUNCHER = {"at": 360, "press": ["4"]}
AIM_AT_BARRELS = {"at": 370, "axes": {"Mouse X": 42, "Mouse Y": -8}}
ROCKET = {"at": 400, "press": ["MouseLeft"]}


def forward(rotation):
    """The +z axis turned by a quaternion [x, y, z, w]."""
    x, y, z, w = rotation
    return (2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y))


class WeaponsOnTheRange(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.content = CONTENT
        scenes = load_json(os.path.join(CONTENT, "scenes.json"))
        if not any(s["name"] == SCENE for s in scenes["scenes"]):
            # Not in the scene list yet: a copy of the content folder that lists it.
            self.content = os.path.join(self.tmp.name, "content")
            shutil.copytree(CONTENT, self.content)
            scenes["scenes"].append({"name": SCENE, "file": SCENE_FILE})
            with open(os.path.join(self.content, "scenes.json"), "w", encoding="utf-8") as f:
                json.dump(scenes, f)

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, frames, entries):
        script = os.path.join(self.tmp.name, "input.json")
        dump = os.path.join(self.tmp.name, "dump.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"frames": entries}, f)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        r = subprocess.run([GAME, "--content", self.content, "--scene", SCENE, "--headless", "--seed", "5",
                            "--input", script, "--frames", str(frames), "--dump-state", dump,
                            "--data-dir", os.path.join(self.tmp.name, "data")],
                           capture_output=True, text=True, timeout=600, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(dump)

    def test_a_patrolling_enemy_shot_from_behind_turns_toward_the_shooter(self):
        dump = self.play(100, [LOOK_DOWN, SHOTS[0]])
        self.assertEqual(component_record(dump, "Brute", "Enemy")["fields"]["health"], 45)
        states = component_record(dump, "Brute", "EnemyStates")["fields"]
        self.assertIn(states["currentState"], ("Alert", "Chase"), "the shot was heard")
        heard = states["lastKnownPosition"]
        self.assertLess(math.dist((heard[0], heard[2]), (4, -8)), 0.5, "it goes where the shot came from")
        # Its eyes look back down the line of fire, toward the player.
        eyes, player = find(dump, "Brute/Vision"), find(dump, "Player")
        look = forward(eyes["rotation"])
        to_player = [p - e for p, e in zip(player["position"], eyes["position"])]
        flat = math.hypot(to_player[0], to_player[2])
        self.assertGreater((look[0] * to_player[0] + look[2] * to_player[2]) / flat, 0.9)

    def test_shots_kill_the_enemy_and_a_rocket_bursts_the_barrel_chain(self):
        before = self.play(402, [LOOK_DOWN, *SHOTS, RELOAD, LAUNCHER, AIM_AT_BARRELS, ROCKET])
        self.assertIsNotNone(find(before, "Rocket"), "the rocket is in flight")
        for i in range(1, 5):
            self.assertFalse(component_record(before, f"Barrels/Barrel {i}", "ExplosionBarrel")["fields"]["exploded"])

        dump = self.play(520, [LOOK_DOWN, *SHOTS, RELOAD, LAUNCHER, AIM_AT_BARRELS, ROCKET])
        # Four pistol shots of 15 took its 60; its behaviour is off and it lies there dead.
        self.assertLessEqual(component_record(dump, "Brute", "Enemy")["fields"]["health"], 0)
        self.assertFalse(component_record(dump, "Brute", "EnemyStates")["enabled"])
        self.assertEqual(component_record(dump, "Brute", "SpriteRenderer")["fields"]["sprite"],
                         "art/sprites/enemies/brute/dead.png")
        # The fifth shot went on past the body into the far wall.
        self.assertTrue(any(o["name"] == "BulletHole" and o["path"].startswith("Map/") for o in dump["objects"]))

        # Pools and magazines: five rounds fired from the pistol's 12, the reload took 5 of the
        # 60 bullets; one rocket from the launcher's magazine of 4, its pool of 6 untouched.
        pools = component_record(dump, "GameManager", "GameManager")["fields"]
        self.assertEqual(pools["Bullet"], 55)
        self.assertEqual(pools["Rocket"], 6)
        holder = "Player/Main Camera/WeaponHolder/View/"
        pistol = component_record(dump, holder + "Pistol", "HitscanWeapon")["fields"]
        self.assertEqual((pistol["ammoClipLeft"], pistol["ammoLeft"]), (12, 55))
        launcher = component_record(dump, holder + "Launcher", "ProjectileWeapon")["fields"]
        self.assertEqual((launcher["ammoClipLeft"], launcher["ammoLeft"]), (3, 6))
        self.assertTrue(find(dump, holder + "Launcher")["activeSelf"])
        self.assertFalse(find(dump, holder + "Pistol")["activeSelf"])

        # Every barrel of the row burst (the last only by the chain), their charges are spent,
        # and the player, out of reach, was not hurt.
        for i in range(1, 5):
            barrel = component_record(dump, f"Barrels/Barrel {i}", "ExplosionBarrel")["fields"]
            self.assertTrue(barrel["exploded"], f"barrel {i}")
            self.assertIsNone(find(dump, f"Barrels/Barrel {i}/Charge"))
            self.assertEqual(component_record(dump, f"Barrels/Barrel {i}", "SpriteRenderer")["fields"]["sprite"],
                             "art/sprites/props/barrel_burst.png")
        self.assertIsNone(find(dump, "Rocket"))
        self.assertEqual(component_record(dump, "Player", "PlayerHealth")["fields"]["health"], 100)


if __name__ == "__main__":
    unittest.main()
