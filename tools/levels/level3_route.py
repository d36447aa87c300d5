#!/usr/bin/env python3
"""Writes tests/app/fixtures/level3_route.json: a run through Ember Keep from the start to the exit.

Red key in the barracks alcove and the secret room behind it, red door, the balcony switch (it
sets the tower lift going), the lift up to the rampart and the blue key on the watchtower, down
into the tower, the blue door and the forge switch (portcullis), through the portcullis and the
throne room to the exit.

Run from the repository root with the game built in build-test/:  tools/levels/level3_route.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelkit import ROOT, at  # noqa: E402
from routebuilder import Route  # noqa: E402


def xz(c, r):
    """The point c cells east and r cells south of the map's corner (22.5 is the middle of column 22)."""
    p = at(c, r)
    return p[0], p[2]


def main():
    r = Route("Level3")
    stop = sys.argv[1] if len(sys.argv) > 1 else None
    # West through the passage into the barracks and up the steps to the red key.
    r.path([xz(22.5, 36.5), xz(8.5, 36.5), xz(4.5, 34.5), xz(4.5, 29.8)])
    report(r, "red key")
    # Through the gap at the alcove's west end into the secret room behind it.
    r.path([xz(1.5, 29.5), xz(1.5, 28.3), xz(2, 26.3), xz(5, 26.3), xz(1.5, 27.5), xz(1.5, 29.5)])
    report(r, "secret room")
    # Back to the courtyard and through the red door into the great hall.
    r.path([xz(4.5, 34.5), xz(7.5, 41.5), xz(8.5, 36.5), xz(22.5, 36.5), xz(22.5, 30.6)])
    r.use(*xz(22.5, 29.5), y=1.5)
    r.wait(50)
    report(r, "red door")
    # Up the stairs along the hall's south wall to the balcony and its switch.
    r.path([xz(22.5, 27.5), xz(20.5, 27), xz(12, 27), xz(11, 20.5)])
    r.use(20.08, -41.0, y=4.4)
    r.wait(5)
    report(r, "balcony switch")
    if stop == "balcony":
        return finish(r)
    # Off the balcony, out through the courtyard to the east tower and its lift.
    r.path([xz(15, 20.5), xz(22.5, 27.5), xz(22.5, 32), xz(22.5, 36.5), xz(35.5, 36.5), xz(42.5, 33)])
    lift = "Level Objects/Tower Lift/Platform"
    r.wait_for(lambda r: r.obj(lift)["position"][1] < 0.0, what="the lift down")
    r.goto(*xz(43.5, 31.5), tol=0.3)
    r.wait_for(lambda r: r.obj(lift)["position"][1] > 2.85, what="the lift up")
    report(r, "lift")
    # Along the rampart to the watchtower and the blue key.
    r.path([xz(43.5, 29), xz(43.5, 11), xz(37.5, 10.5), xz(37, 10.5)])
    report(r, "blue key")
    if stop == "bluekey":
        return finish(r)
    # Back along the rampart, down into the tower, round to the blue door.
    r.path([xz(43.5, 11), xz(44.5, 29), xz(44.5, 32.5), xz(40, 36.5), xz(22.5, 36.5), xz(22.5, 27.5),
            xz(33.3, 20.5)])
    r.use(*xz(34.5, 20.5), y=1.5)
    r.wait(50)
    report(r, "blue door")
    # Through the forge to its switch.
    r.path([xz(36.5, 20.5), xz(36.5, 26.5), xz(40.8, 26.5)])
    r.use(83.92, at(0, 26.5)[2], y=1.4)
    r.wait(5)
    report(r, "forge switch")
    if stop == "forge":
        return finish(r)
    # Back into the hall, through the portcullis and the throne room to the way out.
    r.path([xz(36.5, 26.5), xz(36.5, 27.3), xz(36.5, 20.5), xz(33, 20.5), xz(22.5, 15), xz(22.5, 8.5), xz(23, 4), xz(23, 2)])
    r.wait(30)
    report(r, "exit")
    assert r.ended(), "the route ends on the end screen"
    finish(r)


def finish(r):
    r.write(os.path.join(ROOT, "tests", "app", "fixtures", "level3_route.json"))


def report(r, what):
    lm = r.fields("GameManager", "LevelManager")
    keys = "".join(k[0] for k in ("redKeys", "blueKeys") if lm[k])
    keys += f" secrets {lm['FindSecret']}"
    pos, yaw, pitch = r.player()
    print(f"{what}: frame {r.frame} at {[round(v, 2) for v in pos]} yaw {yaw:.0f} health/armour {r.health()}"
          f" keys {keys or '-'} end {lm['EndLevel']}", flush=True)


if __name__ == "__main__":
    main()
