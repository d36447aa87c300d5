#!/usr/bin/env python3
"""Writes level 2, "Pumping Station": content/scenes/level2.json and its parts
content/scenes/parts/level2_{objects,enemies,pickups}.json.

A flooded tech base. The player starts in the intake (south-west), crosses the acid channel on
its walkways or bridges, rides the lift of the pump hall (east) to its balcony for the red key,
opens the red door into the control wing (north), climbs its steps to the first pump switch and
finds the blue key, opens the blue door into the coolant hall (north-west) and throws the second
pump switch there. Each switch opens one of the two gates of the airlock south of the coolant
hall; the exit is behind them. A switch in the control wing opens a shortcut back down to the
channel. Secrets: a nook off the balcony, and a dry alcove at the channel's west end that is
reached through the acid.

The map is drawn in cells of 2 m: cell (row r, column c) spans x 2c..2c+2 and z -2r-2..-2r;
`cell(r, c)` gives its centre. Run from the repository root after a change:
    tools/levels/level2.py
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCENES = os.path.join(ROOT, "content", "scenes")
PARTS = "scenes/parts/level2_"

ROWS, COLS = 44, 53
CELL = 2.0

TEX = "art/textures/"
LEGEND = [
    {"symbol": "M", "kind": "wall", "wall": TEX + "wall_metal.png"},
    {"symbol": "T", "kind": "wall", "wall": TEX + "wall_tech.png"},
    {"symbol": "C", "kind": "wall", "wall": TEX + "wall_concrete.png"},
    {"symbol": "R", "kind": "wall", "wall": TEX + "trim_metal.png"},
    # Walkways and corridors: metal floor, tiled ceiling.
    {"symbol": ".", "kind": "floor", "floor": TEX + "floor_metal.png", "ceiling": TEX + "ceiling_tiles.png"},
    # Control rooms: tiles under light panels.
    {"symbol": ",", "kind": "floor", "floor": TEX + "floor_tiles.png", "ceiling": TEX + "ceiling_light.png"},
    # The acid channel and the coolant pools: a sunken bed under a high vault.
    {"symbol": "~", "kind": "floor", "floorHeight": -0.4, "floor": TEX + "floor_dirt.png",
     "ceiling": TEX + "ceiling_rock.png", "ceilingHeight": 6},
    # Walkways beside the acid, under the same vault.
    {"symbol": "_", "kind": "floor", "floor": TEX + "floor_metal.png", "ceiling": TEX + "ceiling_rock.png",
     "ceilingHeight": 6},
    # The pump hall: seven metres high; its balcony and the lift shaft.
    {"symbol": "h", "kind": "floor", "floor": TEX + "floor_metal.png", "ceiling": TEX + "ceiling_light.png",
     "ceilingHeight": 7},
    {"symbol": "b", "kind": "floor", "floorHeight": 2.5, "floor": TEX + "floor_metal.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 7},
    {"symbol": "L", "kind": "floor", "floor": TEX + "elevator.png", "ceiling": TEX + "ceiling_light.png",
     "ceilingHeight": 7},
    # The control wing's mezzanine and the steps up to it.
    {"symbol": "m", "kind": "floor", "floorHeight": 1.5, "floor": TEX + "floor_metal.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 5},
    {"symbol": "1", "kind": "floor", "floorHeight": 0.3, "floor": TEX + "trim_step.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 5},
    {"symbol": "2", "kind": "floor", "floorHeight": 0.6, "floor": TEX + "trim_step.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 5},
    {"symbol": "3", "kind": "floor", "floorHeight": 0.9, "floor": TEX + "trim_step.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 5},
    {"symbol": "4", "kind": "floor", "floorHeight": 1.2, "floor": TEX + "trim_step.png",
     "ceiling": TEX + "ceiling_light.png", "ceilingHeight": 5},
    # The secret alcove beside the channel: dry, at the channel bed's height.
    {"symbol": "d", "kind": "floor", "floorHeight": -0.4, "floor": TEX + "floor_tiles.png",
     "ceiling": TEX + "ceiling_tiles.png", "ceilingHeight": 3},
    # The exit room.
    {"symbol": "x", "kind": "floor", "floor": TEX + "floor_tiles.png", "ceiling": TEX + "ceiling_light.png"},
]

BALCONY_Y = 2.5
MEZZANINE_Y = 1.5
CHANNEL_Y = -0.4


def cell(r, c, y=0.0):
    """Centre of a cell at height y."""
    return [2 * c + 1.0, y, -(2 * r + 1.0)]


class Grid:
    def __init__(self):
        self.g = [[" "] * COLS for _ in range(ROWS)]

    def fill(self, r0, c0, r1, c1, s):
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                self.g[r][c] = s

    def room(self, r0, c0, r1, c1, floor, wall):
        """A room with the given inner cells, walled where nothing is built yet."""
        for r in range(r0 - 1, r1 + 2):
            for c in range(c0 - 1, c1 + 2):
                if self.g[r][c] == " ":
                    self.g[r][c] = wall
        self.fill(r0, c0, r1, c1, floor)

    def rows(self):
        return ["".join(row).rstrip() for row in self.g]


def build_map():
    m = Grid()
    # Intake (start), south-west.
    m.room(34, 1, 42, 10, ".", "M")
    # The acid channel: north walkway, the bed, the south walkway; two bridges.
    m.room(28, 13, 37, 34, "_", "T")
    m.fill(30, 13, 33, 34, "~")
    m.fill(30, 19, 33, 20, "_")
    m.fill(30, 28, 33, 29, "_")
    # Intake to channel.
    m.fill(35, 11, 36, 12, ".")
    # The secret alcove off the channel's west end (through the acid).
    m.room(31, 11, 32, 12, "d", "C")
    # Pump hall (east) with its balcony along the east and north walls and the lift.
    m.room(10, 37, 37, 48, "h", "M")
    m.fill(10, 45, 30, 48, "b")
    m.fill(10, 37, 12, 44, "b")
    m.fill(31, 47, 31, 47, "L")
    # Channel to pump hall.
    m.fill(35, 35, 36, 36, "_")
    # Secret nook off the balcony.
    m.room(20, 49, 21, 50, "b", "R")
    # Control wing (north), mezzanine along its north wall, steps down in the middle.
    m.room(4, 18, 20, 33, ",", "T")
    m.fill(4, 18, 8, 33, "m")
    for i, s in enumerate("4321"):
        m.fill(9 + i, 24, 9 + i, 27, s)
    # Red door passage: pump hall to the control wing.
    m.fill(16, 34, 16, 36, ".")
    # Shortcut from the control wing down to the channel's north walkway.
    m.room(21, 25, 27, 25, ".", "T")
    # Coolant hall (north-west) with two sunken pools.
    m.room(4, 1, 26, 14, "_", "M")
    m.fill(8, 4, 11, 11, "~")
    m.fill(17, 4, 20, 11, "~")
    # Blue door passage: control wing to the coolant hall.
    m.fill(14, 15, 14, 17, ".")
    # Airlock (two gates) and the exit room.
    m.room(29, 3, 31, 9, "x", "R")
    m.fill(27, 6, 28, 6, "x")
    # Plain concrete behind the switches on tech walls, so they stand out.
    m.fill(3, 30, 3, 30, "C")
    m.fill(21, 23, 21, 23, "C")
    return m


def obj(name, pos=None, **kw):
    o = {"name": name}
    if pos is not None:
        o["position"] = [round(v, 3) for v in pos]
    o.update(kw)
    return o


def tmpl(template, name, pos, **kw):
    o = {"template": template, "name": name, "position": [round(v, 3) for v in pos]}
    o.update(kw)
    return o


def light(name, pos, color, intensity, rng):
    return obj(name, pos, components=[{"type": "Light", "color": color, "intensity": intensity, "range": rng}])


BLUE = [0.45, 0.7, 1.0]
GREEN = [0.45, 1.0, 0.6]
PALE = [0.8, 0.9, 1.0]


def lights():
    ls = [
        light("Intake 1", cell(36, 4, 3.2), BLUE, 1.3, 12),
        light("Intake 2", cell(40, 8, 3.2), BLUE, 1.2, 12),
        light("Channel West", cell(30, 16, 4.5), GREEN, 1.5, 14),
        light("Channel Mid", cell(31, 24, 4.5), GREEN, 1.5, 14),
        light("Channel East", cell(30, 32, 4.5), GREEN, 1.5, 14),
        light("Hall South", cell(33, 41, 5.5), BLUE, 1.6, 16),
        light("Hall Mid", cell(23, 41, 5.5), BLUE, 1.6, 16),
        light("Hall North", cell(13, 41, 5.5), PALE, 1.4, 16),
        light("Balcony", cell(20, 47, 5), PALE, 1.1, 10),
        light("Control West", cell(14, 21, 3.8), PALE, 1.3, 13),
        light("Control East", cell(16, 30, 3.8), PALE, 1.3, 13),
        light("Mezzanine", cell(6, 26, 4.2), BLUE, 1.2, 14),
        light("Coolant North", cell(9, 7, 4.5), GREEN, 1.5, 15),
        light("Coolant South", cell(20, 7, 4.5), GREEN, 1.5, 15),
        light("Coolant Door", cell(14, 12, 3.5), BLUE, 1.0, 9),
        light("Shortcut", cell(24, 25, 3.2), BLUE, 0.9, 8),
        light("Alcove", cell(31, 11, 2.2), [1.0, 0.85, 0.4], 0.9, 6),
        # A glow over each switch, so it stands out from the tech panels around it.
        light("Switch A Glow", [61, MEZZANINE_Y + 2.6, -9.2], [0.7, 1.0, 0.8], 1.2, 5),
        light("Switch B Glow", [3.2, 2.6, -29], [0.7, 1.0, 0.8], 1.2, 5),
        light("Shortcut Switch Glow", [47, 2.6, -40.8], [0.7, 1.0, 0.8], 1.2, 5),
    ]
    return {"name": "Lights", "children": ls}


def switch(name, pos, yaw, turn_on, turn_off):
    me = "Level Objects/" + name
    on = [{"target": me + "/On", "method": "SetActive", "arg": True},
          {"target": me + "/Off", "method": "SetActive", "arg": False}] + turn_on
    off = [{"target": me + "/On", "method": "SetActive", "arg": False},
           {"target": me + "/Off", "method": "SetActive", "arg": True}] + turn_off
    return tmpl("templates/level/switch.json", name, pos, rotation=[0, yaw, 0],
                set={"SwitchScript": {"TurnOn": on, "TurnOff": off}})


def door_calls(door):
    return ([{"target": "Level Objects/" + door, "method": "OpenDoor"}],
            [{"target": "Level Objects/" + door, "method": "CloseDoor"}])


def objects_part():
    o = []
    # Key doors. A door spans x; yaw 90 turns it across a corridor that runs east-west.
    o.append(tmpl("templates/level/door_red.json", "Red Door", cell(16, 35), rotation=[0, 90, 0]))
    o.append(tmpl("templates/level/door_blue.json", "Blue Door", cell(14, 16), rotation=[0, 90, 0]))
    # The airlock: each gate opens from its own pump switch.
    none = {"DoorScript": {"trigger": "None"}}
    o.append(tmpl("templates/level/door.json", "Airlock Gate A", cell(27, 6), set=none))
    o.append(tmpl("templates/level/door.json", "Airlock Gate B", cell(28, 6), set=none))
    o.append(tmpl("templates/level/door.json", "Shortcut Door", cell(24, 25), set=none))
    # Switch A on the mezzanine's north wall (its face at z = -8), facing south.
    on, off = door_calls("Airlock Gate A")
    o.append(switch("Pump Switch A", [61, MEZZANINE_Y + 1.4, -8.08], 0, on, off))
    # Switch B on the coolant hall's west wall (its face at x = 2), facing east.
    on, off = door_calls("Airlock Gate B")
    o.append(switch("Pump Switch B", [2.08, 1.4, -29], 90, on, off))
    # The shortcut's switch on the control wing's south wall (face at z = -42), beside the door.
    on, off = door_calls("Shortcut Door")
    o.append(switch("Shortcut Switch", [47, 1.4, -41.92], 0, on, off))
    # The pump hall's lift up to the balcony.
    o.append(tmpl("templates/level/lift.json", "Hall Lift", cell(31, 47)))
    # Acid: the channel's bed (not the bridges), the coolant pools.
    n = 0
    for r in range(30, 34):
        for c in range(13, 35):
            if c in (19, 20, 28, 29):
                continue
            n += 1
            o.append(tmpl("templates/level/hazard_acid.json", f"Channel Acid {n}", cell(r, c, CHANNEL_Y)))
    n = 0
    for r0 in (8, 17):
        for r in range(r0, r0 + 4):
            for c in range(4, 12):
                n += 1
                o.append(tmpl("templates/level/hazard_acid.json", f"Pool Acid {n}", cell(r, c, CHANNEL_Y)))
    # Warning lamps: pulsing by the acid, the lift and the airlock; steady ones elsewhere.
    o += [
        tmpl("templates/level/light_pulse.json", "Channel Lamp 1", [26.6, 0, -56.8]),
        tmpl("templates/level/light_pulse.json", "Channel Lamp 2", [42.6, 0, -56.8]),
        tmpl("templates/level/light_pulse.json", "Lift Lamp", [92.6, 0, -64.6]),
        tmpl("templates/level/light_pulse.json", "Airlock Lamp 1", [10.6, 0, -52.6]),
        tmpl("templates/level/light_pulse.json", "Airlock Lamp 2", [16.4, 0, -52.6]),
        tmpl("templates/level/light_steady.json", "Intake Lamp", [19.4, 0, -68.6]),
        tmpl("templates/level/light_steady.json", "Control Lamp", [37, 0, -40.5]),
        tmpl("templates/level/light_steady.json", "Mezzanine Lamp", [37, MEZZANINE_Y, -8.6]),
        tmpl("templates/level/light_steady.json", "Balcony Lamp", [96.4, BALCONY_Y, -21]),
        tmpl("templates/level/light_steady.json", "Exit Room Lamp", [18.5, 0, -59.5]),
    ]
    return {"objects": [{"name": "Level Objects", "children": o}]}


def waypoints():
    pts = {
        # Channel
        "CN1": cell(28, 14), "CN2": cell(28, 33), "CS1": cell(36, 15), "CS2": cell(36, 33),
        # Pump hall floor and balcony
        "H1": cell(14, 39), "H2": cell(34, 39), "H3": cell(34, 43), "H4": cell(14, 43),
        "B1": cell(11, 38, BALCONY_Y), "B2": cell(11, 47, BALCONY_Y), "B3": cell(28, 46, BALCONY_Y),
        # Control wing
        "K1": cell(14, 19), "K2": cell(19, 32), "K3": cell(13, 32), "K4": cell(19, 20),
        "Z1": cell(5, 19, MEZZANINE_Y), "Z2": cell(5, 32, MEZZANINE_Y),
        # Coolant hall
        "P1": cell(5, 2), "P2": cell(5, 13), "P3": cell(14, 13), "P4": cell(25, 13), "P5": cell(25, 2),
        "P6": cell(14, 2),
    }
    return {"name": "Waypoints", "children": [obj(k, v) for k, v in pts.items()]}


def enemy(kind, name, pos, yaw=0, route=(), hard=False, **states):
    e = tmpl(f"templates/enemies/{kind}.json", name, pos, rotation=[0, yaw, 0])
    s = dict(states)
    if route:
        s["waypoints"] = ["Waypoints/" + w for w in route]
    if s:
        e["set"] = {"EnemyStates": s}
    if hard:
        e["components"] = [{"type": "SkillFilter", "skills": ["hard"]}]
    return e


def enemies_part():
    e = [
        # The channel: casters by the barrels on the north walkway, a brute on the south one.
        enemy("caster", "Channel Caster 1", cell(28, 22), 180),
        enemy("caster", "Channel Caster 2", cell(29, 25), 200),
        enemy("brute", "Channel Brute", cell(36, 33), 270, ("CS2", "CS1")),
        enemy("warlock", "Channel Warlock", cell(28, 33), 240, ("CN2", "CN1")),
        enemy("brute", "Channel Brute (hard)", cell(28, 15), 90, ("CN1", "CN2"), hard=True),
        # The pump hall: brutes on the floor, a caster and a warlock on the balcony.
        enemy("brute", "Hall Brute 1", cell(14, 39), 180, ("H1", "H2", "H3", "H4")),
        enemy("brute", "Hall Brute 2", cell(34, 43), 0, ("H3", "H4", "H1", "H2")),
        enemy("caster", "Balcony Caster", cell(28, 46, BALCONY_Y), 0, ("B3", "B2")),
        enemy("warlock", "Balcony Warlock", cell(11, 42, BALCONY_Y), 90, ("B1", "B2")),
        enemy("caster", "Hall Caster (hard)", cell(22, 40), 90, hard=True),
        # The control wing.
        enemy("caster", "Mezzanine Caster 1", cell(5, 20, MEZZANINE_Y), 90, ("Z1", "Z2")),
        enemy("caster", "Mezzanine Caster 2", cell(6, 31, MEZZANINE_Y), 270),
        enemy("brute", "Control Brute", cell(19, 32), 270, ("K2", "K4", "K1", "K3")),
        enemy("warlock", "Control Warlock", cell(16, 20), 90),
        # The coolant hall: the juggernaut guards the switch, brutes by the barrels.
        enemy("juggernaut", "Coolant Juggernaut", cell(6, 7), 90, ("P1", "P2")),
        enemy("brute", "Coolant Brute 1", cell(24, 3), 0, ("P5", "P4")),
        enemy("brute", "Coolant Brute 2", cell(9, 13), 0, ("P3", "P2", "P1")),
        enemy("warlock", "Coolant Warlock", cell(25, 12), 0, ("P4", "P3")),
        enemy("brute", "Coolant Brute (hard)", cell(14, 12), 270, ("P3", "P6"), hard=True),
    ]
    props = [
        tmpl("templates/props/column_tech.json", "Intake Column 1", cell(35, 6)),
        tmpl("templates/props/column_tech.json", "Intake Column 2", cell(41, 6)),
        tmpl("templates/props/column_tech.json", "Intake Column 3", cell(41, 2)),
        tmpl("templates/props/column_tech.json", "Hall Column 1", cell(18, 41)),
        tmpl("templates/props/column_tech.json", "Hall Column 2", cell(28, 41)),
        tmpl("templates/props/lamp_ceiling.json", "Channel Lamp A", [40, 6, -57]),
        tmpl("templates/props/lamp_ceiling.json", "Channel Lamp B", [57, 6, -57]),
        tmpl("templates/props/lamp_ceiling.json", "Corridor Lamp", [51, 4, -48]),
        tmpl("templates/props/column.json", "Coolant Column 1", cell(12, 9)),
        tmpl("templates/props/skulls.json", "Coolant Skulls", cell(25, 9)),
        tmpl("templates/props/plant.json", "Control Plant", cell(20, 18)),
        tmpl("templates/props/banner.json", "Control Banner", [51, 0, -41.4]),
    ]
    return {"objects": [waypoints(), {"name": "Enemies", "children": e}, {"name": "Props", "children": props}]}


def pickups_part():
    P = "templates/pickups/"
    p = [
        # Intake: a little to start with.
        tmpl(P + "armor.json", "Intake Armour", cell(41, 9)),
        tmpl(P + "ammo_bullets.json", "Intake Bullets", cell(35, 9)),
        # Channel.
        tmpl(P + "ammo_shells.json", "Channel Shells", cell(37, 17)),
        tmpl(P + "health_small.json", "Channel Health 1", cell(37, 24)),
        tmpl(P + "health_small.json", "Channel Health 2", cell(37, 25)),
        tmpl(P + "ammo_clips.json", "Channel Clips", cell(28, 30)),
        # Pump hall.
        tmpl(P + "health_large.json", "Hall Health", cell(36, 38)),
        tmpl(P + "ammo_shells.json", "Hall Shells", cell(20, 38)),
        tmpl(P + "ammo_rockets.json", "Hall Rockets", cell(14, 40)),
        tmpl(P + "key_red.json", "Red Key", cell(11, 38, BALCONY_Y)),
        tmpl(P + "ammo_cells.json", "Balcony Cells", cell(16, 47, BALCONY_Y)),
        # Control wing.
        tmpl(P + "ammo_bullets.json", "Control Bullets", cell(17, 19)),
        tmpl(P + "health_large.json", "Mezzanine Health", cell(5, 28, MEZZANINE_Y)),
        tmpl(P + "ammo_grenades.json", "Mezzanine Grenades", cell(5, 22, MEZZANINE_Y)),
        tmpl(P + "key_blue.json", "Blue Key", cell(19, 30)),
        tmpl(P + "armor.json", "Control Armour", cell(12, 20)),
        # Coolant hall.
        tmpl(P + "health_large.json", "Coolant Health 1", cell(14, 13)),
        tmpl(P + "ammo_shells.json", "Coolant Shells", cell(25, 13)),
        tmpl(P + "ammo_rockets.json", "Coolant Rockets", cell(5, 8)),
        tmpl(P + "health_small.json", "Coolant Health 2", cell(13, 2)),
        tmpl(P + "health_small.json", "Coolant Health 3", cell(15, 2)),
        # Secrets.
        tmpl(P + "armor_god.json", "Nook Armour", cell(20, 50, BALCONY_Y)),
        tmpl(P + "ammo_rockets.json", "Nook Rockets", cell(21, 50, BALCONY_Y)),
        tmpl(P + "health_god.json", "Alcove Health", cell(31, 11, CHANNEL_Y)),
        tmpl(P + "ammo_cells.json", "Alcove Cells", cell(32, 11, CHANNEL_Y)),
    ]
    secrets = [
        obj("Secret Nook", [100, BALCONY_Y + 1, -42], layer="Trigger",
            components=[{"type": "BoxCollider", "isTrigger": True, "size": [3.6, 2, 3.6]}, {"type": "SecretScript"}]),
        obj("Secret Alcove", [24, CHANNEL_Y + 1, -64], layer="Trigger",
            components=[{"type": "BoxCollider", "isTrigger": True, "size": [3.6, 2, 3.6]}, {"type": "SecretScript"}]),
    ]
    B = "templates/weapons/barrel.json"
    barrels = [
        # Beside the casters on the channel's north walkway.
        tmpl(B, "Channel Barrel 1", [44.2, 0, -56.6]),
        tmpl(B, "Channel Barrel 2", [46, 0, -57.4]),
        tmpl(B, "Channel Barrel 3", [52.4, 0, -58.6]),
        # Among the brutes' round in the pump hall.
        tmpl(B, "Hall Barrel 1", [80.5, 0, -47]),
        tmpl(B, "Hall Barrel 2", [82, 0, -48.2]),
        # On the juggernaut's round in the coolant hall, and by the door.
        tmpl(B, "Coolant Barrel 1", [24.6, 0, -13]),
        tmpl(B, "Coolant Barrel 2", [25.8, 0, -31.4]),
        tmpl(B, "Coolant Barrel 3", [4, 0, -33.5]),
    ]
    return {"objects": [{"name": "Pickups", "children": p}, {"name": "Secrets", "children": secrets},
                        {"name": "Barrels", "children": barrels}]}


def scene(grid):
    exit_pos = cell(30, 4)
    exit_pos[0] = 9.0
    return {
        "settings": {
            "ambient": [0.14, 0.2, 0.24],
            "background": [0.01, 0.03, 0.04],
            "fog": {"color": [0.02, 0.06, 0.06], "start": 12, "end": 48},
            "sky": [0.1, 0.16, 0.18],
        },
        "objects": [
            {"name": "Map", "layer": "Level",
             "components": [{"type": "MapGrid", "cellSize": CELL, "rows": grid.rows(), "legend": LEGEND}]},
            lights(),
            {"template": "templates/music_player.json"},
            {"template": "templates/game_manager.json",
             "set": {"GameManager": {"touchPanel": "Player/Canvas/TouchPanel", "Bullet": 50, "Shell": 8,
                                     "Clip": 0, "Grenade": 0, "Rocket": 0, "EnergyCell": 0},
                     "LevelManager": {"SecretRoom": ["Secrets/Secret Nook", "Secrets/Secret Alcove"]}}},
            {"template": "templates/player.json", "position": cell(38, 3), "rotation": [0, 90, 0]},
            {"name": "SaveManager", "components": [{"type": "TinySaveManager"}]},
            {"include": PARTS + "enemies.json"},
            {"include": PARTS + "objects.json"},
            {"include": PARTS + "pickups.json"},
            {"name": "Exit", "layer": "Trigger", "position": exit_pos,
             "components": [
                 {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [4, 2, 5]},
                 {"type": "AudioSource"},
                 {"type": "LevelExit", "exitSound": "sound/level_complete.wav",
                  "onExit": [{"target": "GameManager", "component": "LevelManager", "method": "GenerateEndStats"}]}],
             "children": [
                 {"name": "Pad", "components": [{"type": "Brush", "center": [0, 0.01, 0], "size": [3.6, 0.02, 4.6],
                                                 "texture": TEX + "elevator.png", "solid": False}]},
                 {"name": "Glow", "position": [0, 2.2, 0],
                  "components": [{"type": "Light", "color": [0.4, 1, 0.5], "intensity": 1.4, "range": 6}]},
                 {"name": "Sign", "position": [-2.9, 2.4, 0], "rotation": [0, -90, 0],
                  "components": [{"type": "SpriteRenderer", "sprite": "art/sprites/props/exit_sign.png",
                                  "material": "templates/props/materials/exit_sign.json"}]},
             ]},
        ],
    }


def write(path, data):
    with open(os.path.join(SCENES, path), "w", encoding="utf-8") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def main():
    grid = build_map()
    write("level2.json", scene(grid))
    write("parts/level2_objects.json", objects_part())
    write("parts/level2_enemies.json", enemies_part())
    write("parts/level2_pickups.json", pickups_part())
    print("\n".join(grid.rows()))


if __name__ == "__main__":
    main()
