#!/usr/bin/env python3
"""Draws the common UI sprite kit (nine-slice panels, buttons, cells, tabs, bars, toggles and the
icon set) and writes it to assets/Sprites/Common/. Deterministic; standard library only.

    python3 tools/uikitgen/generate.py

Sprites are drawn at two pixels per UI unit. Every nine-slice piece is checked after drawing: its
stretchable centre columns and rows must be plain, or the run fails, so the border table stays true.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no cache beside the painter
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))

from draw import (Picture, capsule, circle, clamp, intersect, letter, mix, ring, rounded_rect,  # noqa: E402
                  smoothstep, subtract, union)

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
SPRITES = 'Sprites/Common/'

# -- palette -----------------------------------------------------------------------------------

WHITE = (1.0, 1.0, 1.0)
OUTLINE = (0.11, 0.13, 0.25)
SHADOW = (0.04, 0.06, 0.14, 0.32)
CREAM = (1.0, 0.97, 0.89)
NAVY = (0.09, 0.13, 0.27)
GREEN = (0.37, 0.80, 0.20)
BLUE = (0.19, 0.58, 0.98)
ORANGE = (1.0, 0.60, 0.10)
RED = (0.95, 0.27, 0.25)
GREY = (0.66, 0.68, 0.72)
GOLD = (1.0, 0.78, 0.16)
SKY = (0.62, 0.86, 1.0)
PURPLE = (0.62, 0.40, 0.96)


def rgba(c, a=1.0):
    return (c[0], c[1], c[2], a)


def darker(c, t):
    return mix(c[:3], OUTLINE, t)


def lighter(c, t):
    return mix(c[:3], WHITE, t)


# -- shape helpers not in the painter ---------------------------------------------------------

def shift(d, dx, dy):
    return lambda x, y: d(x - dx, y - dy)


def grow(d, k):
    return lambda x, y: d(x, y) - k


def outline_band(d, width):
    """The band of `width` just inside the edge of `d`."""
    return lambda x, y: abs(d(x, y) + width / 2) - width / 2


def upper_rim(d, k):
    """The part of `d` within k pixels of its upper edge (a crescent on round shapes)."""
    return intersect(d, lambda x, y: -d(x, y - k))


def lower_rim(d, k):
    return intersect(d, lambda x, y: -d(x, y + k))


def box(x0, y0, x1, y1, r):
    """A rounded rectangle by its edges."""
    return rounded_rect((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, r)


def polygon(pts):
    """Exact distance to a closed polygon (any winding), negative inside."""
    n = len(pts)

    def d(x, y):
        best = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = pts[i]
            ex, ey = pts[j][0] - vix, pts[j][1] - viy
            wx, wy = x - vix, y - viy
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            bx, by = wx - ex * t, wy - ey * t
            best = min(best, bx * bx + by * by)
            c0, c1, c2 = y >= viy, y < pts[j][1], ex * wy > ey * wx
            if (c0 and c1 and c2) or not (c0 or c1 or c2):
                s = -s
            j = i
        return s * math.sqrt(best)
    return d


def star_points(cx, cy, r_out, r_in, n=5, turn=0.0):
    pts = []
    for k in range(2 * n):
        a = math.pi * k / n + turn - math.pi / 2
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r_out, r_in, round_by):
    """A five-pointed star, point up, its corners rounded by `round_by` (outer size kept)."""
    k = round_by
    return grow(polygon(star_points(cx, cy, r_out - k * 1.9, r_in - k * 0.5)), k)


def heart(cx, top, size):
    """A heart `size` wide, its lobes' top at y = top (y down)."""
    s = size / 1.2  # the unit heart below is about 1.2 wide and 1.1 high
    by = top + 1.1 * s  # its bottom point

    def d(x, y):
        px, py = abs(x - cx) / s, (by - y) / s
        if px + py > 1.0:
            return (math.hypot(px - 0.25, py - 0.75) - math.sqrt(2) / 4) * s
        a = (px) ** 2 + (py - 1.0) ** 2
        m = 0.5 * max(px + py, 0.0)
        b = (px - m) ** 2 + (py - m) ** 2
        return math.sqrt(min(a, b)) * (1 if px > py else -1) * s
    return d


