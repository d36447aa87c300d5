"""Sound effects, all synthesised: weapons, explosions, pickups, the player, four enemy voices,
doors, switches, the lift, the interface and the secret chime. 16-bit mono WAV at 22050 Hz."""

import math
import os
import random

import synth as S
from synth import n_of, RATE


def finish(x, peak=0.85, fout=0.02):
    return S.fade(S.normalize(S.trim(x), peak), 0.001, fout)


# -- building blocks ------------------------------------------------------------------------------------------

def thump(f0, f1, sec, decay):
    n = n_of(sec)
    return S.mul(S.osc("sine", S.expcurve(f0, f1, n)), S.env_exp(n, decay))


def burst(sec, cutoff0, cutoff1, decay, seed, hp=0.0):
    n = n_of(sec)
    x = S.noise(sec, seed)
    x = S.biquad(x, "lp", S.expcurve(cutoff0, cutoff1, n), 0.8)
    if hp:
        x = S.highpass(x, hp)
    return S.mul(x, S.env_exp(n, decay, 0.001))


def click(freq=3000, sec=0.03, seed=1, ring=0.4):
    n = n_of(sec)
    x = S.mul(S.biquad(S.noise(sec, seed), "bp", freq, 2.0), S.env_exp(n, sec * 0.25, 0.0005))
    r = S.mul(S.osc("sine", freq * 1.07, sec), S.env_exp(n, sec * 0.3))
    return [x[i] + r[i] * ring for i in range(n)]


def gunshot(body, crack, tail, lp0, lp1, seed, thump_f=(110, 45), drive=2.5, room=0.25):
    x = S.mix((burst(body + tail, lp0, lp1, body, seed), 1.0, 0),
              (thump(thump_f[0], thump_f[1], body + tail, body * 0.8), 0.9, 0),
              (click(4200, crack, seed + 1, 0.2), 0.6, 0))
    x = S.drive(x, drive)
    x = S.reverb(x, 0.8, room, 0.4)
    return finish(x)


# -- weapons ---------------------------------------------------------------------------------------------------

