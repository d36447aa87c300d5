#!/usr/bin/env python3
"""Writes the recorded route of a level: an input file that plays it from the start to the exit.

A route is a list of steps (walk to a point, face a point, press a key, wait for a door or a lift,
shoot at an enemy). Each step is turned into input frames from where the player really is at
that moment: the game is run headless up to the step's first frame and the state dump read back,
so turning and walking are measured, not guessed. The game is deterministic for a seed and an
input, so the file written replays the same run.

    tools/levels/route.py level2 [--game build-test/flatshot]

writes tests/app/fixtures/level2_route.json. The routes are the ROUTES table below.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FIXTURES = os.path.join(ROOT, "tests", "app", "fixtures")
SEED = 1
SPRINT = ["W", "LeftShift"]


class Runner:
    def __init__(self, game, scene, data_dir):
        self.game, self.scene, self.data_dir = game, scene, data_dir
        self.frames = []   # the input entries so far
        self.at = 0        # the next frame to write input for
        self.cache = {}

    def state(self, frame=None):
        """The state dump after `frame` frames (default: all input so far)."""
        frame = self.at if frame is None else frame
        key = (frame, json.dumps(self.frames))
        if key in self.cache:
            return self.cache[key]
        script = os.path.join(self.data_dir, "route-input.json")
        dump = os.path.join(self.data_dir, "route-dump.json")
        with open(script, "w", encoding="utf-8") as f:
            # An empty hold at the end keeps the run going to `frame` whatever the entries are.
            json.dump({"frames": self.frames + [{"from": frame, "to": frame + 1, "hold": []}]}, f)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        r = subprocess.run([self.game, "--headless", "--scene", self.scene, "--seed", str(SEED), "--input", script,
                            "--frames", str(frame), "--dump-state", dump, "--data-dir",
                            os.path.join(self.data_dir, "data")], capture_output=True, text=True, env=env)
        if r.returncode != 0:
            sys.exit(f"the game failed at frame {frame}: {r.stderr}")
        with open(dump, encoding="utf-8") as f:
            d = json.load(f)
        self.cache = {key: d}
        return d


def find(dump, path):
    for o in dump["objects"]:
        if o["path"] == path:
            return o
    return None


def fields(dump, path, kind):
    o = find(dump, path)
    for c in o["components"] if o else []:
        if c["type"] == kind:
            return c["fields"]
    return None


def player(dump):
    p = find(dump, "Player")
    x, y, z, w = p["rotation"]
    yaw = math.degrees(2 * math.atan2(y, w))
    return p["position"], yaw


def wrap(a):
    return (a + 180) % 360 - 180


class Route:
    """Steps that append input entries to a Runner."""

    def __init__(self, runner, log):
        self.r = runner
        self.log = log

    def add(self, entry, length):
        self.r.frames.append(entry)
        self.r.at += length

    def face(self, x, z):
        pos, yaw = player(self.r.state())
        want = math.degrees(math.atan2(x - pos[0], z - pos[2]))
        turn = wrap(want - yaw)
        if abs(turn) > 0.05:
            self.add({"at": self.r.at, "axes": {"Mouse X": round(turn, 2)}}, 1)

    def go(self, x, z, tolerance=0.3, keys=SPRINT):
        """Walks to (x, z): faces it and runs, correcting the heading on the way."""
        for _ in range(6):
            pos, _ = player(self.r.state())
            dist = math.hypot(x - pos[0], z - pos[2])
            if dist <= tolerance:
                return
            self.face(x, z)
            pos, _ = player(self.r.state())
            dist = math.hypot(x - pos[0], z - pos[2])
            n = max(1, int(dist / 0.25))
            if dist > 6:
                n = int((dist - 2) / 0.25)   # stop short and correct the last stretch
            self.add({"from": self.r.at, "to": self.r.at + n - 1, "hold": list(keys)}, n)
        pos, _ = player(self.r.state())
        self.log(f"  did not reach ({x}, {z}): at ({pos[0]:.2f}, {pos[2]:.2f}), frame {self.r.at}")

    def press(self, key):
        self.add({"at": self.r.at, "press": [key]}, 1)

    def wait(self, n):
        self.add({"from": self.r.at, "to": self.r.at + n - 1, "hold": []}, n)

    def until(self, test, step=5, limit=900):
        """Waits, standing still, until test(dump) holds."""
        waited = 0
        while not test(self.r.state()):
            self.wait(step)
            waited += step
            if waited > limit:
                sys.exit(f"waited {limit} frames in vain at frame {self.r.at}")

    def door_open(self, door):
        self.until(lambda d: find(d, door + "/Door")["position"][1] > 4.0)

    def lift_at(self, lift, height, above=True):
        def test(d):
            y = find(d, lift + "/Platform")["position"][1]
            return y >= height if above else y <= height
        self.until(test, step=6)

    def aim(self, x, y, z):
        """Turns the view (yaw and pitch) onto a point."""
        self.face(x, z)
        d = self.r.state()
        cam = find(d, "Player/Main Camera")
        qx, qy, qz, qw = cam["rotation"]
        now = math.degrees(math.asin(max(-1.0, min(1.0, 2 * (qy * qz - qw * qx)))))
        eye = cam["position"]
        want = math.degrees(math.atan2(y - eye[1], math.hypot(x - eye[0], z - eye[2])))
        if abs(want - now) > 0.05:
            self.add({"at": self.r.at, "axes": {"Mouse Y": round(want - now, 2)}}, 1)

    def level_view(self):
        """Back to a level view after aiming up or down."""
        cam = find(self.r.state(), "Player/Main Camera")
        qx, qy, qz, qw = cam["rotation"]
        now = math.degrees(math.asin(max(-1.0, min(1.0, 2 * (qy * qz - qw * qx)))))
        if abs(now) > 0.05:
            self.add({"at": self.r.at, "axes": {"Mouse Y": round(-now, 2)}}, 1)

    def kill(self, enemy, bursts=12, frames=12, height=0.9):
        """Aims at an enemy and fires in bursts until it is dead (or gone)."""
        for _ in range(bursts):
            d = self.r.state()
            e = find(d, enemy)
            if e is None or fields(d, enemy, "Enemy")["health"] <= 0:
                self.level_view()
                where = f" at ({e['position'][0]:.1f}, {e['position'][2]:.1f})" if e else ""
                self.log(f"  {enemy} down by frame {self.r.at}{where}")
                return
            p = e["position"]
            h = fields(d, "Player", "PlayerHealth")
            self.log(f"  {enemy}: health {fields(d, enemy, 'Enemy')['health']:.0f} at {p}; "
                     f"player {h['health']:.0f}/{h['armor']:.0f}")
            self.aim(p[0], p[1] + height, p[2])
            self.add({"from": self.r.at, "to": self.r.at + frames - 1, "hold": ["MouseLeft"]}, frames)
        self.level_view()
        self.log(f"  {enemy} still standing at frame {self.r.at}")

    def burst(self, barrel, bursts=6, frames=10):
        """Shoots a barrel until it goes off."""
        for _ in range(bursts):
            d = self.r.state()
            if fields(d, barrel, "ExplosionBarrel")["exploded"]:
                self.log(f"  {barrel} went off by frame {self.r.at}")
                break
            p = find(d, barrel)["position"]
            self.aim(p[0], p[1] + 0.5, p[2])
            self.add({"from": self.r.at, "to": self.r.at + frames - 1, "hold": ["MouseLeft"]}, frames)
        self.level_view()

    def status(self, what):
        d = self.r.state()
        pos, yaw = player(d)
        h = fields(d, "Player", "PlayerHealth")
        self.log(f"{what}: frame {self.r.at}, at ({pos[0]:.2f}, {pos[1]:.2f}, {pos[2]:.2f}) yaw {yaw:.0f}, "
                 f"health {h['health']:.0f} armour {h['armor']:.0f}")


def level2(rt):
    LO = "Level Objects/"
    rt.status("start")
    # Intake, east into the channel's south walkway, east to the pump hall.
    rt.go(19, -72)
    rt.go(27, -72)
    rt.go(70, -72)
    rt.status("channel crossed")
    rt.go(80, -72)
    rt.go(92, -66)
    rt.status("by the lift")
    # Onto the lift when it is down, up with it, north onto the balcony.
    rt.lift_at(LO + "Hall Lift", 0.0, above=False)
    rt.go(95, -63, tolerance=0.2)
    rt.lift_at(LO + "Hall Lift", 2.3)
    rt.go(95, -58)
    rt.status("on the balcony")
    rt.kill("Enemies/Balcony Caster")
    rt.kill("Enemies/Balcony Warlock")
    rt.go(91.5, -40)   # round the caster's body
    rt.go(91.5, -21.2)
    rt.go(78, -21.2)   # along the wall, past the warlock's body
    rt.go(77, -23)   # the red key
    rt.status("red key")
    # Down from the balcony's edge and west to the red door.
    rt.go(77, -28)
    rt.go(75, -33)
    rt.go(72.9, -33, tolerance=0.15)
    rt.face(60, -33)
    rt.press("E")
    rt.door_open(LO + "Red Door")
    rt.status("red door open")
    rt.go(66, -33)
    rt.go(53, -30)
    # Up the steps to switch A on the mezzanine's north wall.
    rt.go(53, -14)
    rt.go(61, -9.3, tolerance=0.15)
    rt.face(61, -5)
    rt.press("E")
    rt.wait(2)
    rt.status("switch A")
    # Down again for the blue key, then the blue door.
    rt.go(53, -14)
    rt.go(53, -27)
    rt.go(61, -39)
    rt.status("blue key")
    rt.press("5")   # the blaster from here on
    for e in ("Control Brute", "Control Warlock"):
        rt.kill("Enemies/" + e, bursts=10, frames=20)
    rt.status("control wing clear")
    rt.go(52, -25)   # round the warlock's body
    rt.go(41, -25)   # armour
    rt.go(38, -29)
    rt.go(35.1, -29, tolerance=0.15)
    rt.face(20, -29)
    rt.press("E")
    rt.door_open(LO + "Blue Door")
    rt.status("blue door open")
    # Past the juggernaut on his round north of the pools, straight to the switch.
    rt.go(28, -29)
    rt.go(3.3, -29, tolerance=0.15)
    rt.face(0, -29)
    rt.press("E")
    rt.wait(2)
    rt.status("switch B")
    rt.go(6.5, -31)   # past the barrel by the switch
    rt.go(6.5, -46)   # west of the pool
    rt.go(13, -51)
    rt.door_open(LO + "Airlock Gate A")
    rt.door_open(LO + "Airlock Gate B")
    rt.go(13, -59)
    rt.go(9, -61)
    rt.wait(30)
    rt.status("exit")


ROUTES = {"level2": ("Level2", level2)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("level", choices=sorted(ROUTES))
    ap.add_argument("--game", default=os.path.join(ROOT, "build-test", "flatshot"))
    ap.add_argument("--out")
    a = ap.parse_args()
    scene, steps = ROUTES[a.level]
    with tempfile.TemporaryDirectory() as tmp:
        runner = Runner(os.path.abspath(a.game), scene, tmp)
        steps(Route(runner, print))
        out = a.out or os.path.join(FIXTURES, f"{a.level}_route.json")
        with open(out, "w", encoding="utf-8") as f:
            f.write('{"frames": [\n' + ",\n".join("  " + json.dumps(e) for e in runner.frames) + "\n]}\n")
        print(f"{out}: {runner.at} frames")


if __name__ == "__main__":
    main()
