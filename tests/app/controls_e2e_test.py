#!/usr/bin/env python3
"""Rebinding end to end: on the shooting range, the pause screen's Settings, then the Controls page, bind
Fire to the F key with the keyboard alone; back in the level the left mouse button no longer fires and F
does, the state dump shows the one shot (a round gone from the pistol, the brute hit); the choice is in
input.json in the data folder, and the next run fires with F from the start."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cli_test import GAME, component_record, load_json  # noqa: E402

CONTENT = os.path.join(HERE, "..", "..", "content")
SCENE = "WeaponsRange"
# Rows of the Controls page above Fire: the four mouse rows and Move forward ... Use.
ROWS_ABOVE_FIRE = 13


def press(at, *keys):
    return {"at": at, "press": list(keys)}


class RebindFireInThePauseMenu(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, frames, name):
        script = os.path.join(self.tmp.name, name + ".json")
        dump = os.path.join(self.tmp.name, name + "-dump.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"frames": frames}, f)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LANG="en_US.UTF-8")
        r = subprocess.run([GAME, "--scene", SCENE, "--headless", "--seed", "5", "--input", script,
                            "--dump-state", dump, "--data-dir", self.data],
                           capture_output=True, text=True, timeout=600, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(dump), r

    def shots(self, dump):
        pistol = component_record(dump, "Player/Main Camera/WeaponHolder/View/Pistol", "HitscanWeapon")["fields"]
        return 12 - pistol["ammoClipLeft"], component_record(dump, "Brute", "Enemy")["fields"]["health"]

    def test_fire_bound_to_a_key_in_the_settings_fires_with_it_in_the_level(self):
        frames = [press(10, "Escape"), press(20, "Down"), press(26, "Enter")]  # pause, Settings
        t = 40
        for key in ["Down"] * 7 + ["Left"] * 2:  # down to the row of page buttons, then its first: Controls
            frames.append(press(t, key))
            t += 6
        frames.append(press(t, "Enter"))
        t += 10
        for _ in range(ROWS_ABOVE_FIRE):  # down the page to Fire's keyboard binding
            frames.append(press(t, "Down"))
            t += 6
        frames += [press(t, "Enter"), press(t + 10, "F")]  # choose it, then the key
        t += 20
        for _ in range(3):  # Escape closes the page, then the settings, then resumes
            frames.append(press(t, "Escape"))
            t += 10
        frames += [{"at": t + 10, "axes": {"Mouse Y": -2}},  # the shot meets the brute's body
                   press(t + 30, "MouseLeft"), press(t + 60, "F"), {"from": t + 61, "to": t + 80, "hold": []}]
        dump, _ = self.play(frames, "rebind")
        self.assertEqual(self.shots(dump), (1, 45), "one shot, from F; the mouse button fired nothing")
        self.assertFalse(component_record(dump, "GameManager", "GameManager")["fields"]["paused"])

        stored = load_json(os.path.join(self.data, "input.json"))
        self.assertIn("F", stored["buttons"]["Fire1"])
        self.assertNotIn("MouseLeft", stored["buttons"]["Fire1"])
        self.assertIn("PadRightTrigger", stored["buttons"]["Fire1"], "the gamepad binding stays")
        self.assertEqual(load_json(os.path.join(CONTENT, "config", "input.json"))["buttons"]["Fire1"][0], "MouseLeft",
                         "the game's own bindings are left alone")

        # The next run reads the player's file: F fires from the first frame.
        dump, _ = self.play([{"at": 30, "axes": {"Mouse Y": -2}}, press(60, "F"), {"from": 61, "to": 80, "hold": []}],
                            "next")
        self.assertEqual(self.shots(dump), (1, 45))


if __name__ == "__main__":
    unittest.main()
