#!/usr/bin/env python3
"""The keys every player has, through the real game binary: F12 writes a screenshot into the data
folder's screenshots/ (a new file each time, never one over another), and so do a gamepad's Back and
Start together; F5 starts the level over."""
import json
import os
import re
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cli_test import component, find, load_json, read_png, run  # noqa: E402

NAME = re.compile(r"^flatshot-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png$")


class KeysForEveryone(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def script(self, frames):
        path = os.path.join(self.tmp.name, "input.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"frames": frames}, f)
        return path

    def log(self):
        with open(os.path.join(self.data, "flatshot.log"), encoding="utf-8") as f:
            return f.read()

    def test_each_f12_press_writes_a_new_png_of_the_window_size(self):
        # Frames 3 and 6 are not among the frames a headless run draws anyway (its last ones).
        keys = self.script([{"at": 3, "press": ["F12"]}, {"at": 6, "press": ["F12"]}])
        last = os.path.join(self.tmp.name, "last.png")
        r = run("--headless", "--scene", "1", "--frames", "12", "--size", "320x180", "--input", keys,
                "--screenshot", last, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        folder = os.path.join(self.data, "screenshots")
        shots = sorted(os.listdir(folder))
        self.assertEqual(len(shots), 2, shots)
        for name in shots:
            self.assertRegex(name, NAME)
            width, height, rows = read_png(os.path.join(folder, name))
            self.assertEqual((width, height), (320, 180))
            self.assertGreater(len(set(rows[90])), 1, f"{name} shows the level, not a blank frame")
        written = re.findall(r"(?m)^screenshot: wrote (.+)$", self.log())
        self.assertEqual(sorted(os.path.basename(p) for p in written), shots)

    def test_f12_never_writes_over_an_earlier_screenshot(self):
        # Files already named for every second the run may take: each stays as it was.
        folder = os.path.join(self.data, "screenshots")
        os.makedirs(folder)
        now = time.time()
        taken = set()
        for s in range(-2, 120):
            name = time.strftime("flatshot-%Y-%m-%d_%H-%M-%S.png", time.localtime(now + s))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"older")
            taken.add(name)
        keys = self.script([{"at": 1, "press": ["F12"]}])
        r = run("--headless", "--scene", "1", "--frames", "3", "--size", "64x48", "--input", keys,
                "--screenshot", os.path.join(self.tmp.name, "last.png"), data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in taken:
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), b"older", name)
        new = set(os.listdir(folder)) - taken
        self.assertEqual(len(new), 1, new)
        name = new.pop()
        self.assertTrue(name.endswith("-2.png"), name)
        self.assertEqual(read_png(os.path.join(folder, name))[:2], (64, 48))

    def test_back_and_start_together_take_a_screenshot_and_neither_map_nor_pause(self):
        # Start first, Back joining it; later a lone tap of Start, which pauses as ever.
        keys = self.script([{"from": 5, "to": 15, "hold": ["PadStart"]}, {"from": 8, "to": 15, "hold": ["PadBack"]},
                            {"from": 25, "to": 27, "hold": ["PadStart"]}])
        dump = os.path.join(self.tmp.name, "dump.json")
        r = run("--headless", "--scene", "1", "--frames", "40", "--size", "320x180", "--input", keys,
                "--screenshot", os.path.join(self.tmp.name, "last.png"), "--dump-state", dump, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        shots = os.listdir(os.path.join(self.data, "screenshots"))
        self.assertEqual(len(shots), 1, shots)
        state = load_json(dump)
        _, manager = component(state, "GameManager", "GameManager")
        self.assertTrue(manager["paused"], "the chord did not pause; the lone Start afterwards did")
        _, automap = component(state, "GameManager/Automap/Map", "Automap")
        self.assertEqual(automap["mode"], "Off")

    def test_f5_starts_the_level_over_and_does_nothing_in_the_menu(self):
        walk = [{"from": 0, "to": 59, "hold": ["W"]}]
        moved_dump = os.path.join(self.tmp.name, "moved.json")
        r = run("--headless", "--scene", "1", "--frames", "70", "--input", self.script(walk), "--dump-state",
                moved_dump, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        start_dump = os.path.join(self.tmp.name, "start.json")
        r = run("--headless", "--scene", "1", "--frames", "5", "--dump-state", start_dump, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        restarted_dump = os.path.join(self.tmp.name, "restarted.json")
        r = run("--headless", "--scene", "1", "--frames", "70", "--input",
                self.script(walk + [{"at": 64, "press": ["F5"]}]), "--dump-state", restarted_dump,
                data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        moved = find(load_json(moved_dump), "Player")["position"]
        start = find(load_json(start_dump), "Player")["position"]
        restarted = find(load_json(restarted_dump), "Player")["position"]
        self.assertGreater(abs(moved[0] - start[0]) + abs(moved[2] - start[2]), 1.0, "the walk moved the player")
        self.assertAlmostEqual(restarted[0], start[0], delta=0.05)
        self.assertAlmostEqual(restarted[2], start[2], delta=0.05)
        self.assertIn("level: starting Level1 over", self.log())

        menu_dump = os.path.join(self.tmp.name, "menu.json")
        r = run("--headless", "--scene", "0", "--frames", "5", "--input", self.script([{"at": 2, "press": ["F5"]}]),
                "--dump-state", menu_dump, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("level: starting", self.log(), "the main menu has no level to start over")


if __name__ == "__main__":
    unittest.main()
