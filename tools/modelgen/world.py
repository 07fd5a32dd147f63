"""Static layout: the 30 x 30 ground plate, walls and fences, and the border decoration cells."""
import math
import random

from vec import Frame, rot_y
from mesh import Mesh, box, cbox, bevel_box, cylinder, ellipsoid, flat_poly, tiled_slab, hull, shade

CELL = 30.0
H = CELL / 2.0
TILE = 5.0  # one repeat of the asphalt and grass pictures

CONCRETE = (0.72, 0.72, 0.70, 1)
CONCRETE_DARK = (0.6, 0.6, 0.59, 1)
PAINT_WHITE = (0.86, 0.86, 0.82, 1)
FADED_WHITE = (0.74, 0.74, 0.71, 1)
HAZARD_Y = (0.95, 0.74, 0.1, 1)
HAZARD_K = (0.12, 0.12, 0.13, 1)
KERB_A = (0.76, 0.76, 0.73, 1)
KERB_B = (0.68, 0.68, 0.66, 1)
HEDGE = (0.17, 0.38, 0.15, 1)
TRUNK = (0.40, 0.27, 0.16, 1)
SOIL = (0.33, 0.25, 0.17, 1)


# -- ground --------------------------------------------------------------------------------------

def ground():
    """The asphalt plate (top at y = 0) with painted and cast details of a car park."""
    m = Mesh()
    # Submesh 0: asphalt, textured in 5 m tiles; the plate is a closed slab 0.2 deep.
    tiled_slab(m, -H, -H, H, H, -0.2, 0.0, TILE, (-H, -H))
    # Submesh 1: paint, metal and patches in vertex colours, a few millimetres proud.
    m.submesh(1)
    top, t = 0.006, 0.01

    def plate(pts, col, y=top):
        flat_poly(m, pts, y, col, thickness=t)

    def rect(x0, z0, x1, z1, col, y=top):
        plate([(x0, z0), (x1, z0), (x1, z1), (x0, z1)], col, y)

    # Joints along the plate's edges: neighbouring plates make one dark seam between them.
    seam = (0.2, 0.2, 0.21, 1)
    j = 0.05
    rect(-H, -H, H, -H + j, seam, 0.003)
    rect(-H, H - j, H, H, seam, 0.003)
    rect(-H, -H + j, -H + j, H - j, seam, 0.003)
    rect(H - j, -H + j, H, H - j, seam, 0.003)
    # Corner ticks: where four plates meet they read as a painted cross.
    a, w, g = 1.3, 0.12, 0.35
    for sx in (-1, 1):
        for sz in (-1, 1):
            cx, cz = sx * (H - g), sz * (H - g)
            rect(min(cx, cx - sx * a), min(cz, cz - sz * w), max(cx, cx - sx * a), max(cz, cz - sz * w), FADED_WHITE)
            rect(min(cx, cx - sx * w), min(cz - sz * w, cz - sz * a), max(cx, cx - sx * w),
                 max(cz - sz * w, cz - sz * a), FADED_WHITE)
    # Tar patches and old repairs.
    patch = (0.26, 0.26, 0.27, 1)
    plate([(8.2, 9.0), (9.4, 8.6), (10.6, 8.9), (10.8, 9.8), (9.9, 10.4), (8.4, 10.2)], patch, 0.002)
    plate([(3.6, -12.0), (4.3, -12.4), (4.9, -11.6), (4.7, -10.5), (3.9, -10.2), (3.4, -11.0)], patch, 0.002)
    # Oil stains.
    stain = (0.17, 0.17, 0.18, 1)
    for cx, cz, r in ((-10.2, -3.5, 0.45), (1.8, 7.7, 0.35)):
        plate([(cx + math.cos(k * math.pi / 5) * r * (1 + 0.25 * (k % 2)), cz + math.sin(k * math.pi / 5) * r)
               for k in range(10)], stain, 0.002)
    # A manhole cover and a drain grate.
    mx, mz = 7.4, -8.6
    plate([(mx + math.cos(k * math.pi / 8) * 0.46, mz + math.sin(k * math.pi / 8) * 0.46) for k in range(16)],
          (0.32, 0.32, 0.33, 1))
    plate([(mx + math.cos(k * math.pi / 8) * 0.38, mz + math.sin(k * math.pi / 8) * 0.38) for k in range(16)],
          (0.22, 0.22, 0.23, 1), top + 0.002)
    for k in range(-2, 3):
        rect(mx - 0.3, mz + k * 0.13 - 0.03, mx + 0.3, mz + k * 0.13 + 0.03, (0.3, 0.3, 0.31, 1), top + 0.004)
    dx, dz = -9.6, 6.2
    rect(dx - 0.3, dz - 0.5, dx + 0.3, dz + 0.5, (0.34, 0.34, 0.35, 1))
    for k in range(7):
        rect(dx - 0.24, dz - 0.42 + k * 0.13, dx + 0.24, dz - 0.36 + k * 0.13, (0.1, 0.1, 0.11, 1), top + 0.002)
    m.submesh(0)
    return m


