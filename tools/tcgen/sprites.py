"""The three sprite sheets: 110 large 16x16 sprites, 130 small 7x7 sprites, 26 tiny letters."""
import math
import random

from art import (Img, shade, angle_dir, in_polygon, blob_polygon, periodic_noise,
                 DIRT, ROCK, WORM0, WORM_EYE, WORM_PUPIL, GUN_DARK, GUN_LIGHT, WORM1, ACID,
                 PLASMA, SMOKE, HEAT, METAL, BACKGROUND, DECOR_DIRT, YELLOW, ORANGE, CYAN,
                 GOLD, WOOD, RED_CROSS, GREEN, BONE, PURPLE, EMBER_ANIM, DIRT_RIM)

LARGE_COUNT = 110
SMALL_COUNT = 130

# Large sprite positions. The level generator, the worm and fire-cone derivation and the hook
# use fixed numbers; the rest are placed here.
L_DIG_PICTURE = 0
L_DIRT_PICTURE = 1
L_SHAPE_TINY = 2
L_SMALL_ROCKS = range(3, 9)
L_FIRE_CONES = range(9, 16)
L_WORM = range(16, 37)
L_EXPL_LARGE = range(37, 45)
L_EXPL_MEDIUM = range(45, 51)
L_EXPL_SMALL = range(51, 56)
L_DECOR = range(56, 60)
L_SMOKE = range(64, 69)
L_STAMPS = range(69, 73)
L_SHAPE_SPAWN = 73
L_SHAPE_CAVE = 74
L_SPARKLE = range(76, 80)
L_PUFF = range(80, 84)
L_HOOK = 84
L_SHAPE_DIG = 87
L_SHAPE_MEDIUM = 88
L_SHAPE_ADD = 91
L_SHAPE_SMALL = 92
L_RING = range(93, 96)
L_PLASMA = range(99, 104)
L_ACID = range(104, 108)
L_SHAPE_ADD_BIG = 108
L_SHAPE_LARGE = 109
# Big rocks as 2x2 blocks: top left, top right, bottom left, bottom right.
L_BIG_ROCKS = ((98, 60, 61, 62), (63, 75, 85, 86), (89, 90, 97, 96))

# Small sprite positions.
S_ROCKET = 0          # 13 frames by angle
S_MISSILE = 13        # 16 frames by angle
S_GRENADE = 29        # 4
S_MINE = 33           # 2
S_CLUSTER = 35        # 2
S_SHELL = 37          # 2
S_GIBS0 = 39          # 3
S_CROSSHAIR = 43
S_CROSSHAIR_GREEN = 44
S_GIBS1 = 45          # 3
S_CRATE = 48
S_HEALTH = 49
S_FIREBALL = 50       # 4
S_SPIKEBALL = 54      # 4
S_PLASMABALL = 58     # 4
S_CHUNK = 62          # 4
S_DISC = 66           # 4
S_ACIDBLOB = 70       # 4
S_STICKY = 74         # 4
S_BOMB = 78           # 4
S_STAR = 82           # 4
S_DART = 86           # 13 frames by angle
S_BUBBLE = 99         # 4
S_SATCHEL = 103       # 4
S_NUKE = 107          # 4
S_EMBER = 111         # 4

# Aim frames of a right-facing worm: frame k points at this elevation (degrees above level).
AIM_ELEVATION = [-46, -24, -1, 21, 44, 66, 88]


def _frame_angle13(j):
    """Angle shown by frame j of a 13-frame by-angle animation (0 down-left .. 12 down-right)."""
    return 16 + 8 * j


# ---------------------------------------------------------------------------------------------
# Large sprites.

