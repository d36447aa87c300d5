#!/usr/bin/env python3
"""The View page through the real game binary: chosen with the keyboard in the main menu's
settings, stored in the data folder's preferences, and followed by the next run's level (a wider
or narrower camera, captions for the sounds on the way); a first run keeps the game's own view."""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from cli_test import GAME, component, find, load_json  # noqa: E402


def run(*args, data_dir):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LANG="en_US.UTF-8",
               LANGUAGE="", LC_ALL="", LC_MESSAGES="")
    return subprocess.run([GAME, *args, "--data-dir", data_dir], capture_output=True, text=True,
                          timeout=600, env=env)


def press(at, *keys):
    return {"at": at, "press": list(keys)}


def captions():
    """Every caption line the English table can give, as a pattern."""
    rows = load_json(os.path.join(ROOT, "content", "localization", "strings.json"))["wordList"]
    texts = {r["key"]: r["englishText"] for r in rows}
    where = "|".join(re.escape(t) for k, t in texts.items() if k.startswith("where."))
    lines = [re.escape(t).replace(re.escape("{where}"), "(%s)" % where)
             for k, t in texts.items() if k.startswith("caption.")]
    return re.compile(r"^(%s)( \(x\d+\))?$" % "|".join(lines))


class ViewEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        os.makedirs(self.data)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def level_run(self, name):
        """Level 1, walking ahead and pressing E now and then; the state dump at the end."""
        walk = self.path("walk.json")
        with open(walk, "w") as f:
            json.dump({"frames": [{"from": 0, "to": 400, "hold": ["W"]}, press(200, "E"), press(300, "E"),
                                  press(380, "E")]}, f)
        dump = self.path(name)
        r = run("--headless", "--scene", "1", "--frames", "400", "--input", walk, "--dump-state", dump,
                data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return load_json(dump)

    def test_a_first_run_keeps_the_games_own_view_and_puts_up_no_overlay(self):
        dump = self.level_run("default.json")
        _, camera = component(dump, "Player/Main Camera", "Camera")
        self.assertEqual(camera["fieldOfView"], 65)
        self.assertFalse([o for o in dump["objects"] if o["path"].startswith("View Overlay")])
        self.assertTrue(find(dump, "Player/Canvas/Crosshair")["active"])

    def test_choices_on_the_view_page_are_stored_and_the_next_level_follows_them(self):
        # Settings (Down three times from New game), Down to the page buttons, Right to View (the
        # last of the row), Enter. The focus starts on the field of view's left arrow: five steps
        # down from 97 degrees to 75. Down nine times to the captions' left arrow: Off -> On.
        frames, t = [press(5, "Down"), press(8, "Down"), press(11, "Down"), press(14, "Enter")], 24
        for key in ["Down"] * 7 + ["Right", "Right", "Enter"]:
            frames.append(press(t, key))
            t += 6
        t += 6
        for key in ["Enter"] * 5 + ["Down"] * 9 + ["Enter"]:
            frames.append(press(t, key))
            t += 6
        frames.append({"from": t + 1, "to": t + 20, "hold": []})
        script = self.path("choose.json")
        with open(script, "w") as f:
            json.dump({"frames": frames}, f)
        shot = self.path("view.png")
        r = run("--headless", "--scene", "0", "--input", script, "--screenshot", shot, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.data, "preferences.txt"), encoding="utf-8") as f:
            prefs = {p[1]: float(p[2]) for p in (line.split() for line in f) if len(p) == 3}
        self.assertAlmostEqual(prefs["view_fov"], 75, places=3)
        self.assertEqual(prefs["view_captions"], 1)

        dump = self.level_run("chosen.json")
        vertical = 2 * math.degrees(math.atan(math.tan(math.radians(75 / 2)) * 9 / 16))
        _, camera = component(dump, "Player/Main Camera", "Camera")
        self.assertAlmostEqual(camera["fieldOfView"], vertical, places=2)
        shown = [component(dump, "View Overlay/Captions/Line%d/Text" % i, "Text")[1]["text"] for i in range(3)]
        pattern = captions()
        self.assertTrue([s for s in shown if s], "a sound on the way was captioned")
        for line in shown:
            if line:
                self.assertRegex(line, pattern)


if __name__ == "__main__":
    unittest.main()
