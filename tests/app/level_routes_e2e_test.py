#!/usr/bin/env python3
"""Each level played from its start to its exit through the real game binary.

Every level has a recorded route (tests/app/fixtures/<level>_route.json, written by
tools/levels/<level>_route.py): the player fights, takes the keys, presses the switches the way
out needs and walks into the exit. A change to a level, an enemy or a level object that breaks the
way through shows here as a route that no longer reaches the end screen. The same levels are
checked for what a route does not see: enemies placed off the floor or inside walls, patrols that
cannot move, the hard-only enemies, and where the end screen's "Next level" leads.
"""
import json
import math
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")

sys.path.insert(0, HERE)
from cli_test import component, component_record, find, load_json, run  # noqa: E402

END = "GameManager/Canvas/EndScreen"

# What each route must have done by the time the end screen shows.
LEVELS = [
    {"scene": "Level2", "file": "scenes/level2.json", "route": "level2_route.json",
     "keys": ["redKeys", "blueKeys"], "secrets": [],
     "switches": ["Level Objects/Pump Switch A", "Level Objects/Pump Switch B"],
     "open": ["Level Objects/Red Door", "Level Objects/Blue Door", "Level Objects/Airlock Gate A",
              "Level Objects/Airlock Gate B"]},
    {"scene": "Level3", "file": "scenes/level3.json", "route": "level3_route.json",
     "keys": ["redKeys", "blueKeys"], "secrets": ["Secrets/Secret A"],
     "switches": ["Level Objects/Balcony Switch", "Level Objects/Forge Switch"],
     "open": ["Level Objects/Red Door", "Level Objects/Blue Door", "Level Objects/Portcullis"]},
    {"scene": "Level4", "file": "scenes/level4.json", "route": "level4_route.json",
     "keys": ["yellowKeys", "greenKeys"], "secrets": ["Secrets/Secret B"],
     "switches": ["Level Objects/Core Switch"],
     "open": ["Level Objects/East Lock", "Level Objects/Yellow Door", "Level Objects/Green Door",
              "Level Objects/Rift Gate"]},
]


def scene_objects(scene_file):
    """The objects of a scene file with its parts included, each with its path."""
    with open(os.path.join(CONTENT, scene_file), encoding="utf-8") as f:
        data = json.load(f)
    out = []

    def walk(objects, prefix):
        for o in objects:
            if "include" in o:
                with open(os.path.join(CONTENT, o["include"]), encoding="utf-8") as f:
                    walk(json.load(f)["objects"], prefix)
                continue
            path = prefix + o["name"] if "name" in o else None
            if path:
                out.append((path, o))
                walk(o.get("children", []), path + "/")

    walk(data["objects"], "")
    return out


def enemies_of(level):
    return [(p, o) for p, o in scene_objects(level["file"])
            if p.startswith("Enemies/") and o.get("template", "").startswith("templates/enemies/")]


def skills_of(o):
    for c in o.get("components", []):
        if c.get("type") == "SkillFilter":
            return c["skills"]
    return ["easy", "normal", "hard"]


def route_length(name):
    frames = load_json(os.path.join(HERE, "fixtures", name))["frames"]
    return max(e.get("to", e.get("at", 0)) for e in frames) + 1


def next_scene(scene):
    """The scene the end screen's "Next level" opens after `scene`: the next level of the list,
    or the main menu after the last."""
    scenes = load_json(os.path.join(CONTENT, "scenes.json"))["scenes"]
    names = [s["name"] for s in scenes]
    for s in scenes[names.index(scene) + 1:]:
        if s.get("level", True):
            return s["name"]
    return scenes[0]["name"]


