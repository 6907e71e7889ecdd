"""Palette and procedural sprite art of the quarndell TC.

Every picture here is drawn from geometry (discs, lines, polygons, ramps) and a seeded
random generator, so the output is the same on every run.
"""
import math
import random

# ---------------------------------------------------------------------------------------------
# Palette. Index ranges the engine relies on are named here and reused by the sprites.

DIRT_RIM = 1          # edge of a dug hole (first dirt kind)
DIRT_RIM2 = 2         # edge of the second dirt kind
DIRT = range(12, 19)  # level dirt, dark to light
ROCK = range(19, 30)  # rock greys, dark to light
WORM0 = range(30, 35)
WORM_EYE, WORM_PUPIL, GUN_DARK, GUN_LIGHT = 35, 36, 37, 38
WORM1 = range(39, 44)
ACID = range(51, 56)
PLASMA = range(56, 63)
SMOKE = range(64, 72)
PURPLE = range(72, 77)
BLOOD_RIM = range(77, 80)
BLOOD = (80, 81)
BLOOD_DIRT = range(82, 85)
BLOOD_ROCK = range(85, 88)
ROPE = range(94, 100)
WOOD = range(100, 104)
HEAT = range(104, 120)   # dark red to white; also the muzzle flash ramp
GOLD = range(126, 129)
METAL = range(136, 144)
EMBER_ANIM = range(144, 152)
SHIMMER_ANIM = range(152, 160)
BACKGROUND = range(160, 164)
BACKGROUND_SHADOW = range(164, 168)
HIGHLIGHT = range(168, 175)
DECOR_DIRT = range(176, 184)
HUD_NAMES = range(184, 188)
RED_CROSS = range(188, 192)
GREEN = range(192, 196)
YELLOW = range(200, 208)
ORANGE = range(208, 216)
CYAN = range(216, 224)
PINK = range(224, 230)
BONE = range(230, 234)
HEALTH_BAR = range(234, 245)
WEAPON_BAR = range(245, 256)


def _lerp(a, b, t):
    return a + (b - a) * t


def _ramp(pal, rng, c0, c1):
    idx = list(rng)
    for k, i in enumerate(idx):
        t = k / (len(idx) - 1) if len(idx) > 1 else 0.0
        pal[i] = tuple(int(round(_lerp(c0[j], c1[j], t))) for j in range(3))


def _multi_ramp(pal, rng, stops):
    """Piecewise ramp through a list of colours spread evenly over the range."""
    idx = list(rng)
    n = len(idx)
    for k, i in enumerate(idx):
        t = k / (n - 1) * (len(stops) - 1)
        s = min(int(t), len(stops) - 2)
        f = t - s
        pal[i] = tuple(int(round(_lerp(stops[s][j], stops[s + 1][j], f))) for j in range(3))


