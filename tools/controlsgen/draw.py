"""A small signed-distance painter: shapes are distance functions in picture units, painted with
one pixel of anti-aliasing onto a float RGBA picture, then written as PNG (standard library only)."""
import math
import struct
import zlib


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0)) if e1 != e0 else (1.0 if x >= e1 else 0.0)
    return t * t * (3 - 2 * t)


# -- distance functions (negative inside) ------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r0, r1):
    mid, half = (r0 + r1) / 2, (r1 - r0) / 2
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - mid) - half


def rounded_rect(cx, cy, w, h, r):
    hw, hh = w / 2 - r, h / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hw, abs(y - cy) - hh
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        ll = vx * vx + vy * vy
        t = clamp((px * vx + py * vy) / ll) if ll > 0 else 0.0
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def arc(cx, cy, rx, ry, a0, a1, r):
    """A stroke of half-width r along an ellipse from angle a0 to a1 (degrees, counter-clockwise,
    y down so 'counter-clockwise' is on screen), sampled as a polyline."""
    pts = []
    n = 24
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    segs = [capsule(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], r) for i in range(n)]
    return lambda x, y: min(s(x, y) for s in segs)


def union(*ds):
    return lambda x, y: min(d(x, y) for d in ds)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


# -- letters for the lever, drawn as strokes in a 1 x 1.4 box centred on (cx, cy) ----------------

def letter(ch, cx, cy, size, stroke):
    w, h = size * 0.72, size
    left, right, top, bottom = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    if ch == 'D':
        return union(capsule(left, top, left, bottom, stroke),
                     capsule(left, top, cx, top, stroke), capsule(left, bottom, cx, bottom, stroke),
                     arc(cx, cy, right - cx, h / 2, -90, 90, stroke))
    if ch == 'N':
        return union(capsule(left, top, left, bottom, stroke), capsule(right, top, right, bottom, stroke),
                     capsule(left, top, right, bottom, stroke))
    if ch == 'P':
        bowl = top + h * 0.52
        return union(capsule(left, top, left, bottom, stroke), capsule(left, top, cx, top, stroke),
                     capsule(left, bowl, cx, bowl, stroke),
                     arc(cx, (top + bowl) / 2, right - cx, (bowl - top) / 2, -90, 90, stroke))
    if ch == 'R':
        bowl = top + h * 0.52
        return union(letter('P', cx, cy, size, stroke), capsule(cx - w * 0.05, bowl, right, bottom, stroke))
    raise ValueError(ch)


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def paint(self, dist, color, soft=1.0, bbox=None):
        """Over-paints the shape `dist` (picture pixels) with `color`: an RGBA tuple or a function
        (x, y, d) -> RGBA. `soft` widens the anti-aliased edge (shadows, glows)."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            fy = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                fx = x + 0.5
                d = dist(fx, fy)
                cover = clamp(0.5 - d / soft)
                if cover <= 0:
                    continue
                c = color(fx, fy, d) if callable(color) else color
                a = c[3] * cover
                if a <= 0:
                    continue
                p = self.px[row + x]
                out_a = a + p[3] * (1 - a)
                for i in range(3):
                    p[i] = (c[i] * a + p[i] * p[3] * (1 - a)) / out_a if out_a > 0 else 0.0
                p[3] = out_a

    def write(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw.extend(int(round(clamp(v) * 255)) for v in p)

        def chunk(tag, data):
            c = struct.pack('>I', len(data)) + tag + data
            return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

        png = b'\x89PNG\r\n\x1a\n'
        png += chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
        png += chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)
