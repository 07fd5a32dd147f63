#!/usr/bin/env python3
"""Draws the in-game HUD sprites into assets/Sprites/Ingame/Hud/ and writes the in-game view's
template assets/UI/View/GameView.json. Deterministic; standard library only.

    python3 tools/hudgen/generate.py

The painter is tools/controlsgen/draw.py and the shape helpers are the UI kit's
(tools/uikitgen/generate.py), imported, not copied; the pause, heart, star and clock icons and the
dark HUD box are the UI kit's own sprites. Sprites are drawn at two pixels per UI unit.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))
sys.path.insert(0, os.path.join(HERE, '..', 'uikitgen'))

from draw import Picture, capsule, circle, letter, mix, ring, rounded_rect, subtract, union  # noqa: E402
from generate import OUTLINE, SHADOW, WHITE, box, grow, polygon, rgba, shift  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
SPRITES = 'Sprites/Ingame/Hud/'
COMMON = 'Sprites/Common/'

CYAN = (0.25, 0.80, 1.0)
YELLOW = (1.0, 0.84, 0.18)
BLUE = (0.16, 0.45, 0.95)
RED = (0.93, 0.24, 0.24)
NAVY = (0.07, 0.10, 0.22)
DASH = (0.10, 0.11, 0.14)


def save(pic, name):
    path = os.path.join(ASSETS, SPRITES + name + '.png')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pic.write(path)


def outlined(pic, d, fill, width=4.0, shadow=True):
    """A shape with the kit's drop shadow and dark outline."""
    if shadow:
        pic.paint(shift(grow(d, width), 0, 4), SHADOW, soft=6.0)
    pic.paint(grow(d, width), rgba(OUTLINE))
    pic.paint(d, fill)


# -- sprites ------------------------------------------------------------------------------------

def round_button():
    """The HUD's round button: a translucent navy disc with a white rim, lit from above."""
    s = 160
    pic = Picture(s, s)
    c = s / 2
    pic.paint(circle(c, c + 4, 70), SHADOW, soft=8.0)
    pic.paint(circle(c, c, 72), rgba(WHITE, 0.95))

    def fill(x, y, d):
        t = (y - (c - 66)) / 132
        return rgba(mix(mix(NAVY, WHITE, 0.22), NAVY, t), 0.72)
    pic.paint(circle(c, c, 64), fill)
    pic.paint(subtract(circle(c, c - 14, 56), circle(c, c + 40, 80)), rgba(WHITE, 0.12))
    save(pic, 'hud_button')


def shield_shape(cx, top, w, h):
    pts = [(cx - w / 2, top + h * 0.12), (cx, top), (cx + w / 2, top + h * 0.12), (cx + w / 2, top + h * 0.45),
           (cx + w * 0.3, top + h * 0.78), (cx, top + h), (cx - w * 0.3, top + h * 0.78), (cx - w / 2, top + h * 0.45)]
    return grow(polygon(pts), 3)


def icon_shield():
    pic = Picture(96, 96)
    d = shield_shape(48, 12, 62, 72)
    outlined(pic, d, lambda x, y, dd: rgba(mix(mix(CYAN, WHITE, 0.35), CYAN, (y - 12) / 72)))
    pic.paint(shield_shape(48, 24, 34, 44), rgba(WHITE, 0.85))
    pic.paint(shield_shape(48, 30, 22, 30), rgba(CYAN))
    save(pic, 'icon_shield')


def icon_camera():
    pic = Picture(96, 96)
    bodyd = union(box(14, 30, 82, 76, 10), box(34, 20, 60, 34, 5))
    outlined(pic, bodyd, rgba(WHITE))
    pic.paint(circle(48, 52, 17), rgba(OUTLINE))
    pic.paint(circle(48, 52, 12), rgba(CYAN))
    pic.paint(circle(44, 48, 4), rgba(WHITE, 0.9))
    pic.paint(circle(72, 38, 4), rgba(RED))
    save(pic, 'icon_camera')


def mission_sign():
    """The parking sign the mission counter stands beside."""
    pic = Picture(96, 96)
    d = box(10, 10, 86, 86, 16)
    outlined(pic, d, lambda x, y, dd: rgba(mix(mix(BLUE, WHITE, 0.25), BLUE, (y - 10) / 76)), width=4.0)
    pic.paint(box(16, 16, 80, 80, 12), rgba(WHITE, 0.0))
    pic.paint(subtract(box(15, 15, 81, 81, 12), box(19, 19, 77, 77, 9)), rgba(WHITE, 0.9))
    pic.paint(letter('P', 49, 48, 44, 5.5), rgba(WHITE))
    save(pic, 'hud_mission')


def timer_disc():
    """One stacked shield use: a disc that empties clockwise (a radial fill) as the seconds go."""
    s = 128
    pic = Picture(s, s)
    c = s / 2
    pic.paint(circle(c, c, 60), rgba(WHITE, 0.95))

    def fill(x, y, d):
        return rgba(mix(mix(CYAN, WHITE, 0.3), mix(CYAN, NAVY, 0.35), (y - 8) / 112), 0.92)
    pic.paint(circle(c, c, 53), fill)
    pic.paint(ring(c, c, 44, 47), rgba(WHITE, 0.35))
    save(pic, 'hud_timer')