def build_palette():
    """The designed 8-bit palette (the modern one); the classic one is its 6-bit form."""
    pal = [(0, 0, 0)] * 256
    # Interface colours at the bottom of the table.
    pal[0] = (0, 0, 0)
    pal[DIRT_RIM] = (78, 52, 30)
    pal[DIRT_RIM2] = (92, 56, 40)
    pal[3] = (236, 236, 236)
    pal[4] = (220, 60, 52)
    pal[5] = (84, 84, 92)
    pal[6] = (132, 208, 132)
    pal[7] = (200, 200, 208)
    pal[8] = (152, 152, 160)
    pal[9] = (112, 112, 120)
    pal[10] = (244, 224, 96)
    pal[11] = (244, 156, 64)
    _ramp(pal, DIRT, (98, 66, 36), (160, 116, 70))
    _ramp(pal, ROCK, (44, 44, 54), (200, 198, 206))
    _ramp(pal, WORM0, (36, 36, 120), (168, 168, 255))
    pal[WORM_EYE] = (248, 248, 240)
    pal[WORM_PUPIL] = (16, 16, 24)
    pal[GUN_DARK] = (60, 64, 72)
    pal[GUN_LIGHT] = (150, 156, 168)
    _ramp(pal, WORM1, (24, 96, 24), (140, 236, 140))
    pal[44] = (96, 150, 240)
    pal[45] = (128, 196, 255)
    pal[46] = (188, 128, 255)
    pal[47] = (252, 232, 112)
    pal[48] = (208, 248, 208)
    pal[49] = (255, 204, 128)
    pal[50] = (255, 255, 255)
    _ramp(pal, ACID, (28, 88, 16), (168, 255, 88))
    _ramp(pal, PLASMA, (16, 28, 120), (196, 228, 255))
    pal[63] = (72, 240, 72)
    _ramp(pal, SMOKE, (40, 40, 44), (208, 208, 212))
    _ramp(pal, PURPLE, (64, 24, 96), (220, 150, 255))
    _ramp(pal, BLOOD_RIM, (132, 28, 20), (176, 40, 28))
    pal[80] = (208, 16, 16)
    pal[81] = (148, 8, 8)
    _ramp(pal, BLOOD_DIRT, (140, 26, 18), (200, 36, 32))
    _ramp(pal, BLOOD_ROCK, (112, 40, 44), (150, 56, 60))
    _ramp(pal, range(88, 94), (60, 60, 160), (180, 180, 255))
    _multi_ramp(pal, ROPE, [(120, 84, 44), (188, 150, 92), (140, 100, 56)])
    _ramp(pal, WOOD, (92, 56, 24), (196, 140, 72))
    _multi_ramp(pal, HEAT, [(40, 0, 0), (168, 16, 8), (236, 96, 16), (252, 200, 40), (255, 255, 224)])
    _ramp(pal, range(120, 126), (40, 130, 40), (160, 240, 160))
    _ramp(pal, GOLD, (150, 110, 20), (250, 216, 96))
    _ramp(pal, range(129, 132), (80, 80, 200), (176, 176, 255))
    pal[132] = (255, 236, 180)
    _ramp(pal, range(133, 136), (60, 170, 60), (170, 250, 170))
    _ramp(pal, METAL, (40, 44, 52), (224, 228, 236))
    _multi_ramp(pal, EMBER_ANIM, [(200, 60, 8), (255, 160, 32), (200, 60, 8), (140, 30, 4), (200, 60, 8)])
    _multi_ramp(pal, SHIMMER_ANIM, [(40, 100, 200), (120, 200, 255), (40, 100, 200), (20, 60, 150), (40, 100, 200)])
    # Cave background and its shadowed copies four entries up.
    _ramp(pal, BACKGROUND, (34, 26, 24), (50, 38, 32))
    _ramp(pal, BACKGROUND_SHADOW, (20, 15, 14), (30, 22, 18))
    # Selected menu text (on black) shimmers through this range as it rotates.
    _multi_ramp(pal, HIGHLIGHT, [(232, 96, 48), (255, 168, 72), (255, 236, 150), (255, 168, 72), (232, 96, 48)])
    pal[175] = (24, 24, 32)
    pal[176] = (112, 96, 78)
    _ramp(pal, range(177, 180), (84, 60, 32), (120, 90, 52))
    _ramp(pal, range(180, 184), (120, 110, 96), (178, 168, 150))
    pal[184] = (96, 96, 104)
    pal[185] = (168, 168, 176)
    pal[186] = (216, 216, 160)
    pal[187] = (255, 248, 120)
    _ramp(pal, RED_CROSS, (140, 16, 16), (255, 72, 64))
    _ramp(pal, GREEN, (20, 110, 40), (120, 230, 120))
    _ramp(pal, range(196, 200), (120, 120, 40), (240, 240, 120))
    _ramp(pal, YELLOW, (160, 120, 0), (255, 255, 176))
    _ramp(pal, ORANGE, (140, 60, 0), (255, 190, 100))
    _ramp(pal, CYAN, (0, 90, 110), (176, 255, 255))
    _ramp(pal, PINK, (120, 20, 80), (255, 150, 220))
    _ramp(pal, BONE, (150, 140, 112), (236, 228, 200))
    _multi_ramp(pal, HEALTH_BAR, [(200, 24, 24), (240, 200, 32), (40, 220, 40)])
    _multi_ramp(pal, WEAPON_BAR, [(24, 40, 160), (40, 160, 240), (220, 240, 255)])
    return pal


