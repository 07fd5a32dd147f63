"""What stands along the car's way through a lot: the targets and the route to them, crossings, the
patrol cars and carts with their beats, bumps, pickups and the painted arrows."""

import math

from geom import overlap, yaw_of, yaw_dir
from poses import snap, transform


def fill_line(st, fr, u, a, b):
    """Barriers (and bollards for short leftovers) along v from a to b at u, gaps under 0.8 m."""
    length = b - a
    if length < 0.8:
        return True
    n = int(math.ceil(length / 2.6))
    pieces = []
    if length >= 2.0:
        s = length / n
        for k in range(n):
            pieces.append(('Barrier', a + (k + 0.5) * s))
    else:
        n = int(math.ceil(length / 0.9))
        for k in range(n):
            pieces.append(('Bollard', a + (k + 0.5) * length / n))
    for name, v in pieces:
        x, z = fr.w(u, v)
        st.add('Object', name, x, z, fr.yaw_u(1))
    return True


def place_targets(st, targets):
    P = st.P
    out = []
    for t in targets:
        new = st.add('MissionObject', 'ParkingArea', t['x'], t['z'], t['yaw'], sx=P.bay_sx, sz=P.bay_sz)
        if new is None:
            return None
        st.boxes.append(t['box'])
        out.append(t)
    return out


def route(st, targets):
    """Grid paths from the start through every target's entry, in mission order."""
    g = st.grid()
    if not g.flood(st.start[0], st.start[1]):
        return None, []
    paths = []
    for t in targets:
        idx = g.reached_near(t['entry'][0], t['entry'][1], 1.0)
        if idx < 0:
            return None, []
        paths.append(g.path(idx))
        if t is not targets[-1]:
            g.flood(t['entry'][0], t['entry'][1])
    return g, paths


def along(path, frac):
    """Point and heading at a fraction of a polyline's length."""
    if len(path) < 2:
        return path[0], 0.0
    s = frac * path_length(path)
    for i in range(len(path) - 1):
        a, b = path[i], path[i + 1]
        seg = math.hypot(b[0] - a[0], b[1] - a[1])
        if s <= seg or i == len(path) - 2:
            t = 0.0 if seg == 0 else min(1.0, s / seg)
            # Heading over a few cells around, not one jagged grid step.
            j0, j1 = max(0, i - 8), min(len(path) - 1, i + 8)
            h = yaw_of(path[j1][0] - path[j0][0], path[j1][1] - path[j0][1])
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), h
        s -= seg
    return path[-1], 0.0


def path_length(path):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(path, path[1:]))


def place_crossing(st, aisles, paths, targets):
    """A crossing on the way to one of the bays, across the aisle the way runs along."""
    rng = st.rng
    order = list(range(len(paths)))
    rng.shuffle(order)
    for k in order:
        path = paths[k]
        if path_length(path) < 20.0:
            continue
        for _ in range(30):
            (px, pz), h = along(path, rng.uniform(0.25, 0.75))
            for ai in aisles:
                fr, va, vb = ai.fr, ai.va, ai.vb
                pu, pv = fr.uv(px, pz)
                u_lo, u_hi = fr.u_range()
                if not (va + 3.9 <= pv <= vb - 3.9 and u_lo <= pu <= u_hi):
                    continue
                hu = math.sin(math.radians(h)) if fr.axis == 'x' else math.cos(math.radians(h))
                sign = 1 if hu >= 0 else -1
                yaw = fr.yaw_u(sign)
                x, z = fr.w(pu, (va + vb) / 2.0)
                cp_entry = {'Name': 'CheckPoint %d' % (st.counters['CheckPoint'] + 1),
                            'Transform': transform(x, z, yaw), 'Option': []}
                new = st.fits('MissionObject', cp_entry, avoid_boxes=True)
                if new is None:
                    continue
                st.counters['CheckPoint'] += 1
                st.items.extend(new)
                return k, cp_entry, (snap(x), snap(z))
    return None


MOVER_CLEAR_START = 14.0  # metres of the way kept free of beats after a standstill


MOVER_CLEAR_END = 9.0


