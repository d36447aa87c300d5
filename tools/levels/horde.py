#!/usr/bin/env python3
"""Writes content/scenes/horde.json: the "Horde" stress level.

A maze of 25 x 25 rooms (8 m square, walls 2 m thick, doorways 4 m wide) under an avenue that
runs the whole width of the level along its north side. Every room holds 16 guards of the four
kinds standing at their posts, 10,000 in all; the rooms along the avenue open onto it. The
player starts at the avenue's west end facing east.

The maze is the same on every run (seeded). Run from the repository root:
    tools/levels/horde.py
"""
import json
import os
import random

ROOMS = 25          # rooms per side
ROOM_CELLS = 4      # cells per room side
CELL = 2.0          # metres per cell
AVENUE_ROWS = 2     # cell rows of the avenue
KINDS = [           # (template, name, share of the guards in 20ths)
    ("templates/enemies/brute.json", "Brute", 11),
    ("templates/enemies/caster.json", "Caster", 4),
    ("templates/enemies/warlock.json", "Warlock", 3),
    ("templates/enemies/juggernaut.json", "Juggernaut", 2),
]

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "content", "scenes", "horde.json")


def carve(rng):
    """A perfect maze over the rooms: the set of open walls between neighbouring rooms."""
    seen = {(0, 0)}
    stack = [(0, 0)]
    open_walls = set()
    while stack:
        r, c = stack[-1]
        ways = [(r + dr, c + dc) for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1))
                if 0 <= r + dr < ROOMS and 0 <= c + dc < ROOMS and (r + dr, c + dc) not in seen]
        if not ways:
            stack.pop()
            continue
        n = rng.choice(ways)
        seen.add(n)
        open_walls.add(frozenset(((r, c), n)))
        stack.append(n)
    # A few more openings, so that a maze of guards has more than one way to the player.
    for _ in range(ROOMS * ROOMS // 6):
        r, c = rng.randrange(ROOMS), rng.randrange(ROOMS)
        dr, dc = rng.choice(((1, 0), (0, 1)))
        if r + dr < ROOMS and c + dc < ROOMS:
            open_walls.add(frozenset(((r, c), (r + dr, c + dc))))
    return open_walls


def grid(open_walls):
    step = ROOM_CELLS + 1
    width = ROOMS * step + 1
    top = 1 + AVENUE_ROWS  # the wall row between the avenue and the maze
    height = top + ROOMS * step + 1
    g = [["#"] * width for _ in range(height)]
    for row in range(1, 1 + AVENUE_ROWS):
        for col in range(1, width - 1):
            g[row][col] = ","
    mid = ROOM_CELLS // 2  # doorways are the two middle cells of a wall
    for r in range(ROOMS):
        for c in range(ROOMS):
            r0, c0 = top + 1 + r * step, 1 + c * step
            for i in range(ROOM_CELLS):
                for j in range(ROOM_CELLS):
                    g[r0 + i][c0 + j] = "."
            if frozenset(((r, c), (r, c + 1))) in open_walls:
                for i in (mid - 1, mid):
                    g[r0 + i][c0 + ROOM_CELLS] = "."
            if frozenset(((r, c), (r + 1, c))) in open_walls:
                for j in (mid - 1, mid):
                    g[r0 + ROOM_CELLS][c0 + j] = "."
            if r == 0:
                for j in (mid - 1, mid):
                    g[top][c0 + j] = ","
    return ["".join(row) for row in g], top


def centre(row, col):
    return [round(col * CELL + CELL / 2, 3), 0, round(-(row * CELL + CELL / 2), 3)]


def main():
    rng = random.Random(22)
    rows, top = grid(carve(rng))
    step = ROOM_CELLS + 1
    kinds = [k for k in KINDS for _ in range(k[2])]
    rooms = []
    for r in range(ROOMS):
        for c in range(ROOMS):
            r0, c0 = top + 1 + r * step, 1 + c * step
            name = f"R{r}_{c}"
            posts, guards = [], []
            for i in range(ROOM_CELLS):
                for j in range(ROOM_CELLS):
                    n = i * ROOM_CELLS + j
                    at = centre(r0 + i, c0 + j)
                    # A little off the cell centres, so that the crowd does not stand in lines.
                    at[0] = round(at[0] + rng.uniform(-0.2, 0.2), 3)
                    at[2] = round(at[2] + rng.uniform(-0.2, 0.2), 3)
                    template, kind, _ = kinds[rng.randrange(len(kinds))]
                    posts.append({"name": f"P{n}", "position": at})
                    guards.append({"template": template, "name": f"{kind} {name} {n}", "position": at,
                                   "rotation": [0, rng.randrange(0, 360, 15), 0],
                                   "set": {"EnemyStates": {"waypoints": [f"Posts/{name}/P{n}"]}}})
            rooms.append(({"name": name, "children": posts}, {"name": name, "children": guards}))
    lights = []
    for k, col in enumerate(range(4, len(rows[0]) - 2, 12)):
        lights.append({"name": f"Avenue {k}", "position": [col * CELL, 3.2, -(1 + AVENUE_ROWS / 2) * CELL],
                       "components": [{"type": "Light", "color": [1.0, 0.8, 0.55], "intensity": 1.3,
                                       "range": 14}]})
    scene = {
        # The background is the fog's colour, so the renderer may leave out all that lies past
        # the fog's end (there it would show as the fog's colour against the background).
        "settings": {"ambient": [0.3, 0.28, 0.3], "background": [0.03, 0.03, 0.04],
                     "fog": {"color": [0.03, 0.03, 0.04], "start": 14, "end": 45}},
        "objects": [
            {"name": "Map", "layer": "Level", "components": [{
                "type": "MapGrid", "cellSize": CELL, "rows": rows,
                "legend": [
                    {"symbol": "#", "kind": "wall", "wall": "art/textures/wall_stone.png"},
                    {"symbol": ".", "kind": "floor", "floor": "art/textures/floor_dirt.png",
                     "ceiling": "art/textures/ceiling_rock.png"},
                    {"symbol": ",", "kind": "floor", "floor": "art/textures/floor_metal.png",
                     "ceiling": "art/textures/ceiling_light.png"}]}]},
            {"name": "Lights", "children": lights},
            {"template": "templates/game_manager.json",
             "set": {"GameManager": {"touchPanel": "Player/Canvas/TouchPanel"}}},
            {"template": "templates/player.json", "position": centre(1.5, 1), "rotation": [0, 90, 0]},
            {"name": "SaveManager", "components": [{"type": "TinySaveManager"}]},
            {"name": "Posts", "children": [p for p, _ in rooms]},
            {"name": "Horde", "children": [g for _, g in rooms]},
        ],
    }
    with open(OUT, "w") as f:
        json.dump(scene, f, separators=(",", ":"))
        f.write("\n")
    print(f"{OUT}: {len(rows[0])} x {len(rows)} cells, {ROOMS * ROOMS * ROOM_CELLS ** 2} guards")


if __name__ == "__main__":
    main()
