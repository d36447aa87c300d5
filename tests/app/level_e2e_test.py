#!/usr/bin/env python3
"""End-to-end check of a level from its start to its way out, through the real game binary.

Recorded input runs the player east through the first room and the corridor, over a health, an
armour, an ammunition and a key pickup, into the secret nook north of the corridor and back, and on
to the exit at the far end of the second room. The state dump then shows the end screen up with
the level's statistics, and the player unable to move however the keys are held. Pressing Enter
on the end screen uses its first control, "Next level": after the last level that is the menu.
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
INPUT = os.path.join(HERE, "fixtures", "level1_to_exit.json")

sys.path.insert(0, HERE)
from cli_test import component, component_record, find, load_json, run  # noqa: E402

PICKED = ["Pickups/Health 1", "Pickups/Armour 1", "Pickups/Bullets 1", "Pickups/Red Key"]
END = "GameManager/Canvas/EndScreen"


class LevelToExit(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, frames, input_file=INPUT):
        out = os.path.join(self.tmp.name, f"dump-{frames}.json")
        r = run("--headless", "--scene", "1", "--input", input_file, "--frames", str(frames), "--dump-state", out,
                data_dir=os.path.join(self.tmp.name, "data"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(out)

    def label(self, dump, path):
        _, text = component(dump, f"{END}/{path}", "Text")
        return text["text"]

    def test_a_run_to_the_exit_collects_finds_a_secret_and_ends_the_level(self):
        start = self.play(1)
        self.assertFalse(find(start, END)["activeSelf"], "the end screen is hidden from the first frame")
        _, level0 = component(start, "GameManager", "LevelManager")
        self.assertEqual(len(level0["Items"]), 16)
        self.assertEqual(len(level0["SecretRoom"]), 2)

        end = self.play(271)
        _, level = component(end, "GameManager", "LevelManager")
        for path in PICKED:
            self.assertIsNone(find(end, path), f"{path} was collected")
        self.assertIsNotNone(find(end, "Pickups/God Armour"), "what the run did not touch is still there")
        self.assertTrue(level["redKeys"])
        self.assertFalse(level["blueKeys"] or level["yellowKeys"] or level["greenKeys"])
        self.assertEqual(level["foundItems"], 4)
        self.assertEqual(level["FindSecret"], [True, False])
        self.assertTrue(level["EndLevel"])

        _, health = component(end, "Player", "PlayerHealth")
        _, gm = component(end, "GameManager", "GameManager")
        self.assertEqual(gm["Bullet"], 80, "60 to start with and 20 picked up")
        self.assertEqual(health["armor"], 50)

        self.assertTrue(find(end, END)["activeSelf"])
        self.assertEqual(self.label(end, "Level Name Txt"), "Next Update :(")
        self.assertEqual(self.label(end, "Button_Container/Trophy/Trophy_txt"), "Next Update :(")
        self.assertEqual(self.label(end, "Button_Container/Time/Time_txt"), "00:03")
        self.assertEqual(self.label(end, "Button_Container/Items/Items_txt"), "25%")
        self.assertEqual(self.label(end, "Button_Container/Secrets/Secrets_txt"), "50%")

        # The player holds W and A for over a second after the exit and stays where the exit left it.
        at_exit = self.play(195)
        self.assertTrue(component(at_exit, "GameManager", "LevelManager")[1]["EndLevel"])
        self.assertEqual(find(at_exit, "Player")["position"], find(end, "Player")["position"])
        for kind in ("PlayerMovement", "PlayerHealth"):
            self.assertFalse(component_record(end, "Player", kind)["enabled"], kind)

    def test_enter_on_the_end_screen_goes_on_to_the_next_level_or_the_menu(self):
        path = os.path.join(self.tmp.name, "to_menu.json")
        with open(INPUT, encoding="utf-8") as f:
            frames = f.read().rstrip().rstrip("]}").rstrip().rstrip(",")
        with open(path, "w", encoding="utf-8") as f:
            f.write(frames + ',\n  {"at": 280, "press": ["Enter"]},\n  {"from": 281, "to": 290, "hold": []}\n]}\n')
        after = self.play(291, path)
        self.assertEqual(after["scene"]["name"], "MainMenu", "Level1 is the last level of the scene list")


if __name__ == "__main__":
    unittest.main()