def weapons():
    out = {}
    out["pistol_shot"] = gunshot(0.07, 0.02, 0.25, 6000, 500, 11)
    out["shotgun_shot"] = gunshot(0.16, 0.03, 0.55, 5000, 250, 12, thump_f=(90, 35), drive=3.0, room=0.35)
    out["rifle_shot"] = gunshot(0.05, 0.015, 0.18, 8000, 700, 13, thump_f=(130, 60), drive=2.2, room=0.2)
    # rocket launch: a thump and a rising hiss of the motor
    n = n_of(0.9)
    hiss = S.mul(S.biquad(S.noise(0.9, 14), "bp", S.expcurve(600, 2600, n), 1.2), S.adsr(n, 0.02, 0.2, 0.5, 0.5))
    out["launcher_shot"] = finish(S.drive(S.mix((thump(80, 30, 0.5, 0.18), 1.0, 0), (hiss, 0.8, 0.02),
                                                (burst(0.3, 3000, 300, 0.08, 15), 0.7, 0)), 2.0))
    # blaster: an FM zap that falls
    n = n_of(0.32)
    car = S.expcurve(1800, 220, n)
    zap = S.mul(S.fm(car, 1.5, S.curve(6, 0.5, n)), S.env_exp(n, 0.12))
    sub = S.mul(S.osc("square", S.expcurve(440, 110, n)), S.env_exp(n, 0.06))
    out["blaster_shot"] = finish(S.echo(S.mix((zap, 1.0, 0), (sub, 0.25, 0)), 0.07, 0.35, 0.35, 0.2))
    out["empty_click"] = finish(S.mix((click(2600, 0.04, 16, 0.5), 1.0, 0), (click(1800, 0.03, 17, 0.3), 0.5, 0.035)))
    out["reload_pistol"] = finish(S.mix((click(2200, 0.06, 18), 0.8, 0.0), (click(1500, 0.08, 19), 1.0, 0.45),
                                        (burst(0.12, 4000, 1500, 0.04, 20), 0.6, 0.8), (click(3000, 0.05, 21), 1.0, 0.9)))
    out["reload_shotgun"] = finish(S.mix((click(1900, 0.07, 22), 0.8, 0.1), (click(1700, 0.07, 23), 0.8, 0.45),
                                         (burst(0.14, 3500, 800, 0.05, 24), 1.0, 0.9), (click(1200, 0.08, 25), 1.0, 1.0),
                                         (burst(0.12, 3500, 900, 0.04, 26), 1.0, 1.15), (click(2400, 0.06, 27), 1.0, 1.25)))
    out["reload_rifle"] = finish(S.mix((click(1600, 0.08, 28), 0.9, 0.0), (burst(0.2, 2000, 600, 0.06, 29), 0.5, 0.05),
                                       (click(1300, 0.09, 30), 1.0, 0.6), (burst(0.1, 5000, 1500, 0.03, 31), 0.7, 1.0),
                                       (click(2800, 0.06, 32), 1.0, 1.1)))
    out["reload_launcher"] = finish(S.mix((thump(160, 80, 0.2, 0.06), 0.8, 0.0), (click(900, 0.1, 33), 1.0, 0.0),
                                          (burst(0.4, 1500, 300, 0.15, 34), 0.6, 0.4), (thump(120, 60, 0.2, 0.05), 1.0, 1.0),
                                          (click(1400, 0.08, 35), 1.0, 1.05)))
    n = n_of(1.2)
    whine = S.mul(S.osc("sine", S.expcurve(180, 1400, n)), S.adsr(n, 0.1, 0.2, 0.7, 0.2))
    trem = [0.6 + 0.4 * math.sin(S.TAU * 14 * i / RATE) for i in range(n)]
    out["blaster_recharge"] = finish(S.mix((S.mul(whine, trem), 0.7, 0), (burst(0.5, 6000, 2000, 0.2, 36, hp=1500), 0.4, 0),
                                           (click(3500, 0.05, 37), 0.7, 1.15)))
    out["weapon_switch"] = finish(S.mix((burst(0.15, 5000, 1200, 0.05, 38), 0.6, 0), (click(1800, 0.06, 39), 1.0, 0.12)))
    return out


# -- explosions ------------------------------------------------------------------------------------------------

def explosion(seed, sec=1.8, low=1.0):
    n = n_of(sec)
    rumble = S.biquad(S.noise(sec, seed), "lp", S.expcurve(2500, 120, n), 0.9)
    rumble = S.mul(rumble, S.env_exp(n, sec * 0.3, 0.004))
    crack = burst(0.25, 8000, 1000, 0.05, seed + 1)
    sub = thump(70 * low, 25 * low, sec, sec * 0.25)
    grit = S.mul(S.crackle(sec, 0.02, seed + 2), S.env_exp(n, sec * 0.4))
    x = S.mix((rumble, 1.0, 0), (crack, 0.7, 0), (sub, 1.0, 0), (S.lowpass(grit, 3000), 0.5, 0.05))
    return finish(S.reverb(S.drive(x, 3.0), 1.4, 0.3, 0.8))


def metal_rip(seed):
    n = n_of(0.5)
    x = S.fm(S.expcurve(900, 300, n), 2.76, S.curve(8, 1, n))
    return S.mul(x, S.env_exp(n, 0.15))


# -- pickups, interface, secrets -------------------------------------------------------------------------------

def bell(freq, sec, ratio=3.5, index=2.0, decay=None):
    n = n_of(sec)
    return S.mul(S.fm(freq, ratio, S.curve(index, 0.2, n)), S.env_exp(n, decay or sec * 0.35))


def note(f):
    return 440.0 * 2 ** ((f - 69) / 12.0)


