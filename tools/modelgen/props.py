"""Stage objects: pickups, the shopping cart, the gate, knock-over and static props, guide arrow,
billboard, turntable, and the mission objects (parking bay, crossing checkpoint)."""
import math
import random

from vec import Frame, add, sub, mul, norm, cross, rot_y
from mesh import (Mesh, box, cbox, bevel_box, cylinder, ellipsoid, flat_poly, extrude_z, hull, lathe, star_solid,
                  WHITE, shade)
import world

GOLD = (1.0, 0.76, 0.16, 1)
GOLD_DARK = (0.86, 0.58, 0.08, 1)
GOLD_LIGHT = (1.0, 0.9, 0.45, 1)
RED = (0.9, 0.14, 0.18, 1)
ORANGE = (0.98, 0.42, 0.08, 1)
WHITE_P = (0.95, 0.95, 0.93, 1)
BLACK = (0.1, 0.1, 0.11, 1)
CHROME = (0.78, 0.8, 0.83, 1)
YELLOW = (0.98, 0.8, 0.12, 1)


def rod(m, a, b, t, col):
    """A square bar of side t from a to b."""
    d = norm(sub(b, a))
    up = (0.0, 1.0, 0.0) if abs(d[1]) < 0.9 else (1.0, 0.0, 0.0)
    r = norm(cross(up, d))
    u = cross(d, r)
    pts = []
    for p in (a, b):
        for sr in (-t / 2, t / 2):
            for su in (-t / 2, t / 2):
                pts.append(add(p, add(mul(r, sr), mul(u, su))))
    hull(m, pts, col)


def shade_fn(base):
    """Facets a little lighter toward the top and the front, for badges."""
    def fn(n, c):
        return shade(base, 0.88 + 0.18 * max(0.0, n[1]) + 0.08 * max(0.0, n[2]))
    return fn


# -- pickups -------------------------------------------------------------------------------------

# A coin is 0.9 m across: about 45 pixels at 12 m, where twelve sides read as round; at 24 m it is a
# gold dot with a star.
COIN_FAR_DISTANCE = 12.0
COIN_DISTANT_DISTANCE = 24.0


def coin(detail=world.NEAR):
    """A gold coin standing upright, facing +z, centred on the origin; a star on both faces. The far
    form keeps the raised rim with fewer sides; the distant one is a plain disc with the stars."""
    m = Mesh()
    f = Frame((0, 0, 0), (0, 0, 1), (0, 1, 0), (-1, 0, 0))  # lathe axis along z
    r = 0.45
    if detail == world.NEAR:
        prof = [(-0.05, 0.0), (-0.05, 0.3), (-0.035, 0.32), (-0.035, 0.37), (-0.06, 0.4), (-0.055, r), (0.055, r),
                (0.06, 0.4), (0.035, 0.37), (0.035, 0.32), (0.05, 0.3), (0.05, 0.0)]
        cols = [GOLD, GOLD_DARK, GOLD_DARK, GOLD_LIGHT, GOLD, GOLD_DARK, GOLD, GOLD_LIGHT, GOLD_DARK, GOLD_DARK, GOLD]
        lathe(m, f, prof, 20, cols)
    elif detail == world.FAR:
        # Fewer sides, widened to the near coin's breadth across the flats.
        k = math.cos(math.pi / 20) / math.cos(math.pi / 12)
        prof = [(-0.05, 0.0), (-0.05, 0.34 * k), (-0.06, 0.4 * k), (-0.055, r * k), (0.055, r * k), (0.06, 0.4 * k),
                (0.05, 0.34 * k), (0.05, 0.0)]
        lathe(m, f, prof, 12, [GOLD, GOLD_LIGHT, GOLD, GOLD_DARK, GOLD, GOLD_LIGHT, GOLD])
    else:
        k = math.cos(math.pi / 20) / math.cos(math.pi / 8)
        lathe(m, f, [(-0.055, 0.0), (-0.055, r * k), (0.055, r * k), (0.055, 0.0)], 8, [GOLD, GOLD_DARK, GOLD])
    star = [(math.sin(2 * math.pi * k / 10) * (0.22 if k % 2 == 0 else 0.09),
             math.cos(2 * math.pi * k / 10) * (0.22 if k % 2 == 0 else 0.09)) for k in range(10)]
    for sz in (-1, 1):
        fr = Frame((0, 0, sz * 0.05), (sz * 1.0, 0, 0), (0, 1, 0), (0, 0, sz * 1.0))
        star_solid(m, fr, star, 0.06, GOLD_LIGHT, color_fn=shade_fn(GOLD_LIGHT))
    return m