def _worm(k, phase, ramp):
    """Right-facing worm, centre at (7, 5), aiming at elevation AIM_ELEVATION[k]."""
    img = Img(16, 16)
    tail_dx = {0: 0.0, 1: -1.0, 2: 0.8}[phase]
    head_dy = {0: 0.0, 1: 0.6, 2: -0.4}[phase]
    parts = [(6.2 + tail_dx, 8.0, 2.5), (7.0, 6.0, 2.9), (8.3, 3.5 + head_dy, 2.6)]

    def inside(x, y):
        return any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in parts)

    def colour(x, y):
        # Light from the upper left; a band pattern suggests segments.
        t = 0.55 - 0.09 * (x - 7) - 0.08 * (y - 5)
        band = 0.12 if int(y + 0.5 * x) % 3 == 0 else 0.0
        return shade(ramp, t - band)

    for y in range(16):
        for x in range(15):
            if inside(x + 0.5, y + 0.5) and y <= 9:
                img.set(x, y, colour(x, y))
    img.outline(list(ramp)[0])
    ey = 3 + int(round(head_dy))
    img.set(9, ey - 1, WORM_EYE)
    img.set(9, ey, WORM_EYE)
    img.set(10, ey, WORM_PUPIL)
    img.set(10, ey - 1, WORM_EYE)
    e = math.radians(AIM_ELEVATION[k])
    dx, dy = math.cos(e), -math.sin(e)
    for t in range(1, 7):
        img.set(7 + dx * t + 0.5, 5.5 + dy * t, GUN_LIGHT if t < 5 else GUN_DARK)
    for y in range(16):
        img.set(15, y, 0)
    return img


def _fire_cone(k):
    img = Img(16, 16)
    e = math.radians(AIM_ELEVATION[k])
    dx, dy = math.cos(e), -math.sin(e)
    ox, oy = 7.5, 5.5
    heat = list(HEAT)
    for y in range(16):
        for x in range(15):
            vx, vy = x + 0.5 - ox, y + 0.5 - oy
            along = vx * dx + vy * dy
            perp = abs(vx * dy - vy * dx)
            if 0.3 <= along <= 7.5 and perp <= 0.6 + along * 0.32:
                t = along / 7.5 + perp * 0.12
                img.set(x, y, heat[max(8, 15 - int(t * 8))])
    return img


def _explosion(f, n, rmax, rnd):
    img = Img(16, 16)
    heat = list(HEAT)
    smoke = list(SMOKE)
    grow = min(1.0, (f + 1) / max(1, n * 0.45))
    r = 1.5 + (rmax - 1.5) * grow
    age = f / max(1, n - 1)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d > r:
                continue
            if age > 0.45 and rnd.random() < (age - 0.4) * 0.9:
                continue
            t = 1 - d / r
            if age < 0.6:
                v = t * (1 - age) + 0.25 * rnd.random()
                img.set(x, y, heat[max(2, min(15, int(v * 16) + 2))])
            else:
                v = t * 0.6 + 0.4 * rnd.random() * (1 - age)
                img.set(x, y, smoke[max(0, min(7, int(v * 6) + 1))] if rnd.random() < 0.7 else heat[3 + int(4 * t)])
    return img


