#!/usr/bin/env python3
"""Geometric checker for the stage map documents.

For every document: it parses, every entry is well formed (a name whose first word is a
template of its category, nine integer transform values, options only on carts and patrol
cars), the ground is a connected set of plates on multiples of 30, every object lies on the
ground, nothing overlaps that must not, every bay leaves a car room beside it and room in front
of it to turn in, and a car-sized disc can reach every mission, every bay's entry point and every
pickup from the start. The limits come from the difficulty curve (curve.py).

    python3 tools/stagegen/check.py                 # every document, summary
    python3 tools/stagegen/check.py 12 M03 challenge -v
    python3 tools/stagegen/check.py --json out.json # per-document facts (entry points, sides)
"""
import argparse
import collections
import json
import math
import os
import sys
from array import array

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import curve  # noqa: E402
from geom import Rect, overlap, band_gap, local_polygon, yaw_dir  # noqa: E402
from templates import Templates, TemplateInfo, PLAYER_CARS, OBJ_CARS  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
ASSETS = os.path.join(REPO, 'assets')
MAPDIR = os.path.join(ASSETS, 'Json', 'mapData')

CELL = 30.0
HALF = 15.0
RES = 0.25
LISTS = ('InGamePlane', 'InGameObject', 'InGamePlayer', 'InGameMissionObject')
LIST_CATEGORY = {'InGamePlane': 'Plane', 'InGameObject': 'Object', 'InGamePlayer': 'Player',
                 'InGameMissionObject': 'MissionObject'}
MOVERS = ('PatrolCar', 'Cart')
WALLS = ('Wall', 'Wall_Half', 'Fence')
# Gate parts that swing out of the way; the rest of a gate is a narrow passage.
SWINGING = ('Arm',)


class Item:
    __slots__ = ('role', 'name', 'template', 'rects', 'index', 'pose', 'narrow', 'extra')

    def __init__(self, role, name, template, rects, index, pose, narrow=False):
        self.role = role          # static, bump, bay, cross, pickup, arrow, moving, start, sensor
        self.name = name
        self.template = template
        self.rects = rects
        self.index = index        # position in its list
        self.pose = pose          # (x, z, yaw, sx, sz)
        self.narrow = narrow
        self.extra = {}


# Pairs of roles that may share ground. Everything else must keep apart.
_ALLOWED = {frozenset(p) for p in (
    ('static', 'sensor'), ('bump', 'pickup'), ('bump', 'arrow'), ('bump', 'sensor'), ('pickup', 'sensor'),
    ('arrow', 'sensor'), ('sensor', 'sensor'), ('moving', 'sensor'), ('start', 'sensor'), ('cross', 'sensor'),
    ('bay', 'sensor'))}


def may_overlap(a, b):
    if a.role == 'static' and b.role == 'static':
        return a.template in WALLS and b.template in WALLS  # walls meet at corners
    return frozenset((a.role, b.role)) in _ALLOWED


def player_envelope(tpl):
    """The box around every player car: the start footprint and the car in a bay."""
    boxes = [tpl.get('Object', n).box() for n in PLAYER_CARS]
    boxes = [b for b in boxes if b]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def obj_car_box(tpl):
    boxes = [tpl.get('Object', n).box() for n in OBJ_CARS]
    hx = max(max(-b[0], b[2]) for b in boxes)
    hz = max((b[3] - b[1]) / 2.0 for b in boxes)
    return hx, hz


def rect_from_box(box, x, z, yaw, sx, sz):
    x0, z0, x1, z1 = box
    lx, lz = (x0 + x1) / 2.0 * sx, (z0 + z1) / 2.0 * sz
    f = Rect(x, z, 0, 0, yaw)
    cx, cz = f.to_world(lx, lz)
    return Rect(cx, cz, abs(x1 - x0) / 2.0 * abs(sx), abs(z1 - z0) / 2.0 * abs(sz), yaw)