def heart():
    m = Mesh()
    pts = []
    for k in range(24):
        t = 2 * math.pi * k / 24
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((x / 34.0, (y + 2.0) / 34.0))
    star_solid(m, Frame(), pts, 0.3, RED, color_fn=shade_fn(RED))
    return m


def star():
    m = Mesh()
    pts = [(math.sin(2 * math.pi * k / 10) * (0.52 if k % 2 == 0 else 0.22),
            math.cos(2 * math.pi * k / 10) * (0.52 if k % 2 == 0 else 0.22)) for k in range(10)]
    star_solid(m, Frame(), pts, 0.3, YELLOW, color_fn=shade_fn(YELLOW))
    return m


# -- shopping cart -------------------------------------------------------------------------------

def cart():
    """A supermarket trolley: wire basket, red handle and child seat, four castors. Faces +z."""
    m = Mesh()
    wire = CHROME
    t = 0.018
    y0, y1 = 0.45, 1.0
    # Basket corners: top longer than the bottom, wider at the back.
    bz0, bz1 = -0.28, 0.42   # bottom rear/front
    tz0, tz1 = -0.42, 0.5    # top rear/front
    bw, tw = 0.22, 0.28

    def side_pt(sx, z_t, y_t):
        # Point on a side panel: z_t 0..1 rear to front, y_t 0..1 bottom to top.
        zb = bz0 + (bz1 - bz0) * z_t
        zt = tz0 + (tz1 - tz0) * z_t
        w = bw + (tw - bw) * y_t
        return (sx * w, y0 + (y1 - y0) * y_t, zb + (zt - zb) * y_t)
    for sx in (-1, 1):
        for k in range(9):
            zt = k / 8.0
            rod(m, side_pt(sx, zt, 0.0), side_pt(sx, zt, 1.0), t, wire)
        for yt in (0.0, 0.35, 0.7, 1.0):
            rod(m, side_pt(sx, 0.0, yt), side_pt(sx, 1.0, yt), t * (1.6 if yt == 1.0 else 1.0), wire)
    for zt, tt in ((0.0, t), (1.0, t)):
        for yt in (0.0, 0.35, 0.7, 1.0):
            rod(m, side_pt(-1, zt, yt), side_pt(1, zt, yt), tt * (1.6 if yt == 1.0 else 1.0), wire)
        for k in range(1, 6):
            u = k / 6.0
            a = add(mul(side_pt(-1, zt, 0.0), 1 - u), mul(side_pt(1, zt, 0.0), u))
            b = add(mul(side_pt(-1, zt, 1.0), 1 - u), mul(side_pt(1, zt, 1.0), u))
            rod(m, a, b, t, wire)
    for k in range(1, 8):
        u = k / 8.0
        rod(m, side_pt(-1, u, 0.0), side_pt(1, u, 0.0), t, wire)
    # Chassis and castors.
    frame_col = (0.55, 0.57, 0.6, 1)
    for sx in (-1, 1):
        rod(m, (sx * 0.2, 0.14, -0.36), (sx * 0.22, 0.14, 0.42), 0.03, frame_col)
        rod(m, (sx * 0.2, 0.14, -0.36), (sx * tw, y1 + 0.02, tz0 - 0.02), 0.03, frame_col)
        rod(m, (sx * 0.22, 0.14, 0.4), side_pt(sx, 1.0, 0.0), 0.025, frame_col)
        for z in (-0.33, 0.38):
            cbox(m, (sx * 0.21, 0.1, z), (0.03, 0.06, 0.04), frame_col)
            cylinder(m, Frame((sx * 0.21 - 0.02, 0.06, z), (0, 1, 0), (1, 0, 0), (0, 0, -1)), 0.055, 0.04, 8, BLACK)
    rod(m, (-0.2, 0.14, -0.36), (0.2, 0.14, -0.36), 0.03, frame_col)
    # Lower tray.
    for k in range(5):
        z = -0.3 + k * 0.16
        rod(m, (-0.19, 0.17, z), (0.19, 0.17, z), 0.014, wire)
    # Handle and child seat.
    hz = tz0 - 0.08
    cbox(m, (0, y1 + 0.06, hz), (0.64, 0.05, 0.05), RED)
    for sx in (-1, 1):
        rod(m, (sx * tw, y1, tz0), (sx * 0.3, y1 + 0.06, hz), 0.025, RED)
    box(m, (-0.22, y1 - 0.2, tz0 + 0.02), (0.22, y1 - 0.17, tz0 + 0.2), RED)
    return m


