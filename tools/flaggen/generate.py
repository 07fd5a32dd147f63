"""Flag sprites for every nation code of the balance tables, plus "none".

Source: the public-domain ISO country flags of Debian's iso-flags-png-320x240 package (see
README.md). Each 320 x 240 picture is reduced 2 x 2 to 160 x 120 (premultiplied box filter), its
corners rounded and a thin dark edge laid on so that white flags stay visible on light panels.
"none" (no nation known) is drawn here: a grey field with a globe.

    python3 tools/flaggen/generate.py [--source DIR]   # writes assets/Sprites/flag/*.png
"""
import argparse
import math
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.dont_write_bytecode = True  # leave no cache beside the PNG writer
sys.path.insert(0, os.path.join(ROOT, 'tools', 'modelgen'))
from png import write_png  # noqa: E402

DEFAULT_SOURCE = '/usr/share/iso-flags-png-320x240'
OUT = os.path.join(ROOT, 'assets', 'Sprites', 'flag')
W, H = 160, 120
RADIUS = 10.0
EDGE = (0.12, 0.14, 0.2, 0.55)


def read_png(path):
    """8-bit RGBA or RGB PNG, not interlaced -> (w, h, bytearray rgba)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG')
    pos, idat, w = 8, bytearray(), 0
    while pos < len(data):
        n, tag = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b'IHDR':
            w, h, depth, ctype, _, _, inter = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype not in (2, 6) or inter:
                raise ValueError(path + ': unsupported PNG kind')
        elif tag == b'IDAT':
            idat += body
        elif tag == b'IEND':
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(bytes(idat))
    stride = w * bpp
    out = bytearray(w * h * 4)
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(w):
            o = (y * w + x) * 4
            out[o:o + 3] = line[x * bpp:x * bpp + 3]
            out[o + 3] = line[x * bpp + 3] if bpp == 4 else 255
    return w, h, out


def reduce(w, h, px):
    """Premultiplied box filter to W x H (the source is an exact multiple)."""
    fx, fy = w // W, h // H
    if fx * W != w or fy * H != h:
        raise ValueError('source size %dx%d is not a multiple of %dx%d' % (w, h, W, H))
    n = fx * fy
    res = []
    for y in range(H):
        for x in range(W):
            r = g = b = a = 0
            for yy in range(y * fy, y * fy + fy):
                o = (yy * w + x * fx) * 4
                for xx in range(fx):
                    al = px[o + 3]
                    r += px[o] * al
                    g += px[o + 1] * al
                    b += px[o + 2] * al
                    a += al
                    o += 4
            if a:
                res.append((r / a / 255, g / a / 255, b / a / 255, a / n / 255))
            else:
                res.append((0.0, 0.0, 0.0, 0.0))
    return res


def corner_cover(x, y):
    """Coverage of pixel (x, y) by the rounded rectangle, and by its edge band (1.5 px)."""
    s, inside, edge = 4, 0, 0
    for j in range(s):
        for i in range(s):
            px, py = x + (i + 0.5) / s, y + (j + 0.5) / s
            cx = min(max(px, RADIUS), W - RADIUS)
            cy = min(max(py, RADIUS), H - RADIUS)
            d = math.hypot(px - cx, py - cy)
            inner = RADIUS - d if (px != cx or py != cy) else min(px, py, W - px, H - py)
            if inner >= 0:
                inside += 1
                if inner < 1.5:
                    edge += 1
    return inside / (s * s), edge / (s * s)


MASK = [[corner_cover(x, y) for x in range(W)] for y in range(H)]


def finish(pixels):
    out = bytearray(W * H * 4)
    for y in range(H):
        for x in range(W):
            r, g, b, a = pixels[y * W + x]
            cov, edge = MASK[y][x]
            if edge:
                k = EDGE[3] * edge / max(cov, 1e-6)
                r, g, b = (r * (1 - k) + EDGE[0] * k, g * (1 - k) + EDGE[1] * k, b * (1 - k) + EDGE[2] * k)
            a *= cov
            o = (y * W + x) * 4
            out[o:o + 4] = bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))
    return out


def draw_none():
    """A grey field with a globe: the flag of an unknown nation."""
    field, line = (0.80, 0.82, 0.86), (0.42, 0.46, 0.54)
    cx, cy, rad, width = W / 2, H / 2, 38.0, 3.2
    res = []
    s = 4
    for y in range(H):
        for x in range(W):
            hit = 0
            for j in range(s):
                for i in range(s):
                    px, py = x + (i + 0.5) / s - cx, y + (j + 0.5) / s - cy
                    d = math.hypot(px, py)
                    on = abs(d - rad) < width / 2
                    if d < rad:
                        on = on or abs(py) < width / 2 or abs(px) < width / 2
                        # two meridians: ellipses of half the width
                        e = math.hypot(px / 0.5, py)
                        on = on or abs(e - rad) < width
                        on = on or abs(abs(py) - rad * 0.5) < width / 2
                    hit += on
            k = hit / (s * s)
            res.append(tuple(field[c] * (1 - k) + line[c] * k for c in range(3)) + (1.0,))
    return res


def nation_codes():
    """Every code of the two nation tables of MetaInfo, in table order, without repeats."""
    text = open(os.path.join(ROOT, 'game', 'data', 'MetaInfo.cpp'), encoding='utf-8').read()
    codes = []
    for table in ('multiRotateNation', 'multiFakeNation'):
        m = re.search(r'MetaInfo::%s\{(.*?)\};' % table, text, re.S)
        if not m:
            raise SystemExit('MetaInfo.cpp: no table ' + table)
        for c in re.findall(r'"([a-z]{2})"', m.group(1)):
            if c not in codes:
                codes.append(c)
    return codes


def write_sheet(codes):
    """A test overlay template that shows every flag with its code, to look at in a screenshot:
    tests/data/flags/UI/FlagSheet.json (spawn it with the console's `spawn UI/FlagSheet`)."""
    import json
    cols, cw, ch = 25, 50, 70
    cells = []
    for i, c in enumerate(codes + ['none']):
        x = -cols * cw / 2 + cw / 2 + (i % cols) * cw
        y = 320 - (i // cols) * ch
        cells.append({'name': 'flag_' + c, 'layer': 'UI', 'components': [
            {'class': 'RectTransform', 'fields': {'anchoredPosition': [x, y], 'sizeDelta': [44, 33]}},
            {'class': 'Image', 'fields': {'sprite': 'Sprites/flag/' + c, 'raycastTarget': False}}], 'children': [
            {'name': 'lblCode', 'layer': 'UI', 'components': [
                {'class': 'RectTransform', 'fields': {'anchoredPosition': [0, -26], 'sizeDelta': [50, 20]}},
                {'class': 'Label', 'fields': {'text': c, 'fontSize': 12, 'alignment': 4, 'raycastTarget': False,
                                              'color': [1, 1, 1, 1]}}]}]})
    sheet = {'name': 'FlagSheet', 'layer': 'UI', 'components': [
        {'class': 'Canvas', 'fields': {'referenceResolution': [1280, 720], 'sortingOrder': 20}}], 'children': [
        {'name': 'imgBack', 'layer': 'UI', 'components': [
            {'class': 'RectTransform', 'fields': {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'sizeDelta': [0, 0]}},
            {'class': 'Image', 'fields': {'color': [0.12, 0.15, 0.24, 1], 'raycastTarget': False}}]}] + cells}
    path = os.path.join(ROOT, 'tests', 'data', 'flags', 'UI', 'FlagSheet.json')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(sheet, f, indent=1)
        f.write('\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--source', default=DEFAULT_SOURCE)
    args = ap.parse_args()
    codes = nation_codes()
    missing = [c for c in codes if not os.path.exists(os.path.join(args.source, c + '.png'))]
    if missing:
        raise SystemExit('no source flag for: ' + ' '.join(missing))
    os.makedirs(OUT, exist_ok=True)
    for c in codes:
        w, h, px = read_png(os.path.join(args.source, c + '.png'))
        write_png(os.path.join(OUT, c + '.png'), W, H, finish(reduce(w, h, px)))
    write_png(os.path.join(OUT, 'none.png'), W, H, finish(draw_none()))
    write_sheet(codes)
    print('%d flags and none -> %s' % (len(codes), os.path.relpath(OUT, ROOT)))


if __name__ == '__main__':
    main()