def classic_of(pal):
    """The classic palette: the same colours at 6-bit precision (stored shifted left by 2)."""
    return [tuple((v >> 2) << 2 for v in c) for c in pal]


def build_materials():
    mat = [4] * 256            # anything unnamed is solid rock
    mat[DIRT_RIM] = 1
    mat[DIRT_RIM2] = 2
    for i in DIRT:
        mat[i] = 1
    for i in ROCK:
        mat[i] = 4
    for i in list(WORM0) + list(WORM1):
        mat[i] = 32
    for i in BLOOD_RIM:
        mat[i] = 1
    for i in BLOOD_DIRT:
        mat[i] = 1
    for i in BLOOD_ROCK:
        mat[i] = 4
    for i in BACKGROUND:
        mat[i] = 8 | 16
    for i in BACKGROUND_SHADOW:
        mat[i] = 8
    for i in DECOR_DIRT:
        mat[i] = 1
    for i in BONE:
        mat[i] = 1
    return mat


# ---------------------------------------------------------------------------------------------
# A tiny raster toolkit.

class Img:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0] * (w * h)

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return 0

    def line(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def fill(self, inside, colour):
        """Sets every pixel whose centre satisfies inside(x, y); colour(x, y) or a constant."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.set(x, y, colour(x + 0.5, y + 0.5) if callable(colour) else colour)

    def disc(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def outline(self, colour, of=None):
        """Paints `colour` on drawn pixels that touch an empty pixel (4-neighbourhood)."""
        out = list(self.px)
        for y in range(self.h):
            for x in range(self.w):
                v = self.px[y * self.w + x]
                if v == 0 or (of is not None and v not in of):
                    continue
                if any(self.get(x + dx, y + dy) == 0 or not (0 <= x + dx < self.w and 0 <= y + dy < self.h)
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    out[y * self.w + x] = colour
        self.px = out

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                v = other.px[y * other.w + x]
                if v:
                    self.set(ox + x, oy + y, v)

    def crop(self, x0, y0, w, h):
        out = Img(w, h)
        for y in range(h):
            for x in range(w):
                out.px[y * w + x] = self.get(x0 + x, y0 + y)
        return out


def shade(ramp, t):
    """Entry of a palette range for t in 0..1 (0 darkest)."""
    idx = list(ramp)
    t = max(0.0, min(1.0, t))
    return idx[min(len(idx) - 1, int(t * len(idx)))]


def angle_dir(a):
    """Unit vector of a game angle 0..127 (0 down, 32 left, 64 up, 96 right), screen axes."""
    th = 2 * math.pi * a / 128
    return (-math.sin(th), math.cos(th))


def in_polygon(pts, x, y):
    inside = False
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            if x < xc:
                inside = not inside
    return inside


def blob_polygon(rnd, cx, cy, r, jag, n=14):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 - jag + 2 * jag * rnd.random())
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def periodic_noise(rnd, size, octaves=3):
    """Tileable smooth noise over a size x size grid, values 0..1."""
    terms = []
    for o in range(octaves):
        f = 2 ** o
        for _ in range(2):
            terms.append((f * rnd.choice((1, 2)), f * rnd.choice((0, 1, 2)), rnd.random() * 6.283, 1.0 / (o + 1)))
    vals = []
    for y in range(size):
        for x in range(size):
            v = 0.0
            for fx, fy, ph, amp in terms:
                v += amp * math.sin(2 * math.pi * (fx * x + fy * y) / size + ph)
            vals.append(v)
    lo, hi = min(vals), max(vals)
    return [(v - lo) / (hi - lo) for v in vals]