def chimes(notes, step, sec, **kw):
    parts = [(bell(note(m), sec, **kw), 0.6, k * step) for k, m in enumerate(notes)]
    return S.mix(*parts)


def pickups_ui():
    out = {}
    out["pickup_health"] = finish(S.mix((S.mul(S.osc("tri", S.expcurve(520, 1040, n_of(0.18))), S.env_exp(n_of(0.18), 0.08)), 0.8, 0),
                                        (bell(note(84), 0.35, 2.0, 1.2), 0.6, 0.08)))
    out["pickup_armor"] = finish(S.mix((click(900, 0.1, 41, 0.8), 0.8, 0), (bell(note(67), 0.5, 1.41, 3.0), 0.7, 0.02),
                                       (bell(note(74), 0.5, 1.41, 2.0), 0.5, 0.1)))
    out["pickup_ammo"] = finish(S.mix((click(1700, 0.05, 42, 0.5), 1.0, 0), (click(1400, 0.05, 43, 0.5), 1.0, 0.07),
                                      (bell(note(79), 0.25, 2.0, 1.0), 0.5, 0.12)))
    out["pickup_key"] = finish(S.reverb(chimes([72, 76, 79, 84], 0.07, 0.6, ratio=3.0, index=1.5), 1.0, 0.3, 0.5))
    out["pickup_god"] = finish(S.reverb(S.mix((chimes([60, 67, 72, 76, 79, 84, 88], 0.05, 0.9, ratio=2.0, index=2.5), 1.0, 0),
                                              (S.mul(S.osc("saw", S.expcurve(130, 520, n_of(0.8))), S.adsr(n_of(0.8), 0.3, 0.2, 0.5, 0.3)), 0.15, 0)),
                                        1.2, 0.35, 0.8))
    out["pickup_weapon"] = finish(S.mix((click(1200, 0.08, 44, 0.6), 1.0, 0), (burst(0.2, 4000, 800, 0.06, 45), 0.5, 0.05),
                                        (click(2000, 0.06, 46), 1.0, 0.2), (bell(note(76), 0.3, 2.0, 1.0), 0.4, 0.22)))
    out["ui_click"] = finish(click(2400, 0.03, 47, 0.6), 0.6)
    out["ui_hover"] = finish(S.mul(S.osc("sine", 1800, 0.03), S.env_exp(n_of(0.03), 0.01)), 0.35)
    out["ui_back"] = finish(S.mix((click(1600, 0.03, 48, 0.6), 1.0, 0), (click(1100, 0.03, 49, 0.6), 0.8, 0.05)), 0.6)
    out["ui_confirm"] = finish(S.mix((bell(note(76), 0.2, 2.0, 1.0), 0.8, 0), (bell(note(83), 0.3, 2.0, 1.0), 0.8, 0.07)), 0.6)
    # a secret: a mysterious rising figure that rings out in a big space
    out["secret_found"] = finish(S.reverb(S.mix((chimes([64, 71, 74, 79, 83, 86], 0.11, 1.0, ratio=2.5, index=2.0), 1.0, 0),
                                                (S.mul(S.osc("tri", note(52), 1.4), S.adsr(n_of(1.4), 0.4, 0.3, 0.5, 0.6)), 0.25, 0)),
                                          1.6, 0.45, 1.2))
    # level complete: a short fanfare
    fan = []
    for k, (m, t, d) in enumerate(((64, 0.0, 0.14), (67, 0.15, 0.14), (71, 0.3, 0.14), (76, 0.45, 0.6))):
        nn = n_of(d + 0.2)
        v = S.mul(S.osc("pulse", S.vibrato(note(m), 6, 0.01, nn), duty=0.25), S.adsr(nn, 0.01, 0.05, 0.7, 0.15))
        S.add_into(fan, S.lowpass(v, 3000), n_of(t), 0.5)
        S.add_into(fan, S.mul(S.osc("tri", note(m - 12), d + 0.2), S.adsr(nn, 0.01, 0.05, 0.7, 0.15)), n_of(t), 0.4)
    out["level_complete"] = finish(S.reverb(fan, 1.0, 0.25, 0.6))
    return out


