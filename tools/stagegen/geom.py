"""Plane geometry on the ground (x, z): oriented rectangles, overlap, distance, clipping.

Yaw follows the game's rule: a positive turn about y takes +z towards +x, so a yaw of a degrees
has its forward (local +z) at (sin a, cos a) and its right (local +x) at (cos a, -sin a).
"""
import math

EPS = 1e-6


def yaw_dir(yaw):
    """Forward unit vector (x, z) of a yaw in degrees."""
    r = math.radians(yaw)
    return (math.sin(r), math.cos(r))


def yaw_of(dx, dz):
    """Yaw in degrees [0, 360) whose forward points along (dx, dz)."""
    return math.degrees(math.atan2(dx, dz)) % 360.0


class Rect:
    """An oriented rectangle: centre (cx, cz), half sizes hx (local x) and hz (local z), yaw."""
    __slots__ = ('cx', 'cz', 'hx', 'hz', 'yaw', '_c', '_s', '_corners')

    def __init__(self, cx, cz, hx, hz, yaw=0.0):
        self.cx, self.cz, self.hx, self.hz, self.yaw = float(cx), float(cz), float(hx), float(hz), float(yaw)
        r = math.radians(self.yaw)
        self._c, self._s = math.cos(r), math.sin(r)
        self._corners = None

    def __repr__(self):
        return 'Rect(%.2f, %.2f, %.2f, %.2f, %.1f)' % (self.cx, self.cz, self.hx, self.hz, self.yaw)

    def to_world(self, lx, lz):
        return (self.cx + lx * self._c + lz * self._s, self.cz - lx * self._s + lz * self._c)

    def to_local(self, wx, wz):
        dx, dz = wx - self.cx, wz - self.cz
        return (dx * self._c - dz * self._s, dx * self._s + dz * self._c)

    def axes(self):
        """Local x and z axes in world space."""
        return (self._c, -self._s), (self._s, self._c)

    def corners(self):
        if self._corners is None:
            hx, hz = self.hx, self.hz
            self._corners = [self.to_world(-hx, -hz), self.to_world(hx, -hz),
                             self.to_world(hx, hz), self.to_world(-hx, hz)]
        return self._corners

    def bbox(self, grow=0.0):
        cs = self.corners()
        xs = [p[0] for p in cs]
        zs = [p[1] for p in cs]
        return (min(xs) - grow, min(zs) - grow, max(xs) + grow, max(zs) + grow)

    def contains(self, wx, wz, eps=EPS):
        lx, lz = self.to_local(wx, wz)
        return abs(lx) <= self.hx + eps and abs(lz) <= self.hz + eps

    def dist_point(self, wx, wz):
        """Distance from a point to the rectangle (0 inside)."""
        lx, lz = self.to_local(wx, wz)
        dx = abs(lx) - self.hx
        dz = abs(lz) - self.hz
        dx = dx if dx > 0 else 0.0
        dz = dz if dz > 0 else 0.0
        return math.hypot(dx, dz)

    def local_rect(self, lx, lz, hx, hz, dyaw=0.0):
        """A rectangle given in this rectangle's frame."""
        wx, wz = self.to_world(lx, lz)
        return Rect(wx, wz, hx, hz, self.yaw + dyaw)

    def grown(self, dx, dz=None):
        return Rect(self.cx, self.cz, self.hx + dx, self.hz + (dx if dz is None else dz), self.yaw)

    def area(self):
        return 4.0 * self.hx * self.hz


def overlap(a, b, margin=0.0):
    """True when the rectangles, each grown by margin/2 on every side, overlap with positive area
    (a gap of exactly margin counts as touching, not overlapping)."""
    if math.hypot(a.cx - b.cx, a.cz - b.cz) > math.hypot(a.hx, a.hz) + math.hypot(b.hx, b.hz) + margin:
        return False
    for r in (a, b):
        for ax in r.axes():
            pa = _project(a, ax)
            pb = _project(b, ax)
            if pa[1] + margin <= pb[0] + EPS or pb[1] + margin <= pa[0] + EPS:
                return False
    return True


def _project(r, ax):
    c = r.cx * ax[0] + r.cz * ax[1]
    (ux, uz), (vx, vz) = r.axes()
    e = r.hx * abs(ux * ax[0] + uz * ax[1]) + r.hz * abs(vx * ax[0] + vz * ax[1])
    return (c - e, c + e)


def _seg_point_dist(p, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    ll = dx * dx + dz * dz
    t = 0.0 if ll < EPS else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - az) * dz) / ll))
    return math.hypot(p[0] - (ax + t * dx), p[1] - (az + t * dz))


def polygon_distance(pa, pb):
    """Distance between two convex polygons that do not overlap (vertex-to-edge minimum)."""
    best = float('inf')
    for P, Q in ((pa, pb), (pb, pa)):
        n = len(Q)
        for p in P:
            for i in range(n):
                d = _seg_point_dist(p, Q[i], Q[(i + 1) % n])
                if d < best:
                    best = d
    return best


def distance(a, b):
    """Gap between two rectangles; 0 when they touch or overlap."""
    if overlap(a, b):
        return 0.0
    return polygon_distance(a.corners(), b.corners())


def clip_halfplane(poly, nx, nz, c):
    """Keep the part of a convex polygon where nx*x + nz*z <= c (Sutherland-Hodgman)."""
    out = []
    n = len(poly)
    for i in range(n):
        p, q = poly[i], poly[(i + 1) % n]
        dp = nx * p[0] + nz * p[1] - c
        dq = nx * q[0] + nz * q[1] - c
        if dp <= 0:
            out.append(p)
        if (dp < 0 < dq) or (dq < 0 < dp):
            t = dp / (dp - dq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def local_polygon(frame, rect):
    """Corners of rect in the local frame of another rectangle."""
    return [frame.to_local(x, z) for x, z in rect.corners()]


def band_gap(poly, axis, half_band, half_len):
    """For a polygon in a local frame: clip it to the band |other axis| <= half_band and answer the
    smallest |coordinate along axis| minus half_len, or None when nothing lies in the band.
    axis 0 measures along local x (a side gap), axis 1 along local z (an end gap)."""
    o = 1 - axis
    nx = (1.0, 0.0) if o == 0 else (0.0, 1.0)
    p = clip_halfplane(poly, nx[0], nx[1], half_band)
    p = clip_halfplane(p, -nx[0], -nx[1], half_band) if p else p
    if not p:
        return None
    vals = [q[axis] for q in p]
    lo, hi = min(vals), max(vals)
    if lo <= 0.0 <= hi:
        return -half_len
    return min(abs(lo), abs(hi)) - half_len
