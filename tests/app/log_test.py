#!/usr/bin/env python3
"""The log a player attaches to a bug report says what ran, on what, and what each scene load did."""
import os
import re
import tempfile
import unittest

from cli_test import run


class BugReportLog(unittest.TestCase):
    def test_a_run_logs_version_platform_renderer_screen_navigation_and_each_scene_load(self):
        with tempfile.TemporaryDirectory() as data:
            for attempt, nav in ((1, "built and cached"), (2, "read from the cache")):
                with self.subTest(attempt=attempt):
                    r = run("--scene", "1", "--headless", "--frames", "5", "--screenshot",
                            os.path.join(data, "shot.png"), data_dir=data)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    with open(os.path.join(data, "flatshot.log"), encoding="utf-8") as f:
                        log = f.read()
                    self.assertRegex(log, r"(?m)^flatshot \d+\.\d+\.\d+ \(\w+ build\) on \w+, SDL \d+\.\d+\.\d+$")
                    self.assertRegex(log, r"(?m)^render: OpenGL \S+")
                    self.assertRegex(log, r"(?m)^screen: 1280x720 .*offscreen")
                    self.assertRegex(log, rf"(?m)^nav: mesh of Level1 {nav} in \d+ ms$")
                    self.assertRegex(log, r"(?m)^scene: Level1 \(scenes/level1\.json\) loaded in \d+ ms")
                    self.assertNotIn("render:", r.stderr, "the details go to the log file, not the console")


if __name__ == "__main__":
    unittest.main()