# -- voices ---------------------------------------------------------------------------------------------------------

def voice(pitch, sec, vowel, seed, grit=0.2, vib=(5.0, 0.02), shape="saw", gain_env=None, drive=1.5):
    """A throat: a buzzing source with a pitch contour, through vowel formants."""
    n = n_of(sec)
    f = pitch if isinstance(pitch, list) else [pitch] * n
    f = S.vibrato(f, vib[0], vib[1], n)
    rnd = random.Random(seed)
    jit = S.lowpass([rnd.uniform(-1, 1) for _ in range(n)], 30)
    f = [f[i] * (1 + jit[i] * 0.15) for i in range(n)]
    src = S.osc(shape, f)
    nz = S.noise(sec, seed)
    src = [src[i] + nz[i] * grit for i in range(n)]
    f1, f2 = vowel
    x = S.formant(src, f1, f2, None, 4.0)
    x = S.drive(x, drive)
    env = gain_env or S.adsr(n, 0.03, 0.1, 0.8, sec * 0.4)
    return S.mul(x, env)


def player():
    out = {}
    n = n_of(0.32)
    out["player_hurt"] = finish(voice(S.expcurve(170, 110, n), 0.32, (640, 1190), 51, grit=0.15, gain_env=S.adsr(n, 0.01, 0.05, 0.8, 0.2)))
    n = n_of(1.3)
    cry = voice(S.curve(260, 80, n, 0.7), 1.3, (800, 1150), 52, grit=0.2, vib=(7.0, 0.04))
    out["player_death"] = finish(S.reverb(S.mix((cry, 1.0, 0), (thump(90, 40, 0.4, 0.12), 0.8, 1.05)), 1.0, 0.25, 0.6))
    out["player_jump"] = finish(voice(S.expcurve(150, 180, n_of(0.15)), 0.15, (500, 1000), 53, grit=0.3, gain_env=S.adsr(n_of(0.15), 0.01, 0.03, 0.6, 0.08)), 0.5)
    out["player_land"] = finish(S.mix((thump(110, 50, 0.15, 0.04), 1.0, 0), (burst(0.1, 1500, 300, 0.03, 54), 0.5, 0)), 0.6)
    for k in range(4):
        out["footstep_%d" % k] = finish(S.mix((thump(95 + k * 9, 45, 0.12, 0.03), 0.8, 0),
                                             (burst(0.08, 2200 - k * 200, 500, 0.02, 55 + k), 0.6, 0)), 0.45)
    return out


