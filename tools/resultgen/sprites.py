"""The result screen's and the pause popup's own pictures, in the common kit's style (painter and
shape helpers imported from tools/controlsgen and tools/uikitgen). Written under
assets/Sprites/01_ingame/result/ and assets/Sprites/01_ingame/pause/."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))
sys.path.insert(0, os.path.join(HERE, '..', 'uikitgen'))

from draw import Picture, capsule, circle, intersect, mix, ring, rounded_rect, smoothstep, subtract, union  # noqa
import generate as kit  # noqa: E402  (the common kit's helpers; its build does not run on import)

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
RESULT = 'Sprites/01_ingame/result/'
PAUSE = 'Sprites/01_ingame/pause/'
rgba, darker, lighter, shift, grow, polygon, box, star = (kit.rgba, kit.darker, kit.lighter, kit.shift, kit.grow,
                                                         kit.polygon, kit.box, kit.star)
OUTLINE, SHADOW, WHITE = kit.OUTLINE, kit.SHADOW, kit.WHITE


def save(pic, path, made):
    full = os.path.join(ASSETS, *path.split('/')) + '.png'
    os.makedirs(os.path.dirname(full), exist_ok=True)
    pic.write(full)
    made.append((path, pic.w, pic.h))


# -- stroke letters for the picture titles, in a box `size` high centred on (cx, cy) -------------

def glyph(ch, cx, cy, size, s):
    w, h = size * 0.62, size
    l, r, t, b = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    c = capsule
    if ch == 'W':
        return union(c(l, t, l + w * 0.25, b, s), c(l + w * 0.25, b, cx, t + h * 0.35, s),
                     c(cx, t + h * 0.35, r - w * 0.25, b, s), c(r - w * 0.25, b, r, t, s))
    if ch == 'I':
        return c(cx, t, cx, b, s)
    if ch == 'N':
        return union(c(l, t, l, b, s), c(r, t, r, b, s), c(l, t, r, b, s))
    if ch == 'L':
        return union(c(l, t, l, b, s), c(l, b, r, b, s))
    if ch == 'O':
        return lambda x, y: abs(math.hypot((x - cx) / (w / 2), (y - cy) / (h / 2)) - 1) * min(w, h) / 2 - s
    if ch == 'S':
        from draw import arc
        q = h / 4
        return union(arc(cx, t + q, w / 2, q, 20, 270, s), arc(cx, b - q, w / 2, q, -160, 90, s))
    if ch == 'E':
        return union(c(l, t, l, b, s), c(l, t, r, t, s), c(l, cy, r - w * 0.15, cy, s), c(l, b, r, b, s))
    raise ValueError(ch)


def word_picture(text, base, name, made):
    """A bold outlined word on a transparent ground: the multi result's win and lose pictures."""
    size, s = 88, 11
    adv = {'I': 50}
    width = sum(adv.get(ch, 84) for ch in text) + 40
    pic = Picture(width, 150)
    x, shapes = 20, []
    for ch in text:
        a = adv.get(ch, 84)
        shapes.append(glyph(ch, x + a / 2, 72, size, s))
        x += a
    shape = union(*shapes)
    pic.paint(shift(grow(shape, 6), 0, 5), SHADOW, soft=5)
    pic.paint(grow(shape, 6), rgba(OUTLINE))
    pic.paint(shape, lambda px, py, d: rgba(mix(lighter(base, 0.45), darker(base, 0.15), smoothstep(25, 120, py))))
    pic.paint(intersect(shape, lambda px, py: py - 60), (1, 1, 1, 0.25))
    save(pic, RESULT + name, made)


# -- stars ------------------------------------------------------------------------------------

def big_star(full, made):
    n = 192
    pic = Picture(n, n)
    geo = dict(cx=96, cy=104, r_out=86, r_in=42, round_by=9)
    s = star(**geo)
    top, bottom = geo['cy'] - geo['r_out'], geo['cy'] + geo['r_out'] * 0.81
    if full:
        gold = kit.GOLD
        kit.solid(s, pic, gold, top, bottom, lip=9, outline=6)
        pic.paint(intersect(star(96, 100, 48, 22, 5), grow(s, 14)), rgba(lighter(gold, 0.3)))
        pic.paint(intersect(grow(s, -10), lambda x, y: y - 92), (1, 1, 1, 0.33))
    else:
        slot = (0.34, 0.38, 0.5)
        pic.paint(shift(grow(s, 6), 0, 5), SHADOW, soft=6)
        pic.paint(grow(s, 6), rgba(OUTLINE))
        pic.paint(s, lambda x, y, d: rgba(mix(darker(slot, 0.35), slot, smoothstep(top, top + 60, y))))
        pic.paint(kit.lower_rim(s, 6), (0.62, 0.67, 0.8, 1))
    save(pic, RESULT + ('star_full' if full else 'star_empty'), made)


# -- title ribbons ----------------------------------------------------------------------------

