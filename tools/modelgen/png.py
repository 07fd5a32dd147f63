"""PNG writing (zlib + struct) and a tiny anti-aliased rasteriser for the generated pictures."""
import math
import struct
import zlib


def write_png(path, width, height, rgba):
    """rgba: bytes-like of width * height * 4, rows from the top."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw.extend(rgba[y * stride:(y + 1) * stride])

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


class Canvas:
    """Float RGBA picture; shapes are drawn with coverage sampled on an s x s grid per pixel."""

    def __init__(self, w, h, color=(0, 0, 0, 1), samples=3):
        self.w, self.h, self.s = w, h, samples
        self.px = [list(color) for _ in range(w * h)]

    def _blend(self, x, y, color, cover):
        if cover <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        a = color[3] * cover
        for i in range(3):
            p[i] = p[i] * (1 - a) + color[i] * a
        p[3] = p[3] * (1 - a) + a

    def shape(self, inside, bbox, color):
        """inside(x, y) -> bool in pixel units; bbox = (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = bbox
        s = self.s
        offs = [(i + 0.5) / s for i in range(s)]
        for y in range(max(0, int(math.floor(y0))), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(math.floor(x0))), min(self.w, int(math.ceil(x1)) + 1)):
                hit = 0
                for oy in offs:
                    for ox in offs:
                        if inside(x + ox, y + oy):
                            hit += 1
                if hit:
                    self._blend(x, y, color, hit / (s * s))

    def rect(self, x0, y0, x1, y1, color):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1), color)

    def circle(self, cx, cy, r, color):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), color)

    def ellipse(self, cx, cy, rx, ry, color):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   (cx - rx, cy - ry, cx + rx, cy + ry), color)

    def ring(self, cx, cy, r0, r1, color):
        self.shape(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1,
                   (cx - r1, cy - r1, cx + r1, cy + r1), color)

    def poly(self, pts, color):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        n = len(pts)

        def inside(x, y):
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def round_rect(self, x0, y0, x1, y1, r, color):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

        self.shape(inside, (x0, y0, x1, y1), color)

    def line(self, xa, ya, xb, yb, width, color):
        dx, dy = xb - xa, yb - ya
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        self.poly([(xa + nx, ya + ny), (xb + nx, yb + ny), (xb - nx, yb - ny), (xa - nx, ya - ny)], color)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if 0 <= x + ox < self.w and 0 <= y + oy < self.h:
                    self.px[(y + oy) * self.w + x + ox] = list(other.px[y * other.w + x])

    def to_bytes(self):
        out = bytearray(self.w * self.h * 4)
        for i, p in enumerate(self.px):
            for k in range(4):
                out[i * 4 + k] = max(0, min(255, int(round(p[k] * 255))))
        return out

    def save(self, path):
        write_png(path, self.w, self.h, self.to_bytes())
