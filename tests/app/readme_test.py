#!/usr/bin/env python3
"""The README's examples are real: every JSON example in it is checked by the game itself."""
import json
import os
import re
import tempfile
import unittest

from cli_test import run

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def examples():
    """Every indented code block of README.md that is JSON, with its line number."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, current, start = [], [], 0
    for number, line in enumerate(lines + [""], 1):
        if re.match(r"^( {4,}|\t)\S", line) or (current and line.strip() and line.startswith("    ")):
            if not current:
                start = number
            current.append(line)
            continue
        if current and not line.strip():
            current.append(line)
            continue
        text = "\n".join(current).strip()
        if text.startswith("{"):
            try:
                blocks.append((start, json.loads(text)))
            except json.JSONDecodeError as e:
                blocks.append((start, e))
        current = []
    return blocks


class ReadmeExamples(unittest.TestCase):
    def assertTranslationIsInTheTable(self, line, row):
        real = translation_rows().get(row["key"])
        self.assertIsNotNone(real, f"README.md:{line}: no row {row['key']} in the translation table")
        self.assertEqual(row["englishText"], real["englishText"], f"README.md:{line}")
        for language, text in row["stringList"].items():
            self.assertEqual(text, real["stringList"].get(language), f"README.md:{line}: {language}")

    def test_there_are_examples_of_each_kind(self):
        kinds = {kind_of(value) for _, value in examples()}
        self.assertTrue({"input", "scene", "object"} <= kinds, kinds)

    def test_every_json_example_parses_and_the_game_accepts_it(self):
        with tempfile.TemporaryDirectory() as tmp:
            for line, value in examples():
                with self.subTest(line=line):
                    self.assertNotIsInstance(value, Exception, f"README.md:{line}: not JSON: {value}")
                    kind = kind_of(value)
                    path = os.path.join(tmp, f"example_{line}.json")
                    if kind == "translation":
                        self.assertTranslationIsInTheTable(line, value)
                        continue
                    if kind == "object":
                        value = {"objects": [value]}
                    with open(path, "w", encoding="utf-8") as f:
                        json.dump(value, f)
                    if kind == "input":
                        r = run("--scene", "1", "--headless", "--frames", "70", "--input", path, data_dir=tmp)
                    else:
                        r = run("--validate", path, data_dir=tmp)
                    self.assertEqual(r.returncode, 0, f"README.md:{line}: {r.stdout}{r.stderr}")


def translation_rows():
    with open(os.path.join(ROOT, "content", "localization", "strings.json"), encoding="utf-8") as f:
        return {row["key"]: row for row in json.load(f)["wordList"]}


def kind_of(value):
    if isinstance(value, dict) and "englishText" in value:
        return "translation"
    if isinstance(value, dict) and "frames" in value:
        return "input"
    if isinstance(value, dict) and "objects" in value:
        return "scene"
    return "object"


if __name__ == "__main__":
    unittest.main()
