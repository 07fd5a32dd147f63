"""The pictures: car palettes, tiling asphalt and grass, the billboard sheet."""
import os
import random

from png import Canvas, write_png

# Car palette: one row of cells, each a full-height column, so only u matters (no v convention).
PALETTE_CELLS = 8
CELL_PX = 16
CELL_WHITE, CELL_BRAKE, CELL_CLEAR, CELL_HEAD, CELL_AMBER = 0, 1, 3, 4, 5

_NORMAL = {
    CELL_WHITE: (1.0, 1.0, 1.0),
    CELL_BRAKE: (0.50, 0.05, 0.05),
    2: (1.0, 1.0, 1.0),
    CELL_CLEAR: (0.80, 0.82, 0.86),
    CELL_HEAD: (1.0, 0.98, 0.90),
    CELL_AMBER: (1.0, 0.55, 0.08),
    6: (1.0, 1.0, 1.0),
    7: (1.0, 1.0, 1.0),
}
# With the brake pedal down the body takes the palette in which the brake cells glow.
_BRAKE = dict(_NORMAL)
_BRAKE[CELL_BRAKE] = (1.0, 0.30, 0.22)


def cell_uv(cell):
    return ((cell + 0.5) / PALETTE_CELLS, 0.5)


def _palette(path, colours):
    w, h = PALETTE_CELLS * CELL_PX, CELL_PX
    data = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            r, g, b = colours[x // CELL_PX]
            i = (y * w + x) * 4
            data[i:i + 4] = bytes((int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5), 255))
    write_png(path, w, h, data)