# -- gate --------------------------------------------------------------------------------------

GATE_ARM = 4.0


def gate_housing():
    m = Mesh()
    bevel_box(m, (-0.2, 0.0, -0.22), (0.2, 1.15, 0.22), 0.04, YELLOW)
    box(m, (-0.21, 0.3, -0.23), (0.21, 0.42, 0.23), BLACK)
    box(m, (-0.12, 1.15, -0.12), (0.12, 1.2, 0.12), BLACK)
    # Rest post where the arm lies when closed.
    x = -GATE_ARM - 0.05
    box(m, (x - 0.05, 0.0, -0.05), (x + 0.05, 0.95, 0.05), (0.3, 0.3, 0.32, 1))
    box(m, (x - 0.1, 0.95, -0.06), (x + 0.1, 1.0, 0.06), BLACK)
    box(m, (x - 0.15, 0.0, -0.15), (x + 0.15, 0.05, 0.15), (0.5, 0.5, 0.5, 1))
    return m


def gate_arm():
    """The barrier arm along -x from its hinge; red and white bands."""
    m = Mesh()
    n = 8
    for k in range(n):
        x0 = -0.15 - (GATE_ARM - 0.15) * k / n
        x1 = -0.15 - (GATE_ARM - 0.15) * (k + 1) / n
        box(m, (x1, -0.06, -0.05), (x0, 0.06, 0.05), RED if k % 2 == 0 else WHITE_P)
    cylinder(m, Frame((0, 0, -0.1), (1, 0, 0), (0, 0, 1), (0, -1, 0)), 0.12, 0.2, 10, BLACK)
    box(m, (-0.3, -0.08, -0.06), (0.25, 0.08, 0.06), (0.3, 0.3, 0.32, 1))
    return m


# -- props -----------------------------------------------------------------------------------------

def cone():
    m = Mesh()
    box(m, (-0.2, 0.0, -0.2), (0.2, 0.04, 0.2), BLACK)
    segs = [(0.04, 0.17, 0.25, ORANGE), (0.25, 0.135, 0.35, WHITE_P), (0.35, 0.115, 0.47, ORANGE),
            (0.47, 0.09, 0.55, WHITE_P), (0.55, 0.075, 0.7, ORANGE)]
    for y0, r0, y1, col in segs:
        r1 = 0.17 - (0.17 - 0.03) * (y1 - 0.04) / 0.66
        cylinder(m, Frame((0, y0, 0)), r0, y1 - y0, 10, col, top_radius=r1)
    return m


def drum():
    m = Mesh()
    ys = [0.0, 0.2, 0.35, 0.55, 0.7, 0.9, 1.0]
    for k in range(len(ys) - 1):
        col = ORANGE if k % 2 == 0 else WHITE_P
        r = 0.3 if k % 2 == 0 else 0.31
        cylinder(m, Frame((0, ys[k], 0)), r, ys[k + 1] - ys[k], 12, col, top_radius=r if k < 5 else 0.26)
    cylinder(m, Frame((0, 0, 0)), 0.36, 0.06, 12, BLACK)
    return m


