"""Flat-shaded mesh builder and the closed primitives the models are made of.

Every primitive here is a closed solid whose triangles wind counter-clockwise seen from outside
(the right-handed cross product of the stored coordinates points out), so the game's checks on
signed volume hold for any union of them. Faces are flat: each face has its own vertices.
"""
import json
import math

from vec import add, sub, mul, dot, cross, norm, length, Frame

WHITE = (1.0, 1.0, 1.0, 1.0)


def rgb(r, g, b, a=1.0):
    return (r, g, b, a)


def hexcol(h, a=1.0):
    h = h.lstrip('#')
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def shade(c, f):
    """Colour c scaled by f (clamped), alpha kept."""
    return (min(1.0, c[0] * f), min(1.0, c[1] * f), min(1.0, c[2] * f), c[3])


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


def _r(v, d):
    r = round(v, d)
    return 0.0 if r == 0 else r


class Mesh:
    def __init__(self):
        self.pos, self.nrm, self.uv, self.col = [], [], [], []
        self.subs = [[]]
        self.cur = 0
        self._index = {}
        self.default_uv = (0.5, 0.5)

    # -- building -------------------------------------------------------------------------------
    def submesh(self, k):
        while len(self.subs) <= k:
            self.subs.append([])
        self.cur = k
        return self

    def _vertex(self, p, n, uv, c):
        key = (round(p[0], 4), round(p[1], 4), round(p[2], 4), round(n[0], 3), round(n[1], 3), round(n[2], 3),
               round(uv[0], 4), round(uv[1], 4), round(c[0], 3), round(c[1], 3), round(c[2], 3), round(c[3], 3))
        i = self._index.get(key)
        if i is None:
            i = len(self.pos)
            self._index[key] = i
            self.pos.append(p)
            self.nrm.append(n)
            self.uv.append(uv)
            self.col.append(c)
        return i

    def poly(self, pts, color=WHITE, uv=None, uvs=None, normal=None, cols=None):
        """A planar convex polygon, counter-clockwise seen from the side it faces. cols gives
        each corner its own colour."""
        if len(pts) < 3:
            return
        n = normal or newell(pts)
        if length(n) < 1e-12:
            return
        n = norm(n)
        idx = []
        for k, p in enumerate(pts):
            t = uvs[k] if uvs else (uv or self.default_uv)
            idx.append(self._vertex(p, n, t, cols[k] if cols else color))
        for k in range(1, len(idx) - 1):
            self.subs[self.cur].extend((idx[0], idx[k], idx[k + 1]))

    def tri(self, a, b, c, color=WHITE, uv=None):
        self.poly([a, b, c], color, uv)

    def quad(self, a, b, c, d, color=WHITE, uv=None):
        """Split into two triangles; a non-planar quad gets two flat facets."""
        n1 = cross(sub(b, a), sub(c, a))
        n2 = cross(sub(c, a), sub(d, a))
        if length(n1) > 1e-12 and length(n2) > 1e-12 and dot(norm(n1), norm(n2)) > 0.9999:
            self.poly([a, b, c, d], color, uv)
        else:
            self.poly([a, b, c], color, uv)
            self.poly([a, c, d], color, uv)

    def merge(self, other, fn=None):
        """Appends another mesh, its points mapped by fn (a rigid map; normals follow it)."""
        for k, tris in enumerate(other.subs):
            self.submesh(k)
            for t in range(0, len(tris), 3):
                ps = [other.pos[tris[t + j]] for j in range(3)]
                if fn:
                    ps = [fn(p) for p in ps]
                i0 = tris[t]
                self.poly(ps, other.col[i0], other.uv[i0])
        self.cur = 0
        return self

    def triangle_count(self):
        return sum(len(s) for s in self.subs) // 3

    # -- output ---------------------------------------------------------------------------------
    def to_json(self):
        subs = [s for s in self.subs]
        while len(subs) > 1 and not subs[-1]:
            subs.pop()
        out = {
            "positions": [_r(v, 4) for p in self.pos for v in p],
            "normals": [_r(v, 4) for p in self.nrm for v in p],
            "uvs": [_r(v, 4) for p in self.uv for v in p],
            "colors": [_r(v, 3) for p in self.col for v in p],
            "submeshes": subs,
        }
        return out

    def write(self, path):
        data = self.to_json()
        lines = ['{']
        keys = list(data.keys())
        for k, key in enumerate(keys):
            body = json.dumps(data[key], separators=(',', ':'))
            lines.append('"%s":%s%s' % (key, body, ',' if k + 1 < len(keys) else ''))
        lines.append('}')
        with open(path, 'w', newline='\n') as f:
            f.write('\n'.join(lines) + '\n')

    def bounds(self):
        lo = [min(p[i] for p in self.pos) for i in range(3)]
        hi = [max(p[i] for p in self.pos) for i in range(3)]
        return lo, hi


