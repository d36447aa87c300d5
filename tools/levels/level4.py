#!/usr/bin/env python3
"""Writes content/scenes/level4.json and its parts: "The Rift", the episode's last level.

A research base torn open onto a burning world. The player starts in the tech bay, whose lock
switch opens one of the two locks north of it at a time (on: the west lock, off: the east lock):
the west half of the control room holds the yellow key, the east half the yellow door to the
transit hall, where the base gives way to rock and lava. The transit hall opens onto the arena,
a huge hall under a red sky with juggernauts and warlocks, lava pools and a ledge along its north
wall. A lift at the ledge's east end climbs to it; the green key lies on the ledge, and the green
door behind it leads into the core, whose switch opens the rift gate in the arena's south-west
corner. Beyond the gate a narrow causeway winds across a lava field to the portal room, where
a lift carries the player up to the portal: the way out.

Run from the repository root:  tools/levels/level4.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelkit import (Grid, at, door_calls, enemy, exit_object, floor, light, mid,  # noqa: E402
                      point, scene, secret, switch, template, wall, wp, write)

STEP = 0.43    # one stair step, under the walkable step height
PIT = 0.6      # lava and acid lie deeper than a step: nobody walks in by accident, a jump gets out
LEDGE = 3.5    # the arena's ledge and the core behind it
PORTAL = 3.0   # the portal platform




LEGEND = [
    wall("#", "wall_stone"),
    wall("M", "wall_tech"),
    wall("C", "wall_concrete"),
    wall("m", "wall_metal"),
    wall("W", "wall_stone_warm"),
    wall("X", "wall_brick_secret"),
    floor("T", "floor_metal", "ceiling_light", ceiling=4.5),               # tech bay, control room
    floor("t", "floor_tiles", "ceiling_tiles", ceiling=3.5),               # locks, small passages
    floor("a", "floor_metal", height=-PIT, ceiling=4.5),                   # acid pits in the bay
    floor("h", "floor_dirt", "ceiling_rock", ceiling=6),                   # transit hall
    floor("j", "floor_dirt", height=-PIT, ceiling=6),                      # transit lava
    floor("e", "floor_dirt", ceiling=10, open_sky=True),                   # arena
    floor("v", "floor_dirt", height=-PIT, ceiling=10, open_sky=True),      # arena and rift lava
    floor("L", "floor_metal", height=LEDGE, ceiling=10, open_sky=True),    # arena ledge
    floor("K", "floor_metal", "ceiling_light", height=LEDGE, ceiling=7.5),  # core
    floor("S", "floor_metal", "ceiling_light", height=LEDGE, ceiling=7.5),  # ledge secret
    floor("w", "floor_tiles", ceiling=10, open_sky=True),                  # causeway over the rift
    floor("P", "floor_tiles", "ceiling_rock", ceiling=7.5),                # portal room
    floor("p", "floor_metal", "ceiling_rock", height=PORTAL, ceiling=7.5),  # portal platform
    floor("Q", "floor_tiles", "ceiling_tiles", ceiling=4),                 # bay secret
]

COLS, ROWS = 52, 52


def build_map():
    g = Grid(COLS, ROWS)
    # Tech bay (start) with two acid pits, the secret nook east of it behind a gap.
    g.carve(33, 37, 48, 47, "M")
    g.carve(34, 38, 47, 46, "T")
    g.carve(36, 42, 37, 44, "a")
    g.carve(44, 42, 45, 44, "a")
    g.carve(48, 41, 48, 41, "Q")
    g.carve(49, 39, 50, 43, "Q")
    g.carve(48, 39, 48, 40, "X")
    g.carve(48, 42, 48, 43, "X")
    # The two locks and the two halves of the control room.
    g.carve(33, 27, 48, 37, "M")
    g.carve(37, 36, 37, 37, "t")
    g.carve(44, 36, 44, 37, "t")
    g.carve(34, 28, 40, 35, "T")
    g.carve(42, 28, 47, 35, "T")
    g.carve(44, 26, 44, 27, "t")         # yellow door passage
    # Transit hall: the base gives way to rock, a lava strip across it, the way into the arena.
    g.carve(33, 19, 48, 26, "W")
    g.carve(44, 26, 44, 26, "t")
    g.carve(36, 20, 47, 25, "h")
    g.carve(40, 21, 41, 24, "j")
    g.carve(40, 22, 41, 22, "h")         # a bridge over the lava strip
    g.carve(35, 22, 35, 22, "h")
    # Arena under the sky: ledge along the north wall, two lava pools, pillars.
    g.carve(4, 8, 34, 25, "e")
    g.carve(4, 8, 34, 10, "L")
    g.carve(12, 15, 14, 20, "v")
    g.carve(24, 15, 26, 20, "v")
    for c, r in ((9, 14), (9, 21), (19, 14), (19, 21), (30, 14), (30, 21)):
        g.carve(c, r, c, r, "#")
    # Core behind the green door, ledge secret off the ledge's east end.
    g.carve(3, 0, 17, 7, "M")
    g.carve(10, 7, 10, 7, "K")
    g.carve(4, 1, 16, 6, "K")
    g.carve(34, 7, 34, 7, "S")
    g.carve(31, 4, 34, 6, "S")
    # Rift gate, the causeway across the lava field and the portal room.
    g.carve(4, 26, 4, 27, "t")
    g.carve(1, 28, 12, 44, "v")
    for c0, r0, c1, r1 in ((4, 28, 4, 33), (4, 33, 9, 33), (9, 33, 9, 39), (2, 39, 9, 39), (2, 39, 2, 44)):
        g.carve(c0, r0, c1, r1, "w")
    g.carve(2, 45, 2, 45, "t")           # the portal door
    g.carve(1, 46, 12, 50, "P")
    g.carve(8, 46, 12, 50, "p")
    return g


TECH = [0.6, 0.8, 1.0]
HELL = [1.0, 0.3, 0.15]
RIFT = [0.9, 0.25, 0.6]


def lights():
    return [
        light("Bay West", mid(37, 40, 3.8), TECH, 1.3, 13),
        light("Bay East", mid(44, 44, 3.8), TECH, 1.3, 13),
        light("Control West", mid(37, 31, 3.8), TECH, 1.2, 11),
        light("Control East", mid(45, 31, 3.8), TECH, 1.2, 11),
        light("Transit", mid(41, 22, 5), HELL, 1.5, 14),
        light("Arena West", mid(10, 17, 7), HELL, 1.7, 22),
        light("Arena East", mid(28, 17, 7), HELL, 1.7, 22),
        light("Arena Pool West", mid(13, 17, 1.2), [1.0, 0.4, 0.1], 1.6, 9),
        light("Arena Pool East", mid(25, 17, 1.2), [1.0, 0.4, 0.1], 1.6, 9),
        light("Ledge", mid(20, 9, LEDGE + 3), RIFT, 1.2, 18),
        light("Core", mid(10, 3, LEDGE + 3), [0.4, 1.0, 0.9], 1.4, 13),
        light("Rift North", mid(6, 32, 3), HELL, 1.8, 16),
        light("Rift South", mid(6, 42, 3), HELL, 1.8, 16),
        light("Portal Room", mid(5, 48, 5), RIFT, 1.3, 12),
        light("Portal", mid(10, 48, PORTAL + 3), [0.6, 0.3, 1.0], 1.6, 10),
        light("Bay Secret", mid(49, 41, 3), [0.9, 0.9, 0.6], 0.9, 7),
        light("Ledge Secret", mid(32, 5, LEDGE + 2.5), [0.9, 0.9, 0.6], 0.9, 7),
    ]


def waypoints():
    pts = {
        "Bay1": mid(35, 39), "Bay2": mid(46, 39), "Bay3": mid(46, 45), "Bay4": mid(35, 45),
        "CW1": mid(35, 29), "CW2": mid(39, 34), "CE1": mid(43, 29), "CE2": mid(46, 34),
        "Tr1": mid(37, 21), "Tr2": mid(46, 24),
        "Ar1": mid(6, 12), "Ar2": mid(32, 12), "Ar3": mid(32, 23), "Ar4": mid(6, 23),
        "Ar5": mid(17, 18), "Ar6": mid(21, 18),
        "Le1": mid(6, 9, LEDGE), "Le2": mid(28, 9, LEDGE),
        "Co1": mid(5, 2, LEDGE), "Co2": mid(15, 5, LEDGE),
        "Po1": mid(2, 48), "Po2": mid(6, 49),
    }
    return {"name": "Waypoints", "children": [point(k, v) for k, v in pts.items()]}



def enemies():
    e = [
        # Tech bay.
        enemy("brute", "Bay Brute", mid(46, 39), 270, wp("Bay2", "Bay3", "Bay4", "Bay1")),
        enemy("caster", "Bay Caster (hard)", mid(35, 39), 90, hard=True),
        # Control room, both halves.
        enemy("caster", "Control Caster 1", mid(35, 30), 180, wp("CW1", "CW2")),
        enemy("caster", "Control Caster 2", mid(39, 29), 180),
        enemy("brute", "Control Brute", mid(46, 30), 180, wp("CE1", "CE2")),
        enemy("caster", "Control Caster 3", mid(43, 34), 0),
        # Transit hall.
        enemy("brute", "Transit Brute 1", mid(37, 21), 90, wp("Tr1", "Tr2")),
        enemy("brute", "Transit Brute 2", mid(46, 21), 180),
        enemy("warlock", "Transit Warlock", mid(37, 24), 90),
        # Arena: juggernauts below, warlocks on the ledge, brutes about.
        enemy("juggernaut", "Arena Juggernaut 1", mid(17, 18), 90, wp("Ar5", "Ar6")),
        enemy("juggernaut", "Arena Juggernaut 2", mid(8, 23), 90, wp("Ar4", "Ar1", "Ar2", "Ar3")),
        enemy("warlock", "Ledge Warlock 1", mid(12, 9, LEDGE), 180, wp("Le1", "Le2"), stayAlertTime=8),
        enemy("warlock", "Ledge Warlock 2", mid(24, 9, LEDGE), 180, stayAlertTime=8),
        enemy("warlock", "Arena Warlock", mid(6, 16), 90, wp("Ar1", "Ar4")),
        enemy("brute", "Arena Brute 1", mid(32, 12), 270, wp("Ar2", "Ar3")),
        enemy("brute", "Arena Brute 2", mid(20, 24), 0),
        enemy("caster", "Arena Caster", mid(28, 9, LEDGE), 180),
        enemy("juggernaut", "Arena Juggernaut (hard)", mid(30, 18), 270, hard=True),
        # Core.
        enemy("caster", "Core Caster 1", mid(5, 2, LEDGE), 90, wp("Co1", "Co2")),
        enemy("caster", "Core Caster 2", mid(15, 2, LEDGE), 270),
        enemy("warlock", "Core Warlock (hard)", mid(13, 5, LEDGE), 270, hard=True),
        # Portal room, across the rift.
        enemy("warlock", "Portal Warlock 1", mid(2, 48), 0, wp("Po1", "Po2")),
        enemy("warlock", "Portal Warlock 2", mid(6, 47), 0),
        enemy("brute", "Portal Brute", mid(5, 49), 0),
        enemy("caster", "Portal Caster (hard)", mid(4, 47), 0, hard=True),
    ]
    return {"name": "Enemies", "children": e}


def barrels():
    spots = [(45.4, 38.6), (46.2, 38.5),                   # bay brute
             (39.5, 29.5), (46.5, 29.4),                   # control room
             (46.5, 20.6), (47.4, 21.3),                   # transit brutes
             (16.4, 17.2), (17.0, 19.6), (21.6, 16.4),     # arena juggernaut
             (7.4, 24.4), (8.2, 24.6),                     # arena west
             (5.6, 46.6), (6.6, 46.5), (3.4, 49.4)]        # portal room
    return {"name": "Barrels", "children": [
        template("templates/weapons/barrel.json", f"Barrel {i + 1}", at(c, r)) for i, (c, r) in enumerate(spots)]}


def props():
    p = []

    def add(kind, name, c, r, y=0.0):
        p.append(template(f"templates/props/{kind}.json", name, at(c, r, y)))
    for i, (c, r) in enumerate([(34.5, 38.5), (47.5, 38.5), (34.5, 46.5), (47.5, 46.5)]):
        add("column_tech", f"Bay Column {i + 1}", c, r)
    for i, (c, r) in enumerate([(36.4, 20.4), (47.6, 25.6), (36.4, 25.6)]):
        add("torch", f"Transit Torch {i + 1}", c, r)
    for i, (c, r) in enumerate([(4.4, 11.4), (34.6, 11.4), (4.4, 25.6), (34.6, 25.6), (11.4, 15.4),
                                (15.6, 20.6), (23.4, 15.4), (27.6, 20.6)]):
        add("torch", f"Arena Torch {i + 1}", c, r)
    for i, (c, r) in enumerate([(1.4, 46.4), (1.4, 50.6), (7.6, 50.6)]):
        add("torch", f"Portal Torch {i + 1}", c, r)
    add("skulls", "Arena Skulls 1", 20.5, 22.5)
    add("skulls", "Arena Skulls 2", 5.5, 20.5)
    add("skulls", "Portal Skulls", 3.5, 46.6)
    add("statue", "Arena Statue", 19.5, 11.5)
    add("banner", "Core Banner", 6, 1.3, LEDGE)
    add("lamp_ceiling", "Control Lamp West", 37.5, 32, 4.3)
    add("lamp_ceiling", "Control Lamp East", 44.5, 32, 4.3)
    add("plant", "Bay Plant", 40.5, 46.4)
    add("column_tech", "Core Column 1", 7.5, 3.5, LEDGE)
    add("column_tech", "Core Column 2", 13.5, 3.5, LEDGE)
    return {"name": "Props", "children": p}


LO = "Level Objects"


def level_objects():
    west, east, gate = f"{LO}/West Lock", f"{LO}/East Lock", f"{LO}/Rift Gate"
    o = [
        # The lock switch opens one lock and shuts the other.
        template("templates/level/door.json", "West Lock", mid(37, 36), set_={"DoorScript": {"trigger": "None"}}),
        template("templates/level/door.json", "East Lock", mid(44, 36), set_={"DoorScript": {"trigger": "None"}}),
        switch(f"{LO}/Lock Switch", "Lock Switch", [at(40.5, 0)[0], 1.4, at(0, 38)[2] - 0.08], 0,
               door_calls(west, True) + door_calls(east, False),
               door_calls(west, False) + door_calls(east, True)),
        template("templates/level/door_yellow.json", "Yellow Door", mid(44, 26)),
        template("templates/level/door_green.json", "Green Door", mid(10, 7, LEDGE)),
        template("templates/level/door.json", "Rift Gate", mid(4, 26), set_={"DoorScript": {"trigger": "None"}}),
        switch(f"{LO}/Core Switch", "Core Switch", [at(10.5, 0)[0], LEDGE + 1.4, at(0, 1)[2] - 0.08], 0,
               door_calls(gate, True), door_calls(gate, False)),
        template("templates/level/door_auto.json", "Transit Door", mid(35, 22), 90),
        template("templates/level/door_auto.json", "Portal Door", mid(2, 45)),
        # The arena lift climbs to the ledge, the portal lift to the portal.
        template("templates/level/lift.json", "Arena Lift", mid(33, 11),
                 set_={"ElevatorScript": {"Waypoints": [f"{LO}/Arena Lift/Bottom", f"{LO}/Arena Lift/Ledge"]}},
                 children=[point("Ledge", [0, LEDGE - 0.1, 0])]),
        template("templates/level/lift.json", "Portal Lift", mid(7, 48),
                 set_={"ElevatorScript": {"Waypoints": [f"{LO}/Portal Lift/Bottom", f"{LO}/Portal Lift/Portal"]}},
                 children=[point("Portal", [0, PORTAL - 0.1, 0])]),
        template("templates/level/light_pulse.json", "Rift Lamp 1", at(3.4, 28.6)),
        template("templates/level/light_pulse.json", "Rift Lamp 2", at(9.6, 38.4)),
        template("templates/level/light_pulse.json", "Portal Lamp", at(12.4, 46.6, PORTAL)),
        template("templates/level/light_pulse.json", "Arena Lamp", at(33.6, 12.4)),
        template("templates/level/light_steady.json", "Bay Lamp", at(41.7, 38.4)),
        template("templates/level/light_steady.json", "Control Lamp", at(40.4, 34.6)),
        template("templates/level/light_steady.json", "Core Lamp", at(4.4, 6.6, LEDGE)),
    ]
    hazards = []
    n = 0
    for sym, name, kind in (("a", "Bay Acid", "acid"), ("j", "Transit Lava", "lava"), ("v", "Lava", "lava")):
        for r in range(ROWS):
            for c in range(COLS):
                if MAP.get(c, r) == sym:
                    n += 1
                    hazards.append(template(f"templates/level/hazard_{kind}.json", f"{name} {n}",
                                            mid(c, r, -PIT)))
    return [{"name": LO, "children": o}, {"name": "Hazards", "children": hazards}]


def pickups():
    P = "templates/pickups/"
    items = [
        ("health_small", "Bay Health", 40.5, 41), ("ammo_shells", "Bay Shells", 39, 45.5),
        ("armor", "Bay Armour", 42, 45.5),
        ("key_yellow", "Yellow Key", 37.5, 29), ("ammo_rockets", "Control Rockets", 34.5, 34.5),
        ("health_large", "Control Health", 46.5, 34.5), ("ammo_clips", "Control Clips", 42.5, 28.5),
        ("ammo_shells", "Transit Shells", 38.5, 20.5), ("health_small", "Transit Health", 47.5, 25.5),
        ("ammo_bullets", "Transit Bullets", 43.5, 25.5),
        ("health_large", "Arena Health 1", 33.5, 24.5), ("ammo_rockets", "Arena Rockets", 31.5, 24.5),
        ("armor", "Arena Armour", 4.5, 24.5), ("ammo_shells", "Arena Shells", 19.5, 24.5),
        ("health_small", "Arena Health 2", 4.5, 11.5), ("ammo_clips", "Arena Clips", 19, 12),
        ("key_green", "Green Key", 16.5, 9, LEDGE), ("health_large", "Ledge Health", 30.5, 8.5, LEDGE),
        ("ammo_cells", "Ledge Cells", 8.5, 8.5, LEDGE),
        ("ammo_rockets", "Core Rockets", 15.5, 1.5, LEDGE), ("health_large", "Core Health", 4.5, 5.5, LEDGE),
        ("ammo_shells", "Core Shells", 8.5, 5.5, LEDGE),
        ("health_small", "Portal Health", 2.5, 49.5), ("armor", "Portal Armour", 4.5, 50.5),
        # Secret rewards.
        ("armor_god", "Secret Armour", 49.5, 40), ("ammo_rockets", "Secret Rockets", 50.5, 42.5),
        ("health_god", "Secret Health", 32, 4.5, LEDGE), ("ammo_cells", "Secret Cells", 33.5, 5.5, LEDGE),
    ]
    children = [template(P + t + ".json", name, at(c, r, *rest)) for t, name, c, r, *rest in items]
    secrets = [
        secret("Secret A", at(50, 41.5, 1), [3.6, 2, 9.6]),
        secret("Secret B", at(33, 5.5, LEDGE + 1), [7.6, 2, 5.6]),
    ]
    return [{"name": "Pickups", "children": children}, {"name": "Secrets", "children": secrets}]


MAP = build_map()

SETTINGS = {
    "ambient": [0.22, 0.16, 0.2],
    "background": [0.26, 0.05, 0.08],
    "fog": {"color": [0.16, 0.04, 0.07], "start": 18, "end": 70},
    "sky": [0.34, 0.1, 0.12],
}


def main():
    write("parts/level4_enemies.json", {"objects": [waypoints(), enemies()]})
    write("parts/level4_props.json", {"objects": [barrels(), props()]})
    write("parts/level4_objects.json", {"objects": level_objects()})
    write("parts/level4_pickups.json", {"objects": pickups()})
    gm = {"GameManager": {"touchPanel": "Player/Canvas/TouchPanel", "Bullet": 100, "Shell": 30, "Clip": 120,
                          "Grenade": 4, "Rocket": 8, "EnergyCell": 80},
          "LevelManager": {"SecretRoom": ["Secrets/Secret A", "Secrets/Secret B"]}}
    # The way out stands on the portal platform, its sign on the room's east wall.
    ex = exit_object(at(11, 48, PORTAL), 0, [3.6, 3.6], [3.9, 2.4, 0], 90)
    write("level4.json", scene(SETTINGS, MAP, LEGEND, lights(), gm, mid(40.5, 43), 0,
                               ["level4_enemies.json", "level4_props.json", "level4_objects.json",
                                "level4_pickups.json"], [ex]))


if __name__ == "__main__":
    main()