def gear(cx, cy, r_body, r_tip, teeth, tooth_w, hole):
    sector = 2 * math.pi / teeth
    tooth = rounded_rect(0, 0, (r_tip - r_body) * 2, tooth_w, 3)

    def d(x, y):
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy)
        a = (math.atan2(dy, dx) + sector / 2) % sector - sector / 2
        t = tooth(r * math.cos(a) - r_body, r * math.sin(a))
        body = r - r_body
        return max(min(body, t), hole - r)
    return d


# -- shading -----------------------------------------------------------------------------------

def face_colour(base, top, bottom, top_band=10.0, bottom_band=8.0, lift=0.22, drop=0.14, alpha=1.0):
    """Lighter just under `top`, darker just above `bottom`, plain in between, so a stretched
    centre stays plain. y is in pixels, down."""
    light = lighter(base, lift)
    dark = darker(base, drop)

    def f(x, y, d):
        c = mix(light, base, smoothstep(top, top + top_band, y))
        c = mix(c, dark, smoothstep(bottom - bottom_band, bottom, y))
        return rgba(c, alpha)
    return f


def solid(shape, pic, base, top, bottom, lip=4.0, outline=3.0, outline_col=OUTLINE, lip_col=None):
    """Paints one object of the icon style: drop shadow, dark outline, a darker lower edge for depth
    and the face with its light top; `top` and `bottom` bound the face in y. Highlights are the
    caller's, as they follow each shape."""
    outer = grow(shape, outline)
    pic.paint(shift(outer, 0, 3), SHADOW, soft=4)
    pic.paint(outer, rgba(outline_col))
    pic.paint(shape, rgba(lip_col if lip_col else darker(base, 0.32)))
    band = (bottom - top) * 0.35
    pic.paint(intersect(shape, shift(shape, 0, -lip)), face_colour(base, top, bottom - lip, band, band))


# -- output ------------------------------------------------------------------------------------

def path_of(name):
    return os.path.join(ASSETS, *(SPRITES + name).split('/')) + '.png'


