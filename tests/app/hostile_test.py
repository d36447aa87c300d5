#!/usr/bin/env python3
"""Hostile input from outside the game: damaged level files, input scripts and data-folder files,
links planted in the data folder, oversized profiles. Each is refused with a clear message naming
file and line, nothing crashes, and nothing is written outside the data folder."""
import json
import os
import subprocess
import tempfile
import unittest

GAME = os.environ.get("FLATSHOT_BIN", "build/flatshot")
HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "..", "content")


def run(*args, data_dir=None, content=None):
    cmd = [GAME, *args]
    if data_dir is not None:
        cmd += ["--data-dir", data_dir]
    if content is not None:
        cmd += ["--content", content]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    return subprocess.run(cmd, capture_output=True, text=True, timeout=600, env=env)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def nested(depth):
    return '{"name": "A", "children": [' * depth + '{"name": "B"}' + "]}" * depth


class Hostile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.data = os.path.join(self.root, "data")
        # A file outside the data folder that links will point at: it must never change.
        self.victim = write(os.path.join(self.root, "outside", "victim.txt"), "precious")

    def tearDown(self):
        self.tmp.cleanup()

    def assertClean(self, r):
        self.assertIn(r.returncode, (0, 1, 2), f"crashed: {r.returncode}\n{r.stderr[-2000:]}")
        self.assertNotIn("AddressSanitizer", r.stderr)
        self.assertNotIn("runtime error", r.stderr)
        with open(self.victim, encoding="utf-8") as f:
            self.assertEqual(f.read(), "precious", "a file outside the data folder changed")

    def test_bad_level_files_are_refused_with_file_and_line(self):
        # A content folder of its own, for templates that fan out and parts that include.
        content = os.path.join(self.root, "content")
        write(os.path.join(content, "scenes.json"),
              json.dumps({"scenes": [{"name": "Menu", "file": "menu.json"},
                                     {"name": "Level", "file": "scenes/level.json"}]}))
        write(os.path.join(content, "menu.json"), '{"objects": [{"name": "Menu"}]}')
        for level in range(1, 8):
            children = [] if level == 7 else [{"template": f"t{level + 1}.json"}] * 10
            write(os.path.join(content, f"t{level}.json"), json.dumps({"name": f"T{level}", "children": children}))
        write(os.path.join(content, "scenes", "parts", "part.json"),
              '{"objects": [{"name": "Part", "components": [{"type": "Probe"}]}]}')
        cases = [
            ("a number beyond a double", "big.json", '{"objects": [\n {"name": "A", "position": [0, 1e309, 0]}]}',
             "big.json:2: syntax error: line 2, column 32: number overflow"),
            ("a negative number beyond a double", "neg.json", '{"objects": [\n\n -1e400]}',
             "neg.json:3: syntax error: line 3, column 2: number overflow"),
            ("deep nesting", "deep.json", '{"objects": [\n' + nested(1000) + "]}", "nested deeper than 128 levels"),
            ("template fan-out", "fan.json", '{"objects": [\n {"template": "t1.json"}]}', "more than 100000 objects"),
            ("a position beyond any level", "far.json", '{"objects": [\n {"name": "A", "position": [1e308, 0, 0]}]}',
             "far.json:2: A: expected a number from -100000 to 100000"),
            ("an empty include path", "inc1.json", '{"objects": [\n {"include": ""}]}',
             'inc1.json:2: "": empty asset path'),
            ("an include outside the content folder", "inc2.json", '{"objects": [\n {"include": "/etc/passwd"}]}',
             'inc2.json:2: "/etc/passwd": asset paths are relative'),
            ("an empty file", "empty.json", "{}", "empty.json:1: neither a scene file"),
            ("an empty scene of the list", "scenes/level.json", "{}", "a scene file is"),
        ]
        for name, file, text, expect in cases:
            with self.subTest(name):
                path = write(os.path.join(content, file), text)
                r = run("--validate", path, data_dir=self.data, content=content)
                self.assertClean(r)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(expect, r.stdout)
                self.assertNotIn(": ok", r.stdout)
        # A part is checked as a part; checking touches nothing in the data folder.
        r = run("--validate", os.path.join(content, "scenes", "parts", "part.json"), data_dir=self.data,
                content=content)
        self.assertClean(r)
        self.assertFalse(os.path.exists(self.data), "validating created the data folder")

    def test_bad_input_scripts_are_refused_with_file_and_line(self):
        cases = [
            ("a number beyond a double", '{"frames": [\n {"at": 1, "axes": {"Mouse X": 1e309}}]}',
             "line 2, column 32: number overflow"),
            ("a range to the largest 64-bit integer", '{"frames": [\n {"from": 0, "to": 9223372036854775807}]}',
             "line 2: frames[0]: \"from\" and \"to\" must be a frame number"),
            ("an axis far beyond a mouse", '{"frames": [\n {"at": 1, "axes": {"Mouse X": 1e308}}]}',
             "line 2: frames[0].axes.Mouse X: expected a number from -1000 to 1000"),
            ("an unknown axis", '{"frames": [\n {"at": 1, "axes": {"Mouse Z": 1}}]}', 'unknown axis "Mouse Z"'),
            ("an unknown control", '{"frames": [\n {"at": 1, "hold": ["Jump"]}]}', 'unknown control "Jump"'),
            ("an unknown key", '{"frames": [],\n "loop": true}', 'line 2: unknown key "loop"'),
            ("deep nesting", "[" * 100000, "nested deeper than 128 levels"),
        ]
        for name, text, expect in cases:
            with self.subTest(name):
                script = write(os.path.join(self.root, "script.json"), text)
                r = run("--headless", "--scene", "0", "--input", script, data_dir=self.data)
                self.assertClean(r)
                self.assertEqual(r.returncode, 2)
                self.assertIn(script, r.stderr)
                self.assertIn(expect, r.stderr)

    def test_damaged_input_settings_are_set_aside_and_the_game_starts(self):
        for name, text in [("a number beyond a double", '{"mouse": {"sensitivity": 1e309}}'),
                           ("a sensitivity beyond reason", '{"mouse": {"sensitivity": 1e308}}')]:
            with self.subTest(name):
                bindings = write(os.path.join(self.data, "input.json"), text)
                r = run("--headless", "--scene", "0", "--frames", "3", data_dir=self.data)
                self.assertClean(r)
                self.assertEqual(r.returncode, 0, r.stderr[-2000:])
                self.assertIn("input.json", r.stderr)
                self.assertFalse(os.path.exists(bindings))
                aside = [f for f in os.listdir(self.data) if f.startswith("input.json.damaged-")]
                self.assertTrue(aside, os.listdir(self.data))
                for f in aside:
                    os.remove(os.path.join(self.data, f))

    def test_links_in_the_data_folder_do_not_carry_writes_outside_it(self):
        os.makedirs(self.data)
        os.symlink(self.victim, os.path.join(self.data, "Profile.bin.tmp"))
        os.symlink(self.victim, os.path.join(self.data, "flatshot.log"))
        r = run("--profile-set", "name=value", data_dir=self.data)
        self.assertClean(r)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.islink(os.path.join(self.data, "flatshot.log")))
        shown = run("--profile-show", data_dir=self.data)
        self.assertEqual(shown.stdout, "name=value\n")

    def test_a_profile_is_never_written_larger_than_it_can_be_read(self):
        chunk = "x" * 120000  # a single command-line argument holds at most 128 KiB
        refused = None
        for i in range(80):
            r = run("--profile-set", f"key{i}={chunk}", data_dir=self.data)
            self.assertClean(r)
            if r.returncode != 0:
                refused = (i, r.stderr)
                break
        self.assertIsNotNone(refused, "8 MiB of values were all written")
        i, message = refused
        self.assertIn(f'cannot set "key{i}"', message)
        self.assertIn("8388608", message)
        shown = run("--profile-show", data_dir=self.data)
        self.assertEqual(shown.returncode, 0, shown.stderr[-500:])
        self.assertEqual(shown.stdout.count("\n"), i)


if __name__ == "__main__":
    unittest.main()