def barricade():
    """A saw-horse barrier with a striped board."""
    m = Mesh()
    leg = (0.85, 0.85, 0.83, 1)
    for sx in (-0.65, 0.65):
        for sz in (-1, 1):
            rod(m, (sx, 1.0, 0.0), (sx, 0.0, sz * 0.35), 0.05, leg)
    n = 7
    for k in range(n):
        x0, x1 = -0.8 + 1.6 * k / n, -0.8 + 1.6 * (k + 1) / n
        box(m, (x0, 0.72, -0.03), (x1, 0.98, 0.03), ORANGE if k % 2 == 0 else WHITE_P)
    return m


def bollard():
    m = Mesh()
    cylinder(m, Frame((0, 0, 0)), 0.11, 0.75, 10, YELLOW)
    cylinder(m, Frame((0, 0.55, 0)), 0.115, 0.09, 10, WHITE_P)
    cylinder(m, Frame((0, 0.75, 0)), 0.11, 0.08, 10, YELLOW, top_radius=0.06)
    cylinder(m, Frame((0, 0, 0)), 0.16, 0.04, 10, (0.4, 0.4, 0.4, 1))
    return m


def pillar():
    """A car-park column, 0.8 square and 3.5 high, banded at bumper height."""
    m = Mesh()
    box(m, (-0.4, 0.0, -0.4), (0.4, 3.5, 0.4), world.CONCRETE)
    for k in range(4):
        y0 = 0.1 + k * 0.2
        col = world.HAZARD_Y if k % 2 == 0 else world.HAZARD_K
        box(m, (-0.41, y0, -0.41), (0.41, y0 + 0.2, 0.41), col)
    box(m, (-0.45, 3.3, -0.45), (0.45, 3.5, 0.45), world.CONCRETE_DARK)
    return m


def planter():
    m = Mesh()
    rnd = random.Random(7)
    bevel_box(m, (-1.0, 0.0, -0.5), (1.0, 0.6, 0.5), 0.05, world.CONCRETE, top_only=True)
    box(m, (-0.9, 0.45, -0.4), (0.9, 0.58, 0.4), world.SOIL)
    for x in (-0.6, 0.0, 0.6):
        world.bush(m, x + (rnd.random() - 0.5) * 0.1, (rnd.random() - 0.5) * 0.1, rnd, y=0.5, r=0.38)
    return m


def jersey():
    """A concrete road barrier, 2 m long."""
    m = Mesh()
    prof = [(-0.3, 0.0), (0.3, 0.0), (0.3, 0.08), (0.12, 0.3), (0.09, 0.8), (-0.09, 0.8), (-0.12, 0.3),
            (-0.3, 0.08)]
    extrude_z(m, prof, -1.0, 1.0, world.CONCRETE, frame=Frame((0, 0, 0), (0, 0, 1), (0, 1, 0), (1, 0, 0)))
    for x in (-0.55, 0.55):
        box(m, (x - 0.12, 0.5, -0.105), (x + 0.12, 0.62, 0.105), world.HAZARD_Y)
    return m


def speed_bump(width=4.0):
    """A rubber speed bump across the lane (along x), 0.5 deep, 7 cm high."""
    m = Mesh()
    prof = [(-0.25, 0.0), (0.25, 0.0), (0.15, 0.05), (0.05, 0.07), (-0.05, 0.07), (-0.15, 0.05)]
    n = 8
    for k in range(n):
        x0 = -width / 2 + width * k / n
        x1 = x0 + width / n
        fr = Frame((0, 0, 0), (0, 0, 1), (0, 1, 0), (1, 0, 0))
        extrude_z(m, prof, x0, x1, YELLOW if k % 2 == 0 else BLACK, frame=fr)
    return m