def body_margins(pic):
    """Pixels between each edge and the solid body (alpha of one half or more): left, bottom, right,
    top. What lies there is shadow, glow or nothing."""
    xs = [i % pic.w for i, p in enumerate(pic.px) if p[3] >= 0.5]
    ys = [i // pic.w for i, p in enumerate(pic.px) if p[3] >= 0.5]
    if not xs:
        return (0, 0, 0, 0)
    return (min(xs), pic.h - 1 - max(ys), pic.w - 1 - max(xs), min(ys))


def save(pic, name, made):
    full = path_of(name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    pic.write(full)
    made.append((name, pic.w, pic.h, body_margins(pic)))


def quantised(pic, x, y):
    return tuple(int(round(clamp(v) * 255)) for v in pic.px[y * pic.w + x])


def slice_faults(pic, border):
    """Where a nine-slice picture is not plain across its stretched centre; empty when it is.
    border is (left, bottom, right, top) in pixels, bottom counted up from the last row."""
    left, bottom, right, top = border
    faults = []
    if left + right >= pic.w or top + bottom >= pic.h:
        return ['borders leave no centre']
    for y in range(pic.h):
        first = quantised(pic, left, y)
        if any(quantised(pic, x, y) != first for x in range(left + 1, pic.w - right)):
            faults.append('row %d varies across the centre columns' % y)
    for x in range(pic.w):
        first = quantised(pic, x, top)
        if any(quantised(pic, x, y) != first for y in range(top + 1, pic.h - bottom)):
            faults.append('column %d varies across the centre rows' % x)
    return faults


# -- nine-slice pieces -------------------------------------------------------------------------

SLICED = {}  # name -> (left, bottom, right, top) in pixels


def sliced(pic, name, border, made):
    faults = slice_faults(pic, border)
    if faults:
        raise SystemExit('uikitgen: %s: %s' % (name, '; '.join(faults[:3])))
    SLICED[name] = border
    save(pic, name, made)


def plate(w, h, edges, radius, base, outline=2.0, lip=8.0, outline_col=None, lip_col=None, gloss=0.3,
          shadow=True, glow=None, top_band=10.0):
    """A raised rounded plate: soft shadow, outline, a darker lip under the face, the face with a
    light top bevel and a gloss band. `edges` are the outline's insets (left, top, right, bottom).
    Returns the picture and the smallest border that keeps every curve and band unstretched."""
    l, t, r, b = edges
    pic = Picture(w, h)
    outer = box(l, t, w - r, h - b, radius)
    if glow:
        pic.paint(grow(outer, 2), glow, soft=10)
    elif shadow:
        pic.paint(shift(grow(outer, 1), 0, 4), SHADOW, soft=6)
    ocol = outline_col if outline_col else darker(base, 0.62)
    pic.paint(outer, rgba(ocol))
    inner_r = radius - outline
    fx0, fy0, fx1 = l + outline, t + outline, w - r - outline
    fy1 = h - b - outline - lip
    body = box(fx0, fy0, fx1, h - b - outline, inner_r)
    pic.paint(body, rgba(lip_col if lip_col else darker(base, 0.3)))
    face = box(fx0, fy0, fx1, fy1, inner_r)
    pic.paint(face, face_colour(base, fy0, fy1, top_band=top_band, bottom_band=6, lift=0.3, drop=0.1))
    # The bevel: a bright line along the top of the face.
    pic.paint(upper_rim(face, 2.5), (1, 1, 1, 0.55))
    gy1 = fy0 + 3
    if gloss > 0:
        gh = min(14.0, inner_r * 0.9)
        gy1 = fy0 + 3 + gh
        pic.paint(box(fx0 + 5, fy0 + 3, fx1 - 5, gy1, gh / 2), (1, 1, 1, gloss))
    side = int(math.ceil(max(l, r) + radius + 2))
    # A shadow sits 4 px low, so its upper corners reach further down than the plate's.
    top = int(math.ceil(max(t + radius + (5 if shadow and not glow else 0), gy1, fy0 + top_band) + 2))
    bottom = int(math.ceil(b + outline + lip + inner_r + 2))
    return pic, (side, bottom, side, top)


def panel(made):
    pic, border = plate(128, 128, (6, 4, 6, 12), 34, CREAM, outline=3, lip=8,
                        outline_col=(0.55, 0.45, 0.36), lip_col=(0.87, 0.79, 0.66), gloss=0.0, top_band=14)
    sliced(pic, 'panel', border, made)


def panel_dark(made):
    w = h = 64
    pic = Picture(w, h)
    body = box(1, 1, w - 1, h - 1, 16)
    pic.paint(body, rgba(NAVY, 0.78))
    top_light = upper_rim(grow(body, -2), 3)
    pic.paint(top_light, (0.55, 0.68, 1.0, 0.35))
    pic.paint(outline_band(body, 2), (0.42, 0.55, 0.9, 0.75))
    sliced(pic, 'panel_dark', (20, 20, 20, 20), made)


def button(made, name, base, gloss=0.3):
    pic, border = plate(96, 96, (4, 2, 4, 8), 26, base, outline=2.5, lip=8, gloss=gloss)
    sliced(pic, name, border, made)


def cells(made):
    plain, border = plate(96, 96, (8, 6, 8, 10), 20, (0.93, 0.97, 1.0), outline=2.5, lip=7,
                          outline_col=(0.28, 0.42, 0.7), lip_col=(0.6, 0.7, 0.86), gloss=0.0, top_band=12)
    lit, border2 = plate(96, 96, (8, 6, 8, 10), 20, (1.0, 0.98, 0.86), outline=4, lip=7,
                         outline_col=(1.0, 0.55, 0.05), lip_col=(0.95, 0.72, 0.35), gloss=0.0,
                         glow=(1.0, 0.85, 0.2, 0.85), top_band=12)
    # Both looks share one border so a cell can swap between them in place.
    border = tuple(max(a, b) for a, b in zip(border, border2))
    sliced(plain, 'cell', border, made)
    sliced(lit, 'cell_selected', border, made)


def tab(made, name, base, raised):
    """A tab: rounded top corners, open at the bottom where it meets the panel."""
    w, h = 96, 64
    t = 2 if raised else 9
    r = 20
    pic = Picture(w, h)
    ocol = darker(base, 0.62) if not raised else (0.55, 0.45, 0.36)
    outer = box(3, t, w - 3, h + 40, r)
    pic.paint(outer, rgba(ocol))
    face = box(5.5, t + 2.5, w - 5.5, h + 40, r - 2.5)
    pic.paint(face, face_colour(base, t + 2.5, h + 40, top_band=12, lift=0.3))
    pic.paint(upper_rim(face, 2.5), (1, 1, 1, 0.55))
    if raised:
        pic.paint(box(10, t + 5, w - 10, t + 15, 5), (1, 1, 1, 0.3))
    # Both looks share the border of the lower one so a tab can swap between them in place.
    side = 3 + r + 2
    sliced(pic, name, (side, 4, side, 9 + r + 2), made)


def window(made):
    w = h = 64
    pic = Picture(w, h)
    outer = box(1, 1, w - 1, h - 1, 14)
    pic.paint(outer, rgba((0.58, 0.5, 0.42)))
    inner = box(3, 3, w - 3, h - 3, 12)
    # Sunk in: a shade under the top edge, a light line along the bottom.
    fill = (1.0, 0.99, 0.96)
    shade = (0.82, 0.77, 0.7)
    pic.paint(inner, lambda x, y, d: rgba(mix(shade, fill, smoothstep(3, 12, y))))
    pic.paint(lower_rim(inner, 2), (1, 1, 1, 0.9))
    sliced(pic, 'window', (18, 18, 18, 18), made)


def bars(made):
    w, h = 64, 48
    pic = Picture(w, h)
    outer = box(1, 1, w - 1, h - 1, 18)
    pic.paint(outer, rgba(OUTLINE))
    trough = box(3, 3, w - 3, h - 3, 16)
    pic.paint(trough, lambda x, y, d: rgba(mix((0.07, 0.09, 0.18), (0.2, 0.26, 0.42), smoothstep(4, 14, y))))
    pic.paint(lower_rim(trough, 2), (0.45, 0.55, 0.8, 0.6))
    sliced(pic, 'bar_back', (22, 21, 22, 21), made)

    # The fill sits in the trough when given the same rect as bar_back.
    pic = Picture(w, h)
    outer = box(5, 5, w - 5, h - 5, 14)
    pic.paint(outer, rgba(darker(GOLD, 0.55)))
    pic.paint(box(6.5, 6.5, w - 6.5, h - 6.5, 12.5), rgba(darker(GOLD, 0.25)))
    face = box(6.5, 6.5, w - 6.5, h - 10.5, 12.5)
    pic.paint(face, face_colour(GOLD, 6.5, h - 10.5, top_band=6, bottom_band=4, lift=0.35, drop=0.05))
    pic.paint(box(12, 10, w - 12, 17, 3.5), (1, 1, 1, 0.45))
    sliced(pic, 'bar_fill', (24, 24, 24, 20), made)


# -- toggles -----------------------------------------------------------------------------------

def toggle(made, name, on):
    w, h = 120, 68
    pic = Picture(w, h)
    cy = 32
    track = box(6, cy - 24, w - 6, cy + 24, 24)
    pic.paint(shift(grow(track, 2), 0, 3), SHADOW, soft=5)
    base = GREEN if on else (0.62, 0.66, 0.74)
    pic.paint(grow(track, 2.5), rgba(darker(base, 0.62)))
    # The track is sunk: dark under its top edge.
    pic.paint(track, lambda x, y, d: rgba(mix(darker(base, 0.3), base, smoothstep(cy - 24, cy - 12, y))))
    pic.paint(lower_rim(track, 2), (1, 1, 1, 0.35))
    # The state mark on the uncovered side: I for on, O for off.
    if on:
        pic.paint(capsule(36, cy - 9, 36, cy + 9, 3.2), (1, 1, 1, 0.95))
    else:
        pic.paint(ring(w - 36, cy, 6.5, 12), (0.36, 0.39, 0.48, 0.9))
    kx = w - 6 - 24 if on else 6 + 24
    knob = circle(kx, cy, 21)
    solid(knob, pic, (0.97, 0.98, 1.0), cy - 21, cy + 21, lip=4, outline=2.5,
          lip_col=(0.72, 0.76, 0.85), outline_col=darker(base, 0.62))
    pic.paint(intersect(grow(knob, -5), circle(kx, cy - 14, 16)), (1, 1, 1, 0.7))
    save(pic, name, made)


def checkbox(made):
    n = 64
    pic = Picture(n, n)
    outer = box(5, 4, n - 5, n - 8, 13)
    pic.paint(shift(grow(outer, 1), 0, 3), SHADOW, soft=5)
    pic.paint(outer, rgba(OUTLINE))
    inner = box(8, 7, n - 8, n - 11, 10)
    pic.paint(inner, lambda x, y, d: rgba(mix((0.75, 0.79, 0.88), (1.0, 1.0, 1.0), smoothstep(7, 18, y))))
    pic.paint(lower_rim(inner, 2), (0.8, 0.85, 0.95, 1))
    save(pic, 'checkbox', made)

    # The tick sits over the box in the same frame.
    pic = Picture(n, n)
    pts = [(15, 31), (27, 43), (52, 12)]
    tick = union(capsule(*pts[0], *pts[1], 5.5), capsule(*pts[1], *pts[2], 5.5))
    solid(tick, pic, GREEN, 6, 50, lip=3, outline=3)
    pic.paint(union(capsule(16, 30.5, 27, 41, 1.6), capsule(28, 40.5, 50, 13.5, 1.6)), (1, 1, 1, 0.45))
    save(pic, 'checkmark', made)


# -- icons (96 x 96 px, 48 units) ---------------------------------------------------------------

ICON = 96


def icon_coin(made):
    pic = Picture(ICON, ICON)
    c, r = 48, 38
    coin = circle(c, c, r)
    solid(coin, pic, GOLD, c - r, c + r, lip=6)
    pic.paint(ring(c, c - 3, r - 11, r - 8), rgba(darker(GOLD, 0.28)))
    pic.paint(ring(c, c - 2, r - 8, r - 6.5), rgba(lighter(GOLD, 0.5)))
    emblem = star(c, c - 3, 17, 8, 2)
    pic.paint(shift(emblem, 0, 2.5), rgba(darker(GOLD, 0.45)))
    pic.paint(emblem, rgba(lighter(GOLD, 0.5)))
    # A curved gloss over the upper left.
    shine = intersect(circle(c, c, r - 5), subtract(circle(c, c, r - 5), circle(c + 5, c + 7, r - 3)))
    pic.paint(shine, (1, 1, 1, 0.65))
    save(pic, 'icon_coin', made)


STAR = dict(cx=48, cy=52, r_out=43, r_in=21, round_by=5)


def icon_star(made):
    pic = Picture(ICON, ICON)
    s = star(**STAR)
    top, bottom = STAR['cy'] - STAR['r_out'], STAR['cy'] + STAR['r_out'] * 0.81
    solid(s, pic, GOLD, top, bottom, lip=5)
    # A lighter inner facet and a gloss stripe on the top half.
    pic.paint(intersect(star(STAR['cx'], STAR['cy'] - 2, 24, 11, 3), grow(s, 8)), rgba(lighter(GOLD, 0.3)))
    pic.paint(intersect(grow(s, -5), lambda x, y: y - (STAR['cy'] - 6)), (1, 1, 1, 0.35))
    save(pic, 'icon_star', made)


def icon_star_empty(made):
    pic = Picture(ICON, ICON)
    s = star(**STAR)
    top, bottom = STAR['cy'] - STAR['r_out'], STAR['cy'] + STAR['r_out'] * 0.81
    slot = (0.34, 0.38, 0.5)
    pic.paint(shift(grow(s, 3), 0, 3), SHADOW, soft=4)
    pic.paint(grow(s, 3), rgba(OUTLINE))
    # An empty star is a hollow: shaded under its top edge, lit along the bottom.
    pic.paint(s, lambda x, y, d: rgba(mix(darker(slot, 0.35), slot, smoothstep(top, top + 30, y))))
    pic.paint(lower_rim(s, 3), (0.62, 0.67, 0.8, 1))
    save(pic, 'icon_star_empty', made)


def icon_lock(made):
    pic = Picture(ICON, ICON)
    cx, sy = 48, 33  # sy: the shackle's centre
    shackle = intersect(ring(cx, sy, 13, 22), lambda x, y: y - (sy + 2))
    legs = union(box(cx - 22, sy - 2, cx - 13, sy + 20, 0), box(cx + 13, sy - 2, cx + 22, sy + 20, 0))
    shackle = union(shackle, legs)
    steel = (0.8, 0.83, 0.9)
    solid(shackle, pic, steel, sy - 22, sy + 20, lip=0, lip_col=steel)
    pic.paint(intersect(ring(cx, sy, 15.5, 18.5), lambda x, y: y - sy), (1, 1, 1, 0.7))
    pic.paint(box(cx - 20, sy, cx - 17, sy + 14, 1.5), (1, 1, 1, 0.6))
    by = sy + 8  # the body's top
    body = box(cx - 30, by, cx + 30, by + 44, 11)
    solid(body, pic, GOLD, by, by + 44, lip=6)
    pic.paint(box(cx - 25, by + 4, cx + 25, by + 12, 4), (1, 1, 1, 0.4))
    ky = by + 18
    hole = union(circle(cx, ky, 6.5), polygon([(cx - 3.5, ky + 2), (cx + 3.5, ky + 2), (cx + 5.5, ky + 15),
                                                (cx - 5.5, ky + 15)]))
    pic.paint(shift(hole, 0, 1.5), rgba(lighter(GOLD, 0.5)))
    pic.paint(hole, rgba(darker(GOLD, 0.75)))
    save(pic, 'icon_lock', made)


def glyph(shape, top, bottom, name, made, extra=None):
    """A white symbol with the dark outline, to sit on a button or straight on a screen."""
    pic = Picture(ICON, ICON)
    solid(shape, pic, (0.98, 0.99, 1.0), top, bottom, lip=4, outline=3.5, lip_col=(0.68, 0.74, 0.86))
    if extra:
        extra(pic)
    save(pic, name, made)


def icon_close(made):
    a, b = 26, 70
    x = union(capsule(a, a - 2, b, b - 2, 9.5), capsule(b, a - 2, a, b - 2, 9.5))
    glyph(x, a - 12, b + 8, 'icon_close', made)


def icon_back(made):
    head = grow(polygon([(16, 48), (48, 18), (48, 78)]), 4)
    shaft = box(40, 38, 82, 58, 6)
    glyph(union(head, shaft), 14, 82, 'icon_back', made)


def icon_play(made):
    tri = grow(polygon([(32, 20), (78, 48), (32, 76)]), 5)
    glyph(tri, 15, 81, 'icon_play', made)


def icon_pause(made):
    bars = union(box(24, 18, 42, 78, 6), box(54, 18, 72, 78, 6))
    glyph(bars, 18, 78, 'icon_pause', made)


def icon_settings(made):
    g = gear(48, 47, 28, 39, 8, 15, 10.5)

    def centre(pic):
        pic.paint(ring(48, 46, 10.5, 13.5), (0.75, 0.8, 0.9, 1))
    glyph(g, 8, 88, 'icon_settings', made, centre)


def icon_heart(made):
    h = heart(48, 14, 80)
    pic = Picture(ICON, ICON)
    solid(h, pic, RED, 14, 86, lip=6)
    shine = intersect(grow(h, -6), subtract(circle(33, 36, 15), circle(38, 41, 15)))
    pic.paint(shine, (1, 1, 1, 0.6))
    pic.paint(circle(22, 44, 3), (1, 1, 1, 0.6))
    save(pic, 'icon_heart', made)


def icon_car(made):
    pic = Picture(ICON, ICON)
    icon_car_pixels(pic)
    save(pic, 'icon_car', made)


def icon_car_pixels(pic):
    red = (0.95, 0.27, 0.22)
    lower = box(8, 44, 88, 68, 10)
    cabin = grow(polygon([(27, 46), (33, 28), (58, 28), (70, 46)]), 4)
    shape = union(lower, cabin)
    wheels = union(circle(28, 68, 12), circle(69, 68, 12))
    # One outline round the whole car.
    pic.paint(shift(grow(union(shape, wheels), 3), 0, 3), SHADOW, soft=4)
    pic.paint(grow(union(shape, wheels), 3), rgba(OUTLINE))
    pic.paint(shape, rgba(darker(red, 0.3)))
    pic.paint(intersect(shape, shift(shape, 0, -5)), face_colour(red, 24, 63, 12, 6, lift=0.3))
    win = (0.55, 0.82, 1.0)
    windows = union(polygon([(34, 44), (38, 31), (46, 31), (46, 44)]),
                    polygon([(50, 44), (50, 31), (56, 31), (65, 44)]))
    pic.paint(grow(windows, 1.5), rgba(darker(red, 0.45)))
    pic.paint(windows, lambda x, y, d: rgba(mix(lighter(win, 0.5), win, smoothstep(31, 42, y))))
    pic.paint(box(12, 47, 84, 50, 1.5), (1, 1, 1, 0.4))
    pic.paint(box(81, 50, 88, 56, 2.5), (1.0, 0.92, 0.45, 1))   # headlight
    pic.paint(box(8, 50, 13, 56, 2), (0.7, 0.08, 0.1, 1))      # tail light
    for wx in (28, 69):
        pic.paint(circle(wx, 68, 11), rgba((0.16, 0.17, 0.22)))
        pic.paint(circle(wx, 68, 5.5), rgba((0.78, 0.8, 0.86)))
        pic.paint(circle(wx, 67, 2.5), rgba(WHITE))


def app_icon(made):
    """The window's icon: a blue parking sign with a white P and the little red car parked under it."""
    n = 128
    pic, _ = plate(n, n, (4, 3, 4, 7), 30, BLUE, outline=3, lip=7, outline_col=OUTLINE, gloss=0.25)
    p = letter('P', 58, 52, 58, 8.5)
    pic.paint(shift(p, 0, 3), (0.05, 0.2, 0.5, 0.45), soft=2)
    pic.paint(p, rgba(WHITE))
    car = Picture(ICON, ICON)
    icon_car_pixels(car)
    # The car at two thirds of its icon size, bottom right.
    k = 0.62
    for y in range(n):
        for x in range(n):
            sx, sy = (x - 62) / k, (y - 66) / k
            if 0 <= sx < ICON - 1 and 0 <= sy < ICON - 1:
                c = car.px[int(sy) * ICON + int(sx)]
                if c[3] <= 0:
                    continue
                d = pic.px[y * n + x]
                a = c[3]
                out_a = a + d[3] * (1 - a)
                for i in range(3):
                    d[i] = (c[i] * a + d[i] * d[3] * (1 - a)) / out_a if out_a > 0 else 0.0
                d[3] = out_a
    save(pic, 'app_icon', made)


def icon_video(made):
    pic = Picture(ICON, ICON)
    body = box(10, 40, 64, 80, 9)
    lens = grow(polygon([(62, 55), (84, 44), (84, 76), (62, 66)]), 2.5)
    reels = union(circle(26, 28, 13), circle(50, 28, 13))
    whole = union(body, lens, reels)
    pic.paint(shift(grow(whole, 3), 0, 3), SHADOW, soft=4)
    pic.paint(grow(whole, 3), rgba(OUTLINE))
    reel = darker(PURPLE, 0.2)
    for rx in (26, 50):
        pic.paint(circle(rx, 28, 13), rgba(reel))
        pic.paint(circle(rx, 28, 12.5), face_colour(reel, 15, 41, 8, 6, lift=0.3))
        pic.paint(circle(rx, 28, 4), rgba(darker(PURPLE, 0.65)))
    pic.paint(grow(lens, 0), rgba(darker(PURPLE, 0.3)))
    pic.paint(intersect(lens, shift(lens, 0, -4)), face_colour(PURPLE, 44, 72, 8, 6, lift=0.15))
    pic.paint(body, rgba(darker(PURPLE, 0.3)))
    pic.paint(intersect(body, shift(body, 0, -5)), face_colour(PURPLE, 40, 75, 10, 6, lift=0.3))
    pic.paint(box(15, 43, 59, 49, 3), (1, 1, 1, 0.35))
    play = grow(polygon([(30, 51), (47, 60), (30, 69)]), 2)
    pic.paint(play, rgba(WHITE))
    save(pic, 'icon_video', made)


def icon_timer(made):
    pic = Picture(ICON, ICON)
    c, cy, r = 48, 54, 33
    rim = BLUE
    crown = union(box(39, 7, 57, 15, 3), box(44, 13, 52, 24, 0))
    side = capsule(c + 21, cy - 25, c + 30, cy - 35, 4.5)
    whole = union(circle(c, cy, r), crown, side)
    pic.paint(shift(grow(whole, 3), 0, 3), SHADOW, soft=4)
    pic.paint(grow(whole, 3), rgba(OUTLINE))
    pic.paint(union(crown, side), face_colour((0.8, 0.83, 0.9), 7, 24, 4, 4, lift=0.3))
    pic.paint(circle(c, cy, r), rgba(darker(rim, 0.3)))
    pic.paint(intersect(circle(c, cy, r), circle(c, cy - 4, r)), face_colour(rim, cy - r, cy + r - 4, 16, 10))
    fr = r - 8
    pic.paint(circle(c, cy - 2, fr), rgba(darker(rim, 0.5)))
    pic.paint(circle(c, cy - 1, fr - 1.5), rgba((0.98, 0.99, 1.0)))
    # The elapsed time as a tinted wedge from twelve round to the hand.
    hand = math.radians(130)

    def wedge(x, y):
        a = math.atan2(x - c, -(y - cy + 1)) % (2 * math.pi)
        return circle(c, cy - 1, fr - 4)(x, y) if a <= hand else 1.0
    pic.paint(wedge, rgba(lighter(SKY, 0.15)), soft=1.5)
    for k in range(4):
        a = k * math.pi / 2
        ux, uy = math.sin(a), -math.cos(a)
        pic.paint(capsule(c + ux * (fr - 5), cy - 1 + uy * (fr - 5), c + ux * (fr - 9), cy - 1 + uy * (fr - 9), 1.8),
                  rgba(OUTLINE))
    hx, hy = c + math.sin(hand) * (fr - 6), cy - 1 - math.cos(hand) * (fr - 6)
    pic.paint(capsule(c, cy - 1, hx, hy, 2.6), rgba(RED))
    pic.paint(circle(c, cy - 1, 4.5), rgba(OUTLINE))
    pic.paint(intersect(circle(c, cy, r - 2), subtract(circle(c - 4, cy - 6, r - 4), circle(c + 2, cy, r - 3))),
              (1, 1, 1, 0.5))
    save(pic, 'icon_timer', made)


# -- run ---------------------------------------------------------------------------------------

def build():
    made = []
    panel(made)
    panel_dark(made)
    button(made, 'button_green', GREEN)
    button(made, 'button_blue', BLUE)
    button(made, 'button_orange', ORANGE)
    button(made, 'button_red', RED)
    button(made, 'button_grey', GREY, gloss=0.12)  # disabled: duller
    cells(made)
    tab(made, 'tab', (0.56, 0.68, 0.86), False)
    tab(made, 'tab_selected', CREAM, True)
    window(made)
    bars(made)
    toggle(made, 'toggle_off', False)
    toggle(made, 'toggle_on', True)
    checkbox(made)
    for f in (icon_coin, icon_star, icon_star_empty, icon_lock, icon_close, icon_back, icon_settings,
              icon_play, icon_pause, icon_car, icon_video, icon_heart, icon_timer, app_icon):
        f(made)
    return made


def main(argv):
    made = build()
    if '--table' in argv:
        print('| Sprite | Pixels | Border (l, b, r, t) px | Body margin (l, b, r, t) px |')
        print('|---|---|---|---|')
        for name, w, h, margin in made:
            b = SLICED.get(name)
            cut = '%d, %d, %d, %d' % b if b else '-'
            print('| `%s` | %d x %d | %s | %d, %d, %d, %d |' % (name, w, h, cut, *margin))
    print('uikitgen: %d sprites, %d nine-slice' % (len(made), len(SLICED)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