class LevelRoutes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def play(self, level, frames, input_file=None, skill=None, tag="run"):
        data = os.path.join(self.tmp.name, f"data-{level['scene']}-{tag}")
        if skill is not None:
            r = run("--profile-set", f"skill={skill}", data_dir=data)
            self.assertEqual(r.returncode, 0, r.stderr)
        out = os.path.join(self.tmp.name, f"dump-{level['scene']}-{tag}.json")
        # The routes were recorded with seed 1 (tools/levels/routebuilder.py).
        args = ["--headless", "--scene", level["scene"], "--seed", "1", "--frames", str(frames), "--dump-state", out]
        if input_file:
            args += ["--input", input_file]
        r = run(*args, data_dir=data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(out)

    def test_each_route_reaches_the_end_screen_with_keys_switches_and_secrets(self):
        for level in LEVELS:
            with self.subTest(level["scene"]):
                route = os.path.join(HERE, "fixtures", level["route"])
                end = self.play(level, route_length(level["route"]), route)
                self.assertEqual(end["scene"]["name"], level["scene"])
                _, manager = component(end, "GameManager", "LevelManager")
                _, health = component(end, "Player", "PlayerHealth")
                self.assertGreater(health["health"], 0, "the player lives to the exit")
                self.assertTrue(manager["EndLevel"], "the route ends in the exit")
                self.assertTrue(find(end, END)["activeSelf"], "the end screen shows")
                for key in level["keys"]:
                    self.assertTrue(manager[key], key)
                for path in level["switches"]:
                    self.assertTrue(component(end, path, "SwitchScript")[1]["isOpen"], f"{path} is on")
                for path in level["open"]:
                    self.assertTrue(component(end, path, "DoorScript")[1]["isOpen"], f"{path} is open")
                rooms = [r.split("#")[0] for r in manager["SecretRoom"]]
                for path in level["secrets"]:
                    self.assertTrue(manager["FindSecret"][rooms.index(path)], f"{path} was found")
                self.assertFalse(component_record(end, "Player", "PlayerMovement")["enabled"])
                time = component(end, f"{END}/Button_Container/Time/Time_txt", "Text")[1]["text"]
                self.assertNotEqual(time, "00:00")
                kills = component(end, f"{END}/Button_Container/Kills/Kills_txt", "Text")[1]["text"]
                self.assertNotEqual(kills, "0%", "the route fights its way through")

    def test_next_level_on_the_end_screen_goes_on_through_the_episode(self):
        for level in LEVELS:
            with self.subTest(level["scene"]):
                length = route_length(level["route"])
                with open(os.path.join(HERE, "fixtures", level["route"]), encoding="utf-8") as f:
                    frames = json.load(f)["frames"]
                # The end screen's first control ("Next level") has the focus; Enter uses it.
                frames += [{"at": length + 20, "press": ["Enter"]}, {"from": length + 21, "to": length + 40, "hold": []}]
                path = os.path.join(self.tmp.name, f"next-{level['scene']}.json")
                with open(path, "w", encoding="utf-8") as f:
                    json.dump({"frames": frames}, f)
                after = self.play(level, length + 41, path, tag="next")
                following = next_scene(level["scene"])
                self.assertEqual(after["scene"]["name"], following)
                if following == "MainMenu":
                    self.assertTrue(find(after, "Canvas/EpisodeEnd")["activeSelf"],
                                    "after the last level the menu thanks the player")
                else:
                    self.assertFalse(component(after, "GameManager", "LevelManager")[1]["EndLevel"])

    def test_enemies_stand_on_the_floor_and_patrols_get_going(self):
        # Nobody chases an idle player at the start, so after ten seconds every enemy is where
        # it was placed or somewhere on its patrol, and at its floor's height.
        for level in LEVELS:
            with self.subTest(level["scene"]):
                dump = self.play(level, 600, skill=2, tag="idle")
                for path, o in enemies_of(level):
                    placed = o["position"]
                    now = find(dump, path)
                    self.assertIsNotNone(now, path)
                    _, states = component(dump, path, "EnemyStates")
                    if states["chaseTarget"] is not None:
                        continue
                    moved = math.hypot(now["position"][0] - placed[0], now["position"][2] - placed[2])
                    patrols = bool(o.get("set", {}).get("EnemyStates", {}).get("waypoints"))
                    if patrols:
                        self.assertGreater(moved, 1.0, f"{path} walks its patrol")
                    else:
                        self.assertLess(moved, 0.5, f"{path} stands where it was placed")
                        self.assertAlmostEqual(now["position"][1], placed[1], delta=0.15,
                                               msg=f"{path} stands on the floor")

    def test_enemies_marked_for_the_hardest_skill_appear_there_alone(self):
        for level in LEVELS:
            hard_only = [p for p, o in enemies_of(level) if skills_of(o) == ["hard"]]
            self.assertTrue(hard_only, f"{level['scene']} has extra enemies on Hard")
            for skill, present in [(0, False), (1, False), (2, True)]:
                with self.subTest(level["scene"], skill=skill):
                    dump = self.play(level, 2, skill=skill, tag=f"skill{skill}")
                    for path in hard_only:
                        self.assertEqual(find(dump, path) is not None, present, path)


if __name__ == "__main__":
    unittest.main()