def arrow():
    """The target arrow, pointing up (the code turns it about the screen's z)."""
    pic = Picture(120, 120)
    pts = [(60, 10), (104, 58), (78, 58), (78, 106), (42, 106), (42, 58), (16, 58)]
    d = grow(polygon(pts), 4)
    outlined(pic, d, lambda x, y, dd: rgba(mix(mix(YELLOW, WHITE, 0.35), mix(YELLOW, (0.9, 0.45, 0.05), 0.6),
                                              (y - 10) / 96)), width=5.0)
    save(pic, 'hud_arrow')


FRONT_BORDER = (44, 96, 44, 56)  # left, bottom, right, top in pixels


def front_overlay():
    """The driver's-eye frame, nine-sliced: roof along the top, pillars at the sides, the
    dashboard along the bottom, the windscreen's rounded corners between them."""
    s = 256
    pic = Picture(s, s)
    l, b, r, t = FRONT_BORDER
    glass = box(l, t, s - r, s - b, 34)
    frame = subtract(box(-40, -40, s + 40, s + 40, 1), glass)

    def shade(x, y, d):
        k = min(1.0, max(0.0, -d / 30))
        return rgba(mix(mix(DASH, WHITE, 0.10), DASH, k), 0.94)
    pic.paint(frame, shade)
    # The dashboard's lit edge and the rubber seal round the glass.
    pic.paint(subtract(grow(glass, 5), glass), rgba((0.02, 0.02, 0.03), 0.95))
    pic.paint(capsule(l + 30, s - b + 16, s - r - 30, s - b + 16, 2.5), rgba(WHITE, 0.10))
    save(pic, 'hud_front')


MIRROR_BORDER = (22, 22, 22, 22)


def mirror_frame():
    """A mirror's housing: a dark rounded frame with a light inner edge, clear in the middle."""
    pic = Picture(96, 96)
    outer = box(4, 4, 92, 92, 20)
    inner = box(14, 14, 82, 82, 10)
    pic.paint(shift(outer, 0, 3), SHADOW, soft=5.0)
    pic.paint(subtract(outer, inner), lambda x, y, d: rgba(mix((0.20, 0.21, 0.25), (0.06, 0.06, 0.08), y / 96)))
    pic.paint(subtract(grow(inner, 2), inner), rgba(WHITE, 0.55))
    save(pic, 'hud_mirror')


def badge():
    pic = Picture(56, 56)
    pic.paint(circle(28, 30, 24), SHADOW, soft=4.0)
    pic.paint(circle(28, 28, 24), rgba(WHITE))
    pic.paint(circle(28, 28, 20), rgba(RED))
    save(pic, 'hud_badge')


# -- the template -------------------------------------------------------------------------------

def rect(pos=(0, 0), size=(100, 100), **more):
    f = {'anchoredPosition': list(pos), 'sizeDelta': list(size)}
    f.update(more)
    return {'class': 'RectTransform', 'fields': f}


def stretch():
    return rect((0, 0), (0, 0), anchorMin=[0, 0], anchorMax=[1, 1])


def image(sprite, **more):
    f = {'sprite': sprite}
    f.update(more)
    return {'class': 'Image', 'fields': f}


def sliced(sprite, border, **more):
    return image(sprite, type=1, border=list(border), pixelsPerUnitMultiplier=2, **more)


def label(text, size, color=(1, 1, 1, 1), align=4, bold=True):
    return {'class': 'Label', 'fields': {'text': text, 'fontSize': size, 'bold': bold, 'color': list(color),
                                         'alignment': align, 'horizontalOverflow': 1, 'verticalOverflow': 1,
                                         'raycastTarget': False}}


def node(name, comps, children=None, active=True):
    n = {'name': name, 'layer': 'UI', 'components': comps}
    if not active:
        n['active'] = False
    if children:
        n['children'] = children
    return n


def prefab(path, extra=None):
    n = {'prefab': path}
    if extra:
        n['components'] = extra
    return n


# The driving controls let the stage show through where they lie over it.
CONTROL_ALPHA = 0.78


def see_through():
    return [{'class': 'CanvasGroup', 'fields': {'alpha': CONTROL_ALPHA}}]


def round_btn(name, icon, pos, extra=None):
    kids = [node('imgIcon', [rect((0, 0), (48, 48)), image(icon, raycastTarget=False)])]
    kids += extra or []
    return node(name, [rect(pos, (80, 80)), image(SPRITES + 'hud_button'), {'class': 'Button'}], kids)


def life_slot(i, empty, full, empty_material=None):
    extra = {'material': empty_material, 'color': [1, 1, 1, 0.55]} if empty_material else {'color': [1, 1, 1, 0.8]}
    return node('objLife%d' % i, [rect((-46 + 46 * i, 19), (40, 40)), image(empty, raycastTarget=False, **extra)],
                [node('imgLife', [rect((0, 0), (40, 40)), image(full, raycastTarget=False)])])