def place_movers(st, paths, count, kind):
    """Patrol cars or carts on beats that cross the way to the bays."""
    rng = st.rng
    # Never on the first stretch of a way, where the car sets off from a standstill (the start
    # or the bay before) and cannot time its run across, nor close to its end, where it slows
    # down to park.
    spots = []
    for p in paths:
        run = [0.0]
        for a, b in zip(p, p[1:]):
            run.append(run[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        spots += [(p, i) for i in range(0, len(p), 6) if run[i] >= MOVER_CLEAR_START and run[-1] - run[i] >= MOVER_CLEAR_END]
    if not spots:
        return 0
    start_rect = [it for it in st.items if it.role == 'start'][0].rects[0].grown(1.0)
    placed = 0
    for _ in range(150):
        if placed >= count:
            break
        path, i = rng.choice(spots)
        j0, j1 = max(0, i - 8), min(len(path) - 1, i + 8)
        heading = yaw_of(path[j1][0] - path[j0][0], path[j1][1] - path[j0][1])
        across = round(((heading + 90.0 + (180.0 if rng.random() < 0.5 else 0.0)) % 360.0) / 90.0) * 90.0 % 360.0
        if kind == 'PatrolCar':
            # Long enough beats that, at either end, the patrol car stands clear of the way it
            # crosses (its half length and a car's half width from the crossing point).
            dist, speed, wait = rng.randrange(13, 21), rng.choice((2, 3, 3, 4)), rng.choice((2, 2, 3, 3))
        else:
            # A cart gives the way only while it is hidden between runs: long enough to cross.
            dist, speed, wait = rng.randrange(6, 13), rng.choice((2, 2, 3)), rng.choice((3, 3, 4))
        fx, fz = yaw_dir(across)
        back = rng.uniform(0.3, 0.7) * dist
        px, pz = path[i]
        ox, oz = st.origin_for('Object', kind, px - fx * back, pz - fz * back, across)
        m = st.mark()
        new = st.add('Object', kind, ox, oz, across, opt=(speed * 10, wait * 10, dist * 10), avoid_boxes=True)
        if not new:
            continue
        if overlap(new[0].rects[0], start_rect):
            st.rollback(m)
            continue
        placed += 1
    return placed


def place_bumps(st, aisles, paths):
    rng = st.rng
    if not paths:
        return
    for _ in range(20):
        path = rng.choice(paths)
        if path_length(path) < 15:
            continue
        (px, pz), _ = along(path, rng.uniform(0.2, 0.6))
        for ai in aisles:
            fr, va, vb = ai.fr, ai.va, ai.vb
            pu, pv = fr.uv(px, pz)
            u_lo, u_hi = fr.u_range()
            if va + 2.5 <= pv <= vb - 2.5 and u_lo + 3 <= pu <= u_hi - 3:
                n = max(1, min(3, int((vb - va - 1.0) / 4.0)))
                vs = [(va + vb) / 2.0 + (k - (n - 1) / 2.0) * 4.0 for k in range(n)]
                m = st.mark()
                ok = True
                for v in vs:
                    x, z = fr.w(pu, v)
                    if not st.add('Object', 'Object_Bump', x, z, fr.yaw_u(1), avoid_boxes=True):
                        ok = False
                        break
                if ok:
                    return
                st.rollback(m)


def place_pickups(st, paths):
    """Coins, the star and sometimes a life along the way; coins are numbered in this order.
    The star must find a place; a coin that finds none is left out."""
    P, rng = st.P, st.rng
    if not paths:
        return True
    want = ['Item_Coin'] * P.coins
    if P.star:
        want.insert(rng.randrange(len(want) + 1), 'Item_Star')
    if P.life:
        want.insert(rng.randrange(len(want) + 1), 'Item_Life')
    if not want:
        return True
    way = [p for path in paths for p in path]
    total = path_length(way)
    # Nothing under the car at the start: the first metres of the way stay empty.
    skip = 5.5
    room = total - skip - 1.0
    if room <= 0:
        return not P.star
    n = len(want)
    for k, name in enumerate(want):
        placed = False
        for attempt in range(30):
            f = (k + 0.5 + rng.uniform(-0.35, 0.35)) / n
            (px, pz), h = along(way, (skip + f * room) / total)
            side = rng.uniform(-1.0, 1.0) * (0.3 + 1.2 * P.d) * (1.0 if attempt < 15 else 0.3)
            hx, hz = yaw_dir(h + 90.0)
            if st.add('Object', name, px + hx * side, pz + hz * side, 0.0):
                placed = True
                break
        if not placed and name != 'Item_Coin':
            return False
    return True


def place_arrows(st, paths):
    if not paths:
        return
    path = paths[0]
    L = path_length(path)
    n = int(L / 7.0)
    for k in range(1, n):
        (px, pz), h = along(path, k * 7.0 / L)
        st.add('Object', 'Arrow', px, pz, h, avoid_boxes=False)
