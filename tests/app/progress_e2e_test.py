#!/usr/bin/env python3
"""The episode's progress through the real game binary: a run of level 1 to its exit is kept in the
profile (read back with --profile-show), and the next start of the game offers the level with its
figures in level select. The skill chosen on the menu's skill screen is stored and doubles the
ammunition pickups on the easiest skill."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROUTE = os.path.join(HERE, "fixtures", "level1_to_exit.json")

sys.path.insert(0, HERE)
from cli_test import GAME, component, find, load_json  # noqa: E402

END_FRAMES = 271  # the route reaches the exit by then


def run(*args, data_dir):
    # From an English system, whatever the machine's locale: the captions are checked as text.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LANG="en_GB.UTF-8", LANGUAGE="",
               LC_ALL="")
    return subprocess.run([GAME, *args, "--data-dir", data_dir], capture_output=True, text=True, timeout=600,
                          env=env)


def press(at, *keys):
    return {"at": at, "press": list(keys)}


class Progress(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def menu(self, name, frames):
        """Runs the main menu with `frames` of input from an English system; the state dump at the end."""
        script, dump = self.path(name + ".json"), self.path(name + "-dump.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"frames": frames}, f)
        r = run("--headless", "--scene", "0", "--input", script, "--dump-state", dump, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(dump)

    def to_exit(self):
        dump = self.path("exit.json")
        r = run("--headless", "--scene", "1", "--input", ROUTE, "--frames", str(END_FRAMES), "--dump-state", dump,
                data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(dump)

    def profile(self):
        r = run("--profile-show", data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def test_a_finished_level_is_kept_and_offered_in_level_select_on_the_next_start(self):
        before = self.menu("before", [press(5, "Down"), press(8, "Down"), press(11, "Enter"),
                                      {"from": 12, "to": 16, "hold": []}])
        _, caption = component(before, "Canvas/LevelSelect/Level0/Label", "Text")
        self.assertEqual(caption["text"], "Outpost   Not finished yet")

        end = self.to_exit()
        _, kills = component(end, "GameManager/Canvas/EndScreen/Button_Container/Kills/Kills_txt", "Text")
        self.assertRegex(kills["text"], r"^\d+(\.\d+)?%$")

        stored = self.profile()
        self.assertEqual(stored["level_Level1_finished"], "1")
        self.assertAlmostEqual(float(stored["level_Level1_bestTime"]), 3.0, delta=1.0)
        self.assertEqual((stored["level_Level1_items"], stored["level_Level1_itemsOf"]), ("4", "16"))
        self.assertEqual((stored["level_Level1_secrets"], stored["level_Level1_secretsOf"]), ("1", "2"))

        after = self.menu("after", [press(5, "Down"), press(8, "Down"), press(11, "Enter"),
                                    {"from": 12, "to": 16, "hold": []}])
        _, caption = component(after, "Canvas/LevelSelect/Level0/Label", "Text")
        self.assertEqual(caption["text"], "Outpost   TIME 00:03   ITEMS 4/16   SECRETS 1/2")

    def test_the_easiest_skill_is_stored_from_the_menu_and_doubles_ammunition_pickups(self):
        # New game, then Easy (the skill screen's first button has the focus).
        started = self.menu("easy", [press(5, "Enter"), press(10, "Enter"), {"from": 11, "to": 16, "hold": []}])
        self.assertEqual(started["scene"]["name"], "Level1")
        self.assertEqual(self.profile()["skill"], "0")
        _, gm = component(self.to_exit(), "GameManager", "GameManager")
        self.assertEqual(gm["Bullet"], 100, "60 to start with and twice the 20 picked up")

    def test_the_enemy_marked_for_the_hardest_skill_is_met_there_alone(self):
        for skill, present in [("0", False), ("1", False), ("2", True)]:
            with self.subTest(skill=skill):
                r = run("--profile-set", "skill=" + skill, data_dir=self.data)
                self.assertEqual(r.returncode, 0, r.stderr)
                out = self.path("skill.json")
                r = run("--headless", "--scene", "1", "--frames", "3", "--dump-state", out, data_dir=self.data)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(find(load_json(out), "Enemies/Brute B (hard)") is not None, present)

    def test_escape_closes_the_skill_screen_and_level_select_back_to_the_menu(self):
        for what, opening in [("skill screen", [press(5, "Enter")]),
                              ("level select", [press(5, "Down"), press(8, "Down"), press(11, "Enter")])]:
            with self.subTest(what):
                dump = self.menu("escape", opening + [press(14, "Escape"), {"from": 15, "to": 20, "hold": []}])
                self.assertEqual(dump["scene"]["name"], "MainMenu")
                for path in ("Canvas/SkillSelect", "Canvas/LevelSelect"):
                    self.assertFalse(find(dump, path)["activeSelf"], path)
                self.assertTrue(find(dump, "Canvas/NewGame")["activeSelf"], "the menu's buttons are back")


if __name__ == "__main__":
    unittest.main()