def ribbon(base, name, made):
    """A banner with folded tails, 560 x 120 px (280 x 60 units), the title label sits on it."""
    w, h = 560, 120
    pic = Picture(w, h)
    body = box(70, 14, w - 70, h - 26, 10)
    tail_l = polygon([(8, 34), (96, 34), (96, h - 8), (8, h - 8), (34, (34 + h - 8) / 2)])
    tail_r = polygon([(w - 8, 34), (w - 96, 34), (w - 96, h - 8), (w - 8, h - 8), (w - 34, (34 + h - 8) / 2)])
    tails = union(tail_l, tail_r)
    pic.paint(shift(grow(union(body, tails), 3), 0, 4), SHADOW, soft=5)
    pic.paint(grow(tails, 3), rgba(OUTLINE))
    pic.paint(tails, rgba(darker(base, 0.3)))
    pic.paint(grow(body, 3), rgba(OUTLINE))
    pic.paint(body, kit.face_colour(base, 14, h - 26, 18, 14, lift=0.25, drop=0.2))
    pic.paint(intersect(grow(body, -6), lambda x, y: y - 40), (1, 1, 1, 0.18))
    save(pic, RESULT + name, made)


# -- the reward road --------------------------------------------------------------------------

def road_tile(made):
    """One 64 x 96 unit piece of road (128 x 192 px) that repeats sideways: kerbs, asphalt, a dash."""
    w, h = 128, 192
    pic = Picture(w, h)
    asphalt = (0.30, 0.32, 0.37)
    pic.paint(lambda x, y: -1, lambda x, y, d: rgba(mix(lighter(asphalt, 0.08), asphalt, smoothstep(30, 160, y))))
    # Kerbs: red and white blocks along both edges (one of each per tile, so they repeat cleanly).
    for y0, y1 in ((0, 22), (h - 22, h)):
        pic.paint(box(0, y0, 64, y1, 0), rgba((0.93, 0.27, 0.25)))
        pic.paint(box(64, y0, 128, y1, 0), rgba((0.97, 0.97, 0.95)))
    pic.paint(box(0, 22, 128, 26, 0), (0, 0, 0, 0.25))
    pic.paint(box(0, h - 26, 128, h - 22, 0), (1, 1, 1, 0.12))
    # The centre dash, half a tile long.
    pic.paint(box(32, h / 2 - 5, 96, h / 2 + 5, 4), rgba((1.0, 0.93, 0.55)))
    save(pic, RESULT + 'road_tile', made)


def result_car(made):
    """The little red car seen from the side, without its wheels (they turn on their own)."""
    w, h = 200, 120
    pic = Picture(w, h)
    red = (0.95, 0.27, 0.22)
    lower = box(10, 52, 190, 92, 16)
    cabin = grow(polygon([(54, 54), (70, 20), (128, 20), (156, 54)]), 6)
    shape = union(lower, cabin)
    arches = union(circle(52, 94, 26), circle(150, 94, 26))
    body = subtract(shape, arches)
    pic.paint(shift(grow(body, 4), 0, 4), SHADOW, soft=5)
    pic.paint(grow(body, 4), rgba(OUTLINE))
    pic.paint(body, rgba(darker(red, 0.3)))
    pic.paint(intersect(body, shift(body, 0, -6)), kit.face_colour(red, 14, 86, 20, 10, lift=0.3))
    win = (0.55, 0.82, 1.0)
    windows = union(polygon([(68, 52), (78, 28), (98, 28), (98, 52)]), polygon([(106, 52), (106, 28), (124, 28), (146, 52)]))
    pic.paint(grow(windows, 2.5), rgba(darker(red, 0.45)))
    pic.paint(windows, lambda x, y, d: rgba(mix(lighter(win, 0.5), win, smoothstep(28, 50, y))))
    pic.paint(box(20, 58, 180, 62, 2), (1, 1, 1, 0.4))
    pic.paint(box(178, 60, 190, 70, 3), rgba((1.0, 0.92, 0.45)))
    pic.paint(box(10, 60, 18, 70, 3), rgba((0.7, 0.08, 0.1)))
    save(pic, RESULT + 'result_car', made)


def result_tire(made):
    """A wheel with five spokes, so that its turning shows."""
    n = 96
    pic = Picture(n, n)
    c = n / 2
    pic.paint(circle(c, c, 44), rgba(OUTLINE))
    pic.paint(circle(c, c, 41), rgba((0.16, 0.17, 0.22)))
    pic.paint(circle(c, c, 24), rgba((0.78, 0.8, 0.86)))
    spokes = union(*[capsule(c, c, c + 21 * math.cos(a), c + 21 * math.sin(a), 3.2)
                     for a in (math.pi * 2 * k / 5 - math.pi / 2 for k in range(5))])
    pic.paint(spokes, rgba((0.5, 0.53, 0.6)))
    pic.paint(circle(c, c, 6), rgba(WHITE))
    pic.paint(ring(c, c, 36, 38), (1, 1, 1, 0.12))
    save(pic, RESULT + 'result_tire', made)


