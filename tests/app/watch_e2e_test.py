#!/usr/bin/env python3
"""The level maker's loop through the real game binary: `--watch` on a copy of the content folder.

The game runs headless on level 1 with the player warped into the first room. A wall added to the
level's map while it runs is in the level a moment later, with the player still where the warp
put them; a misspelt field written next does not reload: the level as it was goes on, and the
screen lists the problem with its file and line.
"""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))

sys.path.insert(0, HERE)
from cli_test import GAME, component, find, load_json, run  # noqa: E402

OLD_ROW = '"C..............,,,,,,,,T",'
NEW_ROW = '"C..C...........,,,,,,,,T",'  # a wall put into the first room's doorway row
WARP = (4.0, 1.2, -4.0)


class Watch(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        # A copy, edited by the test (links would lead outside the folder, which the game refuses).
        self.content = os.path.join(self.tmp.name, "content")
        shutil.copytree(CONTENT, self.content)
        self.level = os.path.join(self.content, "scenes", "level1.json")

    def tearDown(self):
        self.tmp.cleanup()

    def edit(self, old, new):
        with open(self.level, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(self.level, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def test_an_edited_level_reloads_in_place_and_a_broken_edit_is_listed_on_screen(self):
        dump = os.path.join(self.tmp.name, "dump.json")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        game = subprocess.Popen(
            [GAME, "--content", self.content, "--data-dir", os.path.join(self.tmp.name, "data"), "--headless",
             "--watch", "--scene", "Level1", "--warp", ",".join(str(v) for v in WARP), "--frames", "420",
             "--dump-state", dump], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, env=env)
        self.addCleanup(game.stderr.close)
        lines = queue.Queue()
        log = []

        def read():
            for line in game.stderr:
                lines.put(line.rstrip("\n"))
            lines.put(None)

        threading.Thread(target=read, daemon=True).start()

        def wait_for(text, timeout):
            while True:
                try:
                    line = lines.get(timeout=timeout)
                except queue.Empty:
                    self.fail(f"no log line with {text!r}; the log so far:\n" + "\n".join(log))
                if line is None:
                    self.fail(f"the game ended before {text!r}; its log:\n" + "\n".join(log))
                log.append(line)
                if text in line:
                    return line

        try:
            wait_for("watch: loaded scenes/level1.json", 120)
            self.edit(OLD_ROW, NEW_ROW)
            wait_for("watch: reloaded scenes/level1.json at frame", 60)
            self.edit('"cellSize": 2', '"cellSise": 2')
            wait_for("cellSise", 60)
            game.wait(timeout=300)
        finally:
            if game.poll() is None:
                game.kill()
        self.assertEqual(game.returncode, 0)

        state = load_json(dump)
        _, grid = component(state, "Map", "MapGrid")
        self.assertIn(NEW_ROW.rstrip(",").strip('"'), grid["rows"], "the moved wall is in the level")
        player = find(state, "Player")
        self.assertIsNotNone(player, "the level as it was goes on")
        self.assertAlmostEqual(player["position"][0], WARP[0], delta=0.3, msg="kept where the warp put it")
        self.assertAlmostEqual(player["position"][2], WARP[2], delta=0.3)
        _, problems = component(state, "Level problems/Panel/Problems", "Text")
        self.assertIn("scenes/level1.json:", problems["text"])
        self.assertIn("cellSise", problems["text"])


class Warp(unittest.TestCase):
    def test_warp_puts_the_player_there_and_refuses_what_is_no_place(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "dump.json")
            r = run("--headless", "--scene", "Level1", "--warp", "6,0.5,-24", "--frames", "3", "--dump-state", out,
                    data_dir=os.path.join(tmp, "data"))
            self.assertEqual(r.returncode, 0, r.stderr)
            player = find(load_json(out), "Player")
            self.assertAlmostEqual(player["position"][0], 6, delta=0.1)
            self.assertAlmostEqual(player["position"][2], -24, delta=0.1)
            for bad in ["1,2", "a,b,c", "1e9,0,0", "99999999999999999999,0,0", "1,2,3,4"]:
                with self.subTest(warp=bad):
                    r = run("--headless", "--scene", "Level1", "--warp", bad, "--frames", "1",
                            data_dir=os.path.join(tmp, "data"))
                    self.assertEqual(r.returncode, 2)
                    self.assertIn("--warp", r.stderr)


if __name__ == "__main__":
    unittest.main()
