#!/usr/bin/env python3
"""The browser build plays the same game: scene 1 for 3,000 frames of walking and fighting, with
the same seed and input, gives a state dump byte-identical to the desktop build's. The browser
build's copy for node (build-web/flatshot_node.js) plays it headless.

Skips (exit 77) when emscripten is not installed or this tree has no browser build (scripts/test
makes one whenever emscripten is installed).
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.environ.get("FLATSHOT_BIN", os.path.join(ROOT, "build", "flatshot"))
WEB = os.environ.get("FLATSHOT_WEB_DIR", os.path.join(ROOT, "build-web"))
NODE_GAME = os.path.join(WEB, "flatshot_node.js")
INPUT = os.path.join(HERE, "level1_walk_and_fight.json")
CONTENT = os.path.join(ROOT, "content")
FRAMES = 3000


def node_command():
    # emscripten 3.1.6's output needs node's own fetch turned off under node 20.
    return ["node", "--no-experimental-fetch", NODE_GAME]


class SameGame(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def play(self, command, name):
        dump = os.path.join(self.tmp, name + ".json")
        data = os.path.join(self.tmp, name + "-data")
        args = command + ["--headless", "--scene", "1", "--seed", "7", "--input", INPUT, "--frames", str(FRAMES),
                          "--no-ads", "--content", CONTENT, "--data-dir", data, "--dump-state", dump]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        r = subprocess.run(args, capture_output=True, text=True, timeout=900, env=env)
        self.assertEqual(r.returncode, 0, f"{name}: {r.stdout}\n{r.stderr}")
        with open(dump, "rb") as f:
            return f.read()

    def test_scene_one_dumps_are_byte_identical(self):
        desktop = self.play([GAME], "desktop")
        browser = self.play(node_command(), "browser")
        self.assertGreater(len(desktop), 10000, "the dump holds the level")
        if desktop != browser:
            diff = difflib.unified_diff(desktop.decode().splitlines(), browser.decode().splitlines(),
                                        "desktop", "browser", lineterm="", n=2)
            self.fail("the dumps differ:\n" + "\n".join(list(diff)[:60]))


if __name__ == "__main__":
    if shutil.which("emcc") is None:
        print("emscripten is not installed: the browser build's checks are skipped")
        sys.exit(77)
    if not os.path.exists(NODE_GAME):
        print(f"no browser build ({NODE_GAME}; scripts/web makes it): skipped")
        sys.exit(77)
    unittest.main()