def marker(kind, made):
    """A road-side sign on a post: a coin (gold prizes) or a shield (shield prizes). 96 x 140 px;
    the prize's number is a label above the sign."""
    w, h = 96, 140
    pic = Picture(w, h)
    post = box(44, 60, 52, 138, 3)
    pic.paint(shift(grow(post, 2), 0, 3), SHADOW, soft=4)
    pic.paint(grow(post, 2), rgba(OUTLINE))
    pic.paint(post, rgba((0.8, 0.82, 0.88)))
    c = (48, 40)
    if kind == 'gold':
        coin = circle(c[0], c[1], 32)
        kit.solid(coin, pic, kit.GOLD, 8, 72, lip=5)
        pic.paint(ring(c[0], c[1] - 2, 21, 24), rgba(darker(kit.GOLD, 0.28)))
        em = star(c[0], c[1] - 2, 14, 7, 2)
        pic.paint(em, rgba(lighter(kit.GOLD, 0.5)))
    else:
        blue = kit.BLUE
        sh = polygon([(20, 12), (76, 12), (76, 40), (48, 72), (20, 40)])
        sh = grow(sh, 3)
        kit.solid(sh, pic, blue, 9, 74, lip=5)
        pic.paint(polygon([(48, 20), (68, 20), (68, 40), (48, 62)]), (1, 1, 1, 0.25))
        pic.paint(capsule(36, 38, 46, 48, 3.5), rgba(WHITE))
        pic.paint(capsule(46, 48, 62, 28, 3.5), rgba(WHITE))
    save(pic, RESULT + 'marker_' + kind, made)


# -- the pause popup --------------------------------------------------------------------------

def icon_music(made):
    n = 96
    pic = Picture(n, n)
    note = union(circle(30, 70, 13), circle(70, 62, 13), capsule(40, 70, 40, 20, 4.5), capsule(80, 62, 80, 12, 4.5),
                 polygon([(36, 16), (84, 6), (84, 22), (36, 32)]))
    kit.solid(note, pic, kit.PURPLE, 6, 84, lip=4)
    save(pic, PAUSE + 'icon_music', made)


def icon_effect(made):
    n = 96
    pic = Picture(n, n)
    spk = union(box(12, 34, 36, 62, 4), polygon([(30, 36), (56, 14), (56, 82), (30, 60)]))
    kit.solid(spk, pic, kit.ORANGE, 14, 82, lip=4)
    from draw import arc
    for r in (14, 28):
        pic.paint(arc(60, 48, r, r, -50, 50, 4.5), rgba(OUTLINE))
        pic.paint(arc(60, 48, r, r, -48, 48, 2.5), rgba(WHITE))
    save(pic, PAUSE + 'icon_effect', made)


def layout_picture(pedals_right, made):
    """A small phone screen showing where the controls lie: layout 0 has the wheel and lever on the
    right and the pedals on the left; layout 1 the other way round."""
    w, h = 200, 120
    pic = Picture(w, h)
    screen = box(6, 6, w - 6, h - 6, 14)
    pic.paint(shift(grow(screen, 3), 0, 3), SHADOW, soft=4)
    pic.paint(grow(screen, 3), rgba(OUTLINE))
    pic.paint(screen, rgba((0.55, 0.75, 0.55)))
    pic.paint(box(70, 20, 130, 100, 2), rgba((0.42, 0.45, 0.5)))  # a strip of road
    pic.paint(box(97, 28, 103, 92, 2), (1, 1, 1, 0.7))
    wheel_x, pedal_x = (46, 160) if pedals_right else (160, 46)
    pic.paint(ring(wheel_x, 72, 18, 26), rgba(OUTLINE))
    pic.paint(ring(wheel_x, 72, 20, 24), rgba((0.85, 0.87, 0.9)))
    pic.paint(capsule(wheel_x - 22, 72, wheel_x + 22, 72, 3), rgba((0.85, 0.87, 0.9)))
    lever_x = wheel_x + (22 if pedals_right else -22)
    pic.paint(capsule(lever_x, 24, lever_x, 46, 4), rgba(OUTLINE))
    pic.paint(circle(lever_x, 24, 7), rgba(kit.RED))
    for i, col in enumerate(((0.95, 0.3, 0.28), (0.37, 0.8, 0.2))):
        px = pedal_x - 14 + i * 28
        pic.paint(grow(box(px - 10, 56, px + 10, 98, 4), 2), rgba(OUTLINE))
        pic.paint(box(px - 10, 56, px + 10, 98, 4), rgba(col))
    save(pic, PAUSE + ('layout_type2' if pedals_right else 'layout_type1'), made)


def build():
    made = []
    big_star(True, made)
    big_star(False, made)
    ribbon(kit.GREEN, 'title_clear', made)
    ribbon(kit.RED, 'title_fail', made)
    ribbon(kit.BLUE, 'title_result', made)
    word_picture('WIN', kit.GOLD, 'result_text_multi_win', made)
    word_picture('LOSE', (0.62, 0.66, 0.74), 'result_text_multi_lose', made)
    road_tile(made)
    result_car(made)
    result_tire(made)
    marker('gold', made)
    marker('shield', made)
    icon_music(made)
    icon_effect(made)
    layout_picture(False, made)
    layout_picture(True, made)
    return made