# -- walls and fences ----------------------------------------------------------------------------

# The far wall looks the same from either side: its hazard blocks pass through the wall, where their
# inner faces are hidden in the concrete, so one block paints both faces. The far fence's posts and
# wires have fewer sides, which no one sees beyond a few metres.
WALL_FAR_DISTANCE = 12.0
FENCE_FAR_DISTANCE = 16.0


def wall(length=30.0, height=2.0, thick=0.5, far=False):
    """A car-park wall along x, centred, standing on y = 0: pilasters, a cap and a hazard band."""
    m = Mesh()
    hl, ht = length / 2.0, thick / 2.0
    box(m, (-hl, 0.0, -ht), (hl, height - 0.08, ht), CONCRETE)
    box(m, (-hl, height - 0.08, -ht - 0.03), (hl, height, ht + 0.03), (0.8, 0.8, 0.78, 1))
    n = int(round(length / 5.0))
    for k in range(n + 1):
        x = -hl + k * length / n
        x0, x1 = max(-hl, x - 0.15), min(hl, x + 0.15)
        box(m, (x0, 0.0, -ht - 0.04), (x1, height - 0.08, ht + 0.04), CONCRETE_DARK)
    # Hazard band at bumper height: alternating yellow and black blocks on both faces.
    blocks = int(round(length / 0.6))
    for k in range(blocks):
        x0 = -hl + k * length / blocks
        x1 = x0 + length / blocks
        col = HAZARD_Y if k % 2 == 0 else HAZARD_K
        if far:
            box(m, (x0, 0.25, -ht - 0.012), (x1, 0.55, ht + 0.012), col)
            continue
        for z0, z1 in ((-ht - 0.012, -ht + 0.01), (ht - 0.01, ht + 0.012)):
            box(m, (x0, 0.25, z0), (x1, 0.55, z1), col)
    return m


def fence(length=30.0, height=1.8, far=False):
    """A mesh fence: posts every 2.5 m, top and bottom rails, and vertical wires as thin bars."""
    m = Mesh()
    hl = length / 2.0
    metal = (0.45, 0.5, 0.47, 1)
    wire = (0.55, 0.6, 0.57, 1)
    n = int(round(length / 2.5))
    for k in range(n + 1):
        x = -hl + k * length / n
        cylinder(m, Frame((x, 0.0, 0.0)), 0.05, height, 4 if far else 6, metal)
        cbox(m, (x, 0.1, 0.0), (0.22, 0.2, 0.22), CONCRETE)
    for y in (0.15, height - 0.05):
        cbox(m, (0.0, y, 0.0), (length, 0.05, 0.05), metal)
    bars = int(round(length / 0.25))
    for k in range(bars):
        x = -hl + (k + 0.5) * length / bars
        if far:
            cylinder(m, Frame((x, 0.125, 0.0)), 0.011, height - 0.25, 3, wire)
        else:
            cbox(m, (x, height / 2.0, 0.0), (0.018, height - 0.25, 0.018), wire)
    cbox(m, (0.0, height * 0.55, 0.0), (length, 0.02, 0.02), wire)
    return m


# -- vegetation and street furniture -------------------------------------------------------------
# Each piece takes a detail level: NEAR, FAR or DISTANT. The coarser forms draw exactly the random
# numbers the near one draws, so a cell built at any level has the same layout and colliders.

NEAR, FAR, DISTANT = 0, 1, 2


