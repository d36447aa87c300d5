#!/usr/bin/python3
"""Lays out the page's data package in OUT: content/ as the game reads it, with every WAV sound
encoded as Ogg Vorbis (about a tenth of the size; the game decodes both) and the level files
pointing at the .ogg files. Level tests stay out.

    stage_data.py CONTENT_DIR OUT_DIR
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys


def main():
    content, out = sys.argv[1], sys.argv[2]
    staged = os.path.join(out, "content")
    if os.path.exists(staged):
        shutil.rmtree(staged)
    shutil.copytree(content, staged, ignore=shutil.ignore_patterns("tests"))

    wavs = []
    for folder, _, files in os.walk(staged):
        wavs += [os.path.join(folder, f) for f in files if f.endswith(".wav")]

    def encode(wav):
        subprocess.run(["oggenc", "-Q", "-q", "3", wav, "-o", wav[:-4] + ".ogg"], check=True)
        os.remove(wav)

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        list(pool.map(encode, wavs))

    # "sound/pistol.wav" -> "sound/pistol.ogg" wherever a level or template names a converted file.
    converted = {os.path.relpath(w, staged).replace(os.sep, "/") for w in wavs}
    pattern = re.compile(r'"([^"]+)\.wav"')
    for folder, _, files in os.walk(staged):
        for f in files:
            if not f.endswith(".json"):
                continue
            path = os.path.join(folder, f)
            with open(path, encoding="utf-8") as fh:
                text = fh.read()
            new = pattern.sub(lambda m: f'"{m.group(1)}.ogg"' if m.group(1) + ".wav" in converted else m.group(0),
                              text)
            if new != text:
                with open(path, "w", encoding="utf-8") as fh:
                    fh.write(new)
    print(f"data: {len(wavs)} sounds encoded as Ogg Vorbis")


if __name__ == "__main__":
    main()