def newell(pts):
    nx = ny = nz = 0.0
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        nx += (a[1] - b[1]) * (a[2] + b[2])
        ny += (a[2] - b[2]) * (a[0] + b[0])
        nz += (a[0] - b[0]) * (a[1] + b[1])
    return (nx, ny, nz)


# ---------------------------------------------------------------------------------------------
# Convex hulls: most pieces are convex solids given by their corner points.


class Hull:
    """Convex hull of a point set: triangles (outward) and the face planes for ray casts."""

    def __init__(self, points, eps=1e-7):
        pts = []
        seen = set()
        for p in points:
            key = (round(p[0], 6), round(p[1], 6), round(p[2], 6))
            if key not in seen:
                seen.add(key)
                pts.append((float(p[0]), float(p[1]), float(p[2])))
        if len(pts) < 4:
            raise ValueError("hull needs four points")
        self.pts = pts
        self.tris = _quickhull(pts, eps)
        self.planes = []
        for a, b, c in self.tris:
            n = norm(cross(sub(pts[b], pts[a]), sub(pts[c], pts[a])))
            self.planes.append((n, dot(n, pts[a])))

    def contains(self, p, eps=1e-6):
        return all(dot(n, p) <= d + eps for n, d in self.planes)

    def raycast(self, origin, direction):
        """Entry point and face normal of a ray from outside; None when it misses."""
        d = norm(direction)
        t_in, t_out, n_in = -1e30, 1e30, None
        for n, c in self.planes:
            denom = dot(n, d)
            dist = c - dot(n, origin)
            if abs(denom) < 1e-12:
                if dist < 0:
                    return None
                continue
            t = dist / denom
            if denom < 0:
                if t > t_in:
                    t_in, n_in = t, n
            else:
                t_out = min(t_out, t)
        if n_in is None or t_in > t_out:
            return None
        return add(origin, mul(d, t_in)), n_in

    def emit(self, mesh, color=WHITE, uv=None, color_fn=None):
        """Adds the hull; color_fn(normal, centroid) may colour each face."""
        # Coplanar neighbour triangles share one plane: group them so each face gets one colour.
        for (a, b, c), (n, _) in zip(self.tris, self.planes):
            pa, pb, pc = self.pts[a], self.pts[b], self.pts[c]
            col, tuv = color, uv
            if color_fn:
                centre = mul(add(add(pa, pb), pc), 1.0 / 3.0)
                res = color_fn(n, centre)
                if isinstance(res, tuple) and len(res) == 2 and isinstance(res[0], tuple):
                    col, tuv = res
                else:
                    col = res
            mesh.poly([pa, pb, pc], col, tuv, normal=n)
        return self