def blob(m, rnd, center, radii, col, rings, segments, jitter, detail):
    """A jittered ellipsoid. The jitter of every near point is drawn whatever the level; the coarser
    forms reuse the first of those draws."""
    draws = [rnd.random() for _ in range((rings - 1) * segments)]
    if detail == FAR:
        segments -= 1
    elif detail == DISTANT:
        segments = 5
    ellipsoid(m, center, radii, col, rings=rings, segments=segments, jitter=lambda i: (draws[i] - 0.5) * jitter)


def tree_round(m, x, z, rnd, y=0.12, scale=1.0, detail=NEAR):
    h = (2.0 + rnd.random() * 0.8) * scale
    cylinder(m, Frame((x, y, z)), 0.14 * scale, h, (6, 5, 4)[detail], TRUNK, top_radius=0.1 * scale)
    greens = [(0.22, 0.5, 0.18, 1), (0.28, 0.56, 0.2, 1), (0.2, 0.44, 0.17, 1), (0.33, 0.6, 0.22, 1)]
    for k in range(3):
        a = rnd.random() * math.tau
        d = 0.35 * scale if k else 0.0
        r = (1.25 - 0.2 * k + rnd.random() * 0.3) * scale
        cx, cz = x + math.cos(a) * d, z + math.sin(a) * d
        cy = y + h + (0.5 + 0.35 * k) * scale
        blob(m, rnd, (cx, cy, cz), (r, r * 0.85, r), rnd.choice(greens), 3, 7, 0.18, detail)


def tree_pine(m, x, z, rnd, y=0.12, scale=1.0, detail=NEAR):
    h = (0.8 + rnd.random() * 0.3) * scale
    cylinder(m, Frame((x, y, z)), 0.13 * scale, h + 0.4, (6, 5, 4)[detail], TRUNK)
    col = (0.13 + rnd.random() * 0.05, 0.34 + rnd.random() * 0.08, 0.2, 1)
    base = y + h
    for k, (r, tall) in enumerate(((1.3, 1.9), (1.0, 1.6), (0.65, 1.3))):
        cylinder(m, Frame((x, base + k * 0.95 * scale, z)), r * scale, tall * scale, (7, 6, 5)[detail],
                 shade(col, 1 + 0.08 * k),
                 top_radius=0.0, phase=0.25 * k)


def bush(m, x, z, rnd, y=0.12, r=0.6, detail=NEAR):
    cols = [(0.2, 0.45, 0.16, 1), (0.26, 0.5, 0.2, 1), (0.18, 0.4, 0.18, 1)]
    blob(m, rnd, (x, y + r * 0.5, z), (r, r * 0.75, r * (0.9 + rnd.random() * 0.3)), rnd.choice(cols), 3, 6, 0.2,
         detail)
    if rnd.random() < 0.4:
        # A few flowers on top.
        fc = rnd.choice([(0.95, 0.85, 0.2, 1), (0.9, 0.35, 0.45, 1), (0.95, 0.95, 0.95, 1)])
        for k in range(3):
            a = rnd.random() * math.tau
            c = (x + math.cos(a) * r * 0.5, y + r * 1.18, z + math.sin(a) * r * 0.5)
            if detail == NEAR:
                cbox(m, c, (0.12, 0.06, 0.12), fc)
            elif detail == FAR:
                # A low pyramid: the same spot of colour from a few metres off.
                hull(m, [(c[0] + sx * 0.06, c[1] - 0.03, c[2] + sz * 0.06) for sx in (-1, 1) for sz in (-1, 1)] +
                     [(c[0], c[1] + 0.03, c[2])], fc)


