#!/usr/bin/env python3
"""Seeded stage generator: writes every map document of the game.

    python3 tools/stagegen/generate.py              # all 600 stages, the challenge, 50 multi maps
    python3 tools/stagegen/generate.py 1-20 M01 challenge
    python3 tools/stagegen/generate.py --jobs 6

Each stage is a car park laid out in strips across one axis of its ground (a row of bays along
the border, aisles, islands of two rows back to back), filled with parked cars, and given its
missions, moving obstacles and pickups by the difficulty curve of curve.py. A document is only
written once check.py passes it; the seed of stage n is fixed, so a run gives the same files.
"""
import argparse
import collections
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check  # noqa: E402
import curve  # noqa: E402
import shapes  # noqa: E402
from curve import clamp, lerp  # noqa: E402
from geom import Rect, overlap, yaw_of, yaw_dir, band_gap, local_polygon  # noqa: E402
from templates import Templates, OBJ_CARS  # noqa: E402
from poses import q, qyaw, transform, snap, snap_yaw  # noqa: E402,F401
from routes import (fill_line, place_targets, route, along, place_crossing, place_movers,  # noqa: E402
                    place_bumps, place_pickups, place_arrows)

CELL = 30.0
HALF = 15.0
SLOT = 6.6         # depth of a perpendicular slot: a bay of 5.5 plus nose and tail room
BACK = 0.6         # room between the ground's edge and the back of a row: a wall fits in it
CAR_REACH = 2.95   # farthest a parked car reaches from its slot's middle along the slot
END_TRIM = 2.0     # a border row stops this short of the ground's edge
ATTEMPTS = 60
MIN_TRIP = 16.0    # a bay's entry lies at least this far (along the way) from the start


# -- parameters from the curve -----------------------------------------------------------------------

class Params:
    """Everything the generator decides for one map before it lays anything out.

    On the stage ladder every choice grows with d (or the stage number) through a ramp, so no
    threshold switches a feature on at full strength: a switch at one stage made a wall in the
    autopilot's times, and a long stretch with no switch a plateau. The multi maps and the
    challenge keep their own fixed rules: others record ghost tracks on them."""

    def __init__(self, kind, n, rng):
        self.kind, self.n = kind, n
        if kind == 'stage':
            d = curve.difficulty(n)
        elif kind == 'multi':
            d = curve.multi_difficulty(n)
        else:
            d = curve.CHALLENGE_D
        self.d = d
        self.lim = curve.limits_for_d(kind, d)
        r = rng.random
        stage = kind == 'stage'
        if kind == 'multi':
            # A match runs on a 60.9 s clock: a lot no larger than the early stages' keeps the
            # course within it.
            self.cells = (2, 3)
        else:
            # The lot grows with the stage number, each bound one cell at a time over a stretch
            # of stages (a golden-ratio sequence, no draw). Four cells add little to the way
            # a lot of three has, five add much: the largest size takes the longer stretch.
            lo = _blend(n, through(n, ((5, 1.0), (280, 3.0), (curve.STAGE_COUNT, 4.0))), 0)
            hi = _blend(n, through(n, ((5, 2.0), (100, 4.0), (200, 5.0), (280, 6.0))), 1)
            self.cells = (lo, max(lo, hi))
        # Bays: one early, up to three late.
        if kind == 'multi':
            self.bays = 1  # with a crossing at most: a second bay does not fit the match's clock
        elif n <= 10:
            self.bays = 1
        else:
            # Both shares climb all the way to the last stage: a second bay everywhere by stage
            # 300 left the late stages only the third bay's share to grow by.
            p2 = (0.35 + 0.65 * d) * ramp(n, 10, 70)
            p3 = 0.9 * ramp(d, 0.2, 1.0)
            x = r()
            self.bays = 3 if x < p3 else 2 if x < p2 else 1
        self.crossing = (kind == 'multi' and r() < 0.4) or (stage and n >= 20 and
                                                            r() < (0.15 + 0.25 * d) * ramp(n, 20, 40))
        self.reverse_p = 0.0 if (stage and n < 12) else (0.15 + 0.35 * d) * (ramp(n, 12, 30) if stage else 1.0)
        self.parallel_p = 0.0 if (stage and n < 40) else (0.15 + 0.25 * d) * (ramp(n, 40, 70) if stage else 1.0)
        self.aisle = lerp(15.0, self.lim.min_depth + 1.0, d) + r() * lerp(3.0, 1.0, d)
        self.aisle = max(self.aisle, self.lim.min_depth + 1.0)
        self.cross_aisle = 8.0 + 2.0 * (1.0 - d) + r() * 1.0
        self.pitch = lerp(3.5, 2.9, d) + r() * 0.2
        self.occ = clamp(0.35 + 0.6 * d + (r() - 0.5) * 0.15)
        self.nb_p = clamp(0.35 + 0.7 * d)
        self.side_extra = lerp(0.5, 0.35, d)  # room above the minimum beside a bay
        if stage:
            # Bays narrow from 1.2 to 0.9 of the template's width and shorten from 1.1 to 1.0,
            # a tenth at a time, as d goes from 0.1 to 0.8.
            self.bay_sx = _blend(n, lerp(12.0, 9.0, ramp(d, 0.1, 0.8)), 2) / 10.0
            self.bay_sz = _blend(n, lerp(11.0, 10.0, ramp(d, 0.1, 0.2)), 3) / 10.0
        else:
            self.bay_sx = 1.2 if d < 0.15 else 1.1 if d < 0.35 else 1.0 if d < 0.7 else 0.9
            self.bay_sz = 1.1 if d < 0.15 else 1.0
        # More strips across the longer side make the aisles tight; stages lean that way over
        # d 0.2 to 0.6, and so do their wide spare lanes and a draw's order of the bays.
        self.long_v_p = lerp(0.25, 0.75, ramp(d, 0.2, 0.6)) if stage else 0.75 if d > 0.4 else 0.25
        self.one_wide_p = ramp(d, 0.3, 0.7) if stage else float(d >= 0.5)
        self.nearest_first_p = 1.0 - 0.5 * (ramp(d, 0.3, 0.7) if stage else float(d >= 0.5))
        self.patrols = 0
        self.carts = 0
        if stage and n >= 35:
            self.patrols = _count(r, (0.25 + 1.4 * d) * ramp(n, 35, 70), 2)
        if stage and n >= 60:
            self.carts = _count(r, (0.15 + 1.3 * d) * ramp(n, 60, 100), 3)
        self.gate = stage and n >= 80 and r() < (0.12 + 0.15 * d) * ramp(n, 80, 120)
        if stage:
            # Closed cross aisles come in from d = 0.3, a few more with every step of d.
            self.maze = _count(r, max(0.0, (d - 0.3) * 3.0), 3)
        else:
            self.maze = 0 if d < 0.4 else _count(r, (d - 0.3) * 3.0, 3)
        self.caps = r() < 0.2 + 0.5 * d
        self.divider = r() < 0.2 + 0.4 * d
        self.walls_p = 0.3 + 0.5 * d
        self.fence_p = 0.25
        self.bumps = stage and n >= 8 and r() < 0.3
        self.arrows = stage and (n <= 15 or r() < 0.08)
        self.coins = 0 if not stage else 1 if n <= 2 else 2 if n <= 4 else (3 if r() < 0.8 else 2)
        self.star = stage
        self.life = stage and n >= 25 and r() < 0.12 + 0.2 * d
        self.billboard = r() < 0.3
        self.jitter = lerp(0.0, 2.0, ramp(d, 0.1, 0.3)) if stage else 0.0 if d < 0.2 else 2.0