def _quickhull(pts, eps):
    n = len(pts)
    # Initial tetrahedron from extreme points.
    i0 = min(range(n), key=lambda i: (pts[i][0], pts[i][1], pts[i][2]))
    i1 = max(range(n), key=lambda i: length(sub(pts[i], pts[i0])))
    line = sub(pts[i1], pts[i0])

    def dist_line(i):
        return length(cross(line, sub(pts[i], pts[i0])))

    i2 = max(range(n), key=dist_line)
    nrm = cross(line, sub(pts[i2], pts[i0]))

    def dist_plane(i):
        return abs(dot(nrm, sub(pts[i], pts[i0])))

    i3 = max(range(n), key=dist_plane)
    if dist_plane(i3) < eps:
        raise ValueError("hull points are flat")
    faces = [(i0, i1, i2), (i0, i2, i3), (i0, i3, i1), (i1, i3, i2)]
    centre = mul(add(add(pts[i0], pts[i1]), add(pts[i2], pts[i3])), 0.25)

    def plane(f):
        a, b, c = pts[f[0]], pts[f[1]], pts[f[2]]
        nn = norm(cross(sub(b, a), sub(c, a)))
        return nn, dot(nn, a)

    fixed = []
    for f in faces:
        nn, d = plane(f)
        if dot(nn, centre) - d > 0:
            f = (f[0], f[2], f[1])
        fixed.append(f)
    faces = fixed
    planes = {f: plane(f) for f in faces}
    for i in range(n):
        if i in (i0, i1, i2, i3):
            continue
        p = pts[i]
        visible = [f for f in faces if dot(planes[f][0], p) - planes[f][1] > eps]
        if not visible:
            continue
        edges = set()
        for a, b, c in visible:
            edges.update(((a, b), (b, c), (c, a)))
        horizon = [e for e in edges if (e[1], e[0]) not in edges]
        vis = set(visible)
        faces = [f for f in faces if f not in vis]
        for a, b in horizon:
            f = (a, b, i)
            faces.append(f)
            planes[f] = plane(f)
    # A hull must be closed: every directed edge meets its reverse.
    edges = set()
    for a, b, c in faces:
        edges.update(((a, b), (b, c), (c, a)))
    for a, b in edges:
        if (b, a) not in edges:
            raise ValueError("hull is not closed")
    return faces


def hull(mesh, points, color=WHITE, uv=None, color_fn=None):
    return Hull(points).emit(mesh, color, uv, color_fn)


# ---------------------------------------------------------------------------------------------
# Primitives


def box_points(lo, hi):
    return [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]


def box(mesh, lo, hi, color=WHITE, uv=None, color_fn=None):
    return hull(mesh, box_points(lo, hi), color, uv, color_fn)


def cbox(mesh, center, size, color=WHITE, uv=None, color_fn=None):
    lo = tuple(center[i] - size[i] / 2.0 for i in range(3))
    hi = tuple(center[i] + size[i] / 2.0 for i in range(3))
    return box(mesh, lo, hi, color, uv, color_fn)


def bevel_box(mesh, lo, hi, b, color=WHITE, uv=None, color_fn=None, top_only=False):
    """A box with its edges cut by b (only the four top edges when top_only)."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    b = min(b, (x1 - x0) / 2.01, (y1 - y0) / 2.01, (z1 - z0) / 2.01)
    if top_only:
        pts = [(x, y, z) for x in (x0, x1) for y in (y0, y1 - b) for z in (z0, z1)]
        pts += [(x, y1, z) for x in (x0 + b, x1 - b) for z in (z0 + b, z1 - b)]
    else:
        pts = []
        for cx, sx in ((x0, -1), (x1, 1)):
            for cy, sy in ((y0, -1), (y1, 1)):
                for cz, sz in ((z0, -1), (z1, 1)):
                    pts += [(cx - sx * b, cy - sy * b, cz), (cx - sx * b, cy, cz - sz * b),
                            (cx, cy - sy * b, cz - sz * b)]
    return hull(mesh, pts, color, uv, color_fn)


def oriented_box(mesh, frame, size, color=WHITE, uv=None, bevel=0.0, color_fn=None):
    """A box of `size` (right, up, fwd extents) centred at the frame's origin."""
    hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
    pts = []
    if bevel <= 0:
        for x in (-hx, hx):
            for y in (-hy, hy):
                for z in (-hz, hz):
                    pts.append(frame.point((x, y, z)))
    else:
        b = min(bevel, hx * 0.9, hy * 0.9)
        for x, y in ((-hx + b, -hy), (hx - b, -hy), (hx, -hy + b), (hx, hy - b), (hx - b, hy), (-hx + b, hy),
                     (-hx, hy - b), (-hx, -hy + b)):
            for z in (-hz, hz):
                pts.append(frame.point((x, y, z)))
    return hull(mesh, pts, color, uv, color_fn)