def trunc10(v):
    """Integer division by 10 truncating toward zero, as the builder reads options."""
    return int(v / 10) if v >= 0 else -int(-v / 10)


class Scene:
    """A parsed document: ground cells and the footprint of every entry."""

    def __init__(self):
        self.cells = set()
        self.items = []
        self.errors = []
        self.missions = []   # items in mission order
        self.start = None
        self.counts = collections.Counter()


def parse(doc, tpl, errors):
    sc = Scene()
    sc.errors = errors
    if not isinstance(doc, dict):
        errors.append('document is not an object')
        return sc
    keys = list(doc.keys())
    if keys != list(LISTS):
        errors.append('lists are %s, expected %s in this order' % (keys, list(LISTS)))
    env = player_envelope(tpl)
    names = collections.Counter()
    for lst in LISTS:
        entries = doc.get(lst, [])
        if not isinstance(entries, list):
            errors.append('%s is not a list' % lst)
            continue
        cat = LIST_CATEGORY[lst]
        for idx, e in enumerate(entries):
            where = '%s[%d]' % (lst, idx)
            if not isinstance(e, dict) or list(e.keys()) != ['Name', 'Transform', 'Option']:
                errors.append('%s: entry keys must be Name, Transform, Option' % where)
                continue
            name, t, opt = e['Name'], e['Transform'], e['Option']
            if not isinstance(name, str) or not name or name != name.strip():
                errors.append('%s: bad name %r' % (where, name))
                continue
            where = '%s "%s"' % (where, name)
            if not (isinstance(t, list) and len(t) == 9 and all(type(v) is int for v in t)):
                errors.append('%s: Transform must be 9 integers' % where)
                continue
            if not (isinstance(opt, list) and all(type(v) is int for v in opt)):
                errors.append('%s: Option must be a list of integers' % where)
                continue
            names[name] += 1
            tname = name.split(' ')[0]
            info = tpl.get(cat, tname)
            if not info.found:
                errors.append('%s: no template %s/%s' % (where, cat, tname))
            x, y, z = t[0] / 10.0, t[1] / 10.0, t[2] / 10.0
            ex, yaw, ez = t[3] / 10.0, t[4] / 10.0, t[5] / 10.0
            sx, sy, sz = t[6] / 10.0, t[7] / 10.0, t[8] / 10.0
            if y != 0 or ex != 0 or ez != 0:
                errors.append('%s: must stand on the ground unturned about x and z' % where)
            if not (0 <= t[4] < 3600):
                errors.append('%s: yaw %d outside [0, 3600)' % (where, t[4]))
            if sx <= 0 or sy <= 0 or sz <= 0:
                errors.append('%s: scale must be positive' % where)
                continue
            if cat == 'Object' and tname in MOVERS:
                if len(opt) != 3:
                    errors.append('%s: a %s needs 3 options' % (where, tname))
                    continue
                speed, wait, dist = (trunc10(v) for v in opt)
                if speed <= 0 or dist <= 0 or wait < 0:
                    errors.append('%s: options %s give speed %d, wait %d, distance %d' % (where, opt, speed, wait, dist))
                    continue
            elif opt:
                errors.append('%s: options on an entry that is not a cart or patrol car' % where)
            pose = (x, z, yaw, sx, sz)
            if cat == 'Plane' and name == 'Ground':
                if x % CELL or z % CELL:
                    errors.append('%s: ground plate off the 30 grid at (%g, %g)' % (where, x, z))
                if (sx, sy, sz) != (1, 1, 1) or yaw % 90:
                    errors.append('%s: ground plate scaled or turned' % where)
                cell = (int(x // CELL), int(z // CELL))
                if cell in sc.cells:
                    errors.append('%s: second plate on cell %s' % (where, cell))
                sc.cells.add(cell)
                continue
            if cat == 'Player':
                if name != 'PlayerCar':
                    errors.append('%s: the player entry is named PlayerCar' % where)
                it = Item('start', name, tname, [rect_from_box(env, x, z, yaw, sx, sz)], idx, pose)
                if sc.start is None:
                    sc.start = it
                sc.items.append(it)
                continue
            _add_entry(sc, cat, tname, name, info, pose, opt, idx, errors, where)
    for n, c in names.items():
        if c > 1 and n != 'Ground':
            errors.append('name "%s" used %d times' % (n, c))
    players = [i for i in sc.items if i.role == 'start']
    if len(players) != 1:
        errors.append('%d player entries, expected 1' % len(players))
    if not sc.cells:
        errors.append('no ground')
    return sc


_POINT = TemplateInfo('point', [], [(-0.5, -0.5, 0.5, 0.5)], False)


def _add_entry(sc, cat, tname, name, info, pose, opt, idx, errors, where):
    x, z, yaw, sx, sz = pose
    if info.trigger is None and not info.solids:
        errors.append('%s: template %s has no collider to measure' % (where, info.key))
        info = _POINT
    rects = lambda boxes: [rect_from_box(b if b else _POINT.trigger, x, z, yaw, sx, sz) for b in boxes]  # noqa: E731
    solids = [b for b, _ in info.solids]
    if cat == 'MissionObject':
        if tname == 'ParkingArea':
            it = Item('bay', name, tname, rects([info.trigger]), idx, pose)
        elif tname == 'CheckPoint':
            it = Item('cross', name, tname, rects([info.trigger]), idx, pose)
            sc.items.append(Item('static', name + '/posts', tname, rects(solids), idx, pose))
        else:
            errors.append('%s: unknown mission kind' % where)
            return
        sc.items.append(it)
        sc.missions.append(it)
        sc.counts[tname] += 1
        return
    sc.counts[tname] += 1
    if tname in MOVERS:
        speed, wait, dist = (trunc10(v) for v in opt)
        body = rects(solids)[0] if solids else rect_from_box(info.trigger, x, z, yaw, sx, sz)
        fx, fz = yaw_dir(yaw)
        swept = Rect(body.cx + fx * dist / 2.0, body.cz + fz * dist / 2.0, body.hx, body.hz + dist / 2.0, yaw)
        it = Item('moving', name, tname, [swept], idx, pose)
        it.extra = {'speed': speed, 'wait': wait, 'distance': dist}
        sc.items.append(it)
        return
    if tname == 'Object_Bump':
        sc.items.append(Item('bump', name, tname, rects(solids), idx, pose))
        return
    if tname.startswith('Item_'):
        sc.items.append(Item('pickup', name, tname, rects([info.trigger]), idx, pose))
        return
    if tname == 'Arrow':
        sc.items.append(Item('arrow', name, tname, rects([info.trigger]), idx, pose))
        return
    if tname == 'Gate':
        keep = [b for b, n in info.solids if n not in SWINGING]
        sc.items.append(Item('static', name, tname, rects(keep), idx, pose, narrow=True))
        sc.items.append(Item('sensor', name + '/sensor', tname, rects(info.triggers), idx, pose))
        return
    if solids:
        sc.items.append(Item('static', name, tname, rects(solids), idx, pose))
    if info.triggers and not solids:
        sc.items.append(Item('sensor', name, tname, rects(info.triggers), idx, pose))


# -- ground ----------------------------------------------------------------------------------------

def ground_rect(cell):
    return Rect(cell[0] * CELL, cell[1] * CELL, HALF, HALF, 0.0)


def outside_rects(cells):
    """The non-ground squares around and between the plates."""
    if not cells:
        return []
    i0 = min(c[0] for c in cells) - 1
    i1 = max(c[0] for c in cells) + 1
    j0 = min(c[1] for c in cells) - 1
    j1 = max(c[1] for c in cells) + 1
    return [ground_rect((i, j)) for i in range(i0, i1 + 1) for j in range(j0, j1 + 1) if (i, j) not in cells]


def on_ground(rect, outside):
    return not any(overlap(rect, o) for o in outside)


def connected(cells):
    if not cells:
        return False
    todo = [next(iter(cells))]
    seen = set(todo)
    while todo:
        i, j = todo.pop()
        for n in ((i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)):
            if n in cells and n not in seen:
                seen.add(n)
                todo.append(n)
    return len(seen) == len(cells)


# -- reachability grid -----------------------------------------------------------------------------

def rounded_polygon(rect, r, steps=4):
    """A convex polygon around the rectangle grown by r; its arcs run outside the true circle."""
    if r <= 0:
        return rect.corners()
    da = (math.pi / 2) / steps
    rv = r / math.cos(da / 2)
    pts = []
    for sx, sz, a0 in ((1, 1, 0.0), (-1, 1, math.pi / 2), (-1, -1, math.pi), (1, -1, 1.5 * math.pi)):
        bx, bz = sx * rect.hx, sz * rect.hz
        pts.append(rect.to_world(bx + r * math.cos(a0), bz + r * math.sin(a0)))
        for k in range(steps):
            a = a0 + (k + 0.5) * da
            pts.append(rect.to_world(bx + rv * math.cos(a), bz + rv * math.sin(a)))
        a1 = a0 + math.pi / 2
        pts.append(rect.to_world(bx + r * math.cos(a1), bz + r * math.sin(a1)))
    return pts


class Grid:
    """Cells of RES metres over the ground's bounding box, with a closed border one cell wide;
    1 where the disc's centre may not go."""

    def __init__(self, cells):
        self.x0 = min(c[0] for c in cells) * CELL - HALF
        self.z0 = min(c[1] for c in cells) * CELL - HALF
        x1 = max(c[0] for c in cells) * CELL + HALF
        z1 = max(c[1] for c in cells) * CELL + HALF
        self.nx = int(round((x1 - self.x0) / RES))
        self.nz = int(round((z1 - self.z0) / RES))
        self.w = self.nx + 2
        self.blocked = bytearray(self.w * (self.nz + 2))
        self.blocked[:self.w] = b'\x01' * self.w
        self.blocked[-self.w:] = b'\x01' * self.w
        for k in range(1, self.nz + 1):
            self.blocked[k * self.w] = 1
            self.blocked[k * self.w + self.w - 1] = 1
        self.dist = None
        self.parent = None

    def index(self, x, z):
        i = int(math.floor((x - self.x0) / RES))
        k = int(math.floor((z - self.z0) / RES))
        if 0 <= i < self.nx and 0 <= k < self.nz:
            return (k + 1) * self.w + i + 1
        return -1

    def centre(self, idx):
        k, i = divmod(idx, self.w)
        return (self.x0 + (i - 0.5) * RES, self.z0 + (k - 0.5) * RES)

    def fill(self, poly):
        """Block every cell whose centre lies inside a convex polygon."""
        zs = [p[1] for p in poly]
        k0 = max(0, int(math.floor((min(zs) - self.z0) / RES - 0.5)))
        k1 = min(self.nz - 1, int(math.ceil((max(zs) - self.z0) / RES - 0.5)))
        n = len(poly)
        edges = [(poly[i], poly[(i + 1) % n]) for i in range(n)]
        for k in range(k0, k1 + 1):
            zc = self.z0 + (k + 0.5) * RES
            lo, hi = None, None
            for (ax, az), (bx, bz) in edges:
                if (az <= zc <= bz) or (bz <= zc <= az):
                    if az == bz:
                        xs = (ax, bx)
                    else:
                        t = (zc - az) / (bz - az)
                        xs = (ax + t * (bx - ax),)
                    for xv in xs:
                        lo = xv if lo is None or xv < lo else lo
                        hi = xv if hi is None or xv > hi else hi
            if lo is None:
                continue
            i0 = max(0, int(math.ceil((lo - self.x0) / RES - 0.5)))
            i1 = min(self.nx - 1, int(math.floor((hi - self.x0) / RES - 0.5)))
            if i1 >= i0:
                base = (k + 1) * self.w + 1
                self.blocked[base + i0:base + i1 + 1] = b'\x01' * (i1 - i0 + 1)

    def flood(self, x, z):
        """Breadth-first steps from (x, z) to every free cell; False when (x, z) is not free."""
        size = len(self.blocked)
        self.dist = dist = array('i', [-1]) * size
        self.parent = parent = array('i', [-1]) * size
        start = self.index(x, z)
        if start < 0 or self.blocked[start]:
            return False
        seen = bytearray(self.blocked)
        w = self.w
        seen[start] = 1
        dist[start] = 0
        frontier = [start]
        d = 0
        while frontier:
            d += 1
            nxt = []
            push = nxt.append
            for c in frontier:
                for nb in (c - 1, c + 1, c - w, c + w):
                    if not seen[nb]:
                        seen[nb] = 1
                        dist[nb] = d
                        parent[nb] = c
                        push(nb)
            frontier = nxt
        return True

    def reached_near(self, x, z, radius):
        """The reached cell nearest to (x, z) within radius, or -1."""
        best, bd = -1, None
        n = int(math.ceil(radius / RES))
        c = self.index(x, z)
        if c < 0:
            return -1
        dist = self.dist
        for dk in range(-n, n + 1):
            for di in range(-n, n + 1):
                idx = c + dk * self.w + di
                if idx < 0 or idx >= len(dist) or dist[idx] < 0:
                    continue
                cx, cz = self.centre(idx)
                dd = math.hypot(cx - x, cz - z)
                if dd <= radius and (bd is None or dd < bd):
                    best, bd = idx, dd
        return best

    def path(self, idx):
        """Cell centres from the flood's origin to idx."""
        out = []
        while idx >= 0:
            out.append(self.centre(idx))
            idx = self.parent[idx]
        out.reverse()
        return out


# Pieces that close the way beside a gate: near a gate they are driven past as closely as the gate.
GATE_LINE = ('Gate', 'Barrier', 'Bollard')


def narrow_items(items):
    """Gates, and the barriers and bollards that line up with them (within 1 m, link by link)."""
    statics = [it for it in items if it.role == 'static' and it.template in GATE_LINE]
    narrow = [it for it in statics if it.narrow]
    todo = list(narrow)
    seen = set(id(it) for it in narrow)
    while todo:
        a = todo.pop()
        for b in statics:
            if id(b) in seen:
                continue
            if any(overlap(ra, rb, 1.0) for ra in a.rects for rb in b.rects):
                seen.add(id(b))
                todo.append(b)
    return seen


def build_grid(sc, lim):
    g = Grid(sc.cells)
    for o in outside_rects(sc.cells):
        g.fill(rounded_polygon(o, lim.disc))
    narrow = narrow_items(sc.items)
    for it in sc.items:
        if it.role != 'static':
            continue
        r = lim.narrow if id(it) in narrow else lim.disc
        for rc in it.rects:
            g.fill(rounded_polygon(rc, r))
    return g


# -- bays --------------------------------------------------------------------------------------------

def bay_sides(bay, lim, obstacles, outside, movers, env_hw):
    """Every way into the bay that leaves room: a list of dicts (side, kind, box, entry, room)."""
    rc = bay.rects[0]
    hx, hz = rc.hx, rc.hz
    polys = [local_polygon(rc, o) for o in obstacles]
    side_gap = min([g for g in (band_gap(p, 0, hz, env_hw) for p in polys) if g is not None] or [99.0])
    end_gap = min([g for g in (band_gap(p, 1, env_hw, hz + 0.3) for p in polys) if g is not None] or [99.0])
    out = []
    for side in (-1, 1):
        # Perpendicular: in through the short end on this side.
        depth = lim.min_depth
        box = rc.local_rect(0.0, side * (hz + curve.BOX_OFFSET + depth / 2.0), hx + curve.BOX_SIDE, depth / 2.0)
        out.append(dict(side=('-z', '+z')[side > 0], kind='perpendicular', box=box,
                        room={'side': round(side_gap, 2), 'end': round(end_gap, 2)},
                        ok_room=side_gap >= lim.min_side - 1e-6 and end_gap >= lim.end_gap - 1e-6))
    par_end = min([g for g in (band_gap(p, 1, env_hw, hz) for p in polys) if g is not None] or [99.0])
    for side in (-1, 1):
        # Parallel: alongside, through the long side.
        d = lim.par_depth
        box = rc.local_rect(side * (hx + curve.BOX_OFFSET + d / 2.0), 0.0, d / 2.0, hz + lim.min_par_end + 3.0)
        out.append(dict(side=('-x', '+x')[side > 0], kind='parallel', box=box,
                        room={'ends': round(par_end, 2), 'side': round(side_gap, 2)},
                        ok_room=par_end >= lim.min_par_end - 1e-6 and side_gap >= 0.3 - 1e-6))
    for s in out:
        b = s['box']
        s['entry'] = (b.cx, b.cz)
        s['clear'] = on_ground(b, outside) and not any(overlap(b, o) for o in obstacles) and \
            not any(overlap(b, m) for m in movers)
    return out


# -- the whole check -------------------------------------------------------------------------------

class Result:
    def __init__(self, name):
        self.name = name
        self.errors = []
        self.facts = {}
        self.grid = None
        self.scene = None

    @property
    def ok(self):
        return not self.errors


def analyse(doc, name, tpl, lim=None):
    res = Result(name)
    kind, n = curve.doc_kind(name)
    if lim is None:
        lim = curve.limits(kind or 'stage', n)
    sc = parse(doc, tpl, res.errors)
    res.scene = sc
    if not sc.cells or sc.start is None:
        return res
    if not connected(sc.cells):
        res.errors.append('ground plates are not all joined')
    outside = outside_rects(sc.cells)
    env = player_envelope(tpl)
    env_hw = max(-env[0], env[2])

    for it in sc.items:
        for rc in it.rects:
            if not on_ground(rc, outside):
                res.errors.append('"%s" (%s) leaves the ground at (%.1f, %.1f)' % (it.name, it.role, rc.cx, rc.cz))
                break
    items = sc.items
    for a in range(len(items)):
        ia = items[a]
        for b in range(a + 1, len(items)):
            ib = items[b]
            if ia.name.split('/')[0] == ib.name.split('/')[0] or may_overlap(ia, ib):
                continue
            margin = 0.3 if 'moving' in (ia.role, ib.role) else 0.0
            if any(overlap(ra, rb, margin) for ra in ia.rects for rb in ib.rects):
                res.errors.append('"%s" (%s) overlaps "%s" (%s)' % (ia.name, ia.role, ib.name, ib.role))

    # Challenge: any bay may hold a parked car, so the others count as cars for each one.
    extra = []
    if kind == 'challenge':
        if len([m for m in sc.missions if m.role == 'bay']) <= 20:
            res.errors.append('the challenge needs more than 20 bays')
        chx, chz = obj_car_box(tpl)
        for m in sc.missions:
            if m.role == 'bay':
                r = m.rects[0]
                it = Item('static', m.name + '/car', 'car', [Rect(r.cx, r.cz, chx, chz, r.yaw)], m.index, m.pose)
                extra.append(it)

    grid = build_grid(sc, lim)
    res.grid = grid
    sx, sz = sc.start.rects[0].cx, sc.start.rects[0].cz
    if not grid.flood(sx, sz):
        res.errors.append('no room to move at the start')
        return res

    statics = [rc for it in items if it.role == 'static' for rc in it.rects]
    movers = [rc for it in items if it.role == 'moving' for rc in it.rects]
    bays_out = []
    min_side = None
    for m in sc.missions:
        if m.role == 'cross':
            c = m.rects[0]
            if grid.reached_near(c.cx, c.cz, 0.75) < 0:
                res.errors.append('crossing "%s" cannot be reached' % m.name)
            bays_out.append({'name': m.name, 'kind': 'crossing', 'entry': [round(c.cx, 2), round(c.cz, 2)],
                             'yaw': m.pose[2]})
            continue
        own = [e.rects[0] for e in extra if e.name != m.name + '/car']
        obst = statics + own
        sides = bay_sides(m, lim, obst, outside, movers, env_hw)
        good = []
        for s in sides:
            if not (s['clear'] and s['ok_room']):
                continue
            idx = grid.reached_near(s['entry'][0], s['entry'][1], 1.0)
            if idx >= 0:
                s['steps'] = grid.dist[idx]
                good.append(s)
        if not good:
            why = ['%s %s: %s%s' % (s['kind'], s['side'], 'room ' + json.dumps(s['room']) if not s['ok_room'] else '',
                                     '' if s['clear'] else ' box blocked') for s in sides if s['kind'] == 'perpendicular']
            res.errors.append('bay "%s" has no way in (%s)' % (m.name, '; '.join(why)))
            continue
        perp = [s for s in good if s['kind'] == 'perpendicular']
        if perp:
            sg = min(s['room']['side'] for s in perp)
            min_side = sg if min_side is None else min(min_side, sg)
        yaw = m.pose[2]
        bays_out.append({
            'name': m.name, 'kind': 'bay', 'yaw': yaw, 'centre': [round(m.rects[0].cx, 2), round(m.rects[0].cz, 2)],
            'size': [round(m.rects[0].hx * 2, 2), round(m.rects[0].hz * 2, 2)],
            'ways': [{'side': s['side'], 'kind': s['kind'], 'entry': [round(s['entry'][0], 2), round(s['entry'][1], 2)],
                      'room': s['room'],
                      # Entering from the -z end moves the car along +z: nose first. From +z: backwards.
                      'park': 'forward' if s['side'] == '-z' else 'reverse' if s['side'] == '+z' else 'parallel'}
                     for s in good]})
    for it in items:
        if it.role == 'pickup':
            c = it.rects[0]
            if grid.reached_near(c.cx, c.cz, 1.5) < 0:
                res.errors.append('pickup "%s" cannot be reached' % it.name)
        if it.role == 'moving':
            st = sc.start.rects[0]
            if overlap(it.rects[0], st.grown(1.0)):
                res.errors.append('"%s" sweeps the start' % it.name)
    if not sc.missions:
        res.errors.append('no missions')
    pickups = sc.counts['Item_Coin'] + sc.counts['Item_Star'] + sc.counts['Item_Life']
    if kind == 'stage':
        # A third star needs the star pickup; coins are numbered 0 to 2 at most.
        if sc.counts['Item_Star'] != 1:
            res.errors.append('%d star pickups, expected 1' % sc.counts['Item_Star'])
        if sc.counts['Item_Coin'] > 3:
            res.errors.append('%d coins, at most 3' % sc.counts['Item_Coin'])
    elif pickups:
        res.errors.append('pickups in a %s map, whose coins have no record' % kind)
    parked = sum(v for k, v in sc.counts.items() if k.startswith('Car_'))
    res.facts = {
        'name': name, 'kind': kind, 'd': round(lim.d, 3), 'cells': len(sc.cells),
        'start': [round(sc.start.pose[0], 2), round(sc.start.pose[1], 2), sc.start.pose[2]],
        'missions': bays_out, 'parked': parked,
        'bays': sum(1 for m in sc.missions if m.role == 'bay'),
        'crossings': sum(1 for m in sc.missions if m.role == 'cross'),
        'coins': sc.counts['Item_Coin'], 'stars': sc.counts['Item_Star'], 'lives': sc.counts['Item_Life'],
        'patrols': sc.counts['PatrolCar'], 'carts': sc.counts['Cart'], 'gates': sc.counts['Gate'],
        'entries': sum(1 for _ in items) + len(sc.cells),
        'min_side': min_side,
        'reverse': sum(1 for m in bays_out if m['kind'] == 'bay' and {w['park'] for w in m['ways']} == {'reverse'}),
        'parallel': sum(1 for m in bays_out if m['kind'] == 'bay' and {w['park'] for w in m['ways']} == {'parallel'}),
        'movers': [dict(name=it.name, pose=list(it.pose[:3]), **it.extra) for it in items if it.role == 'moving'],
    }
    return res


def _check_one(job):
    nm, folder, assets = job
    r = Result(nm)
    try:
        with open(os.path.join(folder, nm + '.json'), encoding='utf-8') as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        r.errors.append('cannot read: %s' % e)
        return r
    r = analyse(doc, nm, Templates(assets))
    r.grid = None
    r.scene = None
    return r


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('docs', nargs='*', help='document names (12, M03, challenge); all when none')
    ap.add_argument('--dir', default=MAPDIR, help='folder of the map documents')
    ap.add_argument('--assets', default=ASSETS, help='assets folder (templates)')
    ap.add_argument('--json', help='write the per-document facts to this file')
    ap.add_argument('-v', '--verbose', action='store_true')
    ap.add_argument('--jobs', type=int, default=1, help='documents checked in parallel')
    a = ap.parse_args(argv)
    tpl = Templates(a.assets)
    if a.docs:
        names = list(a.docs)
    else:
        try:
            names = [f[:-5] for f in sorted(os.listdir(a.dir)) if f.endswith('.json')]
        except OSError as e:
            print('check: cannot list the documents in %s: %s' % (a.dir, e))
            return 2
    if not a.docs:
        key = lambda s: (0, int(s), '') if s.isdigit() else (1, 0, s)  # noqa: E731
        names.sort(key=key)
    jobs = [(nm, a.dir, a.assets) for nm in names]
    if a.jobs > 1:
        import multiprocessing
        with multiprocessing.Pool(a.jobs) as pool:
            results = pool.map(_check_one, jobs, chunksize=8)
    else:
        results = [_check_one(j) for j in jobs]
    for r in results:
        nm = r.name
        if a.verbose:
            print(nm, 'ok' if r.ok else 'FAIL', json.dumps({k: v for k, v in r.facts.items() if k != 'missions'}))
        for e in r.errors:
            print('%s: %s' % (nm, e))
    summarise(results)
    if a.json:
        with open(a.json, 'w', encoding='utf-8') as f:
            json.dump([r.facts for r in results], f, indent=1)
    return 0 if all(r.ok for r in results) else 1


def summarise(results):
    bad = [r for r in results if not r.ok]
    print('documents %d, passed %d, failed %d' % (len(results), len(results) - len(bad), len(bad)))
    bands = collections.OrderedDict()
    for r in results:
        f = r.facts
        if not f:
            continue
        if f['kind'] == 'stage':
            n = int(f['name'])
            key = 'stages %3d-%3d' % ((n - 1) // 100 * 100 + 1, (n - 1) // 100 * 100 + 100)
        else:
            key = f['kind']
        bands.setdefault(key, []).append(f)
    print('%-16s %5s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %8s' % (
        '', 'docs', 'cells', 'bays', 'rev', 'par', 'cross', 'parked', 'patrol', 'carts', 'coins', 'stars', 'min side'))
    for key, fs in bands.items():
        avg = lambda k: sum(f[k] for f in fs) / float(len(fs))  # noqa: E731
        sides = [f['min_side'] for f in fs if f['min_side'] is not None and f['min_side'] < 50]
        print('%-16s %5d %6.1f %6.2f %6.2f %6.2f %6.2f %6.1f %6.2f %6.2f %6.2f %6.2f %8s' % (
            key, len(fs), avg('cells'), avg('bays'), avg('reverse'), avg('parallel'), avg('crossings'), avg('parked'),
            avg('patrols'), avg('carts'), avg('coins'), avg('stars'), ('%.2f' % min(sides)) if sides else '-'))
    print('columns: averages per document; rev/par = bays that must be entered backwards / alongside;'
          ' min side = least room beside a bay in the band')


if __name__ == '__main__':
    sys.exit(main())
