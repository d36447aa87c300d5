#!/usr/bin/env python3
"""Writes content/scenes/level3.json and its parts: "Ember Keep", the episode's third level.

A stone fortress at dusk under a red sky. The player starts in the gate courtyard between two
lava channels. West lie the barracks (red key on the raised alcove, a secret room behind it);
the red door north opens the great hall, where casters wait on the west balcony above a lava
pool. The lift in the east tower stands still until the balcony's switch sets it going (a beacon
beside it lights up); it climbs to the rampart, at whose end the blue key waits on the
watchtower. The blue door leads from the hall into the forge, whose switch lifts the portcullis
on the way to the throne room. The way out is the recess behind the throne.

Run from the repository root:  tools/levels/level3.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelkit import (Grid, at, door_calls, enemy, exit_object, floor, light, mid,  # noqa: E402
                      point, scene, secret, switch, template, wall, wp, write)

STEP = 0.43  # one stair step, under the walkable step height
PIT = 0.6    # lava lies deeper than a step: nobody walks in by accident, a jump gets the player out




LEGEND = [
    wall("#", "wall_stone_warm"),
    wall("S", "wall_stone"),
    wall("B", "wall_brick"),
    wall("X", "wall_brick_secret"),
    floor(",", "floor_dirt", ceiling=8, open_sky=True),                 # courtyard
    floor("m", "floor_dirt", height=-PIT, ceiling=8, open_sky=True),   # courtyard lava channel
    floor(".", "floor_tiles", ceiling=4),                              # passages
    floor("g", "floor_tiles", ceiling=4),                              # portcullis passage
    floor("h", "floor_tiles", ceiling=8),                              # great hall
    floor("l", "floor_dirt", height=-PIT, ceiling=8),                  # hall lava pool
    floor("b", "floor_tiles", height=3.0, ceiling=8),                  # hall balcony
    floor("d", "floor_dirt", ceiling=4.5),                             # barracks
    floor("p", "trim_step", height=STEP, ceiling=4.5),
    floor("q", "trim_step", height=2 * STEP, ceiling=4.5),
    floor("k", "floor_tiles", height=3 * STEP, ceiling=4.5),           # barracks alcove, secret room
    floor("c", "floor_metal", ceiling=5),                              # forge
    floor("n", "floor_dirt", height=-PIT, ceiling=5),                  # forge lava
    floor("o", "floor_tiles", ceiling=7.5),                            # east tower
    floor("r", "floor_tiles", height=3.0, ceiling=8, open_sky=True),   # rampart
    floor("w", "floor_tiles", height=3.0, ceiling=7),                  # watchtower
    floor("t", "floor_tiles", ceiling=6),                              # throne room
    floor("u", "trim_step", height=0.4, ceiling=6),                    # dais and exit recess
] + [floor(str(k), "trim_step", height=round(k * STEP, 2), ceiling=8) for k in range(1, 7)]

COLS, ROWS = 46, 44


def build_map():
    g = Grid(COLS, ROWS)
    # Barracks (west), brick-walled, with the raised alcove and the secret room behind it.
    g.carve(0, 23, 9, 43, "B")
    g.carve(1, 29, 8, 42, "d")
    g.carve(1, 33, 8, 33, "p")
    g.carve(1, 32, 8, 32, "q")
    g.carve(1, 29, 8, 31, "k")
    g.carve(1, 25, 6, 27, "k")
    g.carve(1, 28, 1, 28, "k")
    g.carve(2, 28, 3, 28, "X")
    g.carve(9, 36, 15, 36, ".")          # west passage
    # Gate courtyard, open to the sky, lava channels along both sides.
    g.carve(16, 31, 29, 42, ",")
    g.carve(17, 33, 18, 41, "m")
    g.carve(27, 33, 28, 41, "m")
    g.carve(17, 36, 18, 36, ",")         # causeways over the lava to the side passages
    g.carve(27, 36, 28, 36, ",")
    g.carve(22, 28, 22, 30, ".")         # red door passage
    g.carve(30, 36, 35, 36, ".")         # east passage
    # East tower and the rampart above the forge's east wall, the watchtower at its north end.
    g.carve(36, 31, 44, 40, "o")
    g.carve(43, 10, 44, 30, "r")
    g.carve(36, 8, 44, 12, "w")
    g.carve(34, 5, 35, 7, "w")           # secret nook off the watchtower
    g.carve(35, 8, 35, 8, "w")
    # Great hall: balcony on the west reached by stairs along the south wall, lava pool, pillars.
    g.carve(10, 14, 33, 27, "h")
    g.carve(10, 14, 13, 27, "b")
    for k in range(1, 7):
        g.carve(20 - k, 26, 20 - k, 27, str(k))
    g.carve(19, 18, 25, 22, "l")
    for c, r in ((16, 17), (16, 23), (29, 17), (29, 23)):
        g.carve(c, r, c, r, "S")
    # Forge behind the blue door.
    g.carve(34, 20, 35, 20, ".")
    g.carve(36, 14, 41, 27, "c")
    g.carve(38, 16, 39, 19, "n")
    g.carve(38, 22, 39, 25, "n")
    # Portcullis passage and the throne room with its dais and the recess behind it.
    g.carve(22, 9, 22, 13, "g")
    g.carve(11, 2, 32, 9, "S")
    g.carve(22, 9, 22, 9, "g")
    g.carve(12, 3, 31, 8, "t")
    g.carve(19, 3, 26, 4, "u")
    g.carve(21, 1, 24, 2, "u")
    return g


WARM = [1.0, 0.55, 0.25]
FIRE = [1.0, 0.35, 0.12]


def lights():
    return [
        light("Courtyard West", mid(19, 34, 5), WARM, 1.4, 16),
        light("Courtyard East", mid(26, 39, 5), WARM, 1.4, 16),
        light("Barracks", mid(4, 38, 3.5), [1.0, 0.75, 0.5], 1.3, 13),
        light("Alcove", mid(4, 30, 3.8), [1.0, 0.7, 0.45], 1.0, 9),
        light("Hall South", mid(22, 25, 6), WARM, 1.5, 18),
        light("Hall North", mid(22, 15, 6), WARM, 1.5, 18),
        light("Hall Pool", mid(22, 20, 1.5), FIRE, 1.8, 10),
        light("Balcony", mid(11, 18, 6), [1.0, 0.6, 0.35], 1.2, 12),
        light("Tower", mid(40, 35, 5), [1.0, 0.7, 0.45], 1.3, 14),
        light("Rampart", mid(43, 20, 6), [0.9, 0.45, 0.3], 1.0, 14),
        light("Watchtower", mid(40, 10, 6), [1.0, 0.6, 0.4], 1.2, 12),
        light("Forge North", mid(38, 17, 3), FIRE, 1.6, 12),
        light("Forge South", mid(38, 24, 3), FIRE, 1.6, 12),
        light("Throne West", mid(15, 5, 4.5), [1.0, 0.5, 0.4], 1.3, 14),
        light("Throne East", mid(28, 5, 4.5), [1.0, 0.5, 0.4], 1.3, 14),
        light("Secret Room", mid(3, 26, 3.5), [0.9, 0.9, 0.6], 0.9, 7),
    ]


def waypoints():
    pts = {
        "Yard1": mid(19, 32), "Yard2": mid(26, 32), "Yard3": mid(24, 37),
        "Bar1": mid(2, 35), "Bar2": mid(7, 35), "Bar3": mid(7, 41), "Bar4": mid(2, 41),
        "Hall1": mid(14, 16), "Hall2": mid(31, 16), "Hall3": mid(31, 25), "Hall4": mid(24, 25),
        "Gate1": mid(20, 15), "Gate2": mid(25, 15),
        "Tower1": mid(37, 32), "Tower2": mid(42, 39),
        "Ram1": mid(43, 28, 3), "Ram2": mid(44, 13, 3),
        "Watch1": mid(37, 9, 3), "Watch2": mid(41, 11, 3),
        "Forge1": mid(37, 15), "Forge2": mid(40, 15), "Forge3": mid(40, 26), "Forge4": mid(37, 26),
        "Throne1": mid(14, 7), "Throne2": mid(29, 7), "Throne3": mid(29, 5), "Throne4": mid(14, 5),
    }
    return {"name": "Waypoints", "children": [point(k, v) for k, v in pts.items()]}



def enemies():
    e = [
        # Courtyard: two brutes by the barrels at the north wall.
        enemy("brute", "Yard Brute 1", mid(19, 32), 0, wp("Yard1", "Yard2")),
        enemy("brute", "Yard Brute 2", mid(26, 32), 0, wp("Yard2", "Yard3", "Yard1")),
        # Barracks: brutes around the table, a caster on the alcove.
        enemy("brute", "Barracks Brute 1", mid(3, 36), 90, wp("Bar1", "Bar2", "Bar3", "Bar4")),
        enemy("brute", "Barracks Brute 2", mid(6, 39), 90),
        enemy("brute", "Barracks Brute 3", mid(6, 36), 90, wp("Bar3", "Bar4", "Bar1", "Bar2")),
        enemy("caster", "Alcove Caster", mid(6, 30, 3 * STEP), 180),
        enemy("brute", "Barracks Brute (hard)", mid(2, 40), 90, hard=True),
        # Great hall: casters in ambush on the balcony, brutes on the floor, a juggernaut by the gate.
        enemy("caster", "Balcony Caster 1", mid(11, 17, 3), 90, stayAlertTime=8),
        enemy("caster", "Balcony Caster 2", mid(12, 23, 3), 90, stayAlertTime=8),
        enemy("brute", "Hall Brute 1", mid(14, 20), 90, wp("Hall1", "Hall2", "Hall3", "Hall4")),
        enemy("brute", "Hall Brute 2", mid(31, 24), 270, wp("Hall3", "Hall4", "Hall1", "Hall2")),
        enemy("juggernaut", "Gate Juggernaut", mid(22, 15), 180, wp("Gate1", "Gate2")),
        enemy("caster", "Balcony Caster (hard)", mid(11, 25, 3), 90, hard=True),
        # East tower, rampart and watchtower.
        enemy("caster", "Tower Caster", mid(42, 38), 270, wp("Tower2", "Tower1")),
        enemy("brute", "Tower Brute", mid(38, 33), 180),
        enemy("caster", "Rampart Caster", mid(44, 14, 3), 180, wp("Ram2", "Ram1")),
        enemy("warlock", "Watch Warlock", mid(38, 10, 3), 90, wp("Watch1", "Watch2")),
        enemy("brute", "Watch Brute", mid(42, 9, 3), 180),
        # Forge.
        enemy("juggernaut", "Forge Juggernaut", mid(40, 21), 270, wp("Forge1", "Forge2", "Forge3", "Forge4")),
        enemy("brute", "Forge Brute 1", mid(37, 16), 90),
        enemy("brute", "Forge Brute 2", mid(41, 25), 270),
        enemy("warlock", "Forge Warlock (hard)", mid(36, 26), 90, hard=True),
        # Throne room.
        enemy("warlock", "Throne Warlock 1", mid(20, 4, 0.4), 180, wp("Throne1", "Throne2")),
        enemy("warlock", "Throne Warlock 2", mid(25, 4, 0.4), 180, wp("Throne3", "Throne4")),
        enemy("caster", "Throne Caster 1", mid(14, 7), 90),
        enemy("caster", "Throne Caster 2", mid(30, 7), 270),
        enemy("juggernaut", "Throne Juggernaut (hard)", mid(22, 6), 180, hard=True),
    ]
    return {"name": "Enemies", "children": e}


def barrels():
    spots = [(20, 31.6), (20.7, 32.2), (25.4, 31.6),        # courtyard brutes
             (4.2, 37.5), (4.8, 38.1),                     # barracks table
             (30.3, 21.2), (30.9, 20.5), (14.6, 14.6),     # hall
             (36.6, 21.2), (40.8, 14.6),                   # forge
             (17.6, 7.2), (26.4, 7.2), (27, 6.5)]          # throne room
    return {"name": "Barrels", "children": [
        template("templates/weapons/barrel.json", f"Barrel {i + 1}", at(c, r)) for i, (c, r) in enumerate(spots)]}


def props():
    p = []

    def add(kind, name, c, r, y=0.0):
        p.append(template(f"templates/props/{kind}.json", name, at(c, r, y)))
    # Torches line the courtyard, hall and throne room; the dais has statues.
    for i, (c, r) in enumerate([(16.4, 31.4), (29.6, 31.4), (16.4, 42.6), (29.6, 42.6), (21.4, 30.6), (23.6, 30.6)]):
        add("torch", f"Yard Torch {i + 1}", c, r)
    for i, (c, r) in enumerate([(14.4, 14.4), (33.6, 14.4), (33.6, 27.6), (18.6, 27.6), (21.4, 14.4), (23.6, 14.4)]):
        add("torch", f"Hall Torch {i + 1}", c, r)
    for i, (c, r) in enumerate([(12.4, 8.6), (31.6, 8.6), (12.4, 3.4), (31.6, 3.4)]):
        add("torch", f"Throne Torch {i + 1}", c, r)
    add("torch", "Tower Torch", 44.6, 40.6)
    add("torch", "Watch Torch", 36.4, 12.6, 3)
    add("statue", "Dais Statue West", 19.6, 3.6, 0.4)
    add("statue", "Dais Statue East", 26.4, 3.6, 0.4)
    add("banner", "Throne Banner 1", 16, 3.3)
    add("banner", "Throne Banner 2", 28, 3.3)
    add("banner", "Hall Banner 1", 18, 14.3)
    add("banner", "Hall Banner 2", 26, 14.3)
    add("column", "Hall Column 1", 18.5, 24)
    add("column", "Hall Column 2", 26.5, 24)
    add("skulls", "Forge Skulls", 41.5, 14.5)
    add("skulls", "Barracks Skulls", 1.5, 42.5)
    add("skulls", "Yard Skulls", 16.6, 42.4)
    add("column", "Barracks Column", 5, 34.6)
    add("plant", "Yard Plant", 27.4, 42.4)
    return {"name": "Props", "children": p}


GATE = "Level Objects/Portcullis"
LIFT = "Level Objects/Tower Lift"


def lift_power(on):
    return [{"target": LIFT, "component": "ElevatorScript", "method": "SetEnabled", "arg": on},
            {"target": "Level Objects/Lift Beacon", "method": "SetActive", "arg": on}]


def level_objects():
    o = [
        template("templates/level/door_red.json", "Red Door", mid(22, 29)),
        template("templates/level/door_blue.json", "Blue Door", mid(34, 20), 90),
        template("templates/level/door.json", "Portcullis", mid(22, 11), set_={"DoorScript": {"trigger": "None"}}),
        switch("Level Objects/Balcony Switch", "Balcony Switch", [20.08, 4.4, at(0, 20.5)[2]], 90,
               lift_power(True), lift_power(False)),
        switch("Level Objects/Forge Switch", "Forge Switch", [83.92, 1.4, at(0, 26.5)[2]], 90,
               door_calls(GATE, True), door_calls(GATE, False)),
        # The lift rises to the rampart's height (its platform's top is 0.1 above the stop); it
        # stands at the bottom until the balcony switch sets it going.
        template("templates/level/lift.json", "Tower Lift", mid(43, 31),
                 set_={"ElevatorScript": {"enabled": False, "Waypoints": [f"{LIFT}/Bottom", f"{LIFT}/Rampart"]}},
                 children=[point("Rampart", [0, 2.9, 0])]),
        dict(template("templates/level/light_pulse.json", "Lift Beacon", at(44.6, 32.4)), active=False),
        template("templates/level/door_auto.json", "Throne Door", mid(22, 9)),
        template("templates/level/light_pulse.json", "Pool Lamp 1", at(18.6, 17.6)),
        template("templates/level/light_pulse.json", "Pool Lamp 2", at(26.4, 23.4)),
        template("templates/level/light_pulse.json", "Forge Lamp", at(36.4, 14.4)),
        template("templates/level/light_steady.json", "Barracks Lamp", at(8.4, 41.4)),
        template("templates/level/light_steady.json", "Tower Lamp", at(36.4, 31.4)),
        template("templates/level/light_steady.json", "Secret Lamp", at(1.4, 25.4, 3 * STEP)),
    ]
    hazards = []
    n = 0
    for sym, name in (("m", "Yard Lava"), ("l", "Pool Lava"), ("n", "Forge Lava")):
        for r in range(ROWS):
            for c in range(COLS):
                if MAP.get(c, r) == sym:
                    n += 1
                    hazards.append(template("templates/level/hazard_lava.json", f"{name} {n}", mid(c, r, -PIT)))
    return [{"name": "Level Objects", "children": o}, {"name": "Hazards", "children": hazards}]


def pickups():
    P = "templates/pickups/"
    items = [
        ("health_small", "Yard Health", 21, 38), ("ammo_shells", "Yard Shells", 24, 38),
        ("armor", "Barracks Armour", 7.5, 41.5), ("ammo_bullets", "Barracks Bullets", 1.5, 38),
        ("health_large", "Barracks Health", 1.5, 41.5), ("key_red", "Red Key", 4.5, 29.8, 3 * STEP),
        ("ammo_clips", "Alcove Clips", 7.5, 29.8, 3 * STEP),
        ("ammo_shells", "Hall Shells", 14.5, 26.5), ("health_small", "Hall Health 1", 31.5, 26.5),
        ("health_large", "Balcony Health", 10.5, 14.5, 3), ("ammo_rockets", "Balcony Rockets", 13.5, 14.5, 3),
        ("ammo_cells", "Hall Cells", 31.5, 14.5),
        ("ammo_bullets", "Tower Bullets", 39, 39.5), ("health_small", "Tower Health", 44.5, 39.5),
        ("armor", "Rampart Armour", 43.5, 20, 3), ("key_blue", "Blue Key", 37, 10.5, 3),
        ("ammo_shells", "Watch Shells", 44.5, 8.5, 3),
        ("health_large", "Forge Health", 36.5, 27.5), ("ammo_clips", "Forge Clips", 41.5, 20),
        ("ammo_grenades", "Forge Grenades", 36.5, 18),
        ("health_small", "Throne Health 1", 12.5, 8.5), ("health_small", "Throne Health 2", 31.5, 8.5),
        ("ammo_shells", "Throne Shells", 22.5, 8.5),
        # Secret rewards.
        ("armor_god", "Secret Armour", 2, 26, 3 * STEP), ("ammo_rockets", "Secret Rockets", 5, 26, 3 * STEP),
        ("health_god", "Secret Health", 34.5, 5.5, 3), ("ammo_cells", "Secret Cells", 35.5, 6.5, 3),
    ]
    children = [template(P + t + ".json", name, at(c, r, *rest)) for t, name, c, r, *rest in items]
    secrets = [
        secret("Secret A", at(4, 26.5, 3 * STEP + 1), [11.6, 2, 5.6]),
        secret("Secret B", at(35, 6.5, 4), [3.6, 2, 5.6]),
    ]
    return [{"name": "Pickups", "children": children}, {"name": "Secrets", "children": secrets}]


MAP = build_map()

SETTINGS = {
    "ambient": [0.26, 0.17, 0.13],
    "background": [0.3, 0.1, 0.05],
    "fog": {"color": [0.14, 0.06, 0.035], "start": 16, "end": 60},
    "sky": [0.36, 0.12, 0.06],
}


def main():
    write("parts/level3_enemies.json", {"objects": [waypoints(), enemies()]})
    write("parts/level3_props.json", {"objects": [barrels(), props()]})
    write("parts/level3_objects.json", {"objects": level_objects()})
    write("parts/level3_pickups.json", {"objects": pickups()})
    gm = {"GameManager": {"touchPanel": "Player/Canvas/TouchPanel", "Bullet": 80, "Shell": 20, "Clip": 90,
                          "Grenade": 2, "Rocket": 4, "EnergyCell": 40},
          "LevelManager": {"SecretRoom": ["Secrets/Secret A", "Secrets/Secret B"]}}
    ex = exit_object(at(23, 2, 0.4), 0, [7.6, 3.6], [0, 2.4, 1.9])
    write("level3.json", scene(SETTINGS, MAP, LEGEND, lights(), gm, mid(22.5, 40), 0,
                               ["level3_enemies.json", "level3_props.json", "level3_objects.json",
                                "level3_pickups.json"], [ex]))


if __name__ == "__main__":
    main()