def prism(mesh, frame, outline, depth, color=WHITE, uv=None, color_fn=None, taper=1.0):
    """A convex outline (x, y in the frame) extruded along the frame's fwd from -depth/2 to depth/2.
    The back face is scaled by `taper` about the origin (a frustum when below 1)."""
    pts = []
    for x, y in outline:
        pts.append(frame.point((x, y, depth / 2.0)))
        pts.append(frame.point((x * taper, y * taper, -depth / 2.0)))
    return hull(mesh, pts, color, uv, color_fn)


def cylinder(mesh, frame, radius, height, segments=12, color=WHITE, uv=None, color_fn=None, top_radius=None,
             phase=0.5):
    """Axis along the frame's up, from 0 to height."""
    tr = radius if top_radius is None else top_radius
    pts = []
    for k in range(segments):
        a = 2 * math.pi * (k + phase) / segments
        c, s = math.cos(a), math.sin(a)
        pts.append(frame.point((c * radius, 0.0, s * radius)))
        if tr > 1e-6:
            pts.append(frame.point((c * tr, height, s * tr)))
    if tr <= 1e-6:
        pts.append(frame.point((0.0, height, 0.0)))
    return hull(mesh, pts, color, uv, color_fn)


def ellipsoid(mesh, center, radii, color=WHITE, uv=None, rings=4, segments=8, color_fn=None, jitter=None):
    """Low-poly ellipsoid (a convex blob); jitter(k) may nudge each point outward a little."""
    pts = [(center[0], center[1] + radii[1], center[2]), (center[0], center[1] - radii[1], center[2])]
    k = 0
    for i in range(1, rings):
        v = math.pi * i / rings
        for j in range(segments):
            u = 2 * math.pi * (j + 0.5 * (i % 2)) / segments
            f = 1.0 + (jitter(k) if jitter else 0.0)
            k += 1
            pts.append((center[0] + radii[0] * math.sin(v) * math.cos(u) * f, center[1] + radii[1] * math.cos(v) * f,
                        center[2] + radii[2] * math.sin(v) * math.sin(u) * f))
    return hull(mesh, pts, color, uv, color_fn)


def lathe(mesh, frame, profile, segments, colors, uv=None):
    """Surface of revolution about the frame's right (x) axis. profile: [(x, r)] from one end of the
    axis (r = 0) round to the other (r = 0); colors[k] colours segment k of the profile."""
    rings = []
    for x, r in profile:
        ring = []
        for k in range(segments):
            a = 2 * math.pi * (k + 0.5) / segments
            ring.append(frame.point((x, r * math.cos(a), r * math.sin(a))))
        rings.append((r, ring))
    for i in range(len(rings) - 1):
        (r0, a), (r1, b) = rings[i], rings[i + 1]
        col = colors[min(i, len(colors) - 1)]
        for k in range(segments):
            k2 = (k + 1) % segments
            if r0 < 1e-9 and r1 < 1e-9:
                continue
            if r0 < 1e-9:
                mesh.poly([a[k], b[k2], b[k]], col, uv)
            elif r1 < 1e-9:
                mesh.poly([a[k], a[k2], b[k]], col, uv)
            else:
                mesh.quad(a[k], a[k2], b[k2], b[k], col, uv)
    return mesh


def slab(mesh, pts, normal, thickness, color=WHITE, uv=None, out=0.6):
    """A thin plate on a planar outline: `out` of its thickness stands out along the normal."""
    n = norm(normal)
    lo = [add(p, mul(n, -thickness * (1.0 - out))) for p in pts]
    hi = [add(p, mul(n, thickness * out)) for p in pts]
    return hull(mesh, lo + hi, color, uv)


def oriented_poly(mesh, pts, want, color=WHITE, uv=None, uvs=None):
    """A planar polygon wound so that it faces along `want`."""
    n = newell(pts)
    if dot(n, want) < 0:
        pts = pts[::-1]
        uvs = uvs[::-1] if uvs else None
    mesh.poly(pts, color, uv, uvs=uvs)


