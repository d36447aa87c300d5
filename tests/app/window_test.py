#!/usr/bin/env python3
"""A real window under a virtual X display (xvfb-run): --screenshot writes the last frame drawn in
the window, whether the run stops after --frames or is closed by a signal. Skips (exit 77) where
xvfb-run is missing.

The window is windowed, not full screen: without a window manager (as under a bare X server) a
full-screen request leaves the X window at its old size while SDL reports the screen's.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cli_test import GAME, read_png  # noqa: E402

SCREEN = "1280x720x24"


def windowed_env():
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)  # the X display, not the offscreen driver
    return env


class WindowedScreenshot(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        subprocess.run([GAME, "--data-dir", self.data, "--profile-set", "settings_fullscreen=0"], check=True,
                       capture_output=True, env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
        self.shot = os.path.join(self.tmp.name, "shot.png")

    def tearDown(self):
        self.tmp.cleanup()

    def command(self, *args):
        return ["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN, GAME, "--data-dir", self.data, "--screenshot",
                self.shot, *args]

    def check_frame(self, stderr):
        self.assertNotIn("no frame was drawn", stderr)
        self.assertTrue(os.path.exists(self.shot), stderr)
        width, height, rows = read_png(self.shot)
        self.assertEqual((width, height), (1280, 720), "the window's size")
        colours = set()
        for y in range(0, height, 8):
            row = rows[y]
            for x in range(0, width, 8):
                self.assertEqual(row[x * 4 + 3], 255, f"pixel ({x}, {y}) was drawn")
                colours.add(bytes(row[x * 4:x * 4 + 3]))
        self.assertGreater(len(colours), 20, "the main menu, not a cleared screen")

    def test_the_last_of_n_frames_is_written(self):
        r = subprocess.run(self.command("--frames", "30"), capture_output=True, text=True, timeout=300,
                           env=windowed_env())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check_frame(r.stderr)

    def test_a_run_closed_by_a_signal_writes_the_frame_on_screen(self):
        game = subprocess.Popen(self.command(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=windowed_env(), start_new_session=True)
        log = os.path.join(self.data, "flatshot.log")
        deadline = time.monotonic() + 120
        # Until the menu is up: the settings are applied once the first scene runs.
        while time.monotonic() < deadline and game.poll() is None:
            if os.path.exists(log) and "settings:" in open(log, encoding="utf-8", errors="replace").read():
                break
            time.sleep(0.2)
        time.sleep(1)
        self.assertIsNone(game.poll(), "still running")
        # xvfb-run passes no signal on: the game itself is sent it, as a closing desktop would.
        pids = subprocess.run(["pgrep", "-s", str(game.pid), "-x", "flatshot"], capture_output=True,
                              text=True).stdout.split()
        self.assertEqual(len(pids), 1, pids)
        os.kill(int(pids[0]), signal.SIGTERM)
        _, stderr = game.communicate(timeout=120)
        self.assertEqual(game.returncode, 0, stderr)
        self.check_frame(stderr)


if __name__ == "__main__":
    if not shutil.which("xvfb-run"):
        print("window: xvfb-run is missing (Debian package xvfb); skipped")
        sys.exit(77)
    unittest.main()
