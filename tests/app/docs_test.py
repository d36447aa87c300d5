#!/usr/bin/env python3
"""docs/levels.md against the game: its component list is what `--doc-fields` prints today, and
the guide's example level loads clean and plays to its exit's trigger being there."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

sys.path.insert(0, HERE)
from cli_test import GAME, component, find, load_json, run  # noqa: E402


class LevelsGuide(unittest.TestCase):
    def test_the_component_list_is_the_one_the_field_tables_give(self):
        r = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "docs", "levels_doc.py"), GAME, "--check"],
                           capture_output=True, text=True, env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_the_list_names_every_level_object_the_guide_uses_with_its_fields(self):
        with open(os.path.join(ROOT, "docs", "levels.md"), encoding="utf-8") as f:
            doc = f.read()
        for kind, field in [("MapGrid", "cellSize"), ("Brush", "texture"), ("DoorScript", "keyType"),
                            ("SwitchScript", "TurnOn"), ("ElevatorScript", "speed"), ("DangerZone", "damage"),
                            ("SecretScript", "secret_id"), ("EnemyStates", "waypoints"), ("LevelExit", "onExit"),
                            ("SkillFilter", "skills"), ("LevelManager", "SecretRoom")]:
            with self.subTest(kind=kind):
                section = doc.split(f"### `{kind}`\n", 1)
                self.assertEqual(len(section), 2, f"no section for {kind}")
                self.assertIn(f"| `{field}` |", section[1].split("### ", 1)[0])

    def test_the_guides_level_loads_clean_with_one_of_each_object(self):
        r = run("--validate", os.path.join(ROOT, "content", "scenes", "tests", "guide.json"))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "guide.json")
            r = run("--headless", "--scene", "Guide", "--frames", "5", "--dump-state", out,
                    data_dir=os.path.join(tmp, "data"))
            self.assertEqual(r.returncode, 0, r.stderr)
            dump = load_json(out)
        for path, kind in [("Map", "MapGrid"), ("Level Objects/Red Door", "DoorScript"),
                           ("Level Objects/Ledge Lift", "ElevatorScript"), ("Level Objects/Acid", "DangerZone"),
                           ("Level Objects/Exit Switch", "SwitchScript"), ("Secrets/Corner", "SecretScript"),
                           ("Enemies/Brute", "EnemyStates"), ("Barrels/Barrel 1", "ExplosionBarrel"),
                           ("Exit", "LevelExit"), ("Lights/Start Lamp", "LightSourceSetup")]:
            with self.subTest(path=path):
                component(dump, path, kind)
        self.assertIsNone(find(dump, "Enemies/Caster (hard)"), "the hard-only caster is left out at normal skill")
        _, level = component(dump, "GameManager", "LevelManager")
        self.assertEqual(len(level["SecretRoom"]), 1)


if __name__ == "__main__":
    unittest.main()