def timer_cell(i):
    return node('imgItemTimer%d' % i,
                [rect((0, 0), (60, 60)),
                 image(SPRITES + 'hud_timer', type=3, fillMethod=4, fillOrigin=2, fillClockwise=False,
                       raycastTarget=False)],
                [node('imgIcon', [rect((-20, -20), (26, 26)), image(SPRITES + 'icon_shield', raycastTarget=False)]),
                 node('lblTime', [rect((2, 0), (56, 40)), label('', 24)])])


def mirror(name, pos, size):
    """A mirror image: the code shows its camera's render target in it; the size keeps that target's
    aspect."""
    return node(name, [rect(pos, size), {'class': 'RawImage', 'fields': {'raycastTarget': False}}],
                # The housing reaches a little past the picture, so no sliver of it shows outside.
                [node('imgFrame', [rect((0, 0), (8, 8), anchorMin=[0, 0], anchorMax=[1, 1]),
                                   sliced(SPRITES + 'hud_mirror', MIRROR_BORDER, raycastTarget=False)])],
                active=False)


def template():
    dark = sliced(COMMON + 'panel_dark', (20, 20, 20, 20), raycastTarget=False)
    info = node('pnlParkingInfo', [rect((-444, 295), (172, 84))], [
        node('imgInfoBg1', [rect((0, 0), (172, 84)), dark]),
        node('imgInfoBg2', [rect((0, -19), (172, 46)),
                            sliced(COMMON + 'panel_dark', (20, 20, 20, 20), raycastTarget=False)], active=False),
        node('pnlLife', [rect((0, 0), (172, 84))], [
            life_slot(0, COMMON + 'icon_heart', COMMON + 'icon_heart', 'Materials/GrayScale'),
            life_slot(1, COMMON + 'icon_heart', COMMON + 'icon_heart', 'Materials/GrayScale'),
            life_slot(2, COMMON + 'icon_star_empty', COMMON + 'icon_star'),
        ]),
        node('imgMission', [rect((-56, -19), (36, 36)), image(SPRITES + 'hud_mission', raycastTarget=False)]),
        node('lblMission', [rect((18, -19), (110, 36)), label('', 28)]),
    ])
    btns = node('pnlBtns', [rect((-585, 212), (80, 290))], [
        round_btn('btnPause', COMMON + 'icon_pause', (0, 83)),
        round_btn('btnItem', SPRITES + 'icon_shield', (0, -17), [
            node('imgBadge', [rect((27, 27), (30, 30)), image(SPRITES + 'hud_badge', raycastTarget=False)],
                 [node('lblItem', [rect((0, 1), (40, 30)), label('0', 18)])])]),
        round_btn('btnCamera', SPRITES + 'icon_camera', (0, -117)),
        node('pnlItemTimer', [rect((152, 0), (200, 64)),
                              {'class': 'GridLayout', 'fields': {
                                  'cellSize': [60, 60], 'spacing': [6, 0], 'startCorner': 0, 'startAxis': 0,
                                  'childAlignment': 3, 'constraint': 2, 'constraintCount': 1}}],
             [timer_cell(i) for i in range(3)], active=False),
    ])
    timer = node('objTimer', [rect((0, 318), (170, 60)), sliced(COMMON + 'panel_dark', (20, 20, 20, 20),
                                                                raycastTarget=False)], [
        node('imgClock', [rect((-52, 0), (40, 40)), image(COMMON + 'icon_timer', raycastTarget=False)]),
        node('lblTimer', [rect((20, 0), (100, 50)), label('0', 36)]),
    ], active=False)
    children = [
        prefab('UI/Controls/btnCameraControl'),
        node('imgFront', [rect((0, 0), (1280, 720)), sliced(SPRITES + 'hud_front', FRONT_BORDER, raycastTarget=False)],
             active=False),
        mirror('backMirror', (0, 235), (300, 112)),
        mirror('leftMirror', (-205, 10), (176, 110)),
        mirror('rightMirror', (205, 10), (176, 110)),
        node('objDirection', [rect((0, 140), (80, 80)), image(SPRITES + 'hud_arrow', raycastTarget=False)],
             active=False),
        timer,
        info,
        btns,
        node('objItemEff', [rect((0, 0), (10, 10))], active=False),
        prefab('UI/Controls/btnBreakAccel', see_through()),
        prefab('UI/Controls/btnGear', see_through()),
        prefab('UI/Controls/btnHand', see_through()),
        node('pnlTutorial', [stretch()], [prefab('UI/Controls/imgTutoPointer')]),
    ]
    return node('GameView', [rect((0, 0), (1280, 720)), {'class': 'GameView'}], children)


def main():
    round_button()
    icon_shield()
    icon_camera()
    mission_sign()
    timer_disc()
    arrow()
    front_overlay()
    mirror_frame()
    badge()
    path = os.path.join(ASSETS, 'UI/View/GameView.json')
    with open(path, 'w', newline='\n') as f:
        json.dump(template(), f, indent=1)
        f.write('\n')
    print('hudgen: 9 sprites and UI/View/GameView.json')
    return 0


if __name__ == '__main__':
    sys.exit(main())
