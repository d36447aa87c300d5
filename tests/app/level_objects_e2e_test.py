#!/usr/bin/env python3
"""End-to-end runs of scene 1's level objects from recorded input.

- fixtures/level1_objects_route.json: the player runs east along the corridor over the red key (and
  the pickups there) and back, turns south into the west passage, opens the red door there with the
  key, throws the switch on the passage wall that opens the door beyond, crosses the cave to the
  lift, rides it up to the ledge and walks into the acid there. Dumps along the way show each step.
- fixtures/level1_east_door.json: the automatic door of the east passage opens as the player walks
  up to it.
"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cli_test import FIXTURES, component, find, load_json, run  # noqa: E402

ROUTE = os.path.join(FIXTURES, "level1_objects_route.json")
EAST = os.path.join(FIXTURES, "level1_east_door.json")


class LevelObjectsRoute(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def at(self, frames, route=ROUTE):
        out = os.path.join(self.tmp.name, f"dump-{frames}.json")
        r = run("--headless", "--scene", "1", "--input", route, "--frames", str(frames), "--dump-state", out,
                data_dir=os.path.join(self.tmp.name, f"data-{frames}"))
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(out)

    def test_key_door_switch_door_lift_and_acid(self):
        # Frame 100: the key is taken, the red door not yet asked.
        dump = self.at(100)
        _, level = component(dump, "GameManager", "LevelManager")
        self.assertTrue(level["redKeys"], "the red key is held")
        _, red = component(dump, "Level Objects/Red Door", "DoorScript")
        self.assertFalse(red["isOpen"])

        # Frame 280: the interaction opened the red door; its panel has risen.
        dump = self.at(280)
        _, red = component(dump, "Level Objects/Red Door", "DoorScript")
        self.assertTrue(red["isOpen"])
        panel = find(dump, "Level Objects/Red Door/Door")
        self.assertGreater(panel["position"][1], 1.5 + 2.0, "the panel slid up")

        # Frame 425: through the red door; the switch is on and has opened the passage door.
        dump = self.at(425)
        player, _ = component(dump, "Player", "PlayerMovement")
        self.assertLess(player["position"][2], -15, "past the red door")
        _, lever = component(dump, "Level Objects/Passage Switch", "SwitchScript")
        self.assertTrue(lever["isOpen"])
        self.assertTrue(find(dump, "Level Objects/Passage Switch/On")["active"], "shows its 'on' picture")
        self.assertFalse(find(dump, "Level Objects/Passage Switch/Off")["active"])
        _, passage = component(dump, "Level Objects/Passage Door", "DoorScript")
        self.assertTrue(passage["isOpen"])

        # Frame 833: on the platform at the top of the lift, level with the ledge.
        dump = self.at(833)
        player, _ = component(dump, "Player", "PlayerMovement")
        platform = find(dump, "Level Objects/Ledge Lift/Platform")
        self.assertAlmostEqual(player["position"][0], 11, delta=0.3)
        self.assertAlmostEqual(player["position"][2], -27, delta=0.5)
        self.assertAlmostEqual(player["position"][1], platform["position"][1] + 0.1, delta=0.1, msg="rode up on it")
        self.assertGreater(player["position"][1], 2.3)
        _, health = component(dump, "Player", "PlayerHealth")
        before = health["health"] + health["armor"]

        # Frame 1000: walked off onto the ledge and into the acid, which hurt (armour first).
        dump = self.at(1000)
        player, _ = component(dump, "Player", "PlayerMovement")
        self.assertLess(player["position"][0], 6, "on the ledge, in the acid")
        self.assertGreater(player["position"][1], 2.4, "up on the ledge")
        _, health = component(dump, "Player", "PlayerHealth")
        self.assertLess(health["health"] + health["armor"], before)

    def test_the_east_door_opens_as_the_player_walks_up_to_it(self):
        # Run east along the corridor into the second room, turn south and walk into the passage.
        dump = self.at(160, EAST)
        _, door = component(dump, "Level Objects/East Door", "DoorScript")
        self.assertFalse(door["isOpen"], "shut while the player is still in the room")
        dump = self.at(200, EAST)
        player, _ = component(dump, "Player", "PlayerMovement")
        self.assertLess(player["position"][2], -13, "in the door's volume")
        _, door = component(dump, "Level Objects/East Door", "DoorScript")
        self.assertTrue(door["isOpen"])


if __name__ == "__main__":
    unittest.main()
