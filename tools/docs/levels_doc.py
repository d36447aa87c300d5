#!/usr/bin/env python3
"""Keeps the component reference at the end of docs/levels.md as the game's field tables say.

    tools/docs/levels_doc.py build/flatshot           # rewrites the part after the marker line
    tools/docs/levels_doc.py build/flatshot --check   # exit 1 when the part is out of date

The part is what `flatshot --doc-fields` prints; everything above the marker is written by hand.
"""
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOC = os.path.join(ROOT, "docs", "levels.md")
MARKER = "<!-- Everything below is printed by `flatshot --doc-fields`: run tools/docs/levels_doc.py, do not edit. -->"


def generated(game):
    r = subprocess.run([game, "--doc-fields"], capture_output=True, text=True, check=True)
    return r.stdout


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    if MARKER not in text:
        print(f"{DOC}: the marker line is missing:\n{MARKER}", file=sys.stderr)
        return 1
    head = text[: text.index(MARKER) + len(MARKER)]
    wanted = head + "\n\n" + generated(argv[1])
    if "--check" in argv[2:]:
        if wanted != text:
            print(f"{DOC} lists other components or fields than the game has; "
                  f"run: tools/docs/levels_doc.py {argv[1]}", file=sys.stderr)
            return 1
        return 0
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
