#!/usr/bin/env python3
"""Draws the pictures of the scene flow and the small popups, and writes their templates:

    assets/Sprites/Scene/intro.png        the intro scene's picture (a curbside car park from above)
    assets/Sprites/Scene/loading_bg.png   the loading cover's backdrop
    assets/Sprites/Scene/tire.png         the turning tyre of the loading cover
    assets/Sprites/Scene/icon_music.png   the option panel's music and sound-effect symbols
    assets/Sprites/Scene/icon_sound.png
    assets/Scene/Intro.json               the intro scene
    assets/UI/Popup/LoadingPopup.json, MessagePopup.json, ExitGamePopup.json, GameOptionPopup.json

    python3 tools/scenegen/generate.py

Deterministic (the grain of the asphalt is a fixed hash), standard library only; the same bytes on
every run. The icon style, the palette and the common kit's buttons and panels come from
tools/uikitgen (imported, not copied); the shape functions from tools/controlsgen/draw.py.
"""
import array
import importlib.util
import json
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))

from draw import Picture, capsule, circle, clamp, intersect, letter, mix, ring, rounded_rect, subtract, union  # noqa: E402


def _load_kit():
    spec = importlib.util.spec_from_file_location('uikit', os.path.join(HERE, '..', 'uikitgen', 'generate.py'))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


kit = _load_kit()
ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
SPRITES = 'Sprites/Scene/'
COMMON = 'Sprites/Common/'

# -- a flat-array picture for the big ones (same painting rules as draw.Picture) ----------------


class BigPicture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = array.array('d', bytes(8 * 4 * w * h))

    def fill(self, colour_at):
        """Sets every pixel to colour_at(x, y) (opaque RGB)."""
        px, w = self.px, self.w
        for y in range(self.h):
            base = y * w * 4
            for x in range(w):
                r, g, b = colour_at(x + 0.5, y + 0.5)
                i = base + x * 4
                px[i], px[i + 1], px[i + 2], px[i + 3] = r, g, b, 1.0

    def paint(self, dist, color, soft=1.0, bbox=None):
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        px = self.px
        for y in range(y0, y1):
            fy = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                fx = x + 0.5
                d = dist(fx, fy)
                cover = 0.5 - d / soft
                if cover <= 0:
                    continue
                if cover > 1:
                    cover = 1.0
                c = color(fx, fy, d) if callable(color) else color
                a = c[3] * cover
                if a <= 0:
                    continue
                i = (row + x) * 4
                pa = px[i + 3]
                out_a = a + pa * (1 - a)
                for k in range(3):
                    px[i + k] = (c[k] * a + px[i + k] * pa * (1 - a)) / out_a if out_a > 0 else 0.0
                px[i + 3] = out_a

    def write(self, path):
        raw = bytearray()
        px = self.px
        for y in range(self.h):
            raw.append(0)
            base = y * self.w * 4
            raw.extend(int(round(clamp(v) * 255)) for v in px[base:base + self.w * 4])

        def chunk(tag, data):
            c = struct.pack('>I', len(data)) + tag + data
            return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

        png = b'\x89PNG\r\n\x1a\n'
        png += chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
        png += chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


def grain(x, y):
    """A fixed pseudo-random value in [-1, 1] per pixel (the asphalt's grain)."""
    n = (int(x) * 374761393 + int(y) * 668265263) & 0xffffffff
    n = ((n ^ (n >> 13)) * 1274126177) & 0xffffffff
    return ((n ^ (n >> 16)) & 0xffff) / 32767.5 - 1.0


def rotated(d, cx, cy, degrees):
    """`d`, drawn about (cx, cy), turned clockwise on screen by `degrees` (y down)."""
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)

    def f(x, y):
        dx, dy = x - cx, y - cy
        return d(cx + dx * ca + dy * sa, cy - dx * sa + dy * ca)
    return f


def save(pic, name, made):
    full = os.path.join(ASSETS, SPRITES + name + '.png')
    os.makedirs(os.path.dirname(full), exist_ok=True)
    pic.write(full)
    made.append(SPRITES + name)


# -- the intro picture -------------------------------------------------------------------------

INTRO_W, INTRO_H = 1600, 720
ASPHALT = (0.23, 0.25, 0.29)
KERB_TOP = 236  # the kerb between the pavement and the car park