def extrude(mesh, frame, pts2d, d0, d1, color=WHITE, uv=None, side_color=None, uv_fn=None):
    """Any simple outline (x, y in the frame) extruded along the frame's fwd from d0 to d1: a
    closed solid. uv_fn(point) may give the caps' texture coordinates."""
    idx = ear_clip(pts2d)
    cap1 = [frame.point((x, y, d1)) for x, y in pts2d]
    cap0 = [frame.point((x, y, d0)) for x, y in pts2d]
    f = frame.f if d1 > d0 else mul(frame.f, -1.0)
    for a, b, c in idx:
        tri1 = [cap1[a], cap1[b], cap1[c]]
        tri0 = [cap0[a], cap0[b], cap0[c]]
        oriented_poly(mesh, tri1, f, color, uv, [uv_fn(p) for p in tri1] if uv_fn else None)
        oriented_poly(mesh, tri0, mul(f, -1.0), color, uv, [uv_fn(p) for p in tri0] if uv_fn else None)
    area = signed_area2(pts2d)
    side = side_color or color
    m = len(pts2d)
    for i in range(m):
        j = (i + 1) % m
        dx, dy = pts2d[j][0] - pts2d[i][0], pts2d[j][1] - pts2d[i][1]
        ox, oy = (dy, -dx) if area > 0 else (-dy, dx)
        out = add(mul(frame.r, ox), mul(frame.u, oy))
        oriented_poly(mesh, [cap1[i], cap1[j], cap0[j], cap0[i]], out, side, uv)
    return mesh


def signed_area2(pts2d):
    """Ordinary signed area of an (x, y) outline: positive when counter-clockwise."""
    s = 0.0
    for i in range(len(pts2d)):
        x0, y0 = pts2d[i]
        x1, y1 = pts2d[(i + 1) % len(pts2d)]
        s += x0 * y1 - x1 * y0
    return s / 2.0


_GROUND = Frame((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, 1.0, 0.0))


def flat_poly(mesh, pts2d, y, color=WHITE, uv=None, thickness=0.0, uv_fn=None):
    """A polygon of (x, z) points at height y facing up (any simple polygon). With thickness it
    becomes a closed plate from y - thickness to y."""
    if thickness > 0:
        return extrude(mesh, _GROUND, pts2d, y - thickness, y, color, uv, uv_fn=uv_fn)
    for a, b, c in ear_clip(pts2d):
        tri = [(pts2d[k][0], y, pts2d[k][1]) for k in (a, b, c)]
        oriented_poly(mesh, tri, (0.0, 1.0, 0.0), color, uv, [uv_fn(p) for p in tri] if uv_fn else None)
    return mesh


def signed_area(pts2d):
    return signed_area2(pts2d)


def ear_clip(pts2d):
    """Triangles (index triples) of a simple polygon, all wound like a counter-clockwise outline."""
    n = len(pts2d)
    order = list(range(n))
    if signed_area2(pts2d) < 0:
        order.reverse()

    def area(a, b, c):
        (x0, y0), (x1, y1), (x2, y2) = pts2d[a], pts2d[b], pts2d[c]
        return ((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0)) / 2.0

    def inside(p, a, b, c):
        return area(a, b, p) >= -1e-12 and area(b, c, p) >= -1e-12 and area(c, a, p) >= -1e-12

    tris = []
    guard = 0
    while len(order) > 3 and guard < 10000:
        guard += 1
        m = len(order)
        for i in range(m):
            a, b, c = order[(i - 1) % m], order[i], order[(i + 1) % m]
            if area(a, b, c) <= 1e-12:
                continue
            if any(inside(p, a, b, c) for p in order if p not in (a, b, c)):
                continue
            tris.append((a, b, c))
            del order[i]
            break
        else:
            raise ValueError("polygon cannot be triangulated")
    tris.append(tuple(order))
    return tris


def _cuts(a, b, tile, origin):
    """a, every tile boundary strictly between a and b, and b."""
    out = [a]
    k = math.floor((a - origin) / tile + 1e-9) + 1
    while origin + k * tile < b - 1e-9:
        out.append(origin + k * tile)
        k += 1
    out.append(b)
    return out