def stop_zone(w=3.0, d=3.0):
    """Hatched yellow box painted on the ground where patrol cars hold."""
    m = Mesh()
    y, t = 0.012, 0.01
    hw, hd = w / 2, d / 2
    bw = 0.15
    for lo, hi in (((-hw, -hd), (hw, -hd + bw)), ((-hw, hd - bw), (hw, hd)), ((-hw, -hd + bw), (-hw + bw, hd - bw)),
                   ((hw - bw, -hd + bw), (hw, hd - bw))):
        flat_poly(m, [(lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])], y, YELLOW, thickness=t)
    # Diagonal hatching clipped to the box: parallelograms between the borders.
    for k in range(-4, 5):
        x = k * 0.7
        a, b = x - 0.12, x + 0.12
        quad = [(a - (hd - bw), -hd + bw), (b - (hd - bw), -hd + bw), (b + (hd - bw), hd - bw),
                (a + (hd - bw), hd - bw)]
        clipped = _clip_x(quad, -hw + bw, hw - bw)
        if len(clipped) >= 3:
            flat_poly(m, clipped, y, YELLOW, thickness=t)
    return m


def _clip_x(poly, x0, x1):
    def clip(pts, keep, inter):
        out = []
        for i in range(len(pts)):
            p, q = pts[i], pts[(i + 1) % len(pts)]
            if keep(p):
                out.append(p)
            if keep(p) != keep(q):
                out.append(inter(p, q))
        return out

    def ix(xc):
        return lambda p, q: (xc, p[1] + (q[1] - p[1]) * (xc - p[0]) / (q[0] - p[0]))
    poly = clip(poly, lambda p: p[0] >= x0, ix(x0))
    if poly:
        poly = clip(poly, lambda p: p[0] <= x1, ix(x1))
    return [p for i, p in enumerate(poly) if i == 0 or abs(p[0] - poly[i - 1][0]) + abs(p[1] - poly[i - 1][1]) > 1e-9]


def guide_arrow():
    """A bright arrow painted on the ground, pointing +z."""
    m = Mesh()
    pts = [(-0.25, -0.9), (0.25, -0.9), (0.25, 0.1), (0.6, 0.1), (0.0, 0.9), (-0.6, 0.1), (-0.25, 0.1)]
    flat_poly(m, pts, 0.02, WHITE, thickness=0.015)
    return m


def billboard_face(w=4.0, h=2.4, y0=2.2):
    """The picture: one quad facing +z, texture coordinates over the whole picture cell."""
    m = Mesh()
    z = 0.09
    a, b, c, d = (-w / 2, y0, z), (w / 2, y0, z), (w / 2, y0 + h, z), (-w / 2, y0 + h, z)
    # Seen from the front (+z) the face's -x edge is on the viewer's right: u runs from +x to -x.
    m.poly([a, b, c, d], WHITE, uvs=[(1, 0), (0, 0), (0, 1), (1, 1)], normal=(0, 0, 1))
    return m


def billboard_frame(w=4.0, h=2.4, y0=2.2):
    m = Mesh()
    steel = (0.32, 0.34, 0.37, 1)
    box(m, (-w / 2 - 0.1, y0 - 0.1, -0.1), (w / 2 + 0.1, y0 + h + 0.1, 0.08), (0.9, 0.9, 0.9, 1))
    for x in (-w / 3, w / 3):
        box(m, (x - 0.12, 0.0, -0.3), (x + 0.12, y0, -0.06), steel)
        box(m, (x - 0.25, 0.0, -0.45), (x + 0.25, 0.25, 0.1), world.CONCRETE)
    box(m, (-w / 2, y0 + h + 0.1, -0.3), (w / 2, y0 + h + 0.14, 0.0), steel)
    for x in (-w / 3, 0.0, w / 3):
        box(m, (x - 0.04, y0 + h + 0.14, -0.02), (x + 0.04, y0 + h + 0.2, 0.5), steel)
        box(m, (x - 0.12, y0 + h + 0.1, 0.45), (x + 0.12, y0 + h + 0.2, 0.55), (1, 0.97, 0.85, 1))
    return m


