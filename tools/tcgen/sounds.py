"""Short synthesized sound effects: 8-bit mono 22050 Hz samples in -1..1 before encoding."""
import math
import random

RATE = 22050


def _env(n, attack, decay_pow=1.0):
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append((1 - (i - a) / max(1, n - a)) ** decay_pow)
    return out


def tone(dur, f0, f1=None, wave="square", vol=0.5, attack=0.005, decay=1.0, vibrato=0.0):
    f1 = f0 if f1 is None else f1
    n = int(dur * RATE)
    env = _env(n, attack, decay)
    out, ph = [], 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 * (f1 / f0) ** t if f0 > 0 and f1 > 0 else f0 + (f1 - f0) * t
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * 7 * i / RATE)
        ph += f / RATE
        p = ph % 1.0
        if wave == "square":
            v = 1.0 if p < 0.5 else -1.0
        elif wave == "saw":
            v = 2 * p - 1
        elif wave == "tri":
            v = 4 * abs(p - 0.5) - 1
        else:
            v = math.sin(2 * math.pi * p)
        out.append(v * vol * env[i])
    return out


def noise(dur, vol=0.6, cutoff0=0.5, cutoff1=None, attack=0.002, decay=1.5, seed=1):
    """Low-passed white noise; the cutoff (0..1, one-pole coefficient) sweeps over time."""
    rnd = random.Random(seed)
    cutoff1 = cutoff0 if cutoff1 is None else cutoff1
    n = int(dur * RATE)
    env = _env(n, attack, decay)
    out, y = [], 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        c = cutoff0 + (cutoff1 - cutoff0) * t
        y += c * ((rnd.random() * 2 - 1) - y)
        out.append(y * vol * env[i] * (1.6 if c < 0.2 else 1.0))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    out = [0.0] * n
    for p in parts:
        for i, v in enumerate(p):
            out[i] += v
    return out


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def silence(dur):
    return [0.0] * int(dur * RATE)


def explosion(dur, depth, seed):
    rumble = noise(dur, 0.9, 0.35 / depth, 0.03 / depth, decay=1.8, seed=seed)
    thump = tone(min(dur, 0.25), 90 / depth, 35 / depth, "sine", 0.6, decay=2.0)
    return mix(rumble, thump)


def build_sounds():
    """name -> samples, in the TC's sound order."""
    s = {}
    s["moveup"] = tone(0.05, 660, 880, "square", 0.3)
    s["movedown"] = tone(0.05, 660, 495, "square", 0.3)
    s["select"] = seq(tone(0.04, 523, None, "square", 0.3), tone(0.07, 784, None, "square", 0.3))
    s["bump"] = mix(tone(0.08, 140, 60, "sine", 0.6, decay=2), noise(0.05, 0.3, 0.2, seed=2))
    s["begin"] = seq(tone(0.09, 392, None, "tri", 0.5), tone(0.09, 523, None, "tri", 0.5),
                     tone(0.18, 784, None, "tri", 0.5, decay=1.5))
    s["reloaded"] = seq(noise(0.03, 0.5, 0.8, seed=3), silence(0.04), noise(0.04, 0.6, 0.6, seed=4))
    s["alive"] = tone(0.3, 300, 900, "tri", 0.45, vibrato=0.03)
    s["throw"] = noise(0.18, 0.5, 0.05, 0.5, attack=0.05, decay=1.0, seed=5)
    s["boomsmall"] = explosion(0.35, 1.0, 6)
    s["boommedium"] = explosion(0.55, 1.3, 7)
    s["boomlarge"] = explosion(0.8, 1.7, 8)
    s["boomhuge"] = explosion(1.3, 2.3, 9)
    s["shot"] = mix(noise(0.12, 0.7, 0.9, 0.2, seed=10), tone(0.05, 900, 200, "square", 0.2))
    s["blast"] = mix(noise(0.25, 0.9, 0.7, 0.08, seed=11), tone(0.1, 200, 60, "sine", 0.5))
    s["launch"] = mix(noise(0.4, 0.5, 0.1, 0.4, attack=0.02, decay=0.8, seed=12), tone(0.3, 120, 300, "saw", 0.15))
    s["death1"] = seq(tone(0.12, 500, 300, "square", 0.4), tone(0.3, 300, 90, "square", 0.4, decay=1.5))
    s["death2"] = tone(0.5, 700, 70, "saw", 0.4, vibrato=0.08, decay=1.2)
    s["death3"] = mix(tone(0.45, 400, 100, "tri", 0.5), noise(0.45, 0.25, 0.3, 0.05, seed=13))
    s["hurt1"] = tone(0.12, 520, 380, "square", 0.35)
    s["hurt2"] = tone(0.14, 440, 600, "tri", 0.4, vibrato=0.1)
    s["hurt3"] = seq(tone(0.06, 600, None, "square", 0.3), tone(0.08, 450, None, "square", 0.3))
    s["whoosh"] = noise(0.25, 0.45, 0.04, 0.3, attack=0.08, decay=1.0, seed=14)
    s["laser"] = tone(0.3, 1400, 1300, "saw", 0.25, attack=0.01, decay=0.2, vibrato=0.05)
    s["flame"] = noise(0.35, 0.5, 0.25, 0.2, attack=0.03, decay=0.3, seed=15)
    s["rattle"] = mix(noise(0.06, 0.7, 0.8, 0.3, seed=16), tone(0.03, 600, 300, "square", 0.2))
    s["zap"] = tone(0.18, 1800, 200, "saw", 0.35, decay=1.2)
    s["thud"] = mix(tone(0.1, 160, 70, "sine", 0.6), noise(0.08, 0.4, 0.15, seed=17))
    s["blip"] = tone(0.06, 1200, None, "square", 0.3)
    s["boing"] = tone(0.25, 220, 660, "sine", 0.5, vibrato=0.12, decay=1.2)
    s["splat"] = noise(0.2, 0.6, 0.4, 0.05, decay=2.0, seed=18)
    s["buzz"] = tone(0.3, 120, 130, "saw", 0.3, attack=0.01, decay=0.2, vibrato=0.1)
    s["swish"] = noise(0.15, 0.5, 0.6, 0.2, attack=0.03, seed=19)
    s["crack"] = mix(noise(0.2, 0.9, 1.0, 0.1, decay=3.0, seed=20), tone(0.04, 2000, 500, "square", 0.3))
    s["pop"] = tone(0.05, 900, 300, "sine", 0.5)
    s["rumble"] = noise(0.9, 0.8, 0.02, 0.01, attack=0.1, decay=1.0, seed=21)
    s["tick"] = seq(tone(0.02, 2000, None, "square", 0.3), silence(0.05), tone(0.02, 1500, None, "square", 0.3))
    s["sparkle"] = seq(*[tone(0.03, f, None, "sine", 0.25) for f in (1568, 1976, 2349, 2637, 3136)])
    s["hum"] = tone(0.3, 220, 230, "sine", 0.35, attack=0.02, decay=0.3, vibrato=0.02)
    # Lift the quiet noise sounds to a level that carries in a busy match.
    for name, data in s.items():
        peak = max(abs(v) for v in data)
        if 0 < peak < 0.4:
            s[name] = [v * 0.6 / peak for v in data]
    return s


def encode(samples):
    out = bytearray()
    for v in samples:
        v = max(-1.0, min(1.0, v))
        out.append(max(0, min(255, 128 + int(round(v * 127)))))
    return bytes(out)