def enemies():
    out = {}
    # brute: deep, wet growls
    n = n_of(1.0)
    out["brute_alert"] = finish(S.reverb(voice(S.curve(60, 95, n, 0.5), 1.0, (420, 820), 61, grit=0.5, vib=(9, 0.05), drive=3.0), 1.0, 0.2, 0.5))
    n = n_of(0.45)
    swipe = S.mul(S.biquad(S.noise(0.35, 62), "bp", S.expcurve(400, 2500, n_of(0.35)), 1.5), S.adsr(n_of(0.35), 0.1, 0.1, 0.6, 0.2))
    out["brute_attack"] = finish(S.mix((voice(S.expcurve(110, 70, n), 0.45, (500, 900), 63, grit=0.5, drive=3.0), 1.0, 0), (swipe, 0.6, 0.1)))
    n = n_of(0.35)
    out["brute_hurt"] = finish(voice(S.expcurve(140, 90, n), 0.35, (600, 1000), 64, grit=0.4, drive=3.0))
    n = n_of(1.6)
    out["brute_death"] = finish(S.reverb(S.mix((voice(S.curve(120, 40, n, 0.8), 1.6, (450, 850), 65, grit=0.5, vib=(4, 0.06), drive=3.0), 1.0, 0),
                                                (thump(80, 30, 0.5, 0.15), 0.9, 1.3)), 1.0, 0.25, 0.6))
    # caster: hisses and a ghostly, wavering tone
    def hiss(sec, seed, lo=2500, hi=5000):
        nn = n_of(sec)
        return S.mul(S.biquad(S.noise(sec, seed), "bp", S.curve(lo, hi, nn), 2.0), S.adsr(nn, 0.05, 0.1, 0.7, sec * 0.4))

    def ghost(f0, f1, sec, seed):
        nn = n_of(sec)
        return S.mul(S.osc("sine", S.vibrato(S.expcurve(f0, f1, nn), 6, 0.03, nn)), S.adsr(nn, 0.1, 0.1, 0.7, sec * 0.4))
    out["caster_alert"] = finish(S.reverb(S.mix((hiss(0.8, 71), 0.6, 0), (ghost(300, 620, 0.9, 72), 0.6, 0.05),
                                                (ghost(450, 930, 0.9, 73), 0.3, 0.05)), 1.2, 0.35, 0.8))
    out["caster_attack"] = finish(S.mix((hiss(0.4, 74, 1500, 4000), 0.8, 0), (ghost(500, 260, 0.4, 75), 0.5, 0)))
    out["caster_hurt"] = finish(S.mix((hiss(0.25, 76, 4000, 3000), 0.7, 0), (ghost(900, 600, 0.25, 77), 0.6, 0)))
    out["caster_death"] = finish(S.reverb(S.mix((hiss(1.4, 78, 4000, 900), 0.7, 0), (ghost(700, 120, 1.4, 79), 0.7, 0),
                                                (ghost(1050, 180, 1.4, 80), 0.3, 0)), 1.4, 0.4, 1.0))
    # juggernaut: horns, servos and steel
    def horn(f, sec, seed):
        nn = n_of(sec)
        x = S.mix((S.osc("square", S.vibrato(f, 5, 0.01, nn)), 0.5, 0), (S.osc("saw", S.vibrato(f * 1.5, 5, 0.01, nn)), 0.4, 0))
        return S.mul(S.lowpass(x, 1800), S.adsr(nn, 0.04, 0.1, 0.8, 0.2))

    def servo(f0, f1, sec):
        nn = n_of(sec)
        return S.mul(S.osc("saw", S.expcurve(f0, f1, nn)), S.adsr(nn, 0.05, 0.05, 0.6, 0.1))
    out["juggernaut_alert"] = finish(S.reverb(S.mix((horn(98, 0.5, 81), 1.0, 0), (horn(73, 0.7, 82), 1.0, 0.5),
                                                    (voice(S.curve(55, 70, n_of(1.2)), 1.2, (350, 700), 83, grit=0.6, drive=4.0), 0.6, 0)),
                                              1.3, 0.3, 0.8))
    out["juggernaut_attack"] = finish(S.mix((S.lowpass(servo(300, 900, 0.35), 2500), 0.4, 0), (thump(120, 50, 0.3, 0.08), 1.0, 0.3),
                                            (click(700, 0.12, 84, 0.8), 0.8, 0.3)))
    out["juggernaut_hurt"] = finish(S.mix((metal_rip(85), 0.8, 0), (voice(S.expcurve(90, 60, n_of(0.4)), 0.4, (400, 750), 86, grit=0.5, drive=3.0), 0.8, 0)))
    nn = n_of(2.0)
    power = S.mul(S.lowpass(S.osc("saw", S.expcurve(220, 30, nn)), 1500), S.adsr(nn, 0.02, 0.2, 0.8, 0.6))
    out["juggernaut_death"] = finish(S.mix((power, 0.7, 0), (explosion(87, 1.6, 0.8), 0.9, 0.9), (metal_rip(88), 0.6, 0.2)))
    out["juggernaut_step"] = finish(S.mix((thump(70, 35, 0.25, 0.07), 1.0, 0), (click(400, 0.1, 89, 0.7), 0.5, 0)), 0.7)
    # seeker: chittering and squeals
    def chirp(f0, f1, sec, seed, am=40):
        nn = n_of(sec)
        x = S.osc("sine", S.expcurve(f0, f1, nn))
        t = [0.5 + 0.5 * math.sin(S.TAU * am * i / RATE) for i in range(nn)]
        return S.mul(S.mul(x, t), S.adsr(nn, 0.01, 0.05, 0.8, sec * 0.3))
    out["seeker_alert"] = finish(S.mix(*[(chirp(1500 + k * 200, 2600 + k * 150, 0.09, 91 + k), 0.7, k * 0.08) for k in range(5)]))
    out["seeker_attack"] = finish(S.mix((chirp(900, 3200, 0.5, 96, am=60), 0.8, 0), (burst(0.4, 3000, 6000, 0.2, 97, hp=1000), 0.3, 0)))
    out["seeker_hurt"] = finish(chirp(2800, 1400, 0.2, 98, am=90))
    splat = S.mul(S.biquad(S.noise(0.4, 99), "lp", S.expcurve(3000, 300, n_of(0.4)), 1.0), S.env_exp(n_of(0.4), 0.1))
    out["seeker_death"] = finish(S.mix((chirp(2400, 500, 0.35, 100, am=120), 0.7, 0), (thump(200, 60, 0.2, 0.05), 0.9, 0.25), (splat, 0.8, 0.25)))
    n = n_of(2.0)
    buzz = S.mul(S.osc("saw", S.vibrato(95, 7, 0.04, n)), [0.6 + 0.4 * math.sin(S.TAU * 3 * i / RATE) for i in range(n)])
    out["seeker_hover"] = loopable(S.lowpass(buzz, 900), 2.0)
    # shared
    out["missile_launch"] = finish(S.mix((burst(0.6, 1200, 4000, 0.25, 101, hp=300), 0.8, 0), (thump(120, 60, 0.3, 0.08), 0.8, 0)))
    out["missile_hit"] = explosion(102, 0.8, 1.4)
    out["melee_hit"] = finish(S.mix((thump(150, 60, 0.2, 0.05), 1.0, 0), (burst(0.15, 2500, 400, 0.04, 103), 0.8, 0)))
    out["bullet_impact"] = finish(S.mix((click(3200, 0.05, 104, 0.4), 0.8, 0), (burst(0.12, 5000, 1500, 0.03, 105), 0.6, 0)), 0.6)
    n = n_of(0.35)
    rico = S.mul(S.osc("sine", S.expcurve(3200, 1800, n)), S.env_exp(n, 0.12))
    out["ricochet"] = finish(S.mix((rico, 0.6, 0.02), (click(3500, 0.04, 106), 0.8, 0)), 0.6)
    splat = S.mul(S.biquad(S.noise(0.35, 107), "lp", S.expcurve(2500, 250, n_of(0.35)), 1.2), S.env_exp(n_of(0.35), 0.08))
    out["gib_splat"] = finish(S.mix((splat, 1.0, 0), (thump(140, 50, 0.2, 0.05), 0.6, 0)))
    return out


