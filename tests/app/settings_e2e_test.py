#!/usr/bin/env python3
"""The settings screen end to end: a first run with an empty data folder opens the settings from the
main menu with the keyboard, picks Japanese, a lower quality and a 30 frames-per-second limit, and
quits; the profile holds the choices; the next run greets the player in Japanese and runs at that
quality and frame rate."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_test import GAME, component, read_png  # noqa: E402

FRAMES_30 = 30
LANGUAGES = ["English", "German", "French", "Spanish", "Italian", "Portuguese", "Polish", "Russian",
             "Ukrainian", "Turkish", "Arabic", "Japanese", "ChineseSimplified", "Thai"]


def run(*args, data_dir, env_extra=None):
    # The system's language comes from these: English unless a test says otherwise.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LANG="en_US.UTF-8",
               LANGUAGE="", LC_ALL="", LC_MESSAGES="")
    env.update(env_extra or {})
    return subprocess.run([GAME, *args, "--data-dir", data_dir], capture_output=True, text=True,
                          timeout=600, env=env)


def press(at, *keys):
    return {"at": at, "press": list(keys)}


class SettingsEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def choose_in_first_run(self):
        # Focus starts on New game: three times Down reaches Settings. The settings screen puts the focus on the
        # language selector's left button; going left from English wraps to the last language.
        steps_left = len(LANGUAGES) - LANGUAGES.index("Japanese")
        frames, t = [press(5, "Down"), press(8, "Down"), press(11, "Down"), press(14, "Enter")], 24
        for _ in range(steps_left):
            frames.append(press(t, "Enter"))
            t += 6
        for _ in range(3):  # down to the quality selector's left button
            frames.append(press(t, "Down"))
            t += 6
        for _ in range(2):  # Very high -> High -> Medium
            frames.append(press(t, "Enter"))
            t += 6
        frames += [press(t, "Down"), press(t + 6, "Enter")]  # frame rate: 60 -> 30
        t += 12
        # The music volume's "-" button, twice: 0.5 -> 0.3.
        frames += [press(t, "Down"), press(t + 6, "Enter"), press(t + 12, "Enter")]
        t += 12
        frames.append({"from": t + 1, "to": t + 20, "hold": []})
        script = self.path("choose.json")
        with open(script, "w") as f:
            json.dump({"frames": frames}, f)
        r = run("--headless", "--scene", "0", "--input", script, "--dump-state", self.path("first.json"),
                data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)

    def profile(self):
        r = run("--profile-show", data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def test_choices_are_stored_and_the_next_run_uses_them(self):
        self.choose_in_first_run()
        stored = self.profile()
        self.assertEqual(stored["SelectedLocalization"], "22")  # Japanese
        self.assertEqual(stored["settings_quality"], "2")
        self.assertEqual(stored["settings_limitFPS"], "0")
        self.assertEqual(stored["settings_fullscreen"], "1")
        with open(os.path.join(self.data, "preferences.txt"), encoding="utf-8") as f:
            prefs = dict((p[1], float(p[2])) for p in (line.split() for line in f) if len(p) == 3)
        self.assertAlmostEqual(prefs["MainVolume"], 0.3, places=4)

        # The next run: the menu speaks Japanese, and the graphics settings are applied at start.
        shot = self.path("menu_ja.png")
        r = run("--headless", "--scene", "0", "--frames", "10", "--screenshot", shot, "--dump-state",
                self.path("second.json"), data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("second.json"), encoding="utf-8") as f:
            dump = json.load(f)
        _, label = component(dump, "Canvas/NewGame/Label", "Text")
        self.assertEqual(label["text"], "ニューゲーム")
        _, manager = component(dump, "Canvas/Settings", "SettingsManager")
        self.assertEqual((manager["qualityOption"], manager["limitFpsOption"]), (2, 0))
        _, volume = component(dump, "Canvas/Settings", "MyMainMenuManager")
        self.assertAlmostEqual(volume["mainVolume"], 0.3, places=4)
        with open(os.path.join(self.data, "flatshot.log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("quality 2 (Medium), frame-rate limit 30", log)

        # The New game button's caption is drawn in Japanese glyphs: its pixels differ from the English
        # caption's and there are glyphs at all (bright pixels inside the button).
        english = self.path("menu_en.png")
        r = run("--headless", "--scene", "0", "--frames", "10", "--screenshot", english,
                data_dir=self.path("fresh"))
        self.assertEqual(r.returncode, 0, r.stderr)

        def caption(png):
            w, h, rows = read_png(png)
            box = [rows[y][x * 4:x * 4 + 3] for y in range(322, 358) for x in range(520, 760)]
            return box, sum(1 for p in box if min(p) > 200)
        ja, ja_bright = caption(shot)
        en, en_bright = caption(english)
        self.assertGreater(ja_bright, 40, "no caption drawn on the New game button")
        self.assertGreater(en_bright, 40)
        self.assertNotEqual(ja, en, "the caption looks the same in both languages")

        # A windowed run is paced by the chosen limit: 40 frames at 30 per second take 1.3 s or more.
        r = run("--scene", "0", "--frames", "40", "--dump-state", self.path("paced.json"), data_dir=self.data)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("paced.json"), encoding="utf-8") as f:
            paced = json.load(f)
        self.assertGreaterEqual(paced["time"]["realtimeSinceStartup"], 38 / FRAMES_30 * 0.95)

    def test_a_first_start_greets_the_player_in_the_systems_language(self):
        for lang, play in [("de_DE.UTF-8", "Neues Spiel"), ("ar_EG.UTF-8", "لعبة جديدة"), ("nl_NL.UTF-8", "New game")]:
            with self.subTest(lang=lang):
                data = self.path("first-" + lang)
                r = run("--headless", "--scene", "0", "--frames", "3", "--dump-state", self.path("d.json"),
                        data_dir=data, env_extra={"LANG": lang})
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(self.path("d.json"), encoding="utf-8") as f:
                    _, label = component(json.load(f), "Canvas/NewGame/Label", "Text")
                self.assertEqual(label["text"], play)

    def test_a_page_of_settings_opens_from_its_button_and_escape_goes_back_to_that_button(self):
        # Settings, then Down to the page buttons under the effects volume: Controls opens its page.
        # Escape closes the page alone (the settings stay), with the focus on Controls again, so
        # Enter opens the page once more; two more Escapes close the settings and nothing else.
        frames, t = [press(5, "Down"), press(8, "Down"), press(11, "Down"), press(14, "Enter")], 24
        for _ in range(7):
            frames.append(press(t, "Down"))
            t += 6
        # Down lands on whichever page button is nearest; Left twice reaches Controls, the first.
        for _ in range(2):
            frames.append(press(t, "Left"))
            t += 6
        marks = {}
        for step in ["Enter", "Escape", "Enter", "Escape", "Escape"]:
            frames.append(press(t, step))
            marks[t + 5] = step
            t += 10
        steps = []
        for at in sorted(marks):
            script = self.path("page.json")
            with open(script, "w") as f:
                json.dump({"frames": [fr for fr in frames if fr["at"] < at] + [{"from": at - 1, "to": at, "hold": []}]}, f)
            dump = self.path("page-dump.json")
            r = run("--headless", "--scene", "0", "--input", script, "--dump-state", dump, data_dir=self.data)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(dump, encoding="utf-8") as f:
                active = {o["path"]: o["active"] for o in json.load(f)["objects"]}
            steps.append((marks[at], active["Canvas/Settings/Panel"], active["Canvas/Settings/Panel/Controls"],
                          active["Canvas/Settings/Panel/Title"], active["Canvas/NewGame"]))
        self.assertEqual(steps, [("Enter", True, True, False, False), ("Escape", True, False, True, False),
                                 ("Enter", True, True, False, False), ("Escape", True, False, True, False),
                                 ("Escape", False, False, False, True)])

    def test_validate_reports_a_label_whose_key_is_missing(self):
        scene = self.path("bad_label.json")
        with open(scene, "w") as f:
            json.dump({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Label", "components": [
                    {"type": "Text", "text": ""},
                    {"type": "LabelStringLocalization", "localization": "localization/strings.json",
                     "keyLocalization": "menu.no_such_key"}]}]}]}, f, indent=1)
        r = run("--validate", scene, data_dir=self.data)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("\"menu.no_such_key\" is not a key of localization/strings.json", r.stdout)
        self.assertIn("Canvas/Label", r.stdout)


if __name__ == "__main__":
    unittest.main()