def tiled_slab(mesh, x0, z0, x1, z1, y0, y1, tile, origin=(0.0, 0.0), color=WHITE):
    """A closed box whose top is split on a grid of `tile` (aligned to `origin` in x, z), each
    tile's texture coordinates running 0..1: the picture repeats without relying on the sampler
    to wrap. Sides and bottom carry the same cut points, so the solid stays closed."""
    xs = _cuts(x0, x1, tile, origin[0])
    zs = _cuts(z0, z1, tile, origin[1])
    for i in range(len(xs) - 1):
        for j in range(len(zs) - 1):
            a, b, c, d = xs[i], xs[i + 1], zs[j], zs[j + 1]
            bx = origin[0] + math.floor((a - origin[0]) / tile + 1e-9) * tile
            bz = origin[1] + math.floor((c - origin[1]) / tile + 1e-9) * tile
            pts = [(a, y1, c), (a, y1, d), (b, y1, d), (b, y1, c)]
            mesh.poly(pts, color, uvs=[((p[0] - bx) / tile, (p[2] - bz) / tile) for p in pts], normal=(0.0, 1.0, 0.0))
    oriented_poly(mesh, [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0.0, -1.0, 0.0), color)
    def side(a, b, tops, want):
        # Fanned from a bottom corner: the top edge's cut points are collinear.
        pts = [a, b] + tops[::-1]
        if dot(newell(pts), want) < 0:
            pts = [b, a] + tops
        mesh.poly(pts, color)
    side((x0, y0, z0), (x1, y0, z0), [(x, y1, z0) for x in xs], (0.0, 0.0, -1.0))
    side((x0, y0, z1), (x1, y0, z1), [(x, y1, z1) for x in xs], (0.0, 0.0, 1.0))
    side((x0, y0, z0), (x0, y0, z1), [(x0, y1, z) for z in zs], (-1.0, 0.0, 0.0))
    side((x1, y0, z0), (x1, y0, z1), [(x1, y1, z) for z in zs], (1.0, 0.0, 0.0))
    return mesh


def extrude_y(mesh, pts2d, y0, y1, color=WHITE, uv=None, side_color=None, uv_fn=None):
    """An (x, z) outline extruded from y0 up to y1: a closed solid."""
    return extrude(mesh, _GROUND, pts2d, y0, y1, color, uv, side_color, uv_fn)


def extrude_z(mesh, pts2d, z0, z1, color=WHITE, uv=None, side_color=None, frame=None):
    """An (x, y) outline extruded along z (or the given frame's fwd) from z0 to z1."""
    return extrude(mesh, frame or Frame(), pts2d, z0, z1, color, uv, side_color)


def star_solid(mesh, frame, outline, depth, color=WHITE, uv=None, color_fn=None):
    """A faceted badge: a star-shaped (x, y) outline whose two faces rise to apexes at +-depth/2
    over the origin. Closed and outward-wound for any outline that is star-shaped about (0, 0)."""
    ring = [frame.point((x, y, 0.0)) for x, y in outline]
    front = frame.point((0.0, 0.0, depth / 2.0))
    back = frame.point((0.0, 0.0, -depth / 2.0))
    m = len(ring)
    # Orientation: counter-clockwise seen from the front (+fwd) when the signed area is positive.
    s = 0.0
    for i in range(m):
        x0, y0 = outline[i]
        x1, y1 = outline[(i + 1) % m]
        s += x0 * y1 - x1 * y0
    for i in range(m):
        j = (i + 1) % m
        a, b = (ring[i], ring[j]) if s > 0 else (ring[j], ring[i])
        for apex, flip in ((front, False), (back, True)):
            pts = [a, b, apex] if not flip else [b, a, apex]
            col = color
            if color_fn:
                n = norm(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])))
                col = color_fn(n, mul(add(add(pts[0], pts[1]), pts[2]), 1 / 3.0))
            mesh.poly(pts, col, uv)
    return mesh


def closed_check(mesh):
    """True when every edge (by position) meets a reverse edge: the mesh bounds a volume."""
    from collections import Counter
    cnt = Counter()
    for tris in mesh.subs:
        for t in range(0, len(tris), 3):
            ids = [tuple(round(v, 4) for v in mesh.pos[tris[t + j]]) for j in range(3)]
            for j in range(3):
                cnt[(ids[j], ids[(j + 1) % 3])] += 1
    return all(cnt[(b, a)] == c for (a, b), c in cnt.items())


def signed_volume(mesh):
    v = 0.0
    for tris in mesh.subs:
        for t in range(0, len(tris), 3):
            a, b, c = (mesh.pos[tris[t + j]] for j in range(3))
            v += dot(a, cross(b, c)) / 6.0
    return v
