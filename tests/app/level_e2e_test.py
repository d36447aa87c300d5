#!/usr/bin/env python3
"""End-to-end check of a level from its start to its way out, through the real game binary.

Recorded input runs the player east through the first room and the corridor, over a health, an
armour, an ammunition and a key pickup, into the secret nook north of the corridor and back, and on
to the exit at the far end of the second room. The state dump then shows the end screen up with
the level's statistics, and the player unable to move however the keys are held. The end screen's
controls ("Next level", "Restart", "Main menu") work from the keyboard: Right moves the focus and
Enter uses it. "Next level" opens the episode's following level; after the last level it returns to
the main menu, which shows the closing message.
"""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
INPUT = os.path.join(HERE, "fixtures", "level1_to_exit.json")
CONTENT = os.path.join(HERE, "..", "..", "content")

sys.path.insert(0, HERE)
from cli_test import component, component_record, find, load_json, run  # noqa: E402

PICKED = ["Pickups/Health 1", "Pickups/Armour 1", "Pickups/Bullets 1", "Pickups/Red Key"]
END = "GameManager/Canvas/EndScreen"


class LevelToExit(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, frames, input_file=INPUT, content=None):
        out = os.path.join(self.tmp.name, f"dump-{frames}.json")
        where = ["--content", content] if content else []
        r = run(*where, "--headless", "--scene", "1", "--input", input_file, "--frames", str(frames), "--dump-state",
                out, data_dir=os.path.join(self.tmp.name, "data"))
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

    def end_screen_choice(self, moves, name, content=None):
        """The state dump 10 frames after the run to the exit chose the end screen's control that
        `moves` (Right presses) lead to with Enter."""
        with open(INPUT, encoding="utf-8") as f:
            route = f.read().rstrip().rstrip("]}").rstrip().rstrip(",")
        path = os.path.join(self.tmp.name, f"end-{name}.json")
        steps = "".join(f',\n  {{"at": {280 + 4 * i}, "press": ["{key}"]}}' for i, key in enumerate(moves))
        with open(path, "w", encoding="utf-8") as f:
            f.write(route + steps + ',\n  {"at": 300, "press": ["Enter"]},\n'
                    '  {"from": 301, "to": 310, "hold": []}\n]}\n')
        return self.play(311, path, content)

    def test_the_end_screen_controls_go_on_restart_or_return_to_the_menu(self):
        levels = [s["name"] for s in load_json(os.path.join(CONTENT, "scenes.json"))["scenes"] if s.get("level", True)]
        following = levels[levels.index("Level1") + 1]
        # The first control has the focus; Right moves it along the row; Enter uses it.
        cases = [("Next level", [], following),
                 ("Restart", ["Right"], "Level1"),
                 ("Main menu", ["Right", "Right"], "MainMenu")]
        for what, moves, scene in cases:
            with self.subTest(what):
                after = self.end_screen_choice(moves, what.replace(" ", "-"))
                self.assertEqual(after["scene"]["name"], scene)
                if scene != "MainMenu":
                    _, level = component(after, "GameManager", "LevelManager")
                    self.assertFalse(level["EndLevel"], "a fresh start of the level")
                    self.assertFalse(find(after, END)["activeSelf"])
                    self.assertIsNotNone(find(after, "Pickups"))
                if scene == "Level1":
                    self.assertIsNotNone(find(after, "Pickups/Health 1"))
                if what == "Main menu":
                    self.assertFalse(find(after, "Canvas/EpisodeEnd")["activeSelf"], "no closing message")

    def test_next_level_after_the_last_level_returns_to_the_menu_with_the_closing_message(self):
        # A copy of the content in which level 1 ends the episode: the levels after it are test rooms.
        content = os.path.join(self.tmp.name, "content")
        shutil.copytree(CONTENT, content)
        scenes = load_json(os.path.join(content, "scenes.json"))
        names = [s["name"] for s in scenes["scenes"]]
        for s in scenes["scenes"][names.index("Level1") + 1:]:
            s["level"] = False
        with open(os.path.join(content, "scenes.json"), "w", encoding="utf-8") as f:
            json.dump(scenes, f)
        after = self.end_screen_choice([], "last", content)
        self.assertEqual(after["scene"]["name"], "MainMenu")
        self.assertTrue(find(after, "Canvas/EpisodeEnd")["activeSelf"])


if __name__ == "__main__":
    unittest.main()
