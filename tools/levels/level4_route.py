#!/usr/bin/env python3
"""Writes tests/app/fixtures/level4_route.json: a run through The Rift from the start to the exit.

The lock switch (west lock open), the yellow key in the control room's west half, the switch
again (east lock open), the yellow door, the transit hall and into the arena, the lift to the
ledge and the green key, the green door and the core switch (rift gate open), down into the
arena, through the rift gate and along the causeway over the lava, the portal room's lift, the
exit on the portal.

Run from the repository root with the game built in build-test/:  tools/levels/level4_route.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelkit import ROOT, at  # noqa: E402
from routebuilder import Route  # noqa: E402

LEDGE = 3.5
PORTAL = 3.0


def xz(c, r):
    """The point c cells east and r cells south of the map's corner (22.5 is the middle of column 22)."""
    p = at(c, r)
    return p[0], p[2]


def report(r, what):
    lm = r.fields("GameManager", "LevelManager")
    keys = "".join(k[0] for k in ("yellowKeys", "greenKeys") if lm[k])
    pos, yaw, pitch = r.player()
    print(f"{what}: frame {r.frame} at {[round(v, 2) for v in pos]} yaw {yaw:.0f} health/armour {r.health()}"
          f" keys {keys or '-'} secrets {lm['FindSecret']} end {lm['EndLevel']}", flush=True)


def ride(r, lift, top, on):
    platform = f"Level Objects/{lift}/Platform"
    r.wait_for(lambda r: r.obj(platform)["position"][1] < 0.0, what=f"{lift} down")
    r.goto(*on, tol=0.3)
    r.wait_for(lambda r: r.obj(platform)["position"][1] > top - 0.15, what=f"{lift} up")


def main():
    stop = sys.argv[1] if len(sys.argv) > 1 else None
    r = Route("Level4")
    switch = (at(40.5, 0)[0], 1.4, at(0, 38)[2] - 0.08)
    # The lock switch opens the west lock; the yellow key lies in the west half of the control room.
    r.path([xz(42, 45.3), xz(40.5, 39.2)])
    r.use(switch[0], switch[2], y=switch[1])
    r.wait(60)
    report(r, "lock switch on")
    r.path([xz(37.5, 38.6), xz(37.5, 33), xz(37.5, 29.2)])
    report(r, "yellow key")
    # Back through the west lock; the switch again shuts it and opens the east lock.
    r.path([xz(37.5, 33), xz(37.5, 38.6), xz(40.5, 39.2)])
    r.use(switch[0], switch[2], y=switch[1])
    r.wait(60)
    report(r, "lock switch off")
    # Through the east lock and the yellow door into the transit hall, over the bridge to the arena.
    r.path([xz(44.5, 38.6), xz(44.5, 33), xz(44.5, 27.6)])
    r.use(*xz(44.5, 26.5), y=1.5)
    r.wait(50)
    report(r, "yellow door")
    if stop == "yellow":
        return finish(r)
    r.path([xz(44.5, 24), xz(47.3, 25.3), xz(44.5, 22.5), xz(36.5, 22.5), xz(32.5, 22.5)])
    report(r, "arena")
    if stop == "arena":
        return finish(r)
    # The lift at the ledge's east end; the green key along the ledge.
    r.goto(*xz(33.5, 13))
    ride(r, "Arena Lift", LEDGE, xz(33.5, 11.5))
    # First the secret nook off the ledge's east end (god health), then the ledge's health.
    r.path([xz(34.5, 9.5), xz(34.5, 7.5), xz(33.5, 5.5), xz(32, 4.6), xz(34.5, 7.5), xz(34.5, 8.7),
            xz(30.5, 8.6), xz(16.5, 9.3)])
    report(r, "green key")
    if stop == "green":
        return finish(r)
    # The green door and the core switch that opens the rift gate.
    r.goto(*xz(10.5, 8.9))
    r.use(*xz(10.5, 7.5), y=LEDGE + 1.5)
    r.wait(50)
    r.path([xz(10.5, 6), xz(4.6, 5.5), xz(10.5, 2.2)])
    r.use(at(10.5, 0)[0], at(0, 1)[2] - 0.08, y=LEDGE + 1.4)
    r.wait(5)
    report(r, "core switch")
    if stop == "core":
        return finish(r)
    # Off the ledge, across the arena to the rift gate and along the causeway.
    r.path([xz(10.5, 6), xz(10.5, 9.5), xz(10.5, 12), xz(4.5, 22), xz(4.5, 25.5), xz(4.5, 28),
            xz(4.5, 33.5), xz(9.5, 33.5), xz(9.5, 39.5), xz(2.5, 39.5), xz(2.5, 44.5)])
    report(r, "causeway")
    if stop == "causeway":
        return finish(r)
    # Through the portal door, up the portal lift to the way out.
    r.path([xz(2.5, 46.5), xz(6, 48.5)])
    ride(r, "Portal Lift", PORTAL, xz(7.5, 48.5))
    r.path([xz(9.5, 48.5), xz(11, 48)])
    r.wait(30)
    report(r, "exit")
    assert r.ended(), "the route ends on the end screen"
    finish(r)


def finish(r):
    r.write(os.path.join(ROOT, "tests", "app", "fixtures", "level4_route.json"))


if __name__ == "__main__":
    main()