def lamp_post(m, x, z, y=0.12, facing=0.0, detail=NEAR):
    """A car-park light: pole, arm towards `facing` (a turn about y) and a lamp head."""
    metal = (0.35, 0.37, 0.4, 1)
    cylinder(m, Frame((x, y, z)), 0.12, 0.4, (8, 6, 4)[detail], CONCRETE_DARK)
    cylinder(m, Frame((x, y, z)), 0.07, 5.5, (8, 5, 4)[detail], metal, top_radius=0.05)
    dx, dz = rot_y((0.0, 0.0, 1.0), facing)[0], rot_y((0.0, 0.0, 1.0), facing)[2]
    if detail == NEAR:
        for k in range(4):
            t0, t1 = k * 0.3, (k + 1) * 0.3
            cbox(m, (x + dx * (t0 + t1) / 2, y + 5.45, z + dz * (t0 + t1) / 2),
                 (0.08 + abs(dx) * 0.3, 0.06, 0.08 + abs(dz) * 0.3), metal)
    else:
        # The arm in one piece over the same length.
        cbox(m, (x + dx * 0.6, y + 5.45, z + dz * 0.6), (0.08 + abs(dx) * 1.2, 0.06, 0.08 + abs(dz) * 1.2), metal)
    hx, hz = x + dx * 1.2, z + dz * 1.2
    hull(m, [(hx + sx * 0.22, y + 5.42, hz + sz * 0.22) for sx in (-1, 1) for sz in (-1, 1)] +
         [(hx + sx * 0.15, y + 5.6, hz + sz * 0.15) for sx in (-1, 1) for sz in (-1, 1)], metal)
    cbox(m, (hx, y + 5.4, hz), (0.36, 0.04, 0.36), (1.0, 0.97, 0.85, 1))


def bench(m, x, z, y=0.12, facing=0.0, detail=NEAR):
    wood = (0.6, 0.42, 0.25, 1)
    metal = (0.25, 0.26, 0.28, 1)

    def at(px, py, pz):
        q = rot_y((px, py, pz), facing)
        return (x + q[0], y + q[1], z + q[2])

    for px in (-0.7, 0.7):
        hull(m, [at(px + dx, py, pz) for dx in (-0.04, 0.04) for py in (0.0, 0.45) for pz in (-0.2, 0.2)], metal)
    if detail == NEAR:
        for k in range(3):
            pz = -0.18 + k * 0.15
            hull(m, [at(px, py, pz + dz) for px in (-0.9, 0.9) for py in (0.42, 0.47) for dz in (-0.06, 0.06)],
                 wood)
        for k in range(2):
            py = 0.6 + k * 0.17
            hull(m, [at(px, py + dy, 0.24 + dz) for px in (-0.9, 0.9) for dy in (-0.06, 0.06)
                     for dz in (-0.02, 0.02)], wood)
    else:
        # Seat and back as one board each over the slats' extent.
        hull(m, [at(px, py, pz) for px in (-0.9, 0.9) for py in (0.42, 0.47) for pz in (-0.24, 0.18)], wood)
        hull(m, [at(px, py, pz) for px in (-0.9, 0.9) for py in (0.54, 0.83) for pz in (0.22, 0.26)], wood)


# -- border cells ----------------------------------------------------------------------------------
# Every piece is drawn in the frame of one straight border: ground on the cell's -z side. A turn of
# the whole frame (a positive turn takes +z to +x) gives the other sides.

KERB_W = 0.3
KERB_H = 0.18
HEDGE_Z0, HEDGE_Z1 = 0.6, 1.5   # hedge band, measured from the cell edge inwards
GRASS_TOP = 0.12


# A cell's distance is taken from its middle, at least 15 m from the ground it borders: the far form
# (kerbs without their small bevel, trees and bushes with a side fewer, one-piece lamp arms and
# bench boards) is first seen with its kerb about 9 m off; the distant one (plain hedge boxes,
# five-sided blobs, no flowers) beyond 40 m, where a whole cell is a strip at the horizon.
DECO_FAR_DISTANCE = 24.0
DECO_DISTANT_DISTANCE = 40.0