def ramp(x, a, b):
    """0 up to a, 1 from b, a straight line between."""
    return clamp((x - a) / float(b - a))


def through(x, points):
    """The broken line through points ((x, y), ...), level before the first and after the last."""
    if x <= points[0][0]:
        return points[0][1]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x <= x1:
            return lerp(y0, y1, (x - x0) / float(x1 - x0))
    return points[-1][1]


def _blend(n, value, stream):
    """A whole number near value for stage n: floor(value), or one more for the stage's share
    frac(value), picked by a golden-ratio sequence (no draw) so the share grows evenly along the
    ladder. stream picks an independent sequence for each quantity."""
    base = math.floor(value)
    offset = (0.0, 0.4142135624, 0.7320508076, 0.2360679775)[stream]
    return int(base) + (1 if (n * 0.6180339887 + offset) % 1.0 < value - base else 0)


def chance(rng, p):
    """True with probability p; draws only when the outcome is open, so a sure or impossible
    choice leaves the draws after it as they were."""
    if p <= 0.0:
        return False
    if p >= 1.0:
        return True
    return rng.random() < p


def _count(r, mean, most):
    base = int(mean)
    return min(most, base + (1 if r() < mean - base else 0))


# -- the stage under construction -------------------------------------------------------------------

class Stage:
    def __init__(self, tpl, kind, n, rng, P):
        self.tpl, self.kind, self.n, self.rng, self.P = tpl, kind, n, rng, P
        self.lim = P.lim
        self.planes, self.objects, self.players, self.missions = [], [], [], []
        self.counters = collections.Counter()
        self.items = []          # footprints of what is placed, as the checker sees them
        self.cells = set()
        self.outside = []
        env = check.player_envelope(tpl)
        self.env = env
        self.env_hw = max(-env[0], env[2])
        self.env_rear = -env[1]
        self.boxes = []          # manoeuvre boxes of the bays, kept free of movers and props
        self.reserved = []       # the rows' bands: props and decoration keep out of them
        self.mission_meta = []   # per mission: (item, entry point)

    # names and entries
    def name(self, t):
        self.counters[t] += 1
        return '%s %d' % (t, self.counters[t])

    def _items(self, cat, entry):
        sc = check.Scene()
        errs = []
        name = entry['Name']
        t = entry['Transform']
        pose = (t[0] / 10.0, t[2] / 10.0, t[4] / 10.0, t[6] / 10.0, t[8] / 10.0)
        tname = name.split(' ')[0]
        if cat == 'Plane' and name == 'Ground':
            return []
        if cat == 'Player':
            return [check.Item('start', name, tname, [check.rect_from_box(self.env, pose[0], pose[1], pose[2], 1, 1)],
                               0, pose)]
        check._add_entry(sc, cat, tname, name, self.tpl.get(cat, tname), pose, entry['Option'], 0, errs, name)
        return sc.items

    def fits(self, cat, entry, avoid_boxes=False, avoid_rows=None):
        """The entry's footprints when it may go in: on the ground, clear of what is placed, and with
        avoid_boxes clear of the bays' turning room and (unless avoid_rows is False) of the rows."""
        new = self._items(cat, entry)
        if avoid_rows is None:
            avoid_rows = avoid_boxes
        for it in new:
            for rc in it.rects:
                if not check.on_ground(rc, self.outside):
                    return None
                if it.role not in ('static', 'moving', 'pickup', 'arrow', 'bump'):
                    continue
                if avoid_boxes and any(overlap(rc, b) for b in self.boxes):
                    return None
                if avoid_rows and any(overlap(rc, b) for b in self.reserved):
                    return None
        for it in new:
            for o in self.items:
                if check.may_overlap(it, o):
                    continue
                m = 0.3 if 'moving' in (it.role, o.role) else 0.0
                if any(overlap(ra, rb, m) for ra in it.rects for rb in o.rects):
                    return None
        return new

    def add(self, cat, tname, x, z, yaw, sx=1.0, sz=1.0, opt=(), avoid_boxes=False, force=False, avoid_rows=None):
        name = 'Ground' if tname == 'Ground' else 'PlayerCar' if cat == 'Player' else None
        entry = {'Name': name or '%s %d' % (tname, self.counters[tname] + 1),
                 'Transform': transform(x, z, yaw, sx, sz), 'Option': list(opt)}
        new = self._items(cat, entry) if force else self.fits(cat, entry, avoid_boxes, avoid_rows)
        if new is None:
            return None
        if name is None:
            self.counters[tname] += 1
        {'Plane': self.planes, 'Object': self.objects, 'Player': self.players,
         'MissionObject': self.missions}[cat].append(entry)
        self.items.extend(new)
        return new

    def mark(self):
        return (len(self.items), len(self.planes), len(self.objects), len(self.missions), dict(self.counters))

    def rollback(self, m):
        del self.items[m[0]:]
        del self.planes[m[1]:]
        del self.objects[m[2]:]
        del self.missions[m[3]:]
        self.counters = collections.Counter(m[4])

    def doc(self):
        return collections.OrderedDict((('InGamePlane', self.planes), ('InGameObject', self.objects),
                                        ('InGamePlayer', self.players), ('InGameMissionObject', self.missions)))

    def set_ground(self, cells):
        self.cells = set(cells)
        self.outside = check.outside_rects(self.cells)
        for (i, j) in sorted(self.cells, key=lambda c: (c[1], c[0])):
            self.add('Plane', 'Ground', i * CELL, j * CELL, 0, force=True)

    # placing a footprint centre rather than an origin
    def origin_for(self, cat, tname, cx, cz, yaw):
        """Origin that puts the template's footprint centre at (cx, cz)."""
        box = self.tpl.get(cat, tname).box()
        lx, lz = (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0
        f = Rect(0, 0, 0, 0, yaw)
        ox, oz = f.to_world(lx, lz)
        return cx - ox, cz - oz

    def scene(self, extra=()):
        sc = check.Scene()
        sc.cells = self.cells
        sc.items = list(self.items) + list(extra)
        return sc

    def grid(self, extra=()):
        return check.build_grid(self.scene(extra), self.lim)


# -- strip layout ---------------------------------------------------------------------------------------

class Frame:
    """One rectangle of the ground and its layout axes: rows run along u, strips stack along v."""

    def __init__(self, axis, rect_cells):
        self.axis = axis
        us = [self.uv_cell(c)[0] for c in rect_cells]
        vs = [self.uv_cell(c)[1] for c in rect_cells]
        self.cu0, self.cu1, self.cv0, self.cv1 = min(us), max(us), min(vs), max(vs)

    def w(self, u, v):
        return (u, v) if self.axis == 'x' else (v, u)

    def uv(self, x, z):
        return (x, z) if self.axis == 'x' else (z, x)

    def cell(self, cu, cv):
        return (cu, cv) if self.axis == 'x' else (cv, cu)

    def yaw_u(self, sign):
        return yaw_of(*self.w(sign, 0.0))

    def yaw_v(self, sign):
        return yaw_of(*self.w(0.0, sign))

    def uv_cell(self, c):
        return (c[0], c[1]) if self.axis == 'x' else (c[1], c[0])

    def v_range(self):
        return self.cv0 * CELL - HALF, self.cv1 * CELL + HALF

    def u_range(self):
        return self.cu0 * CELL - HALF, self.cu1 * CELL + HALF


class Aisle:
    def __init__(self, fr, va, vb):
        self.fr, self.va, self.vb = fr, va, vb


def decompose(cells, rng):
    """Split the ground into rectangles, largest first."""
    left = set(cells)
    out = []
    while left:
        best = []
        for (i, j) in left:
            for w in range(1, 5):
                for h in range(1, 5):
                    block = {(i + a, j + b) for a in range(w) for b in range(h)}
                    if block <= left:
                        best.append((len(block), rng.random(), block))
        best.sort(key=lambda t: (-t[0], t[1]))
        out.append(best[0][2])
        left -= best[0][2]
    return out


class Row:
    def __init__(self, fr, kind, back, front, island=False):
        self.fr = fr
        self.kind = kind            # 'perp' or 'par'
        self.back, self.front = back, front
        self.facing = 1 if back > front else -1   # from the aisle into the slot
        self.centre = (back + front) / 2.0
        self.island = island
        self.intervals = []         # (u0, u1) spans along u where the row stands
        self.pair = None            # an island's other half


def intervals(cells, fr, va, vb, back=0):
    """u ranges of fr's rectangle where the whole band va..vb lies on ground, as (u0, u1, open0,
    open1); openX tells whether ground goes on beyond that end somewhere in the band. back = -1 or
    +1 also asks that no ground lies beyond the band on that side of v (a row's back at the edge)."""
    r0 = int(math.floor((va + 1e-6 + HALF) / CELL))
    r1 = int(math.floor((vb - 1e-6 + HALF) / CELL))
    out = []
    cur = None
    for cu in range(fr.cu0, fr.cu1 + 1):
        ok = all(fr.cell(cu, r) in cells for r in range(r0, r1 + 1))
        if ok and back:
            ok = fr.cell(cu, r0 - 1 if back < 0 else r1 + 1) not in cells
        if ok and cur is None:
            cur = [cu, cu]
        elif ok:
            cur[1] = cu
        elif cur is not None:
            out.append(cur)
            cur = None
    if cur is not None:
        out.append(cur)
    res = []
    for a, b in out:
        open0 = any(fr.cell(a - 1, r) in cells for r in range(r0, r1 + 1))
        open1 = any(fr.cell(b + 1, r) in cells for r in range(r0, r1 + 1))
        res.append((a * CELL - HALF, b * CELL + HALF, open0, open1))
    return res


def plan_strips(st, fr):
    """Rows and aisles across v: a list of rows and a list of aisle bands (va, vb)."""
    P, rng = st.P, st.rng
    V0, V1 = fr.v_range()
    E = V1 - V0
    A = P.aisle
    par_w = 3.0 * P.bay_sx + 0.8

    def side_kind():
        x = rng.random()
        if x < P.parallel_p * 0.8:
            return 'par'
        # Now and then a border stays open: a lane along the edge instead of a row.
        return 'perp' if x < 0.9 + 0.07 * P.d else None

    low, high = side_kind(), side_kind()
    if low is None and high is None:
        low = 'perp'
    depth = lambda k: 0.0 if k is None else BACK + (SLOT if k == 'perp' else par_w)  # noqa: E731
    divider = 0.6 if P.divider else 0.0
    island = 2 * SLOT + divider
    while depth(low) + depth(high) + A > E and (low or high):
        if high:
            high = None
        else:
            low = None
    k = 0
    while depth(low) + depth(high) + (k + 1) * island + (k + 2) * A <= E:
        k += 1
    if k > 0 and rng.random() < 0.35 * (1.0 - P.d):
        k -= 1
    # One huge aisle looks empty: split it with an island when both halves stay wide enough.
    if depth(low) + depth(high) + (k + 1) * island + (k + 2) * (st.lim.min_depth + 2.0) <= E and \
            E - depth(low) - depth(high) - k * island > 2.2 * A * (k + 1):
        k += 1
    free = E - depth(low) - depth(high) - k * island
    n_a = k + 1
    widths = [A] * n_a
    spare = free - A * n_a
    if not chance(rng, P.one_wide_p):
        w = [rng.random() + 0.5 for _ in range(n_a)]
    else:
        # Late stages keep most aisles tight and put the spare room into one wide lane.
        w = [0.15] * n_a
        w[rng.randrange(n_a)] = 1.0
    tw = sum(w)
    widths = [a + spare * wi / tw for a, wi in zip(widths, w)]
    rows, aisles = [], []
    v = V0
    if low:
        d = depth(low)
        rows.append(Row(fr, low, V0 + BACK, V0 + d))
        v = V0 + d
    for i in range(n_a):
        aisles.append(Aisle(fr, v, v + widths[i]))
        v += widths[i]
        if i < k:
            mid = v + island / 2.0
            rows.append(Row(fr, 'perp', mid - divider / 2.0, mid - divider / 2.0 - SLOT, island=True))
            rows.append(Row(fr, 'perp', mid + divider / 2.0, mid + divider / 2.0 + SLOT, island=True))
            rows[-1].pair = rows[-2]
            rows[-2].pair = rows[-1]
            v += island
    if high:
        d = depth(high)
        rows.append(Row(fr, high, V1 - BACK, V1 - d))
    for row in rows:
        lo, hi = min(row.back, row.front), max(row.back, row.front)
        back = 0
        if not row.island:
            # A border row's band reaches to the edge, and the ground ends behind it.
            lo, hi = (V0, hi) if row.back < row.front else (lo, V1)
            back = -1 if row.back < row.front else 1
        ivs = intervals(st.cells, fr, lo, hi, back)
        out = []
        for (u0, u1, o0, o1) in ivs:
            if row.island:
                c = P.cross_aisle
                u0, u1 = u0 + c, u1 - c
                # Long islands get a cut so the aisles on both sides meet halfway.
                if u1 - u0 > 48.0:
                    mid = (u0 + u1) / 2.0 + rng.uniform(-6, 6)
                    out.append((u0, mid - c / 2.0))
                    out.append((mid + c / 2.0, u1))
                    continue
            else:
                u0 += END_TRIM if not o0 else P.cross_aisle * 0.5
                u1 -= END_TRIM if not o1 else P.cross_aisle * 0.5
            if u1 - u0 >= 6.0:
                out.append((u0, u1))
        row.intervals = out
    # An island needs both halves: keep only the spans they share.
    for row in rows:
        if row.island:
            row.intervals = [iv for iv in row.intervals if iv in row.pair.intervals]
    return rows, aisles


# -- provisional blocks, targets ------------------------------------------------------------------------

def row_block(row, u0, u1):
    """The band a row's parked cars may fill, as a rectangle."""
    fr = row.fr
    nose = row.centre - row.facing * (CAR_REACH if row.kind == 'perp' else 1.2)
    a, b = sorted((row.back, nose))
    cu, cv = (u0 + u1) / 2.0, (a + b) / 2.0
    x, z = fr.w(cu, cv)
    hu, hv = (u1 - u0) / 2.0, (b - a) / 2.0
    if fr.axis == 'x':
        return Rect(x, z, hu, hv, 0.0)
    return Rect(x, z, hv, hu, 0.0)


def block_items(rows):
    out = []
    for row in rows:
        for (u0, u1) in row.intervals:
            out.append(check.Item('static', 'block', 'block', [row_block(row, u0, u1)], 0, (0, 0, 0, 1, 1)))
    return out


def bay_rect(st, x, z, yaw):
    box = st.tpl.get('MissionObject', 'ParkingArea').trigger
    return check.rect_from_box(box, x, z, yaw, st.P.bay_sx, st.P.bay_sz)


def candidates(st, rows, grid, statics):
    """Every slot that could hold a target bay, with the way in that it offers."""
    P, lim = st.P, st.lim
    hl = 2.75 * P.bay_sz
    out = []
    for ri, row in enumerate(rows):
        fr = row.fr
        for ii, (u0, u1) in enumerate(row.intervals):
            if row.kind == 'perp':
                pitch = P.pitch
                n = int((u1 - u0) / pitch)
                if n < 1:
                    continue
                first = (u0 + u1) / 2.0 - (n - 1) * pitch / 2.0
                us = [first + k * pitch for k in range(n)]
                # The bay needs its turning room inside the row's span.
                us = [u for u in us if u - u0 >= st.env_hw + 0.3 and u1 - u >= st.env_hw + 0.3]
            else:
                step = 2.0
                us = [u for u in frange(u0 + hl + 2.0, u1 - hl - 2.0, step)]
            for u in us:
                for reverse in (False, True):
                    if row.kind == 'perp':
                        into = row.facing if not reverse else -row.facing
                        yaw = fr.yaw_v(into)
                        x, z = fr.w(u, row.centre)
                        side = -1 if not reverse else 1
                        rc = bay_rect(st, snap(x), snap(z), snap_yaw(yaw))
                        depth = lim.min_depth
                        box = rc.local_rect(0.0, side * (rc.hz + curve.BOX_OFFSET + depth / 2.0),
                                            rc.hx + curve.BOX_SIDE, depth / 2.0)
                    else:
                        sign = -1 if reverse else 1
                        yaw = fr.yaw_u(sign)
                        x, z = fr.w(u, row.centre)
                        rc = bay_rect(st, snap(x), snap(z), snap_yaw(yaw))
                        # Which local x side faces the aisle.
                        ax, az = rc.axes()[0]
                        aisle_dir = fr.w(0.0, -row.facing)
                        sx = 1 if ax * aisle_dir[0] + az * aisle_dir[1] > 0 else -1
                        d = lim.par_depth
                        box = rc.local_rect(sx * (rc.hx + curve.BOX_OFFSET + d / 2.0), 0.0, d / 2.0,
                                            rc.hz + lim.min_par_end + 3.0)
                    if not check.on_ground(box, st.outside) or any(overlap(box, s) for s in statics):
                        continue
                    if not check.on_ground(rc, st.outside) or not room_ok(st, rc, row.kind):
                        continue
                    idx = grid.reached_near(box.cx, box.cz, 1.0)
                    if idx < 0:
                        continue
                    out.append(dict(row=ri, interval=ii, u=u, reverse=reverse, kind=row.kind, yaw=snap_yaw(yaw),
                                    x=snap(x), z=snap(z), rect=rc, box=box, steps=grid.dist[idx], entry=(box.cx, box.cz)))
    return out


def room_ok(st, rc, kind):
    """Room beside (or before and behind) a would-be bay, against what is placed so far; the
    row's own cars come later and are set by that room."""
    lim = st.lim
    polys = [local_polygon(rc, r) for it in st.items if it.role == 'static' for r in it.rects
             if abs(r.cx - rc.cx) < 12.0 and abs(r.cz - rc.cz) < 12.0]
    if not polys:
        return True
    if kind == 'perp':
        side = [g for g in (band_gap(p, 0, rc.hz, st.env_hw) for p in polys) if g is not None]
        end = [g for g in (band_gap(p, 1, st.env_hw, rc.hz + 0.3) for p in polys) if g is not None]
        return min(side or [99.0]) >= lim.min_side + 0.15 and min(end or [99.0]) >= lim.end_gap
    ends = [g for g in (band_gap(p, 1, st.env_hw, rc.hz) for p in polys) if g is not None]
    return min(ends or [99.0]) >= lim.min_par_end + 0.15


def frange(a, b, step):
    x = a
    while x <= b + 1e-9:
        yield x
        x += step


def choose_targets(st, cands, count):
    P, rng = st.P, st.rng
    if not cands:
        return []
    maxs = max(c['steps'] for c in cands) or 1
    par_at = rng.randrange(count) if rng.random() < P.parallel_p else -1
    chosen = []
    for k in range(count):
        reverse = rng.random() < P.reverse_p
        pool = []
        for c in cands:
            if c['kind'] == 'par' and k != par_at:
                continue
            if c['steps'] * check.RES < MIN_TRIP:
                continue
            if any(t['row'] == c['row'] and t['interval'] == c['interval'] and
                   abs(t['u'] - c['u']) < (14.0 if 'par' in (t['kind'], c['kind']) else 9.0) for t in chosen):
                continue
            if any(overlap(c['rect'].grown(0.5), t['rect']) or overlap(c['box'], t['rect']) or
                   overlap(t['box'], c['rect']) for t in chosen):
                continue
            far = c['steps'] / float(maxs)
            score = (far * (0.2 + 0.8 * P.d) + (1.0 - far) * (0.8 - 0.6 * P.d) + rng.random() * 0.6 -
                     (0.5 if any(t['row'] == c['row'] for t in chosen) else 0.0))
            if c['kind'] == 'par':
                score += 2.0
            elif c['reverse'] != reverse:
                score -= 1.5
            pool.append((score, c))
        if not pool:
            break
        pool.sort(key=lambda p: -p[0])
        chosen.append(pool[0][1])
    # Early stages take the nearest bay first; later the order is the draw's.
    if chance(rng, P.nearest_first_p):
        chosen.sort(key=lambda c: c['steps'])
    return chosen


# -- filling the rows ---------------------------------------------------------------------------------

def fill_rows(st, rows, targets):
    P, rng = st.P, st.rng
    for ri, row in enumerate(rows):
        for ii, (u0, u1) in enumerate(row.intervals):
            mine = sorted([t for t in targets if t['row'] == ri and t['interval'] == ii], key=lambda t: t['u'])
            fixed = []   # (lo, hi, target): spans along u that hold a target and its room
            for t in mine:
                if row.kind == 'perp':
                    # 0.1 over the minimum covers the one-decimal positions of the document.
                    room_l = st.env_hw + P.lim.min_side + rng.uniform(0.1, P.side_extra)
                    room_r = st.env_hw + P.lim.min_side + rng.uniform(0.1, P.side_extra)
                else:
                    hl = t['rect'].hz
                    room_l = hl + P.lim.min_par_end + rng.uniform(0.1, 0.8)
                    room_r = hl + P.lim.min_par_end + rng.uniform(0.1, 0.8)
                fixed.append((t['u'] - room_l, t['u'] + room_r, t))
            # The free spans between the targets' rooms; the cars next to a target hug its room.
            edges = [u0] + [x for lo, hi, _ in fixed for x in (lo, hi)] + [u1]
            for k in range(len(fixed) + 1):
                fill_span(st, row, edges[2 * k], edges[2 * k + 1], k > 0, k < len(fixed))


def pick_car(rng):
    return rng.choice(OBJ_CARS)


def fill_span(st, row, a, b, hug_left, hug_right):
    """Parked cars along u from a to b. hug_left/right: a target's room ends there; the car beside
    the target stands right at that line, or that slot stays empty."""
    P, rng, tpl = st.P, st.rng, st.tpl

    def half_of(name):
        box = tpl.get('Object', name).box()
        return max(-box[0], box[2]) if row.kind == 'perp' else (box[3] - box[1]) / 2.0

    def gap():
        if row.kind == 'perp':
            return rng.uniform(0.6, 1.1) + (1.0 - P.d) * 0.4
        return rng.uniform(0.9, 2.2)

    empty = P.pitch if row.kind == 'perp' else 6.0
    cars = []
    lo, hi = a, b
    if hug_left:
        name = pick_car(rng)
        h = half_of(name)
        if rng.random() < P.nb_p and a + 2 * h <= b:
            cars.append((a + h, name, True))
            lo = a + 2 * h + gap()
        else:
            lo = a + empty
    if hug_right:
        name = pick_car(rng)
        h = half_of(name)
        if rng.random() < P.nb_p and b - 2 * h >= lo:
            cars.append((b - h, name, True))
            hi = b - 2 * h - gap()
        else:
            hi = b - empty
    cursor = lo
    while True:
        name = pick_car(rng)
        h = half_of(name)
        centre = cursor + h
        if centre + h > hi + 1e-6:
            break
        if rng.random() < P.occ:
            cars.append((centre, name, False))
        cursor = centre + h + gap()
    for centre, name, snug in cars:
        place_parked(st, row, centre, name, snug)


def place_parked(st, row, u, name, snug=False):
    """A parked car with its footprint centred at u in the row; a snug one (beside a target)
    stands square, so the room left beside the bay is exactly what was measured."""
    P, rng, fr = st.P, st.rng, row.fr
    if row.kind == 'perp':
        into = row.facing if rng.random() < 0.7 else -row.facing
        yaw = fr.yaw_v(into)
        dv = rng.uniform(-0.1, 0.1)
    else:
        yaw = fr.yaw_u(1 if rng.random() < 0.5 else -1)
        dv = rng.uniform(-0.1, 0.1)
    if not snug:
        yaw += rng.uniform(-P.jitter, P.jitter)
    cx, cz = fr.w(u, row.centre + dv)
    ox, oz = st.origin_for('Object', name, cx, cz, yaw)
    st.add('Object', name, ox, oz, yaw)


# -- borders, dividers, caps, mazes, gates -----------------------------------------------------------------

def edge_pose(cell, d, inset):
    """Centre and yaw of a 30 m piece lying along a cell's edge on the side d, inset into the cell."""
    cx, cz = cell[0] * CELL, cell[1] * CELL
    if d[0] == 0:
        return cx, cz + d[1] * (HALF - inset), 0.0
    return cx + d[0] * (HALF - inset), cz, 90.0


def place_borders(st, rows):
    P, rng = st.P, st.rng
    backs = []
    for row in rows:
        if row.island:
            continue
        for (u0, u1) in row.intervals:
            backs.append((row, u0, u1))
    for cell, d in shapes.boundary_edges(st.cells):
        ex, ez, _ = edge_pose(cell, d, 0.0)
        behind = False
        for row, u0, u1 in backs:
            # A row whose back lies along this edge.
            fr = row.fr
            eu, ev = fr.uv(ex, ez)
            along_u = (d[1] != 0) == (fr.axis == 'x')
            if along_u and abs(ev - (row.back + math.copysign(BACK, row.back - row.front))) < 1.0 and \
                    u0 < eu + HALF and u1 > eu - HALF:
                behind = True
        x = rng.random()
        if behind and x < P.walls_p:
            piece, thick = 'Wall', 0.5
        elif x < P.fence_p * (0.5 if behind else 1.0):
            piece, thick = 'Fence', 0.25
        else:
            continue
        # Inset so the one-decimal position still keeps the whole piece on the ground.
        px, pz, pyaw = edge_pose(cell, d, math.ceil(thick * 5.0 + 0.5) / 10.0)
        st.add('Plane', piece, px, pz, pyaw)


def place_dividers(st, rows):
    if not st.P.divider:
        return
    for row in rows:
        if not row.island or row.back > row.front:
            continue
        # The upper half of an island: its back line and its pair's meet around the divider.
        mid = (row.back + row.pair.back) / 2.0
        fr = row.fr
        for (u0, u1) in row.intervals:
            length = math.floor((u1 - u0 - 1.0) / 3.0) * 3.0
            if length < 6.0:
                continue
            x, z = fr.w((u0 + u1) / 2.0, mid)
            # A wall runs along its local x.
            st.add('Plane', 'Wall', x, z, 0.0 if fr.axis == 'x' else 90.0, sx=length / 30.0)


def place_caps(st, rows):
    """Planters, drums or bollards at the ends of islands."""
    if not st.P.caps:
        return
    rng = st.rng
    kind = rng.choice(('Planter', 'Drum', 'Bollard', 'Cone'))
    for row in rows:
        if not row.island or row.back > row.front:
            continue
        mid = (row.back + row.pair.back) / 2.0
        fr = row.fr
        for (u0, u1) in row.intervals:
            for u in (u0 - 1.2, u1 + 1.2):
                x, z = fr.w(u, mid)
                if kind == 'Planter':
                    # Its long side across the island's end.
                    st.add('Object', kind, x, z, fr.yaw_u(1), avoid_boxes=True, avoid_rows=False)
                else:
                    for off in (-2.5, 0.0, 2.5):
                        x, z = fr.w(u, mid + off)
                        st.add('Object', kind, x, z, 0.0, avoid_boxes=True, avoid_rows=False)


def place_billboard(st, count_reach):
    if not st.P.billboard:
        return
    rng = st.rng
    base = count_reach()
    edges = shapes.boundary_edges(st.cells)
    rng.shuffle(edges)
    for cell, d in edges[:6]:
        px, pz, _ = edge_pose(cell, d, 1.0)
        # The board faces into the ground; slide it along the edge to a free spot.
        face = yaw_of(-d[0], -d[1])
        along = (1.0, 0.0) if d[0] == 0 else (0.0, 1.0)
        for off in (rng.uniform(-10, 10), -11.0, 11.0):
            x, z = px + along[0] * off, pz + along[1] * off
            m = st.mark()
            if st.add('Object', 'Billboard', x, z, face, avoid_boxes=True):
                if count_reach() >= base:
                    return
                st.rollback(m)


def maze_blocks(st, rows, count_reach):
    """Close some of the cross aisles at island ends with a line of barriers, as long as every
    bay that could be reached still can: the way round gets longer."""
    P, rng = st.P, st.rng
    if P.maze <= 0:
        return
    gaps = []
    for row in rows:
        if not row.island or row.back > row.front:
            continue
        ivs = sorted(row.intervals)
        lo = min(row.front, row.pair.front)
        hi = max(row.front, row.pair.front)
        for a, b in zip(ivs, ivs[1:]):
            gaps.append((row.fr, (a[1] + b[0]) / 2.0, lo, hi))
        if ivs:
            gaps.append((row.fr, ivs[0][0] - st.P.cross_aisle / 2.0, lo, hi))
            gaps.append((row.fr, ivs[-1][1] + st.P.cross_aisle / 2.0, lo, hi))
    rng.shuffle(gaps)
    base = count_reach()
    done = 0
    piece = rng.choice(('Barrier', 'Planter', 'Barricade'))
    for fr, u, lo, hi in gaps:
        if done >= P.maze:
            break
        m = st.mark()
        n = int((hi - lo) / 2.6) + 1
        ok = True
        for k in range(n):
            v = lo + (k + 0.5) * (hi - lo) / n
            x, z = fr.w(u, v)
            # The pieces' long side (local x) lies along the line, across u.
            if not st.add('Object', piece, x, z, fr.yaw_u(1)):
                ok = False
                break
        if ok and count_reach() >= base:
            done += 1
            continue
        st.rollback(m)


def place_gate(st, aisles, count_reach):
    """A barrier gate across one aisle, the way beside it closed with barriers and bollards."""
    rng = st.rng
    base = count_reach()
    cand = []
    for ai in aisles:
        for (u0, u1, _, _) in intervals(st.cells, ai.fr, ai.va, ai.vb):
            if u1 - u0 > 30.0:
                cand.append((ai.fr, ai.va, ai.vb, u0, u1))
    rng.shuffle(cand)
    gate = st.tpl.get('Object', 'Gate')
    post = [b for b, n in gate.solids if n not in check.SWINGING]
    if not gate.found or not post:
        return False
    lo_x = min(b[0] for b in post)
    hi_x = max(b[2] for b in post)
    for fr, va, vb, u0, u1 in cand[:4]:
        u = rng.uniform(u0 + 12.0, u1 - 12.0)
        vc = (va + vb) / 2.0
        m = st.mark()
        # Local z of the gate runs along +u; its local x then points along -v or +v.
        yaw = fr.yaw_u(1)
        f = Rect(0, 0, 0, 0, yaw)
        ax = f.axes()[0]
        vdir = fr.w(0.0, 1.0)
        xsign = 1 if ax[0] * vdir[0] + ax[1] * vdir[1] > 0 else -1  # +1: local +x is +v
        passage_mid = -2.075
        ov = vc - xsign * passage_mid
        x, z = fr.w(u, ov)
        if not st.add('Object', 'Gate', x, z, yaw):
            continue
        ok = True
        # Close both sides: from the gate's ends out to the rows' noses (or the ground's edge).
        ends = sorted([ov + xsign * lo_x, ov + xsign * hi_x])
        for a, b in ((va + 0.15, ends[0] - 0.1), (ends[1] + 0.1, vb - 0.15)):
            if not fill_line(st, fr, u, a, b):
                ok = False
                break
        if ok and count_reach() >= base * 0.8:
            return True
        st.rollback(m)
    return False


# -- missions, movers, pickups --------------------------------------------------------------------------


# -- the stage kinds ----------------------------------------------------------------------------------------

def build_lot(tpl, kind, n, attempt):
    rng = random.Random('curbside-%s-%d-%d' % (kind, n, attempt))
    P = Params(kind, n, rng)
    if kind == 'stage' and n == 4:
        P.cells, P.bays, P.nb_p, P.occ, P.crossing, P.reverse_p = (2, 2), 1, 1.0, 0.5, False, 0.0
    st = Stage(tpl, kind, n, rng, P)
    _, cells = shapes.pick(rng, P.cells[0], P.cells[1])
    st.set_ground(cells)
    rows, aisles = [], []
    for block in decompose(cells, rng):
        # Early stages mostly run long rows down the block's length; hard stages stack more strips
        # across the longer side so the aisles come out tight.
        axes = ['x', 'z']
        rng.shuffle(axes)
        spans = {a: (lambda f: f.cv1 - f.cv0)(Frame(a, block)) for a in axes}
        want_long_v = rng.random() < P.long_v_p
        if spans[axes[0]] != spans[axes[1]] and (spans[axes[0]] > spans[axes[1]]) != want_long_v:
            axes.reverse()
        r, ai = plan_strips(st, Frame(axes[0], block))
        rows += r
        aisles += ai
    rows = [r for r in rows if r.intervals]
    if not rows:
        return None, 'no rows'
    place_borders(st, rows)
    place_dividers(st, rows)
    blocks = block_items(rows)
    statics = [rc for b in blocks for rc in b.rects]
    # Decoration keeps off the rows and a few metres past their ends, where a bay's side room may be.
    st.reserved = [Rect(r.cx, r.cz, r.hx + 4.0, r.hz + 4.0, r.yaw) for r in statics]

    # The start: at the end of an aisle, facing along it into the stage.
    starts = []
    for ai in aisles:
        va, vb = ai.va, ai.vb
        if vb - va < 2 * curve.DISC + 0.5:
            continue
        for (u0, u1, o0, o1) in intervals(cells, ai.fr, va, vb):
            vc = (va + vb) / 2.0
            back = st.env_rear + 1.2
            # Prefer the long aisles: the car looks down the stage, not at a wall.
            key = (u1 - u0) * rng.uniform(0.6, 1.0)
            if not o0:
                starts.append((key, ai.fr, u0 + back, vc, 1))
            if not o1:
                starts.append((key, ai.fr, u1 - back, vc, -1))
    starts.sort(key=lambda s: -s[0])
    starts = [s[1:] for s in starts]
    placed = False
    for (fr, su, sv, sgn) in starts:
        yaw = fr.yaw_u(sgn)
        # The player's car origin: its envelope's middle at the chosen point.
        mid = (st.env[1] + st.env[3]) / 2.0
        fx, fz = yaw_dir(yaw)
        cx, cz = fr.w(su, sv)
        ox, oz = cx - fx * mid, cz - fz * mid
        if st.add('Player', 'PlayerCar', ox, oz, yaw, avoid_boxes=False):
            rc = st.items[-1].rects[0]
            st.start = (rc.cx, rc.cz, snap_yaw(yaw))
            placed = True
            break
    if not placed:
        return None, 'no start'

    def count_reach():
        g = st.grid(blocks)
        if not g.flood(st.start[0], st.start[1]):
            return 0
        return len(candidates(st, rows, g, statics + [rc for it in st.items if it.role == 'static'
                                                       for rc in it.rects]))

    place_caps(st, rows)
    maze_blocks(st, rows, count_reach)
    if P.gate:
        place_gate(st, aisles, count_reach)
    place_billboard(st, count_reach)

    g = st.grid(blocks)
    if not g.flood(st.start[0], st.start[1]):
        return None, 'start boxed in'
    allstatic = statics + [rc for it in st.items if it.role == 'static' for rc in it.rects]
    cands = candidates(st, rows, g, allstatic)
    targets = choose_targets(st, cands, P.bays)
    if len(targets) < P.bays:
        return None, 'only %d of %d bays' % (len(targets), P.bays)
    fill_rows(st, rows, targets)
    if place_targets(st, targets) is None:
        return None, 'bay overlaps'
    g, paths = route(st, targets)
    if g is None:
        return None, 'no route'
    crossing = None
    if P.crossing:
        crossing = place_crossing(st, aisles, paths, targets)
        if crossing is not None:
            g, paths = route(st, targets)
            if g is None:
                return None, 'crossing blocks the way'
    if P.patrols:
        place_movers(st, paths, P.patrols, 'PatrolCar')
    if P.carts:
        place_movers(st, paths, P.carts, 'Cart')
    if P.bumps:
        place_bumps(st, aisles, paths)
    if P.arrows:
        place_arrows(st, paths)
    if not place_pickups(st, paths):
        return None, 'no room for pickups'
    # Missions in play order: the crossing goes before the bay whose way it lies on.
    if crossing is not None:
        k, cp, _ = crossing
        bays = st.missions
        st.missions = bays[:k] + [cp] + bays[k:]
    return st, None


# -- tutorials -------------------------------------------------------------------------------------------

def build_tutorial(tpl, n):
    rng = random.Random('curbside-stage-%d' % n)
    P = Params('stage', n, rng)
    st = Stage(tpl, 'stage', n, rng, P)
    st.set_ground({(0, 0)})
    bx, bz = P.bay_sx, P.bay_sz
    if n == 1:
        # Drive straight ahead into the bay.
        st.add('Player', 'PlayerCar', 0.0, -8.5, 0.0)
        st.add('MissionObject', 'ParkingArea', 0.0, 7.0, 0.0, sx=bx, sz=bz)
        st.add('Object', 'Item_Coin', 0.0, -2.5, 0.0)
        st.add('Object', 'Item_Star', 0.0, 0.5, 0.0)
    elif n == 2:
        # Reverse straight back into the bay behind the car.
        st.add('Player', 'PlayerCar', 0.0, 6.0, 0.0)
        st.add('MissionObject', 'ParkingArea', 0.0, -6.5, 0.0, sx=bx, sz=bz)
        st.add('Object', 'Item_Coin', 0.0, 0.6, 0.0)
        st.add('Object', 'Item_Star', 0.0, -1.4, 0.0)
    elif n == 3:
        # Steer: forward, then a right turn into a bay that faces across the car's way.
        st.add('Player', 'PlayerCar', -8.0, -9.0, 0.0)
        st.add('MissionObject', 'ParkingArea', 7.0, 6.5, 90.0, sx=bx, sz=bz)
        st.add('Object', 'Item_Coin', -8.0, -1.5, 0.0)
        st.add('Object', 'Item_Coin', -4.0, 5.5, 0.0)
        st.add('Object', 'Item_Star', -7.2, 2.5, 0.0)
        st.add('Object', 'Arrow', -8.0, 0.5, 0.0)
        st.add('Object', 'Arrow', -1.0, 6.5, 90.0)
    else:
        return None, 'not a tutorial'
    pl = [it for it in st.items if it.role == 'start'][0].rects[0]
    st.start = (pl.cx, pl.cz, 0.0)
    return st, None


# -- the challenge ---------------------------------------------------------------------------------------

def build_challenge(tpl, attempt):
    """One lot, every slot a bay: 20 of them get a parked car each run, the rest are targets."""
    rng = random.Random('curbside-challenge-%d' % attempt)
    P = Params('challenge', 0, rng)
    P.bay_sx, P.bay_sz = 1.0, 1.0
    st = Stage(tpl, 'challenge', 0, rng, P)
    cells = {(i, j) for i in range(2) for j in range(2)}
    st.set_ground(cells)
    fr = Frame('x', cells)
    pitch = 3.4
    v0, v1 = -HALF, CELL + HALF
    rows = [Row(fr, 'perp', v0 + BACK, v0 + BACK + SLOT), Row(fr, 'perp', v1 - BACK, v1 - BACK - SLOT)]
    mid = (v0 + v1) / 2.0
    rows.append(Row(fr, 'perp', mid - 0.3, mid - 0.3 - SLOT, island=True))
    rows.append(Row(fr, 'perp', mid + 0.3, mid + 0.3 + SLOT, island=True))
    u0, u1 = -HALF, CELL + HALF
    for r in rows[:2]:
        r.intervals = [(u0 + 1.6, u1 - 1.6)]
    for r in rows[2:]:
        r.intervals = [(u0 + 11.0, u1 - 11.0)]
    for cell, d in shapes.boundary_edges(cells):
        px, pz, pyaw = edge_pose(cell, d, 0.3)
        st.add('Plane', 'Wall', px, pz, pyaw)
    x, z = fr.w((u0 + u1) / 2.0, mid)
    island_len = (u1 - 11.0) - (u0 + 11.0)
    st.add('Plane', 'Wall', x, z, 0.0, sx=math.floor((island_len - 1.0) / 3.0) * 3.0 / 30.0)
    # The start: the west end of the lower aisle, facing east along it.
    aisle_mid = (rows[0].front + rows[2].front) / 2.0
    st.add('Player', 'PlayerCar', u0 + st.env_rear + 1.2, aisle_mid, 90.0)
    pl = st.items[-1].rects[0]
    st.start = (pl.cx, pl.cz, 90.0)
    bays = []
    for row in rows:
        a, b = row.intervals[0]
        n = int((b - a) / pitch)
        first = (a + b) / 2.0 - (n - 1) * pitch / 2.0
        for k in range(n):
            u = first + k * pitch
            x, z = fr.w(u, row.centre)
            # Skip the slots right by the start so the way out stays open.
            if abs(x - st.start[0]) < 5.0 and abs(z - st.start[1]) < 9.0:
                continue
            bays.append((x, z, fr.yaw_v(row.facing)))
    rng.shuffle(bays)
    for x, z, yaw in bays:
        st.add('MissionObject', 'ParkingArea', x, z, yaw)
    return st, None


REQUIRED = ([('Plane', 'Ground'), ('Plane', 'Wall'), ('Plane', 'Fence'), ('Player', 'PlayerCar'),
             ('MissionObject', 'ParkingArea'), ('MissionObject', 'CheckPoint')] +
            [('Object', n) for n in OBJ_CARS + ('Item_Coin', 'Item_Star', 'Item_Life', 'Cart', 'PatrolCar', 'Gate',
                                                'Barrier', 'Bollard', 'Planter', 'Drum', 'Cone', 'Barricade', 'Arrow',
                                                'Object_Bump', 'Billboard')])


# -- driver ----------------------------------------------------------------------------------------------

# Maps whose first seeds the car cannot drive (proven by tools/autopilot): they start from a later
# attempt, so the whole set still regenerates the same.
NEW_SEEDS = {
    ('stage', 133): 1, ('stage', 137): 1, ('stage', 141): 1, ('stage', 200): 1, ('stage', 202): 1,
    ('stage', 204): 1, ('stage', 207): 1, ('stage', 224): 1, ('stage', 235): 2, ('stage', 247): 1,
    ('stage', 256): 1, ('stage', 261): 1, ('stage', 265): 1, ('stage', 266): 1, ('stage', 268): 1,
    ('stage', 271): 2, ('stage', 285): 1, ('stage', 289): 1, ('stage', 293): 2, ('stage', 300): 1,
    ('stage', 303): 1, ('stage', 307): 1, ('stage', 308): 1, ('stage', 316): 1, ('stage', 318): 1,
    ('stage', 324): 2, ('stage', 328): 1, ('stage', 345): 1, ('stage', 346): 1, ('stage', 348): 1,
    ('stage', 352): 2, ('stage', 353): 1, ('stage', 361): 1, ('stage', 365): 1, ('stage', 367): 1,
    ('stage', 370): 1, ('stage', 372): 1, ('stage', 373): 1, ('stage', 381): 1, ('stage', 384): 4,
    ('stage', 389): 1, ('stage', 396): 2, ('stage', 402): 1, ('stage', 408): 2, ('stage', 415): 1,
    ('stage', 420): 2, ('stage', 435): 1, ('stage', 438): 2, ('stage', 440): 1, ('stage', 442): 2,
    ('stage', 448): 1, ('stage', 450): 2, ('stage', 451): 1, ('stage', 455): 1, ('stage', 463): 2,
    ('stage', 468): 1, ('stage', 472): 2, ('stage', 479): 1, ('stage', 480): 1, ('stage', 483): 1,
    ('stage', 486): 4, ('stage', 489): 1, ('stage', 493): 3, ('stage', 496): 1, ('stage', 498): 1,
    ('stage', 499): 1, ('stage', 505): 1, ('stage', 507): 1, ('stage', 511): 1, ('stage', 512): 1,
    ('stage', 516): 4, ('stage', 517): 1, ('stage', 522): 1, ('stage', 525): 1, ('stage', 526): 1,
    ('stage', 528): 1, ('stage', 530): 1, ('stage', 531): 1, ('stage', 542): 1, ('stage', 547): 1,
    ('stage', 548): 1, ('stage', 552): 1, ('stage', 554): 2, ('stage', 559): 1, ('stage', 563): 1,
    ('stage', 566): 1, ('stage', 569): 3, ('stage', 574): 1, ('stage', 577): 1, ('stage', 580): 5,
    ('stage', 587): 3, ('stage', 589): 3, ('stage', 591): 1, ('stage', 596): 2, ('multi', 20): 1,
    ('multi', 34): 1, ('multi', 36): 1, ('multi', 44): 2,
}


def make(tpl, kind, n):
    """The document for one map, checked; (doc, attempts, facts) or (None, attempts, last errors)."""
    errors = []
    first = NEW_SEEDS.get((kind, n), 0)
    for attempt in range(first, first + ATTEMPTS):
        if kind == 'stage' and n <= 3:
            st, why = build_tutorial(tpl, n)
        elif kind == 'challenge':
            st, why = build_challenge(tpl, attempt)
        else:
            st, why = build_lot(tpl, kind, n, attempt)
        if st is None:
            errors = [why]
            continue
        doc = st.doc()
        name = str(n) if kind == 'stage' else 'challenge' if kind == 'challenge' else 'M%02d' % n
        res = check.analyse(json.loads(json.dumps(doc)), name, tpl)
        if res.ok:
            return doc, attempt - first + 1, res.facts
        errors = res.errors
    return None, ATTEMPTS, errors


def doc_text(doc):
    return json.dumps(doc, separators=(',', ':'), ensure_ascii=False)


def parse_targets(args):
    out = []
    for a in args:
        if a == 'challenge':
            out.append(('challenge', 0))
        elif a.startswith('M') and '-' in a:
            lo, hi = a[1:].split('-')
            out.extend(('multi', k) for k in range(int(lo), int(hi.lstrip('M')) + 1))
        elif a.startswith('M') and a[1:].isdigit():
            out.append(('multi', int(a[1:])))
        elif '-' in a:
            lo, hi = a.split('-')
            out.extend(('stage', k) for k in range(int(lo), int(hi) + 1))
        elif a == 'multi':
            out.extend(('multi', k) for k in range(1, curve.MULTI_COUNT + 1))
        else:
            out.append(('stage', int(a)))
    return out


def _work(job):
    kind, n, assets, outdir = job
    tpl = Templates(assets)
    doc, tries, info = make(tpl, kind, n)
    name = str(n) if kind == 'stage' else 'challenge' if kind == 'challenge' else 'M%02d' % n
    if doc is None:
        return name, False, tries, info
    with open(os.path.join(outdir, name + '.json'), 'w', encoding='utf-8') as f:
        f.write(doc_text(doc))
    return name, True, tries, info


def main(argv=None):
    ap = argparse.ArgumentParser(description='Generate the stage map documents.')
    ap.add_argument('maps', nargs='*', help='1-600, 12, M03, multi, challenge; everything when none')
    ap.add_argument('--assets', default=check.ASSETS)
    ap.add_argument('--out', default=check.MAPDIR)
    ap.add_argument('--jobs', type=int, default=1)
    a = ap.parse_args(argv)
    tpl = Templates(a.assets)
    missing = [c + '/' + n for c, n in REQUIRED if not tpl.exists(c, n)]
    if missing:
        print('generate: templates missing (%s); generate the models first' % ', '.join(missing[:6]))
        return 2
    jobs = parse_targets(a.maps) if a.maps else (
        [('stage', k) for k in range(1, curve.STAGE_COUNT + 1)] + [('challenge', 0)] +
        [('multi', k) for k in range(1, curve.MULTI_COUNT + 1)])
    os.makedirs(a.out, exist_ok=True)
    work = [(k, n, a.assets, a.out) for k, n in jobs]
    if a.jobs > 1:
        import multiprocessing
        with multiprocessing.Pool(a.jobs) as pool:
            results = pool.map(_work, work, chunksize=4)
    else:
        results = [_work(w) for w in work]
    failed = [(nm, info) for nm, ok, _, info in results if not ok]
    retries = sum(t - 1 for _, ok, t, _ in results if ok)
    print('wrote %d documents, %d failed, %d extra attempts' % (len(results) - len(failed), len(failed), retries))
    for nm, info in failed:
        print('  %s: %s' % (nm, '; '.join(info[:5])))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
