#!/usr/bin/env python3
"""A gamepad's controls through the real game, from input files naming the pad's controls: on the
shooting range the right trigger fires, the right shoulder switches weapons, Start pauses and B
resumes; in the menus the d-pad and A reach the settings' Gamepad page, its choices are stored and
shown again on the next run, and B goes back one screen at a time."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import GAME, component, component_record  # noqa: E402

HOLDER = "Player/Main Camera/WeaponHolder"
PAGE = "Canvas/Settings/Panel/Gamepad"


def press(at, *keys):
    return {"at": at, "press": list(keys)}


class GamepadEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, scene, frames, entries, data=None):
        script = os.path.join(self.tmp.name, "input.json")
        dump = os.path.join(self.tmp.name, "dump.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"frames": entries}, f)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LANG="en_US.UTF-8",
                   LANGUAGE="", LC_ALL="", LC_MESSAGES="")
        r = subprocess.run([GAME, "--scene", scene, "--headless", "--seed", "5", "--no-ads", "--input", script,
                            "--frames", str(frames), "--dump-state", dump, "--data-dir", data or self.data],
                           capture_output=True, text=True, timeout=600, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(dump, encoding="utf-8") as f:
            return json.load(f)

    def test_on_the_range_the_trigger_fires_the_shoulder_switches_and_start_pauses(self):
        entries = [{"at": 30, "axes": {"Mouse Y": -2}},  # down a little, at the brute's body
                   {"from": 60, "to": 64, "hold": ["PadRightTrigger"]},
                   press(120, "PadRightShoulder"), press(160, "PadStart")]
        dump = self.play("WeaponsRange", 170, entries)
        self.assertEqual(component_record(dump, "Brute", "Enemy")["fields"]["health"], 45, "one pistol shot of 15")
        pistol = component_record(dump, HOLDER + "/View/Pistol", "HitscanWeapon")["fields"]
        self.assertEqual(pistol["ammoClipLeft"], 11)
        self.assertEqual(component_record(dump, HOLDER, "WeaponSwitch")["fields"]["selectedWeapon"], 1)
        self.assertTrue(component_record(dump, "GameManager", "GameManager")["fields"]["paused"])

        dump = self.play("WeaponsRange", 180, entries + [press(170, "PadB")])
        self.assertFalse(component_record(dump, "GameManager", "GameManager")["fields"]["paused"], "B resumes")

    def test_the_gamepad_page_is_reached_by_pad_and_its_choices_are_kept(self):
        # New game has the focus: three times down is Settings. In the settings, seven times down
        # from the language's left arrow is the middle page button, Gamepad. Its page opens with
        # the look speed's left arrow focused.
        to_page = [press(5, "PadDown"), press(8, "PadDown"), press(11, "PadDown"), press(14, "PadA")]
        t = 24
        for _ in range(7):
            to_page.append(press(t, "PadDown"))
            t += 6
        to_page.append(press(t, "PadA"))
        t += 10
        # Look speed 180 -> 240 (right arrow, A); down three rows to rumble's right arrow: on -> off.
        choose = [press(t, "PadRight"), press(t + 6, "PadA"), press(t + 12, "PadDown"), press(t + 18, "PadDown"),
                  press(t + 24, "PadDown"), press(t + 30, "PadA")]
        t += 40
        dump = self.play("0", t, to_page + choose)
        self.assertTrue(component(dump, PAGE, "GamepadSettings")[0]["active"])
        _, speed = component(dump, PAGE + "/LookSpeed/Value", "Text")
        _, rumble = component(dump, PAGE + "/Rumble/Value", "Text")
        self.assertEqual((speed["text"], rumble["text"]), ("240", "Off"))

        with open(os.path.join(self.data, "preferences.txt"), encoding="utf-8") as f:
            stored = f.read()
        self.assertIn("float GamepadLookSpeed 240", stored)
        self.assertIn("int GamepadRumble 0", stored)

        # B closes the page alone, and the focus is back on its button: A opens it again, and two
        # more B's close it and then the settings. (Each run from a fresh data folder.)
        back = [press(t, "PadB"), press(t + 10, "PadA"), press(t + 20, "PadB"), press(t + 30, "PadB")]
        seen = []
        for at in (t + 5, t + 15, t + 25, t + 35):
            dump = self.play("0", at, to_page + choose + [b for b in back if b["at"] < at],
                             data=os.path.join(self.tmp.name, f"data-{at}"))
            active = {o["path"]: o["active"] for o in dump["objects"]}
            seen.append((active[PAGE], active["Canvas/Settings/Panel"]))
        self.assertEqual(seen, [(False, True), (True, True), (False, True), (False, False)])

        # The next run starts with them: the page shows them as soon as it opens.
        dump = self.play("0", 70, to_page)
        _, speed = component(dump, PAGE + "/LookSpeed/Value", "Text")
        _, rumble = component(dump, PAGE + "/Rumble/Value", "Text")
        self.assertEqual((speed["text"], rumble["text"]), ("240", "Off"))


if __name__ == "__main__":
    unittest.main()
