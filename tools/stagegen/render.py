#!/usr/bin/env python3
"""Top-down picture of a map document, as the checker sees it: ground, footprints, bays with their
turning room and entry point, moving obstacles' beats, and the reachable area of the disc.

    python3 tools/stagegen/render.py 25 -o stage25.png
"""
import argparse
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check  # noqa: E402
from templates import Templates  # noqa: E402

COLOURS = {
    'outside': (70, 120, 60), 'ground': (150, 150, 150), 'reach': (170, 175, 185),
    'static': (60, 60, 70), 'car': (40, 90, 200), 'wall': (30, 30, 30), 'bay': (240, 200, 40),
    'cross': (230, 60, 200), 'pickup': (255, 150, 0), 'star': (255, 255, 0), 'arrow': (60, 220, 90),
    'moving': (220, 40, 40), 'start': (250, 250, 250), 'bump': (120, 100, 40), 'sensor': (200, 170, 220),
    'box': (255, 255, 255), 'entry': (255, 0, 0),
}


def write_png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def render(doc, name, tpl, out, scale=8):
    res = check.analyse(doc, name, tpl)
    sc, g = res.scene, res.grid
    cells = sc.cells
    x0 = min(c[0] for c in cells) * 30 - 20
    z0 = min(c[1] for c in cells) * 30 - 20
    x1 = max(c[0] for c in cells) * 30 + 20
    z1 = max(c[1] for c in cells) * 30 + 20
    w, h = int((x1 - x0) * scale), int((z1 - z0) * scale)
    px = bytearray(COLOURS['outside'] * (w * h))

    def put(x, z, col):
        i = int((x - x0) * scale)
        j = h - 1 - int((z - z0) * scale)
        if 0 <= i < w and 0 <= j < h:
            px[(j * w + i) * 3:(j * w + i) * 3 + 3] = bytes(col)

    def fill_rect(rc, col, outline=False):
        bx0, bz0, bx1, bz1 = rc.bbox()
        step = 1.0 / scale
        z = bz0
        while z <= bz1:
            x = bx0
            while x <= bx1:
                if rc.contains(x, z):
                    if not outline or rc.dist_point(x, z) == 0 and not rc.grown(-1.5 / scale).contains(x, z):
                        put(x, z, col)
                x += step
            z += step

    for c in cells:
        fill_rect(check.ground_rect(c), COLOURS['ground'])
    if g is not None and g.dist is not None:
        for idx in range(len(g.dist)):
            if g.dist[idx] >= 0:
                cx, cz = g.centre(idx)
                fill_rect(check.Rect(cx, cz, check.RES / 2, check.RES / 2), COLOURS['reach'])
    for it in sc.items:
        col = COLOURS.get(it.role, (255, 0, 255))
        if it.role == 'static':
            col = COLOURS['car'] if it.template.startswith('Car_') else \
                COLOURS['wall'] if it.template in check.WALLS else COLOURS['static']
        if it.role == 'pickup' and it.template == 'Item_Star':
            col = COLOURS['star']
        for rc in it.rects:
            fill_rect(rc, col, outline=it.role in ('moving', 'sensor'))
    for m in res.facts.get('missions', []):
        for way in m.get('ways', []):
            ex, ez = way['entry']
            fill_rect(check.Rect(ex, ez, 0.5, 0.5), COLOURS['entry'])
    write_png(out, w, h, px)
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('doc')
    ap.add_argument('-o', '--out')
    ap.add_argument('--dir', default=check.MAPDIR)
    ap.add_argument('--scale', type=int, default=6)
    a = ap.parse_args()
    with open(os.path.join(a.dir, a.doc + '.json'), encoding='utf-8') as f:
        doc = json.load(f)
    res = render(doc, a.doc, Templates(check.ASSETS), a.out or a.doc + '.png', a.scale)
    for e in res.errors:
        print(e)


if __name__ == '__main__':
    main()