class Deco:
    def __init__(self, seed, detail=NEAR):
        self.m = Mesh()
        self.detail = detail
        self.rnd = random.Random(seed)
        self.colliders = []  # (name, center, size)
        self.busy = []       # (x, z, r): places already taken by kerbs, hedges, lamps

    def _map(self, turn):
        return lambda p: rot_y(p, turn)

    def _box(self, turn, lo, hi, col, bevel=0.0, top_only=True):
        if self.detail == DISTANT or (self.detail == FAR and bevel < 0.1):
            bevel = 0.0  # a kerb's small bevel is under a pixel beyond the near range
        f = self._map(turn)
        a, b = f(lo), f(hi)
        lo2 = (min(a[0], b[0]), min(a[1], b[1]), min(a[2], b[2]))
        hi2 = (max(a[0], b[0]), max(a[1], b[1]), max(a[2], b[2]))
        if bevel > 0:
            bevel_box(self.m, lo2, hi2, bevel, col, top_only=top_only)
        else:
            box(self.m, lo2, hi2, col)
        return lo2, hi2

    def edge(self, turn, x0=-H, x1=H, hedge_x0=None, hedge_x1=None):
        """Kerb and hedge along the cell's -z edge (in the turned frame), from x0 to x1."""
        n = max(1, int(round((x1 - x0) / 1.5)))
        for k in range(n):
            a = x0 + (x1 - x0) * k / n
            b = x0 + (x1 - x0) * (k + 1) / n
            self._box(turn, (a, -0.2, -H), (b, KERB_H, -H + KERB_W), KERB_A if k % 2 == 0 else KERB_B, 0.03)
        hx0 = x0 if hedge_x0 is None else hedge_x0
        hx1 = x1 if hedge_x1 is None else hedge_x1
        n = max(1, int(round((hx1 - hx0) / 2.4)))
        for k in range(n):
            a = hx0 + (hx1 - hx0) * k / n
            b = hx0 + (hx1 - hx0) * (k + 1) / n
            hgt = 0.85 + self.rnd.random() * 0.12
            col = shade(HEDGE, 0.92 + self.rnd.random() * 0.16)
            self._box(turn, (a + 0.02, GRASS_TOP - 0.02, -H + HEDGE_Z0), (b - 0.02, GRASS_TOP + hgt, -H + HEDGE_Z1),
                      col, 0.14)
        # One collider for kerb and hedge: a car that leaves the plate runs into the hedge line.
        lo, hi = self._box_bounds(turn, (x0, 0.0, -H), (x1, 1.0, -H + HEDGE_Z1 + 0.1))
        self.colliders.append(('Kerb', lo, hi))
        f = self._map(turn)
        steps = int((x1 - x0) / 1.0)
        for k in range(steps + 1):
            p = f((x0 + (x1 - x0) * k / max(1, steps), 0.0, -H + 1.0))
            self.busy.append((p[0], p[2], 1.3))

    def corner(self, turn):
        """Kerb and hedge closing the outer corner at the cell's (-x, -z) corner (turned frame)."""
        self._box(turn, (-H, -0.2, -H), (-H + KERB_W, KERB_H, -H + KERB_W), KERB_A, 0.03)
        hgt = 0.9
        col = shade(HEDGE, 1.04)
        self._box(turn, (-H, GRASS_TOP - 0.02, -H + HEDGE_Z0), (-H + HEDGE_Z1, GRASS_TOP + hgt, -H + HEDGE_Z1), col,
                  0.14)
        self._box(turn, (-H + HEDGE_Z0, GRASS_TOP - 0.02, -H), (-H + HEDGE_Z1, GRASS_TOP + hgt - 0.02,
                                                                 -H + HEDGE_Z0 - 0.01), col, 0.14)
        lo, hi = self._box_bounds(turn, (-H, 0.0, -H), (-H + HEDGE_Z1 + 0.1, 1.0, -H + HEDGE_Z1 + 0.1))
        self.colliders.append(('Kerb', lo, hi))
        p = rot_y((-H + 1.0, 0.0, -H + 1.0), turn)
        self.busy.append((p[0], p[2], 2.2))

    def _box_bounds(self, turn, lo, hi):
        f = self._map(turn)
        a, b = f(lo), f(hi)
        return ((min(a[0], b[0]), min(a[1], b[1]), min(a[2], b[2])),
                (max(a[0], b[0]), max(a[1], b[1]), max(a[2], b[2])))

    def grass(self, x0=-H, z0=-H, x1=H, z1=H):
        """The lawn: a closed slab, textured (submesh 1), from x0..x1, z0..z1 in cell space."""
        self.m.submesh(1)
        tiled_slab(self.m, x0, z0, x1, z1, -0.3, GRASS_TOP, TILE, (-H, -H))
        self.m.submesh(0)
        self.colliders.append(('Grass', (-H, -0.3, -H), (H, GRASS_TOP, H)))

    def free(self, x, z, r):
        if abs(x) > H - r * 0.7 or abs(z) > H - r * 0.7:
            return False
        return all((x - bx) ** 2 + (z - bz) ** 2 >= (r + br) ** 2 for bx, bz, br in self.busy)

    def scatter(self, trees, bushes, pines=0.35):
        rnd = self.rnd
        placed = 0
        tries = 0
        while placed < trees and tries < 2000:
            tries += 1
            x, z = rnd.uniform(-H + 2, H - 2), rnd.uniform(-H + 2, H - 2)
            if not self.free(x, z, 2.2):
                continue
            if rnd.random() < pines:
                tree_pine(self.m, x, z, rnd, scale=0.9 + rnd.random() * 0.3, detail=self.detail)
            else:
                tree_round(self.m, x, z, rnd, scale=0.9 + rnd.random() * 0.35, detail=self.detail)
            self.busy.append((x, z, 2.2))
            placed += 1
        placed = 0
        tries = 0
        while placed < bushes and tries < 2000:
            tries += 1
            x, z = rnd.uniform(-H + 1, H - 1), rnd.uniform(-H + 1, H - 1)
            r = 0.45 + rnd.random() * 0.35
            if not self.free(x, z, r + 0.2):
                continue
            bush(self.m, x, z, rnd, r=r, detail=self.detail)
            self.busy.append((x, z, r + 0.2))
            placed += 1

    def lamp(self, turn, x):
        """A light just behind the hedge of the -z border, its arm over the ground."""
        p = rot_y((x, 0.0, -H + HEDGE_Z1 + 0.55), turn)
        lamp_post(self.m, p[0], p[2], facing=(turn + 180.0) % 360.0, detail=self.detail)
        self.busy.append((p[0], p[2], 0.8))

    def bench(self, turn, x):
        p = rot_y((x, 0.0, -H + HEDGE_Z1 + 1.5), turn)
        bench(self.m, p[0], p[2], facing=turn, detail=self.detail)
        self.busy.append((p[0], p[2], 1.2))