def turntable(r=3.2):
    m = Mesh()
    steel = (0.55, 0.57, 0.6, 1)
    dark = (0.3, 0.31, 0.33, 1)
    cylinder(m, Frame((0, -0.05, 0)), r + 0.15, 0.06, 32, world.CONCRETE)
    cylinder(m, Frame((0, -0.04, 0)), r, 0.08, 32, steel)
    # Tread plate stripes and turn arrows.
    for k in range(-5, 6):
        x = k * 0.5
        half = math.sqrt(max(0.0, (r - 0.15) ** 2 - x * x))
        box(m, (x - 0.05, 0.04, -half), (x + 0.05, 0.05, half), dark)
    for k in range(4):
        a = 90.0 * k
        c = rot_y((0.0, 0.0, r - 0.45), a)
        f = Frame(add(c, (0, 0.05, 0)), rot_y((1, 0, 0), a), (0, 1, 0), rot_y((0, 0, 1), a))
        # A turn arrow head, pointing along the rim.
        head = [(0.3, 0.0), (-0.15, 0.18), (-0.15, -0.18)]
        hull(m, [f.point((x, 0.0, z)) for x, z in head] + [f.point((x, 0.012, z)) for x, z in head],
             world.HAZARD_Y)
    return m


# -- mission objects -----------------------------------------------------------------------------

BAY_W, BAY_L = 3.0, 5.5
LINE_W = 0.15


def bay_line_side():
    m = Mesh()
    box(m, (-LINE_W / 2, 0.0, -BAY_L / 2), (LINE_W / 2, 0.02, BAY_L / 2), WHITE)
    return m


def bay_line_back():
    m = Mesh()
    box(m, (-BAY_W / 2 - LINE_W / 2, 0.0, -LINE_W / 2), (BAY_W / 2 + LINE_W / 2, 0.02, LINE_W / 2), WHITE)
    return m


def bay_tick():
    """Short marks at the open end of the bay."""
    m = Mesh()
    box(m, (-0.3, 0.0, -LINE_W / 2), (0.3, 0.02, LINE_W / 2), WHITE)
    return m


def bay_arrow():
    m = Mesh()
    pts = [(-0.18, -0.8), (0.18, -0.8), (0.18, 0.05), (0.45, 0.05), (0.0, 0.75), (-0.45, 0.05), (-0.18, 0.05)]
    flat_poly(m, pts, 0.025, WHITE, thickness=0.02)
    return m


def crossing_stripes(w=6.0, d=3.0):
    """Zebra stripes across a lane running along z."""
    m = Mesh()
    n = 6
    bar = w / (2 * n)
    for k in range(n):
        x0 = -w / 2 + bar / 2 + k * 2 * bar
        box(m, (x0, 0.0, -d / 2), (x0 + bar, 0.015, d / 2), WHITE_P)
    return m


def crossing_post():
    m = Mesh()
    for k in range(8):
        y0 = k * 0.4
        cylinder(m, Frame((0, y0, 0)), 0.09, 0.4, 8, RED if k % 2 == 0 else WHITE_P)
    cylinder(m, Frame((0, 0, 0)), 0.2, 0.08, 8, (0.3, 0.3, 0.32, 1))
    ellipsoid(m, (0, 3.3, 0), (0.14, 0.14, 0.14), YELLOW, rings=3, segments=6)
    return m


def crossing_banner(w=7.0):
    """Chequered banner across the top of the crossing."""
    m = Mesh()
    n = 14
    for k in range(n):
        for row in range(2):
            x0 = -w / 2 + w * k / n
            col = BLACK if (k + row) % 2 == 0 else WHITE_P
            box(m, (x0, 2.7 + row * 0.25, -0.03), (x0 + w / n, 2.95 + row * 0.25, 0.03), col)
    box(m, (-w / 2, 3.2, -0.04), (w / 2, 3.25, 0.04), (0.3, 0.3, 0.32, 1))
    return m