def _value_noise(size, cells, rnd):
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]
    out = []
    for y in range(size):
        fy = y * cells / size
        y0 = int(fy)
        ty = fy - y0
        ty = ty * ty * (3 - 2 * ty)
        row = []
        for x in range(size):
            fx = x * cells / size
            x0 = int(fx)
            tx = fx - x0
            tx = tx * tx * (3 - 2 * tx)
            a = grid[y0 % cells][x0 % cells]
            b = grid[y0 % cells][(x0 + 1) % cells]
            c = grid[(y0 + 1) % cells][x0 % cells]
            d = grid[(y0 + 1) % cells][(x0 + 1) % cells]
            row.append((a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty)
        out.append(row)
    return out


def _fractal(size, rnd, octaves):
    layers = [(_value_noise(size, c, rnd), w) for c, w in octaves]
    total = sum(w for _, w in layers)
    return [[sum(l[y][x] * w for l, w in layers) / total for x in range(size)] for y in range(size)]


def _asphalt(path):
    rnd = random.Random(11)
    n = 128
    base = _fractal(n, rnd, [(4, 0.5), (16, 0.3), (64, 0.2)])
    data = bytearray(n * n * 4)
    for y in range(n):
        for x in range(n):
            v = 0.34 + (base[y][x] - 0.5) * 0.10
            g = rnd.random()
            if g < 0.05:
                v += 0.10 * rnd.random()  # light grit
            elif g < 0.10:
                v -= 0.06 * rnd.random()
            v = max(0.0, min(1.0, v))
            i = (y * n + x) * 4
            c = int(v * 255)
            data[i:i + 4] = bytes((c, c, min(255, c + 4), 255))
    write_png(path, n, n, data)


def _grass(path):
    rnd = random.Random(23)
    n = 128
    base = _fractal(n, rnd, [(4, 0.45), (16, 0.35), (64, 0.2)])
    data = bytearray(n * n * 4)
    for y in range(n):
        for x in range(n):
            v = base[y][x]
            blade = rnd.random() * 0.12
            r = 0.24 + v * 0.12 + blade * 0.3
            g = 0.46 + v * 0.18 + blade
            b = 0.16 + v * 0.06
            i = (y * n + x) * 4
            data[i:i + 4] = bytes((int(min(1, r) * 255), int(min(1, g) * 255), int(min(1, b) * 255), 255))
    write_png(path, n, n, data)


# -- billboard pictures: six simple posters on a 2 x 3 sheet ----------------------------------

P = 192  # one picture


def _poster_burger(c):
    c.rect(0, 0, P, P, (0.98, 0.78, 0.22, 1))
    c.circle(P * 0.5, P * 0.55, P * 0.42, (1.0, 0.86, 0.35, 1))
    bun = (0.85, 0.5, 0.18, 1)
    c.ellipse(P * 0.5, P * 0.38, P * 0.32, P * 0.16, bun)
    c.rect(P * 0.18, P * 0.38, P * 0.82, P * 0.44, bun)
    c.rect(P * 0.16, P * 0.45, P * 0.84, P * 0.5, (0.3, 0.75, 0.25, 1))
    c.rect(P * 0.17, P * 0.5, P * 0.83, P * 0.58, (0.45, 0.22, 0.12, 1))
    c.rect(P * 0.18, P * 0.58, P * 0.82, P * 0.61, (0.95, 0.75, 0.1, 1))
    c.round_rect(P * 0.18, P * 0.62, P * 0.82, P * 0.72, P * 0.04, bun)
    for sx, sy in ((0.4, 0.3), (0.52, 0.27), (0.62, 0.32), (0.45, 0.35)):
        c.ellipse(P * sx, P * sy, P * 0.018, P * 0.01, (1, 0.95, 0.8, 1))
    c.rect(0, P * 0.84, P, P, (0.8, 0.15, 0.12, 1))


def _poster_travel(c):
    for y in range(P):
        t = y / P
        c.rect(0, y, P, y + 1, (0.35 + 0.6 * t, 0.55 + 0.3 * t, 0.95 - 0.25 * t, 1))
    c.circle(P * 0.72, P * 0.3, P * 0.12, (1.0, 0.95, 0.6, 1))
    c.poly([(0, P * 0.8), (P * 0.3, P * 0.38), (P * 0.55, P * 0.8)], (0.35, 0.4, 0.55, 1))
    c.poly([(P * 0.3, P * 0.8), (P * 0.62, P * 0.45), (P, P * 0.8)], (0.28, 0.33, 0.48, 1))
    c.poly([(P * 0.24, P * 0.46), (P * 0.3, P * 0.38), (P * 0.36, P * 0.46)], (1, 1, 1, 1))
    c.rect(0, P * 0.8, P, P, (0.2, 0.55, 0.3, 1))
    c.rect(0, P * 0.88, P, P, (0.1, 0.4, 0.6, 1))


def _poster_coffee(c):
    c.rect(0, 0, P, P, (0.36, 0.2, 0.12, 1))
    c.circle(P * 0.5, P * 0.5, P * 0.4, (0.5, 0.3, 0.18, 1))
    c.poly([(P * 0.28, P * 0.35), (P * 0.72, P * 0.35), (P * 0.66, P * 0.78), (P * 0.34, P * 0.78)],
           (0.97, 0.95, 0.9, 1))
    c.ring(P * 0.74, P * 0.52, P * 0.06, P * 0.11, (0.97, 0.95, 0.9, 1))
    c.ellipse(P * 0.5, P * 0.36, P * 0.22, P * 0.04, (0.55, 0.32, 0.15, 1))
    c.rect(P * 0.3, P * 0.52, P * 0.7, P * 0.6, (0.85, 0.3, 0.2, 1))
    for k in range(3):
        x = P * (0.4 + 0.1 * k)
        c.line(x, P * 0.12, x + P * 0.03, P * 0.26, P * 0.025, (0.9, 0.85, 0.8, 0.8))
    c.rect(P * 0.2, P * 0.8, P * 0.8, P * 0.83, (0.97, 0.95, 0.9, 1))


def _poster_phone(c):
    c.rect(0, 0, P, P, (0.16, 0.18, 0.32, 1))
    for k in range(6):
        c.circle(P * (0.1 + 0.17 * k), P * (0.15 + 0.12 * (k % 3)), P * 0.05, (0.3, 0.35, 0.6, 1))
    c.round_rect(P * 0.32, P * 0.12, P * 0.68, P * 0.88, P * 0.05, (0.08, 0.08, 0.1, 1))
    c.round_rect(P * 0.35, P * 0.18, P * 0.65, P * 0.8, P * 0.02, (0.2, 0.75, 0.95, 1))
    for k in range(3):
        for j in range(4):
            c.round_rect(P * (0.38 + 0.085 * k), P * (0.24 + 0.13 * j), P * (0.44 + 0.085 * k),
                         P * (0.3 + 0.13 * j), P * 0.01, (1, 1, 1, 0.85))
    c.circle(P * 0.5, P * 0.84, P * 0.02, (0.4, 0.4, 0.45, 1))


def _poster_parking(c):
    c.rect(0, 0, P, P, (0.95, 0.95, 0.95, 1))
    c.round_rect(P * 0.2, P * 0.1, P * 0.8, P * 0.7, P * 0.08, (0.1, 0.35, 0.8, 1))
    w = (1, 1, 1, 1)
    c.rect(P * 0.36, P * 0.2, P * 0.45, P * 0.6, w)
    c.ring(P * 0.47, P * 0.33, P * 0.055, P * 0.14, w)
    c.rect(P * 0.3, P * 0.22, P * 0.45, P * 0.45, (0.1, 0.35, 0.8, 1))
    c.rect(P * 0.36, P * 0.2, P * 0.45, P * 0.6, w)
    c.rect(P * 0.36, P * 0.19, P * 0.48, P * 0.28, w)
    c.rect(P * 0.36, P * 0.38, P * 0.48, P * 0.47, w)
    c.rect(P * 0.1, P * 0.78, P * 0.9, P * 0.88, (0.2, 0.2, 0.22, 1))
    for k in range(5):
        c.rect(P * (0.14 + 0.16 * k), P * 0.81, P * (0.22 + 0.16 * k), P * 0.85, (1, 0.85, 0.1, 1))


def _poster_car(c):
    c.rect(0, 0, P, P, (0.9, 0.25, 0.2, 1))
    c.circle(P * 0.5, P * 0.45, P * 0.36, (0.98, 0.45, 0.3, 1))
    body = (1, 1, 1, 1)
    c.round_rect(P * 0.12, P * 0.5, P * 0.88, P * 0.66, P * 0.05, body)
    c.poly([(P * 0.3, P * 0.52), (P * 0.38, P * 0.36), (P * 0.64, P * 0.36), (P * 0.74, P * 0.52)], body)
    c.poly([(P * 0.36, P * 0.5), (P * 0.41, P * 0.4), (P * 0.5, P * 0.4), (P * 0.5, P * 0.5)],
           (0.3, 0.45, 0.6, 1))
    c.poly([(P * 0.53, P * 0.5), (P * 0.53, P * 0.4), (P * 0.62, P * 0.4), (P * 0.69, P * 0.5)],
           (0.3, 0.45, 0.6, 1))
    for x in (0.3, 0.7):
        c.circle(P * x, P * 0.66, P * 0.075, (0.12, 0.12, 0.14, 1))
        c.circle(P * x, P * 0.66, P * 0.035, (0.8, 0.8, 0.82, 1))
    for k in range(3):
        c.rect(P * 0.02, P * (0.52 + 0.04 * k), P * (0.09 - 0.02 * k), P * (0.54 + 0.04 * k), body)
    c.rect(0, P * 0.8, P, P * 0.82, body)


POSTERS = [_poster_burger, _poster_travel, _poster_coffee, _poster_phone, _poster_parking, _poster_car]


def _billboard_sheet(path):
    sheet = Canvas(P * 2, P * 3, (0, 0, 0, 1), samples=1)
    for k, draw in enumerate(POSTERS):
        pic = Canvas(P, P, (1, 1, 1, 1), samples=2)
        draw(pic)
        sheet.blit(pic, (k % 2) * P, (k // 2) * P)
    sheet.save(path)


def write_all(root):
    d = os.path.join(root, 'Textures')
    os.makedirs(d, exist_ok=True)
    _palette(os.path.join(d, 'Cars_Palette.png'), [_NORMAL[k] for k in range(PALETTE_CELLS)])
    _palette(os.path.join(d, 'Cars_Palette_Break.png'), [_BRAKE[k] for k in range(PALETTE_CELLS)])
    _asphalt(os.path.join(d, 'Asphalt.png'))
    _grass(os.path.join(d, 'Grass.png'))
    _billboard_sheet(os.path.join(d, 'Billboard_Sheet.png'))
    return ['Textures/Cars_Palette', 'Textures/Cars_Palette_Break', 'Textures/Asphalt', 'Textures/Grass',
            'Textures/Billboard_Sheet']