def deco_1(detail=NEAR):
    """Straight border: ground on the -z side."""
    d = Deco(101, detail)
    d.grass(z0=-H + KERB_W)
    d.edge(0.0)
    d.lamp(0.0, -7.5)
    d.lamp(0.0, 7.5)
    d.bench(0.0, 0.0)
    d.scatter(7, 12)
    return d


def deco_2(detail=NEAR):
    """Inner corner: ground on the -x and +z sides."""
    d = Deco(202, detail)
    d.grass(x0=-H + KERB_W, z1=H - KERB_W)
    # -x side: the -z border turned 90; +z side: turned 180, stopped short of the first one.
    d.edge(90.0)
    d.edge(180.0, x0=-H, x1=H - KERB_W, hedge_x0=-H, hedge_x1=H - HEDGE_Z1 - 0.02)
    d.lamp(90.0, 0.0)
    d.lamp(180.0, 0.0)
    d.scatter(6, 12)
    return d


def deco_3(detail=NEAR):
    """Filler: an island with kerbs and hedges all round, for cells with ground on opposite or three
    and more sides."""
    d = Deco(303, detail)
    d.grass(-H + KERB_W, -H + KERB_W, H - KERB_W, H - KERB_W)
    d.edge(0.0, -H, H - KERB_W, -H, H - HEDGE_Z1 - 0.02)
    d.edge(90.0, -H, H - KERB_W, -H, H - HEDGE_Z1 - 0.02)
    d.edge(180.0, -H, H - KERB_W, -H, H - HEDGE_Z1 - 0.02)
    d.edge(270.0, -H, H - KERB_W, -H, H - HEDGE_Z1 - 0.02)
    d.lamp(0.0, 0.0)
    d.lamp(180.0, 0.0)
    d.scatter(8, 14)
    return d


def deco_side1(detail=NEAR):
    """Outer corner: ground only at the (-x, -z) diagonal."""
    d = Deco(404, detail)
    d.grass()
    d.corner(0.0)
    d.scatter(7, 12)
    return d


def deco_side2(detail=NEAR):
    """Corner filler (ground at several diagonals): corner pieces at every corner."""
    d = Deco(505, detail)
    d.grass()
    for turn in (0.0, 90.0, 180.0, 270.0):
        d.corner(turn)
    d.scatter(7, 10)
    return d


DECOS = {'deco_1': deco_1, 'deco_2': deco_2, 'deco_3': deco_3, 'deco_side1': deco_side1,
         'deco_side2': deco_side2}