def car_top(pic, cx, cy, turn, body, w=92, l=178):
    """A car seen from above, nose up, turned clockwise by `turn` degrees."""
    def r(d):
        return rotated(d, cx, cy, turn)
    reach = l * 0.62 + 12
    bb = (cx - reach, cy - reach, cx + reach, cy + reach)
    shell = rounded_rect(cx, cy, w, l, 24)
    pic.paint(r(kit.shift(kit.grow(shell, 4), 7, 10)), (0.05, 0.06, 0.09, 0.35), soft=9, bbox=bb)
    pic.paint(r(kit.grow(shell, 2.5)), kit.rgba(kit.darker(body, 0.55)), bbox=bb)
    pic.paint(r(shell), lambda x, y, d: kit.rgba(mix(kit.darker(body, 0.18), kit.lighter(body, 0.22),
                                                    clamp(-d / 26))), bbox=bb)
    glass = (0.16, 0.22, 0.33, 1)
    pic.paint(r(rounded_rect(cx, cy - l * 0.17, w * 0.74, l * 0.16, 9)), glass, bbox=bb)  # windscreen
    pic.paint(r(rounded_rect(cx, cy + l * 0.25, w * 0.70, l * 0.11, 8)), glass, bbox=bb)  # rear window
    pic.paint(r(rounded_rect(cx, cy + l * 0.04, w * 0.70, l * 0.25, 12)),
              kit.rgba(kit.lighter(body, 0.12)), bbox=bb)  # roof
    for side in (-1, 1):
        pic.paint(r(rounded_rect(cx + side * w * 0.31, cy - l * 0.47, w * 0.22, 7, 3)), (1, 0.96, 0.72, 1), bbox=bb)
        pic.paint(r(rounded_rect(cx + side * w * 0.33, cy + l * 0.475, w * 0.2, 6, 3)), (0.85, 0.12, 0.1, 1), bbox=bb)
        pic.paint(r(rounded_rect(cx + side * (w * 0.5 + 4), cy - l * 0.1, 9, 14, 3)),
                  kit.rgba(kit.darker(body, 0.4)), bbox=bb)  # mirrors


def tree(pic, cx, cy, rad):
    bb = (cx - rad - 14, cy - rad - 14, cx + rad + 20, cy + rad + 24)
    pic.paint(circle(cx + 8, cy + 11, rad), (0.04, 0.07, 0.05, 0.35), soft=10, bbox=bb)
    leaf = (0.22, 0.55, 0.24)
    pic.paint(circle(cx, cy, rad), lambda x, y, d: kit.rgba(mix(kit.darker(leaf, 0.25), kit.lighter(leaf, 0.18),
                                                                 clamp(-d / rad))), bbox=bb)
    for k in range(5):
        a = k * 1.2566 + 0.4
        pic.paint(circle(cx + math.cos(a) * rad * 0.45, cy + math.sin(a) * rad * 0.45 - 3, rad * 0.32),
                  kit.rgba(kit.lighter(leaf, 0.12), 0.55), bbox=bb)


def parking_sign(pic, cx, top):
    bb = (cx - 70, top - 10, cx + 90, top + 250)
    pic.paint(capsule(cx + 10, top + 100, cx + 24, top + 172, 9), (0.05, 0.06, 0.09, 0.3), soft=8, bbox=bb)
    pic.paint(capsule(cx, top + 90, cx, top + 168, 7), (0.55, 0.58, 0.63, 1), bbox=bb)
    plate = rounded_rect(cx, top + 55, 112, 112, 18)
    pic.paint(kit.shift(plate, 7, 9), (0.05, 0.06, 0.09, 0.35), soft=9, bbox=bb)
    pic.paint(kit.grow(plate, 5), (0.97, 0.98, 1, 1), bbox=bb)
    pic.paint(plate, lambda x, y, d: kit.rgba(mix((0.10, 0.36, 0.80), (0.20, 0.50, 0.95), clamp((top + 110 - y) / 110))),
              bbox=bb)
    pic.paint(letter('P', cx + 3, top + 55, 70, 9), (1, 1, 1, 1), bbox=bb)


