#!/usr/bin/env python3
"""Checks of the flatshot command line: headless runs, screenshots, repeatable state dumps, level checks."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

GAME = os.environ.get("FLATSHOT_BIN", "build/flatshot")
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")


def run(*args, data_dir=None):
    cmd = [GAME, *args]
    if data_dir is not None:
        cmd += ["--data-dir", data_dir]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    return subprocess.run(cmd, capture_output=True, text=True, timeout=600, env=env)


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def find(dump, path):
    """The object at `path` in a state dump, or None."""
    for o in dump["objects"]:
        if o["path"] == path:
            return o
    return None


def component_record(dump, path, kind):
    """The record (type, enabled, fields) of the `kind` component on the object at `path`."""
    o = find(dump, path)
    for c in o["components"] if o else []:
        if c["type"] == kind:
            return c
    raise AssertionError(f"no {kind} on {path} in the state dump")


def component(dump, path, kind):
    """The object at `path` and the fields of its `kind` component."""
    return find(dump, path), component_record(dump, path, kind)["fields"]


def read_png(path):
    """Width, height and rows of RGBA bytes of an 8-bit RGBA PNG (what the game writes)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert (depth, colour) == (8, 6), "expected 8-bit RGBA"
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def test_headless_menu_runs_600_frames_and_exits_cleanly(self):
        r = run("--headless", "--scene", "0", "--frames", "600", data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_same_seed_and_input_give_identical_state_dumps(self):
        dumps = []
        for i in range(2):
            out = os.path.join(self.tmp.name, f"dump{i}.json")
            r = run("--headless", "--scene", "1", "--seed", "7", "--input",
                    os.path.join(FIXTURES, "input_walk.json"), "--dump-state", out,
                    data_dir=os.path.join(self.tmp.name, f"data{i}"))
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                dumps.append(f.read())
        self.assertEqual(dumps[0], dumps[1])
        state = json.loads(dumps[0])
        self.assertEqual(state["frame"], 141)  # the script's last frame is 140
        for key in ("time", "timeScale", "classes", "objects"):
            self.assertIn(key, state)

    def test_recording_plays_back_to_the_same_state(self):
        rec = os.path.join(self.tmp.name, "rec.json")
        first = os.path.join(self.tmp.name, "first.json")
        second = os.path.join(self.tmp.name, "second.json")
        r = run("--headless", "--scene", "1", "--input", os.path.join(FIXTURES, "input_walk.json"),
                "--record", rec, "--dump-state", first, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run("--headless", "--scene", "1", "--input", rec, "--frames", "141",
                "--dump-state", second, data_dir=os.path.join(self.tmp.name, "d2"))
        self.assertEqual(r.returncode, 0, r.stderr)
        a = load_json(first)
        b = load_json(second)
        self.assertEqual(a["objects"], b["objects"])

    def test_validate_names_file_and_line_of_each_broken_scene(self):
        cases = {
            "misspelt_field.json": (7, "did you mean \"textureScale\""),
            "dangling_reference.json": (10, "missing asset"),
            "syntax_error.json": (4, "syntax error"),
            "level_without_player.json": (3, "exactly one object tagged \"Player\""),
            "misspelt_operation.json": (5, "no component with an operation \"OpenDor\" (did you mean \"OpenDoor\"?)"),
        }
        for name, (line, words) in cases.items():
            with self.subTest(name=name):
                path = os.path.join(FIXTURES, name)
                r = run("--validate", path, data_dir=self.data)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(f"{name}:{line}:", r.stdout)
                self.assertIn(words, r.stdout)

    def test_validate_accepts_every_shipped_scene(self):
        content = os.path.join(HERE, "..", "..", "content")
        scenes = load_json(os.path.join(content, "scenes.json"))["scenes"]
        files = [os.path.join(content, s["file"]) for s in scenes]
        r = run("--validate", *files, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_headless_screenshot_writes_a_png_of_the_last_frame(self):
        for size, expected in ((None, (1280, 720)), ("320x180", (320, 180))):
            with self.subTest(size=size):
                shot = os.path.join(self.tmp.name, f"shot-{expected[0]}.png")
                args = ["--headless", "--scene", "0", "--frames", "5", "--debug-draw", "--screenshot", shot]
                if size:
                    args += ["--size", size]
                r = run(*args, data_dir=self.data)
                self.assertEqual(r.returncode, 0, r.stderr)
                width, height, rows = read_png(shot)
                self.assertEqual((width, height), expected)
                self.assertGreater(len(set(rows)), 1, "the frame is one flat colour: nothing was drawn")

    def test_offscreen_menu_keeps_its_size_whatever_the_settings_resolution(self):
        # A first run's settings choose the largest mode and full screen; an offscreen window cannot
        # follow, so the frame stays the size of the command line (or 1280x720) and whole.
        shot = os.path.join(self.tmp.name, "menu.png")
        r = run("--scene", "0", "--frames", "20", "--no-ads", "--screenshot", shot, data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        width, height, rows = read_png(shot)
        self.assertEqual((width, height), (1280, 720))
        self.assertGreater(len(set(rows[: height // 3])), 1, "the top of the menu is one flat colour")

    def test_screenshot_that_cannot_be_written_fails_the_run(self):
        shot = os.path.join(self.tmp.name, "no-such-folder", "shot.png")
        r = run("--headless", "--scene", "0", "--frames", "2", "--screenshot", shot, data_dir=self.data)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("screenshot", r.stderr)

    def test_unknown_scene_is_refused(self):
        r = run("--headless", "--scene", "NoSuchLevel", "--frames", "1", data_dir=self.data)
        self.assertNotEqual(r.returncode, 0)


if __name__ == "__main__":
    unittest.main()
