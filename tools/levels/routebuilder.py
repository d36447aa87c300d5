"""Writes a level's route (an input file that plays it from the start to the exit) from waypoints.

A route script lists what the player does: run to a point, turn and press E at a door or switch,
shoot at an enemy until it falls, wait. The builder plays the game headless after every few
steps (same seed, so the same game every time) and reads the player's place and view from the
state dump, so each step starts from where the player really is; what it writes is plain input
frames that the game replays the same way. Run a route script from the repository root with the
built game in build-test/ (or FLATSHOT_BIN).
"""
import json
import math
import os
import subprocess
import tempfile

from levelkit import ROOT

GAME = os.environ.get("FLATSHOT_BIN", os.path.join(ROOT, "build-test", "flatshot"))
RUN_STEP = 15.0 / 60.0   # metres per frame at a run
WALK_STEP = 5.0 / 60.0


def yaw_of(q):
    """Turn about the vertical axis, degrees (0 north / +z, 90 east / +x), of a dump's [x, y, z, w]."""
    x, y, z, w = q
    return math.degrees(math.atan2(2 * (w * y + x * z), 1 - 2 * (y * y + x * x)))


def wrap(a):
    return (a + 180.0) % 360.0 - 180.0


class Route:
    def __init__(self, scene, seed=1, log=print):
        self.scene, self.seed, self.log = scene, seed, log
        self.frames = []   # entries of the input file
        self.frame = 0     # the next frame to fill
        self.tmp = tempfile.TemporaryDirectory()
        self.weapon = "1"
        self._state = None

    # -- playing -------------------------------------------------------------------------------
    def entries(self):
        out = list(self.frames)
        if self.frame > 0:
            out.append({"from": self.frame - 1, "to": self.frame - 1, "hold": []})
        return out

    def state(self):
        """The state dump after the frames so far."""
        if self._state is not None:
            return self._state
        inp = os.path.join(self.tmp.name, "route.json")
        out = os.path.join(self.tmp.name, "dump.json")
        with open(inp, "w") as f:
            json.dump({"frames": self.entries()}, f)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        subprocess.run([GAME, "--headless", "--scene", self.scene, "--seed", str(self.seed), "--input", inp,
                        "--frames", str(max(1, self.frame)), "--dump-state", out,
                        "--data-dir", os.path.join(self.tmp.name, "data")],
                       check=True, capture_output=True, env=env, timeout=600)
        with open(out) as f:
            self._state = json.load(f)
        return self._state

    def obj(self, path):
        for o in self.state()["objects"]:
            if o["path"] == path:
                return o
        return None

    def fields(self, path, kind):
        o = self.obj(path)
        for c in o["components"] if o else []:
            if c["type"] == kind:
                return c["fields"]
        return None

    def player(self):
        p = self.obj("Player")
        pm = self.fields("Player", "PlayerMovement")
        return p["position"], yaw_of(p["rotation"]), pm["verticalRotation"]

    def health(self):
        h = self.fields("Player", "PlayerHealth")
        return h["health"], h["armor"]

    # -- input ---------------------------------------------------------------------------------
    def _add(self, entry, length):
        self.frames.append(entry)
        self.frame += length
        self._state = None

    def hold(self, keys, n, axes=None):
        e = {"from": self.frame, "to": self.frame + n - 1, "hold": list(keys)}
        if axes:
            e["axes"] = axes
        self._add(e, n)

    def wait(self, n):
        self.hold([], n)

    def press(self, key):
        self._add({"at": self.frame, "press": [key]}, 1)

    def look(self, yaw=None, pitch=None):
        """Turns the view to `yaw` (degrees, as yaw_of) and tilts it to `pitch` (degrees, up > 0)."""
        _, cur_yaw, cur_pitch = self.player()
        axes = {}
        if yaw is not None and abs(wrap(yaw - cur_yaw)) > 0.01:
            axes["Mouse X"] = round(wrap(yaw - cur_yaw), 3)
        if pitch is not None and abs(-pitch - cur_pitch) > 0.01:
            axes["Mouse Y"] = round(cur_pitch + pitch, 3)
        if axes:
            self._add({"at": self.frame, "axes": axes}, 1)

    def ended(self):
        lm = self.fields("GameManager", "LevelManager")
        return bool(lm and lm["EndLevel"])

    def chasers(self, reach):
        """Paths of the living enemies after the player within `reach` metres, nearest first."""
        if self.obj("Player") is None:
            raise RuntimeError(f"no player in scene {self.state()['scene']} at frame {self.frame}")
        if self.health()[0] <= 0:
            raise RuntimeError(f"the player died by frame {self.frame}")
        pos = self.obj("Player")["position"]
        found = []
        for o in self.state()["objects"]:
            if not o["path"].startswith("Enemies/") or o["path"].count("/") != 1 or not o["active"]:
                continue
            states = self.fields(o["path"], "EnemyStates")
            enemy = self.fields(o["path"], "Enemy")
            if not states or not enemy or enemy["health"] <= 0 or states.get("chaseTarget") != "Player":
                continue
            q = o["position"]
            d = math.hypot(q[0] - pos[0], q[2] - pos[2])
            if d < reach and abs(q[1] - pos[1]) < 2.5:
                found.append((d, o["path"]))
        return [p for _, p in sorted(found)]

    def goto(self, x, z, run=True, tol=0.5, chunk=32, tries=40, fight=8.0):
        """Runs (or walks) straight to (x, z), correcting the heading every `chunk` frames; first
        shoots any enemy that chases the player within `fight` metres."""
        step = RUN_STEP if run else WALK_STEP
        keys = ["W", "LeftShift"] if run else ["W"]
        last = None
        jumped = 0
        for _ in range(tries):
            if self.ended():
                return None
            if fight:
                for enemy in self.chasers(fight):
                    self.log(f"  fighting {enemy} at frame {self.frame}")
                    self.shoot(enemy)
                    last = None
            pos, yaw, _ = self.player()
            dx, dz = x - pos[0], z - pos[2]
            d = math.hypot(dx, dz)
            if d < tol:
                return pos
            if last is not None and last - d < step * 0.5:
                # Something low in the way (a dead body): jump it, a few times at most.
                if jumped >= 3:
                    raise RuntimeError(f"stuck at {pos} on the way to ({x}, {z}), frame {self.frame}")
                jumped += 1
                self.log(f"  jumping at {[round(v, 1) for v in pos]}, frame {self.frame}")
                self.look(yaw=math.degrees(math.atan2(dx, dz)))
                self.hold(keys + ["Space"], 1)
                self.hold(keys, 30)
                last = None
                continue
            last = d
            self.look(yaw=math.degrees(math.atan2(dx, dz)))
            n = max(1, min(chunk, int(d / step)))
            self.hold(keys, n)
        raise RuntimeError(f"did not reach ({x}, {z}) by frame {self.frame}")

    def path(self, points, **kw):
        for p in points:
            self.goto(p[0], p[1], **kw)

    def face(self, x, z, y=None):
        """Looks at the point (x, y, z); at eye level when y is None."""
        pos, _, _ = self.player()
        dx, dz = x - pos[0], z - pos[2]
        pitch = None
        if y is not None:
            pitch = math.degrees(math.atan2(y - (pos[1] + 1.6), math.hypot(dx, dz)))
        self.look(yaw=math.degrees(math.atan2(dx, dz)), pitch=pitch if pitch is not None else 0)

    def use(self, x, z, y=None):
        """Faces (x, y, z) and presses E (a door, a switch)."""
        self.face(x, z, y)
        self.press("E")

    def arm(self):
        """Picks the shotgun while it has shells, else the rifle while it has clips, else the blaster."""
        gm = self.fields("GameManager", "GameManager")
        want = "2" if gm["Shell"] > 0 else "3" if gm["Clip"] > 0 else "5"
        if want != self.weapon:
            self.press(want)
            self.wait(40)
            self.weapon = want
        return want

    def shoot(self, path, most=1500, height=0.8):
        """Aims at the enemy at `path` and fires until it is dead or gone."""
        spent = 0
        while spent < most:
            o = self.obj(path)
            enemy = self.fields(path, "Enemy") if o else None
            if not o or enemy is None or enemy.get("health", 1) <= 0:
                return True
            p = o["position"]
            if os.environ.get("ROUTE_DEBUG"):
                gm = self.fields("GameManager", "GameManager")
                self.log(f"    {path} health {enemy['health']} at {[round(v, 1) for v in p]}, player at"
                         f" {[round(v, 1) for v in self.player()[0]]}, shells {gm['Shell']} clips {gm['Clip']}")
            if self.health()[0] <= 0:
                raise RuntimeError(f"the player died by frame {self.frame}, fighting {path}")
            weapon = self.arm()
            self.face(p[0], p[2], p[1] + height)
            start = self.frame
            if weapon == "2":
                self.press("MouseLeft")
                self.wait(59)
            else:
                self.hold(["MouseLeft"], 18)
                self.wait(4)
            spent += self.frame - start
        raise RuntimeError(f"{path} still standing at frame {self.frame}")

    def wait_for(self, ready, step=10, most=900, what="it"):
        """Waits in steps of `step` frames until ready(self) is true."""
        for _ in range(0, most, step):
            if ready(self):
                return
            self.wait(step)
        raise RuntimeError(f"waited for {what} until frame {self.frame}")

    def write(self, path):
        with open(path, "w") as f:
            f.write('{"frames": [\n')
            rows = [json.dumps(e) for e in self.entries()]
            f.write(",\n".join("  " + r for r in rows))
            f.write("\n]}\n")
        self.log(f"wrote {os.path.relpath(path, ROOT)}: {self.frame} frames")