def loopable(x, sec):
    """Makes x exactly sec long and loop seamlessly by folding its end over its start."""
    n = n_of(sec)
    x = list(x) + [0.0] * max(0, n + n_of(0.25) - len(x))
    over = n_of(0.25)
    out = x[:n]
    for i in range(over):
        t = i / over
        out[i] = x[n + i] * (1 - t) + out[i] * t
    return S.normalize(out, 0.7)


def level():
    out = {}
    n = n_of(1.1)
    motor = S.lowpass(S.mix((S.osc("saw", S.vibrato(55, 4, 0.01, n)), 0.6, 0), (S.osc("saw", 82.5 * 1.003, 1.1), 0.4, 0)), 600)
    motor = S.mul(motor, S.adsr(n, 0.1, 0.1, 0.8, 0.2))
    air = S.mul(S.biquad(S.noise(0.5, 111), "bp", 3000, 1.0), S.env_exp(n_of(0.5), 0.15))
    out["door_open"] = finish(S.mix((thump(120, 60, 0.2, 0.05), 0.8, 0), (air, 0.5, 0), (motor, 0.8, 0.05), (click(900, 0.12, 112, 0.6), 0.6, 1.05)))
    out["door_close"] = finish(S.mix((motor, 0.8, 0), (thump(100, 40, 0.35, 0.1), 1.0, 1.0), (click(700, 0.15, 113, 0.8), 0.8, 1.0),
                                     (air, 0.4, 1.02)))
    out["switch"] = finish(S.mix((click(1200, 0.08, 114, 0.8), 1.0, 0), (thump(200, 100, 0.1, 0.03), 0.6, 0),
                                 (S.mul(S.osc("square", 880, 0.12), S.env_exp(n_of(0.12), 0.05)), 0.2, 0.08)))
    n = n_of(2.0)
    hum = [0.0] * n
    for k, (f, a) in enumerate(((55.0, 0.6), (110.0, 0.35), (165.5, 0.15), (220.0, 0.12))):
        for i in range(n):
            hum[i] += a * math.sin(S.TAU * f * i / RATE) * (0.85 + 0.15 * math.sin(S.TAU * 0.5 * i / RATE + k))
    rumble = S.lowpass(S.noise(2.3, 115), 300)
    out["elevator_hum"] = loopable(S.mix((hum, 0.8, 0), (rumble, 0.6, 0)), 2.0)
    out["elevator_start"] = finish(S.mix((thump(90, 45, 0.4, 0.1), 1.0, 0), (click(600, 0.15, 116, 0.8), 0.7, 0)))
    out["elevator_stop"] = finish(S.mix((thump(80, 35, 0.5, 0.12), 1.0, 0), (click(500, 0.2, 117, 0.9), 0.8, 0.02)))
    sizzle = S.highpass(S.mix((S.crackle(2.3, 0.03, 118), 1.0, 0), (S.noise(2.3, 119), 0.05, 0)), 1500)
    out["hazard_sizzle"] = loopable(S.lowpass(sizzle, 6000), 2.0)
    n = n_of(2.0)
    fire = S.lowpass(S.mix((S.crackle(2.3, 0.01, 120), 1.0, 0), (S.lowpass(S.noise(2.3, 121), 400), 0.8, 0)), 4000)
    out["torch_loop"] = loopable(fire, 2.0)
    out["explosion"] = explosion(122)
    n = n_of(2.3)
    roar = S.biquad(S.noise(2.3, 125), "bp", [1400 + 300 * math.sin(S.TAU * 1.5 * i / RATE) for i in range(n)], 0.8)
    out["rocket_fly"] = loopable(S.mix((roar, 1.0, 0), (S.lowpass(S.noise(2.3, 126), 200), 1.5, 0)), 2.0)
    n = n_of(0.4)
    buzz = S.mul(S.lowpass(S.osc("square", 110, 0.4), 1200), S.adsr(n, 0.005, 0.02, 0.9, 0.03))
    out["door_locked"] = finish(S.mix((buzz, 0.7, 0), (buzz, 0.7, 0.45), (click(800, 0.08, 127, 0.7), 0.6, 0)))
    out["barrel_burst"] = finish(S.mix((explosion(123, 1.5, 0.9), 1.0, 0), (metal_rip(124), 0.5, 0.0)))
    return out


def generate(outdir):
    allsfx = {}
    for part in (weapons, pickups_ui, player, enemies, level):
        allsfx.update(part())
    for name in sorted(allsfx):
        S.write_wav(os.path.join(outdir, name + ".wav"), allsfx[name])
