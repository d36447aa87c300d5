#!/usr/bin/env python3
"""End-to-end run of the "Horde" stress level: 10,000 guards in a maze, the player running the
recorded route along the avenue for 600 frames, headless.

The run must reach its last frame without an error in the log, with the player alive at the
avenue's far end or dead on the way; the guards along the route hear the shots and see the
player, and the rest of the horde stays at its posts.
"""
import collections
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROUTE = os.path.join(HERE, "fixtures", "horde_route.json")

sys.path.insert(0, HERE)
from cli_test import load_json, run  # noqa: E402

FRAMES = 600


class HordeRoute(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.data = os.path.join(cls.tmp.name, "data")
        dump = os.path.join(cls.tmp.name, "dump.json")
        cls.result = run("--headless", "--scene", "Horde", "--input", ROUTE, "--frames", str(FRAMES),
                         "--dump-state", dump, data_dir=cls.data)
        cls.dump = load_json(dump) if os.path.exists(dump) else None
        with open(os.path.join(cls.data, "flatshot.log"), encoding="utf-8") as f:
            cls.log = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def fields(self, kind):
        for o in self.dump["objects"]:
            for c in o["components"]:
                if c["type"] == kind:
                    yield o, c["fields"]

    def test_the_route_runs_to_its_last_frame_without_errors(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertIsNotNone(self.dump)
        self.assertEqual(self.dump["frame"], FRAMES)
        errors = [line for line in self.log.splitlines() if "error: " in line]
        self.assertEqual(errors, [])

    def test_the_player_reaches_the_end_of_the_avenue_or_dies_on_the_way(self):
        (player, health), = [(o, f) for o, f in self.fields("PlayerHealth")]
        x, _, z = player["position"]
        if health["health"] > 0:
            self.assertGreater(x, 100, "the player ran most of the avenue's 250 m")
            self.assertTrue(-6 < z < -2, f"the player stayed in the avenue (z = {z})")

    def test_the_guards_on_the_route_wake_and_the_rest_stay_at_their_posts(self):
        states = collections.Counter(f["currentState"] for _, f in self.fields("EnemyStates"))
        self.assertEqual(sum(states.values()), 10000)
        self.assertGreater(states["Patrol"], 9000, states)
        self.assertGreater(states["Alert"] + states["Chase"] + states["Attack"], 0, states)

    def test_the_navigation_mesh_is_cached_in_the_data_folder(self):
        self.assertTrue(any(n.startswith("navmesh-") and n.endswith(".navmesh") for n in os.listdir(self.data)),
                        os.listdir(self.data))


if __name__ == "__main__":
    unittest.main()