def intro(made):
    pic = BigPicture(INTRO_W, INTRO_H)
    pavement = (0.74, 0.73, 0.70)

    def ground(x, y):
        g = grain(x, y)
        if y < KERB_TOP:
            # Paving slabs: a faint joint every 80 px.
            joint = 1.0 if (int(x) % 80 < 2 or int(y) % 80 < 2) else 0.0
            base = mix(pavement, kit.darker(pavement, 0.2), 0.35 * joint)
            return tuple(v + g * 0.012 for v in base)
        # Asphalt: darker towards the bottom, with grain.
        t = (y - KERB_TOP) / (INTRO_H - KERB_TOP)
        base = mix(kit.lighter(ASPHALT, 0.06), kit.darker(ASPHALT, 0.22), t)
        return tuple(v + g * 0.022 for v in base)
    pic.fill(ground)

    # The kerb: red and white blocks along the pavement's edge.
    kerb_h = 26
    for i in range(INTRO_W // 64 + 1):
        x0 = i * 64
        colour = (0.86, 0.20, 0.18, 1) if i % 2 == 0 else (0.96, 0.95, 0.92, 1)
        pic.paint(kit.box(x0 + 1, KERB_TOP - kerb_h, x0 + 63, KERB_TOP, 3), colour,
                  bbox=(x0, KERB_TOP - kerb_h - 2, x0 + 66, KERB_TOP + 2))
    pic.paint(kit.box(0, KERB_TOP, INTRO_W, KERB_TOP + 10, 0), (0.05, 0.06, 0.09, 0.28), soft=8,
              bbox=(0, KERB_TOP - 4, INTRO_W, KERB_TOP + 20))

    # A row of bays under the kerb, one free and marked, the red car turning into it.
    line = (0.95, 0.95, 0.92, 1)
    bay_w, bay_top, bay_bottom = 150, KERB_TOP + 26, 560
    first = 125
    for i in range(10):
        x = first + i * bay_w
        pic.paint(capsule(x, bay_top, x, bay_bottom, 4), line, bbox=(x - 8, bay_top - 8, x + 8, bay_bottom + 8))
    free = 5
    fx0, fx1 = first + free * bay_w, first + (free + 1) * bay_w
    pic.paint(kit.box(fx0 + 10, bay_top + 10, fx1 - 10, bay_bottom - 10, 10), (1.0, 0.80, 0.15, 0.16),
              bbox=(fx0, bay_top, fx1, bay_bottom))
    pic.paint(kit.outline_band(kit.box(fx0 + 10, bay_top + 10, fx1 - 10, bay_bottom - 10, 10), 6),
              (1.0, 0.80, 0.15, 1), bbox=(fx0, bay_top, fx1, bay_bottom))
    # The lane below the bays, with its dashed centre line and an arrow.
    for i in range(INTRO_W // 120 + 1):
        x = i * 120 + 30
        pic.paint(capsule(x, 660, x + 56, 660, 4), (0.95, 0.85, 0.30, 0.9), bbox=(x - 8, 650, x + 66, 670))
    arrow = kit.polygon([(300, 620), (360, 620), (360, 606), (392, 632), (360, 658), (360, 644), (300, 644)])
    pic.paint(arrow, (0.95, 0.95, 0.92, 0.55), bbox=(290, 600, 400, 664))

    colours = [kit.BLUE, kit.GREEN, kit.ORANGE, (0.93, 0.93, 0.95), kit.PURPLE, None, kit.SKY,
               (0.30, 0.32, 0.38), kit.GOLD, kit.BLUE]
    for i, c in enumerate(colours):
        if c is None:
            continue
        cx = first + i * bay_w + bay_w / 2
        car_top(pic, cx, (bay_top + bay_bottom) / 2 + (6 if i % 2 else -4), (i * 7 % 5) - 2, c)
    car_top(pic, fx0 + bay_w / 2 + 34, 600, 24, (0.93, 0.22, 0.20))

    # The pavement: the parking sign and a few trees; the title sits in the middle.
    parking_sign(pic, 250, 40)
    for cx, cy, rad in ((90, 120, 58), (1390, 96, 62), (1515, 150, 46), (560, 70, 38), (1080, 60, 34)):
        tree(pic, cx, cy, rad)
    save(pic, 'intro', made)


# -- the loading cover -------------------------------------------------------------------------

def loading_bg(made):
    w, h = 640, 360
    pic = BigPicture(w, h)
    top, bottom = (0.12, 0.17, 0.33), (0.05, 0.07, 0.15)

    def colour(x, y):
        t = y / h
        base = mix(top, bottom, t)
        # Wide diagonal road stripes, barely there.
        s = 1.0 if int((x + y * 0.8) / 40) % 2 == 0 else 0.0
        glow = max(0.0, 1 - math.hypot(x - w * 0.5, y - h * 0.42) / (w * 0.6))
        return tuple(clamp(v + 0.018 * s + 0.05 * glow + grain(x, y) * 0.006) for v in base)
    pic.fill(colour)
    save(pic, 'loading_bg', made)


def tire(made):
    s = 256
    c = s / 2
    pic = Picture(s, s)
    rubber = (0.11, 0.11, 0.13)
    outer = circle(c, c, 122)
    # Tread blocks: notches round the edge, so the turning reads at a glance.
    notches = []
    for k in range(18):
        a = 2 * math.pi * k / 18
        nx, ny = c + math.cos(a) * 124, c + math.sin(a) * 124
        notches.append(rotated(rounded_rect(nx, ny, 16, 26, 4), nx, ny, math.degrees(a) + 90))
    tyre = subtract(outer, union(*notches))
    pic.paint(kit.shift(outer, 0, 5), (0, 0, 0, 0.35), soft=6)
    pic.paint(tyre, lambda x, y, d: kit.rgba(mix(rubber, (0.20, 0.20, 0.23), clamp((c - y) / 240 + 0.3))))
    pic.paint(ring(c, c, 92, 100), (0.19, 0.19, 0.22, 1))  # the sidewall's raised band
    rim = circle(c, c, 86)
    pic.paint(rim, lambda x, y, d: kit.rgba(mix((0.55, 0.58, 0.64), (0.90, 0.92, 0.95), clamp((c + 40 - y) / 150))))
    pic.paint(ring(c, c, 80, 86), (0.42, 0.45, 0.50, 1))
    # Five openings between the spokes, and one yellow valve mark that shows the turn.
    for k in range(5):
        a = 2 * math.pi * k / 5 - math.pi / 2 + math.pi / 5
        ox, oy = c + math.cos(a) * 50, c + math.sin(a) * 50
        pic.paint(rotated(rounded_rect(ox, oy, 34, 44, 14), ox, oy, math.degrees(a) + 90), (0.16, 0.17, 0.20, 1))
    pic.paint(circle(c, c, 24), (0.40, 0.43, 0.48, 1))
    pic.paint(circle(c, c, 19), (0.78, 0.80, 0.84, 1))
    for k in range(5):
        a = 2 * math.pi * k / 5 - math.pi / 2
        pic.paint(circle(c + math.cos(a) * 12, c + math.sin(a) * 12, 3.2), (0.30, 0.32, 0.36, 1))
    pic.paint(circle(c, c - 74, 5), (1.0, 0.80, 0.15, 1))
    save(pic, 'tire', made)


# -- option symbols ----------------------------------------------------------------------------

def glyph(shape, top, bottom, name, made):
    pic = Picture(kit.ICON, kit.ICON)
    kit.solid(shape, pic, (0.98, 0.99, 1.0), top, bottom, lip=4, outline=3.5, lip_col=(0.68, 0.74, 0.86))
    save(pic, name, made)


def icon_music(made):
    heads = union(rotated(rounded_rect(30, 70, 26, 19, 9.5), 30, 70, -20),
                  rotated(rounded_rect(68, 62, 26, 19, 9.5), 68, 62, -20))
    stems = union(kit.box(37, 22, 45, 70, 2), kit.box(75, 16, 83, 62, 2))
    beam = kit.polygon([(37, 20), (83, 12), (83, 28), (37, 36)])
    glyph(union(heads, stems, beam), 12, 80, 'icon_music', made)


def icon_sound(made):
    body = union(kit.box(10, 36, 30, 60, 3), kit.polygon([(26, 36), (48, 18), (48, 78), (26, 60)]))
    waves = union(intersect(ring(44, 48, 12, 19), kit.box(53, 0, 96, 96, 0)),
                  intersect(ring(44, 48, 26, 33), kit.box(56, 0, 96, 96, 0)))
    glyph(union(body, waves), 12, 86, 'icon_sound', made)


# -- templates ---------------------------------------------------------------------------------

def rect(anchored=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {'class': 'RectTransform', 'fields': {'anchorMin': list(amin), 'anchorMax': list(amax),
                                                 'anchoredPosition': list(anchored), 'sizeDelta': list(size),
                                                 'pivot': list(pivot)}}


def stretch():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def image(sprite=None, colour=None, raycast=True, sliced=None):
    f = {}
    if sprite:
        f['sprite'] = sprite
    if colour:
        f['color'] = list(colour)
    if not raycast:
        f['raycastTarget'] = False
    if sliced:
        f.update({'type': 1, 'border': list(sliced), 'pixelsPerUnitMultiplier': 2})
    return {'class': 'Image', 'fields': f}


def label(text, size, colour, align=4, bold=True, key=True):
    comps = [{'class': 'Label', 'fields': {'text': text, 'fontSize': size, 'color': list(colour), 'alignment': align,
                                           'bold': bold, 'raycastTarget': False}}]
    if key:
        comps.append({'class': 'LangScript'})
    return comps


def node(name, components, children=None, active=True):
    n = {'name': name, 'layer': 'UI', 'components': components}
    if not active:
        n['active'] = False
    if children:
        n['children'] = children
    return n


PANEL_BORDER = (42, 56, 42, 45)
BUTTON_BORDER = (32, 44, 32, 35)
INK = (0.20, 0.22, 0.30, 1)
DIM = (0.0, 0.0, 0.0, 0.62)


def button(name, pos, size, colour, text_key, font=40):
    return node(name, [rect(pos, size), image(COMMON + 'button_' + colour, sliced=BUTTON_BORDER),
                       {'class': 'Button', 'fields': {'interactable': True}}],
                [node('lblText', [rect((0, 4), (size[0] - 20, size[1] - 14))] + label(text_key, font, (1, 1, 1, 1)))])


def popup_body(text_node, buttons, title=None):
    kids = []
    if title:
        kids.append(node('lblTitle', [rect((0, 146), (560, 60))] + label(title, 40, INK)))
    kids.append(text_node)
    kids.extend(buttons)
    return node('imgPopup', [rect((0, 0), (680, 420)), image(COMMON + 'panel', sliced=PANEL_BORDER)], kids)


def message_popup():
    text = node('lblText', [rect((0, 40), (600, 190)),
                            {'class': 'Label', 'fields': {'text': '', 'fontSize': 34, 'color': list(INK), 'alignment': 4,
                                                          'bold': False, 'raycastTarget': False}}])
    return node('MessagePopup', [stretch(), {'class': 'MessagePopup'}], [
        node('imgBg', [stretch(), image(colour=DIM)]),
        popup_body(text, [button('btnNo', (-150, -120), (250, 96), 'red', 'NO'),
                          button('btnYes', (150, -120), (250, 96), 'green', 'YES'),
                          button('btnYes2', (0, -120), (280, 96), 'green', 'OK')]),
    ])


def exit_popup():
    text = node('lblText', [rect((0, 30), (600, 150)),
                            {'class': 'Label', 'fields': {'text': '', 'fontSize': 36, 'color': list(INK), 'alignment': 4,
                                                          'bold': False, 'raycastTarget': False}}])
    return node('ExitGamePopup', [stretch(), {'class': 'ExitGamePopup'}], [
        node('imgBg', [stretch(), image(colour=DIM)]),
        popup_body(text, [button('btnNo', (-150, -120), (250, 96), 'red', 'NO'),
                          button('btnYes', (150, -120), (250, 96), 'green', 'YES')], title='QUIT_GAME'),
    ])


def option_row(name, y, icon, key):
    toggle = node(name, [rect((178, y), (120, 68)), image(COMMON + 'toggle_off'),
                         {'class': 'Toggle', 'fields': {'isOn': True, 'graphic': 'imgOn', 'targetGraphic': '.'}}],
                  [node('imgOn', [rect((0, 0), (120, 68)), image(COMMON + 'toggle_on', raycast=False)])])
    return [node('img' + name[3:] + 'Icon', [rect((-205, y), (64, 64)), image(SPRITES + icon, raycast=False)]),
            node('lbl' + name[3:], [rect((-38, y), (252, 64))] + label(key, 31, INK, align=3)),
            toggle]


def language_row(y):
    # The language in its own writing between two arrows; the symbol is drawn by tools/lobbygen.
    def arrow(name, x, icon):
        return node(name, [rect((x, y), (68, 68)), image(COMMON + 'button_blue', sliced=BUTTON_BORDER),
                           {'class': 'Button', 'fields': {'interactable': True}}],
                    [node('imgIcon', [rect((0, 3), (40, 40)), image(COMMON + icon, raycast=False)])])
    return [node('imgLanguageIcon', [rect((-205, y), (64, 64)), image('Sprites/00_main/icon_language', raycast=False)]),
            arrow('btnLangPrev', -122, 'icon_back'),
            node('lblLanguage', [rect((52, y), (250, 64))] + label('English', 30, INK, key=False)),
            arrow('btnLangNext', 212, 'icon_play')]


def option_popup():
    # The panel moves inside a 1280-unit frame held to the screen's left edge, so its X positions
    # hold on any width; the dimming button covers the whole screen.
    panel_kids = [node('lblTitle', [rect((0, 168), (400, 70))] + label('OPTION', 44, INK))]
    panel_kids.append(node('btnGameOption', [rect((215, 172), (84, 84)), image(COMMON + 'button_red', sliced=BUTTON_BORDER),
                                             {'class': 'Button', 'fields': {'interactable': True}}],
                           [node('imgIcon', [rect((0, 3), (56, 56)), image(COMMON + 'icon_close', raycast=False)])]))
    panel_kids += option_row('btnBgm', 30, 'icon_music', 'MUSIC')
    panel_kids += option_row('btnEff', -100, 'icon_sound', 'SOUND')
    panel_kids += language_row(-206)
    panel = node('imgPopup', [rect((-350, 0), (544, 560)), image(COMMON + 'panel', sliced=PANEL_BORDER)], panel_kids)
    frame = node('objLeft', [rect((640, 0), (1280, 720), (0, 0.5), (0, 0.5))], [panel])
    return node('GameOptionPopup', [stretch(), {'class': 'GameOptionPopup'}], [
        node('btnBg', [stretch(), image(colour=(0, 0, 0, 0)),
                       {'class': 'Button', 'fields': {'interactable': True, 'pressedColor': [1, 1, 1, 1]}}]),
        frame,
    ])


def loading_popup():
    tires = [node('imgTire1', [rect((-196, 84), (96, 96), (1, 0), (1, 0)), image(SPRITES + 'tire', raycast=False)]),
             node('imgTire2', [rect((-88, 84), (96, 96), (1, 0), (1, 0)), image(SPRITES + 'tire', raycast=False)])]
    text = node('lblLoading', [rect((-390, 84), (260, 70), (1, 0), (1, 0))] + label('LOADING', 34, (1, 1, 1, 0.92), align=5))
    # The backdrop takes every finger, so nothing under the cover answers while it is up.
    return node('LoadingPopup', [stretch(), {'class': 'LoadingPopup'}],
                [node('imgBg', [stretch(), image(SPRITES + 'loading_bg')])] + tires + [text])


def intro_scene():
    title = node('lblTitle', [rect((0, -112), (1000, 180), (0.5, 1), (0.5, 1))] +
                 label('Curbside', 96, (0.10, 0.16, 0.38, 1), key=False))
    shade = node('lblTitleShade', [rect((4, -117), (1000, 180), (0.5, 1), (0.5, 1))] +
                 label('Curbside', 96, (1, 1, 1, 0.85), key=False))
    # Kept at the picture's own shape and height; wider screens see the asphalt colour beyond it.
    picture = node('imgIntro', [rect((0, 0), (INTRO_W, INTRO_H)), image(SPRITES + 'intro', raycast=False)])
    fill = node('imgFill', [stretch(), image(colour=list(kit.darker(ASPHALT, 0.1)) + [1], raycast=False)])
    ui = {'name': 'UIRoot', 'layer': 'UI',
          'components': [{'class': 'Canvas'}, {'class': 'IntroScene', 'fields': {'_holdTime': 1.5}}],
          'children': [fill, picture, shade, title]}
    camera = {'name': 'MainCamera', 'components': [{'class': 'Camera', 'fields': {
        'clearFlags': 0, 'backgroundColor': [0.1, 0.12, 0.16, 1], 'depth': 0}}]}
    return {'name': 'Intro', 'children': [camera, ui]}


def write_json(rel, doc, made):
    full = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        json.dump(doc, f, indent=1)
        f.write('\n')
    made.append(rel)


def main():
    made = []
    for step in (intro, loading_bg, tire, icon_music, icon_sound):
        step(made)
    write_json('Scene/Intro.json', intro_scene(), made)
    write_json('UI/Popup/LoadingPopup.json', loading_popup(), made)
    write_json('UI/Popup/MessagePopup.json', message_popup(), made)
    write_json('UI/Popup/ExitGamePopup.json', exit_popup(), made)
    write_json('UI/Popup/GameOptionPopup.json', option_popup(), made)
    for m in made:
        print('scenegen: ' + m)
    return 0


if __name__ == '__main__':
    sys.exit(main())
