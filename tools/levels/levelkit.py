"""Small helpers for the level scripts in this folder (level3.py, level4.py): placing by cell, map
legend entries, templates, enemies, switches, doors, the exit and the scene file.

A level script carves its map into a character grid (one symbol per 2 m cell, row 0 the north
edge, columns running east), places objects by cell, and writes the scene file and its parts
under content/scenes/. The written JSON is committed; run the script again after changing it.

Cell (c, r) has its centre at x = 2c + 1, z = -(2r + 1). Fractions place things inside a cell:
at(c, r) is the cell's north-west corner plus (c, r) cells, so at(3.5, 2.5) is the centre of
cell (3, 2).
"""
import json
import os

CELL = 2.0
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCENES = os.path.join(ROOT, "content", "scenes")
TEX = "art/textures/"


def floor(sym, tex, ceil_tex="ceiling_rock", height=0.0, ceiling=4.0, open_sky=False):
    """A legend entry for floor cells: textures by name, heights in metres."""
    c = {"symbol": sym, "kind": "floor", "floorHeight": height, "ceilingHeight": ceiling,
         "floor": TEX + tex + ".png", "ceiling": TEX + ceil_tex + ".png"}
    if open_sky:
        c["hasCeiling"] = False
    return c


def wall(sym, tex):
    """A legend entry for wall cells."""
    return {"symbol": sym, "kind": "wall", "wall": TEX + tex + ".png"}


def wp(*names):
    """Paths of waypoints under the level's "Waypoints" object."""
    return [f"Waypoints/{n}" for n in names]


def at(c, r, y=0.0):
    """World position of the point c cells east and r cells south of the map's north-west corner."""
    return [round(c * CELL, 3), round(y, 3), round(-r * CELL, 3)]


def mid(c, r, y=0.0):
    """Centre of cell (c, r)."""
    return at(c + 0.5, r + 0.5, y)


class Grid:
    def __init__(self, cols, rows, fill="#"):
        self.cols, self.rows = cols, rows
        self.cells = [[fill] * cols for _ in range(rows)]

    def carve(self, c0, r0, c1, r1, sym):
        """Fills the cells from (c0, r0) to (c1, r1), both included."""
        for r in range(min(r0, r1), max(r0, r1) + 1):
            for c in range(min(c0, c1), max(c0, c1) + 1):
                assert 0 <= r < self.rows and 0 <= c < self.cols, (c, r)
                self.cells[r][c] = sym

    def get(self, c, r):
        return self.cells[r][c]

    def lines(self):
        return ["".join(row) for row in self.cells]


def template(path, name, pos, yaw=None, set_=None, components=None, children=None):
    o = {"template": path, "name": name, "position": pos}
    if yaw is not None:
        o["rotation"] = [0, yaw, 0]
    if set_:
        o["set"] = set_
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def hard_only():
    return {"type": "SkillFilter", "skills": ["hard"]}


def light(name, pos, color, intensity, rng):
    return {"name": name, "position": pos,
            "components": [{"type": "Light", "color": color, "intensity": intensity, "range": rng}]}


def point(name, pos):
    return {"name": name, "position": pos}


def enemy(kind, name, pos, yaw=None, waypoints=None, hard=False, **states):
    s = dict(states)
    if waypoints:
        s["waypoints"] = waypoints
    return template(f"templates/enemies/{kind}.json", name, pos, yaw, {"EnemyStates": s} if s else None,
                    [hard_only()] if hard else None)


def secret(name, pos, size):
    return {"name": name, "layer": "Trigger", "position": pos,
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": size},
                           {"type": "SecretScript"}]}


def brush(name, center, size, texture, top=None, layer="Level"):
    b = {"type": "Brush", "center": center, "size": size, "texture": texture}
    if top:
        b["top"] = top
    return {"name": name, "layer": layer, "components": [b]}


def switch(path, name, pos, yaw, on_calls, off_calls):
    """A wall switch whose On/Off pictures follow it; `on_calls`/`off_calls` are extra event calls."""
    def show(on):
        return [{"target": f"{path}/On", "method": "SetActive", "arg": on},
                {"target": f"{path}/Off", "method": "SetActive", "arg": not on}]
    return template("templates/level/switch.json", name, pos, yaw,
                    {"SwitchScript": {"TurnOn": show(True) + on_calls, "TurnOff": show(False) + off_calls}})


def door_calls(path, open_):
    return [{"target": path, "method": "OpenDoor" if open_ else "CloseDoor"}]


def exit_object(pos, yaw, size, sign_offset, sign_yaw=0):
    """The walk-in way out: a trigger box with the pad, a green glow and the EXIT sign."""
    return {
        "name": "Exit", "layer": "Trigger", "position": pos, "rotation": [0, yaw, 0],
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [size[0], 2, size[1]]},
            {"type": "AudioSource"},
            {"type": "LevelExit", "exitSound": "sound/level_complete.wav",
             "onExit": [{"target": "GameManager", "component": "LevelManager", "method": "GenerateEndStats"}]},
        ],
        "children": [
            {"name": "Pad", "components": [{"type": "Brush", "center": [0, 0.01, 0],
                                            "size": [size[0] - 0.2, 0.02, size[1] - 0.2],
                                            "texture": "art/textures/elevator.png", "solid": False}]},
            light("Glow", [0, 2.2, 0], [0.4, 1, 0.5], 1.4, 6),
            {"name": "Sign", "position": sign_offset, "rotation": [0, sign_yaw, 0],
             "components": [{"type": "SpriteRenderer", "sprite": "art/sprites/props/exit_sign.png",
                             "material": "templates/props/materials/exit_sign.json"}]},
        ],
    }


def write(name, data):
    path = os.path.join(SCENES, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


def scene(settings, grid, legend, lights, game_manager_set, player_pos, player_yaw, parts, extra):
    """The scene file: the map, its lights, music, game manager, player, save manager, the parts."""
    objects = [
        {"name": "Map", "layer": "Level",
         "components": [{"type": "MapGrid", "cellSize": CELL, "rows": grid.lines(), "legend": legend}]},
        {"name": "Lights", "children": lights},
        {"template": "templates/music_player.json"},
        {"template": "templates/game_manager.json", "set": game_manager_set},
        {"template": "templates/player.json", "position": player_pos, "rotation": [0, player_yaw, 0]},
        {"name": "SaveManager", "components": [{"type": "TinySaveManager"}]},
    ]
    objects += [{"include": f"scenes/parts/{p}"} for p in parts]
    objects += extra
    return {"settings": settings, "objects": objects}