def _smoke(f, rnd):
    img = Img(16, 16)
    r = 2.5 + f * 1.1
    smoke = list(SMOKE)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8 + f * 0.4)
            if d <= r and rnd.random() < 0.95 - f * 0.16:
                img.set(x, y, smoke[max(1, min(7, int((1 - d / r) * 5) + 3 - f // 2))])
    return img


def _puff(f):
    img = Img(16, 16)
    r = 1.0 + f * 0.8
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d <= r and (x + y + f) % (1 if f < 2 else 2) == 0:
                img.set(x, y, shade(SMOKE, 1.0 - d / (r + 1) - f * 0.1))
    return img


def _sparkle(f):
    img = Img(16, 16)
    arm = 2 + f * 2
    yellow = list(YELLOW)
    for t in range(-arm, arm + 1):
        c = yellow[max(0, 7 - abs(t) * 7 // (arm + 1))]
        img.set(8 + t, 8, c)
        img.set(8, 8 + t, c)
    for t in range(-arm // 2, arm // 2 + 1):
        img.set(8 + t, 8 + t, yellow[4])
        img.set(8 + t, 8 - t, yellow[4])
    return img


def _ring(f, ramp):
    img = Img(16, 16)
    r = 3 + f * 2.2
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if abs(d - r) < 0.9:
                img.set(x, y, shade(ramp, 1 - f * 0.25))
    return img


def _burst(f, n, ramp, rnd):
    img = Img(16, 16)
    r = 2 + 6 * (f + 1) / n
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d <= r and rnd.random() < 1.05 - f / n:
                img.set(x, y, shade(ramp, 1 - d / r * 0.7 - f / n * 0.3))
    return img


def _shape(r, jag=0.0, rnd=None, rim=1, inner=6):
    """A dirt-effect mask centred on (7, 7): `inner` inside, `rim` on its edge."""
    img = Img(16, 16)
    pts = blob_polygon(rnd, 7.5, 7.5, r, jag, 18) if jag else None
    for y in range(16):
        for x in range(16):
            px, py = x + 0.5, y + 0.5
            if pts:
                if in_polygon(pts, px, py):
                    img.set(x, y, inner)
            elif math.hypot(px - 7.5, py - 7.5) <= r:
                img.set(x, y, inner)
    for y in range(16):
        for x in range(16):
            if img.get(x, y) == inner and any(
                    img.get(x + dx, y + dy) == 0 for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                img.set(x, y, rim)
    return img


def _tile(ramp, rnd, octaves):
    img = Img(16, 16)
    vals = periodic_noise(rnd, 16, octaves)
    idx = list(ramp)
    for i, v in enumerate(vals):
        img.px[i] = idx[min(len(idx) - 1, int(v * len(idx)))]
    return img


def _rock(rnd, w, h, cx, cy, r, jag):
    img = Img(w, h)
    pts = blob_polygon(rnd, cx, cy, r, jag, 16)
    for y in range(h):
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            if in_polygon(pts, px, py):
                t = 0.62 - 0.5 * ((px - cx) + (py - cy)) / (2 * r) + 0.18 * (rnd.random() - 0.5)
                img.set(x, y, shade(ROCK, t))
    img.outline(list(ROCK)[1])
    # A few cracks.
    for _ in range(max(1, int(r // 4))):
        x, y = cx + (rnd.random() - 0.5) * r, cy + (rnd.random() - 0.5) * r
        a = rnd.random() * 6.283
        for _ in range(int(r * 0.6)):
            if img.get(int(x), int(y)):
                img.set(int(x), int(y), list(ROCK)[2])
            x += math.cos(a)
            y += math.sin(a)
            a += (rnd.random() - 0.5) * 0.9
    return img


def _bone(kind, rnd):
    img = Img(16, 16)
    bone = list(BONE)
    if kind == 0:    # a bone
        img.line(4, 11, 11, 4, bone[2])
        img.line(4, 12, 12, 4, bone[1])
        for cx, cy in ((3.5, 11.5), (4.5, 12.5), (11.5, 3.5), (12.5, 4.5)):
            img.disc(cx, cy, 1.3, bone[3])
    elif kind == 1:  # a skull
        img.disc(8, 7, 4.2, lambda x, y: bone[3] if y < 7 else bone[2])
        img.fill(lambda x, y: 5.5 < x < 10.5 and 10 < y < 13, bone[1])
        img.set(6, 7, 0); img.set(6, 8, 0); img.set(9, 7, 0); img.set(9, 8, 0)
        img.set(7, 10, bone[0]); img.set(8, 10, bone[0])
        for x in (6, 8, 10):
            img.set(x, 12, 0)
    elif kind == 2:  # ribs
        img.line(3, 8, 13, 8, bone[2])
        for x in range(4, 13, 2):
            img.line(x, 5, x, 11, bone[3])
            img.set(x, 5, bone[1]); img.set(x, 11, bone[1])
    else:            # a spiral shell
        for i in range(60):
            a = i * 0.35
            r = 0.6 + i * 0.1
            img.set(8 + r * math.cos(a), 8 + r * math.sin(a), bone[3 - min(3, i // 20)])
    return img


def _stamp(kind, rnd):
    img = Img(16, 16)
    roots = list(range(177, 180))
    pebbles = list(range(180, 184))
    if kind < 2:
        for _ in range(3):
            x, y = 8.0, 1.0 + rnd.random() * 3
            a = math.pi / 2 + (rnd.random() - 0.5)
            for s in range(14):
                img.set(x, y, roots[(s + kind) % 3])
                x += math.cos(a) * 0.9
                y += math.sin(a) * 0.9
                a += (rnd.random() - 0.5) * 0.8
    else:
        for _ in range(5 + kind * 2):
            cx, cy = 3 + rnd.random() * 10, 3 + rnd.random() * 10
            img.disc(cx, cy, 0.8 + rnd.random() * 1.1, lambda x, y: pebbles[int(3 - (y - cy + 1) * 1.5) % 4])
    return img


def _hook():
    img = Img(16, 16)
    metal = list(METAL)
    for y in range(3):
        for x in range(3):
            img.set(x, y, metal[7] if (x + y) % 2 == 0 else metal[4])
    img.set(1, 1, metal[2])
    return img


def build_large():
    rnd = random.Random(20261231)
    sprites = [Img(16, 16) for _ in range(LARGE_COUNT)]
    sprites[L_DIG_PICTURE] = _tile(BACKGROUND, rnd, 2)
    sprites[L_DIRT_PICTURE] = _tile(range(13, 18), rnd, 3)
    sprites[L_SHAPE_TINY] = _shape(2.6)
    sprites[L_SHAPE_SMALL] = _shape(3.6)
    sprites[L_SHAPE_DIG] = _shape(5.1)
    sprites[L_SHAPE_MEDIUM] = _shape(5.6)
    sprites[L_SHAPE_LARGE] = _shape(7.0)
    sprites[L_SHAPE_SPAWN] = _shape(7.4)
    sprites[L_SHAPE_CAVE] = _shape(7.0, 0.18, rnd)
    sprites[L_SHAPE_ADD] = _shape(5.5, 0.2, rnd)
    sprites[L_SHAPE_ADD_BIG] = _shape(7.2, 0.15, rnd)
    for i, s in enumerate(L_SMALL_ROCKS):
        sprites[s] = _rock(rnd, 16, 16, 8, 8, 3.8 + (i % 3) * 1.0, 0.25)
    for k, s in enumerate(L_FIRE_CONES):
        sprites[s] = _fire_cone(k)
    for f, s in enumerate(L_WORM):
        sprites[s] = _worm(f % 7, f // 7, WORM0)
    for f, s in enumerate(L_EXPL_LARGE):
        sprites[s] = _explosion(f, len(L_EXPL_LARGE), 7.8, rnd)
    for f, s in enumerate(L_EXPL_MEDIUM):
        sprites[s] = _explosion(f, len(L_EXPL_MEDIUM), 5.8, rnd)
    for f, s in enumerate(L_EXPL_SMALL):
        sprites[s] = _explosion(f, len(L_EXPL_SMALL), 3.8, rnd)
    for k, s in enumerate(L_DECOR):
        sprites[s] = _bone(k, rnd)
    for f, s in enumerate(L_SMOKE):
        sprites[s] = _smoke(f, rnd)
    for k, s in enumerate(L_STAMPS):
        sprites[s] = _stamp(k, rnd)
    for f, s in enumerate(L_SPARKLE):
        sprites[s] = _sparkle(f)
    for f, s in enumerate(L_PUFF):
        sprites[s] = _puff(f)
    sprites[L_HOOK] = _hook()
    for f, s in enumerate(L_RING):
        sprites[s] = _ring(f, CYAN)
    for f, s in enumerate(L_PLASMA):
        sprites[s] = _burst(f, len(L_PLASMA), PLASMA, rnd)
    for f, s in enumerate(L_ACID):
        sprites[s] = _burst(f, len(L_ACID), ACID, rnd)
    for shape in L_BIG_ROCKS:
        big = _rock(rnd, 32, 32, 16, 16, 11.5 + rnd.random() * 3, 0.22)
        for q, s in enumerate(shape):
            sprites[s] = big.crop((q % 2) * 16, (q // 2) * 16, 16, 16)
    return sprites


# ---------------------------------------------------------------------------------------------
# Small sprites (7x7, drawn centred on the object).

def _rocket(a, body, nose, flame=True):
    img = Img(7, 7)
    dx, dy = angle_dir(a)
    for t in (-2, -1, 0, 1):
        img.set(3.5 + dx * t, 3.5 + dy * t, body)
    img.set(3.5 + dx * 2, 3.5 + dy * 2, nose)
    if flame:
        img.set(3.5 - dx * 3, 3.5 - dy * 3, list(HEAT)[13])
    return img


def _ball(r, ramp, f=0, spikes=0, notch=False):
    img = Img(7, 7)
    img.disc(3.5, 3.5, r, lambda x, y: shade(ramp, 0.9 - 0.12 * ((x - 2.5) + (y - 2.5))))
    if spikes:
        for i in range(spikes):
            a = (i / spikes + f / (4 * spikes)) * 2 * math.pi
            img.set(3.5 + 3.2 * math.cos(a), 3.5 + 3.2 * math.sin(a), shade(ramp, 1.0))
    if notch:
        a = f * math.pi / 2
        img.set(3.5 + 1.6 * math.cos(a), 3.5 + 1.6 * math.sin(a), 0)
    return img


def _crosshair(c):
    img = Img(7, 7)
    for x, y in ((1, 0), (1, 1), (0, 2), (2, 2), (1, 3), (1, 4)):
        img.set(x, y, c)
    return img


def _crate():
    img = Img(7, 7)
    wood = list(WOOD)
    img.fill(lambda x, y: True, lambda x, y: wood[2] if int(y) % 2 else wood[3])
    img.outline(wood[0])
    img.line(1, 1, 5, 5, wood[1])
    img.set(3, 3, list(GOLD)[2])
    return img


def _health():
    img = Img(7, 7)
    img.fill(lambda x, y: True, 3)
    img.outline(7)
    red = list(RED_CROSS)
    for t in range(1, 6):
        img.set(3, t, red[3])
        img.set(t, 3, red[3])
    img.set(3, 3, red[2])
    return img


def _gib(ramp, k, rnd):
    img = Img(7, 7)
    r = (1.4, 1.1, 1.7)[k]
    img.disc(3.5 + rnd.random() - 0.5, 3.5 + rnd.random() - 0.5, r, lambda x, y: shade(ramp, 0.8 - 0.15 * (y - 3)))
    img.set(3 + k - 1, 4, list(ramp)[0])
    return img


def _flicker(ramp, f, r, rnd):
    img = Img(7, 7)
    for y in range(7):
        for x in range(7):
            d = math.hypot(x + 0.5 - 3.5, y + 0.5 - 3.5)
            if d <= r + 0.4 * math.sin(f * 1.7 + x * 2.1 + y):
                img.set(x, y, shade(ramp, 1 - d / (r + 1) + 0.15 * rnd.random()))
    return img


def build_small():
    rnd = random.Random(77)
    sprites = [Img(7, 7) for _ in range(SMALL_COUNT)]
    metal = list(METAL)
    for j in range(13):
        sprites[S_ROCKET + j] = _rocket(_frame_angle13(j), metal[5], list(RED_CROSS)[3])
        sprites[S_DART + j] = _rocket(_frame_angle13(j), list(WOOD)[3], metal[7], flame=False)
    for j in range(16):
        sprites[S_MISSILE + j] = _rocket(8 * j, list(GREEN)[2], list(YELLOW)[6])
    for f in range(4):
        g = _ball(2.1, range(192, 196))
        a = f * math.pi / 2
        g.set(3.5 + 2.6 * math.cos(a), 3.5 + 2.6 * math.sin(a), metal[7])
        sprites[S_GRENADE + f] = g
        sprites[S_FIREBALL + f] = _flicker(HEAT, f, 2.4, rnd)
        sprites[S_SPIKEBALL + f] = _ball(1.8, METAL, f, spikes=6)
        sprites[S_PLASMABALL + f] = _flicker(PLASMA, f, 2.0 + 0.3 * (f % 2), rnd)
        sprites[S_CHUNK + f] = _ball(1.0 + 0.3 * f, ROCK)
        sprites[S_DISC + f] = _ball(2.6, METAL, f, notch=True)
        sprites[S_ACIDBLOB + f] = _flicker(ACID, f, 1.8, rnd)
        s = _ball(2.0, range(208, 212))
        s.set(3, 1, list(RED_CROSS)[3] if f % 2 else list(RED_CROSS)[0])
        sprites[S_STICKY + f] = s
        b = _ball(2.4, range(136, 140))
        b.set(4 + f % 2, 0, list(YELLOW)[7 - f])
        sprites[S_BOMB + f] = b
        st = Img(7, 7)
        arm = 1 + f % 3
        for t in range(-arm, arm + 1):
            st.set(3 + t, 3, list(YELLOW)[7 - abs(t)])
            st.set(3, 3 + t, list(YELLOW)[7 - abs(t)])
        sprites[S_STAR + f] = st
        bu = Img(7, 7)
        bu.disc(3.5, 3.5, 2.4 + 0.2 * (f % 2), list(CYAN)[5])
        bu.disc(3.5, 3.5, 1.4 + 0.2 * (f % 2), 0)
        bu.set(2, 2, 50)
        sprites[S_BUBBLE + f] = bu
        sa = Img(7, 7)
        sa.fill(lambda x, y: 1 < x < 6 and 2 < y < 6, list(WOOD)[1])
        sa.outline(list(WOOD)[0])
        sa.set(3, 2, list(RED_CROSS)[3] if f < 2 else list(GREEN)[3])
        sprites[S_SATCHEL + f] = sa
        nk = _ball(3.0, range(196, 200))
        nk.line(1, 3, 5, 3, 36)
        nk.set(3, 0, list(HEAT)[15 - f])
        sprites[S_NUKE + f] = nk
        sprites[S_EMBER + f] = _flicker(EMBER_ANIM, f, 1.0, rnd)
    for f in range(2):
        m = Img(7, 7)
        m.fill(lambda x, y: 1 < x < 6 and 3.5 < y < 6, metal[3])
        m.fill(lambda x, y: 2 < x < 5 and 2.5 < y < 4, metal[5])
        m.set(3, 2, list(RED_CROSS)[3] if f else list(RED_CROSS)[0])
        sprites[S_MINE + f] = m
        cl = _ball(2.2, PURPLE)
        cl.set(2 + f, 2, 50)
        cl.set(4 - f, 4, 50)
        sprites[S_CLUSTER + f] = cl
        sh = Img(7, 7)
        gold = list(GOLD)
        if f == 0:
            sh.set(3, 3, gold[2]); sh.set(4, 3, gold[1])
        else:
            sh.set(3, 3, gold[2]); sh.set(3, 4, gold[1])
        sprites[S_SHELL + f] = sh
    for k in range(3):
        sprites[S_GIBS0 + k] = _gib(WORM0, k, rnd)
        sprites[S_GIBS1 + k] = _gib(WORM1, k, rnd)
    sprites[S_CROSSHAIR] = _crosshair(10)
    sprites[S_CROSSHAIR_GREEN] = _crosshair(63)
    sprites[S_CRATE] = _crate()
    sprites[S_HEALTH] = _health()
    return sprites


# ---------------------------------------------------------------------------------------------
# Tiny capitals for names over bonuses (4x4 cells, 3x4 letters).

TINY = {
    'A': [".#.", "#.#", "###", "#.#"], 'B': ["##.", "###", "#.#", "##."], 'C': [".##", "#..", "#..", ".##"],
    'D': ["##.", "#.#", "#.#", "##."], 'E': ["###", "##.", "#..", "###"], 'F': ["###", "#..", "##.", "#.."],
    'G': [".##", "#..", "#.#", ".##"], 'H': ["#.#", "###", "#.#", "#.#"], 'I': ["###", ".#.", ".#.", "###"],
    'J': ["..#", "..#", "#.#", ".#."], 'K': ["#.#", "##.", "##.", "#.#"], 'L': ["#..", "#..", "#..", "###"],
    'M': ["#.#", "###", "###", "#.#"], 'N': ["##.", "#.#", "#.#", "#.#"], 'O': [".#.", "#.#", "#.#", ".#."],
    'P': ["##.", "#.#", "##.", "#.."], 'Q': [".#.", "#.#", "#.#", ".##"], 'R': ["##.", "#.#", "##.", "#.#"],
    'S': [".##", "#..", "..#", "##."], 'T': ["###", ".#.", ".#.", ".#."], 'U': ["#.#", "#.#", "#.#", "###"],
    'V': ["#.#", "#.#", "#.#", ".#."], 'W': ["#.#", "#.#", "###", "#.#"], 'X': ["#.#", ".#.", ".#.", "#.#"],
    'Y': ["#.#", "#.#", ".#.", ".#."], 'Z': ["###", "..#", "#..", "###"],
}


def build_text():
    sprites = []
    for ch in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
        img = Img(4, 4)
        for y, row in enumerate(TINY[ch]):
            for x, c in enumerate(row):
                if c == '#':
                    img.set(x, y, 50)
        sprites.append(img)
    return sprites


def stack(sprites, w, h):
    """Sprites one below the other as one w x (h * n) picture, top row first."""
    out = []
    for s in sprites:
        assert s.w == w and s.h == h
        out.extend(s.px)
    return out
