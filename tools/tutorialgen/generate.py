#!/usr/bin/env python3
"""Draws the tutorial's pointer hand, its ring and the demonstration arrows, the multi countdown
pictures, and writes the templates of the camera drag area, the tutorial pointer, the stage
preview, the tutorial popup and the multi countdown popup. Deterministic; standard library only.

    python3 tools/tutorialgen/generate.py

Sprites are drawn at two pixels per UI unit. The painter is controlsgen's.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))

from draw import Picture, arc, capsule, circle, clamp, mix, ring, rounded_rect, union  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
PX = 2

HAND = (100, 120)     # UI units
# The fingertip, in the hand picture's units from its top-left corner; the picture's pivot.
HAND_TIP = (16, 10)
RING = 90
SIDE_ARROW = (360, 80)
STEER_ARROW = (300, 120)
COUNT = 220


def save(pic, folder, name):
    full = os.path.join(ASSETS, 'Sprites', *folder.split('/'), name + '.png')
    os.makedirs(os.path.dirname(full), exist_ok=True)
    pic.write(full)
    return 'Sprites/' + folder + '/' + name


def rot(x, y, cx, cy, deg):
    a = math.radians(deg)
    dx, dy = x - cx, y - cy
    return cx + dx * math.cos(a) - dy * math.sin(a), cy + dx * math.sin(a) + dy * math.cos(a)


def hand():
    """A pointing hand: the index finger points up and 31 degrees to the left (the tip at
    HAND_TIP), the fist and the other fingers lie below and to the right of it."""
    w, h = HAND[0] * PX, HAND[1] * PX
    pic = Picture(w, h)
    tx, ty = HAND_TIP[0] * PX, HAND_TIP[1] * PX
    # Build the hand upright about the finger's axis, then turn it 31 degrees left (screen y down:
    # a negative angle turns counter-clockwise on screen).
    turn = -31
    ax = tx + 8 * PX * 0  # finger axis x in the upright drawing
    L = 50 * PX  # finger length from tip to knuckle

    def upright(shape_fn):
        # shape_fn works in upright coordinates with the tip at (0, 0), y growing down the finger.
        def d(x, y):
            ux, uy = rot(x, y, tx, ty, -turn)
            return shape_fn(ux - tx, uy - ty)
        return d
    finger = lambda x, y: capsule(0, 11 * PX, 0, L, 11 * PX)(x, y)  # noqa: E731
    palm = lambda x, y: rounded_rect(24 * PX, L + 14 * PX, 56 * PX, 50 * PX, 18 * PX)(x, y)  # noqa: E731
    knuckles = [lambda x, y, k=k: capsule(14 * PX + k * 14 * PX, L - 10 * PX, 14 * PX + k * 14 * PX, L + 14 * PX,
                                           8 * PX)(x, y) for k in range(3)]
    thumb = lambda x, y: capsule(-4 * PX, L + 4 * PX, -14 * PX, L - 14 * PX, 8 * PX)(x, y)  # noqa: E731
    cuff = lambda x, y: rounded_rect(26 * PX, L + 44 * PX, 48 * PX, 16 * PX, 5 * PX)(x, y)  # noqa: E731
    whole = upright(lambda x, y: min(finger(x, y), palm(x, y), thumb(x, y), min(k(x, y) for k in knuckles)))
    shadow = upright(lambda x, y: min(finger(x - 3 * PX, y - 4 * PX), palm(x - 3 * PX, y - 4 * PX)))
    pic.paint(shadow, (0, 0, 0, 0.35), soft=6)
    # Dark outline, then the skin with a little shading toward the lower right.
    pic.paint(lambda x, y: whole(x, y) - 3 * PX, (0.12, 0.08, 0.06, 1))

    def skin(x, y, d):
        t = clamp((x + y) / (w + h))
        return mix((1.0, 0.86, 0.72, 1), (0.93, 0.68, 0.52, 1), t)
    pic.paint(whole, skin)
    # Finger joints and the nail.
    for k in range(3):
        pic.paint(upright(lambda x, y, k=k: capsule(8 * PX + k * 14 * PX, L + 2 * PX, 18 * PX + k * 14 * PX,
                                                    L + 2 * PX, 1.2 * PX)(x, y)), (0.6, 0.4, 0.3, 0.8))
    pic.paint(upright(lambda x, y: rounded_rect(0, 9 * PX, 12 * PX, 11 * PX, 5 * PX)(x, y)), (1.0, 0.95, 0.9, 1))
    pic.paint(upright(lambda x, y: cuff(x, y) - 2 * PX), (0.12, 0.08, 0.06, 1))
    pic.paint(upright(cuff), (0.25, 0.55, 0.95, 1))
    return save(pic, 'Ingame/Tutorial', 'tuto_hand')


def ring_sprite():
    n = RING * PX
    c = n / 2
    pic = Picture(n, n)
    pic.paint(ring(c, c, c * 0.62, c * 0.86), (1, 1, 1, 0.35), soft=10)
    pic.paint(ring(c, c, c * 0.68, c * 0.82), (1, 1, 1, 1))
    return save(pic, 'Ingame/Tutorial', 'tuto_ring')


def arrow_head(tipx, tipy, dx, dy, size):
    """A filled triangle pointing along (dx, dy), as a distance function."""
    nx, ny = -dy, dx
    bx, by = tipx - dx * size, tipy - dy * size
    p = [(tipx, tipy), (bx + nx * size * 0.75, by + ny * size * 0.75), (bx - nx * size * 0.75, by - ny * size * 0.75)]

    def d(x, y):
        best, inside = 1e9, True
        for i in range(3):
            ax, ay = p[i]
            bx2, by2 = p[(i + 1) % 3]
            ex, ey = bx2 - ax, by2 - ay
            wx, wy = x - ax, y - ay
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if ex * wy - ey * wx > 0:
                inside = False
        return -best if inside else best
    return d


def outlined(pic, shape, fill, edge=3):
    pic.paint(lambda x, y: shape(x, y) - edge * PX, (0.1, 0.1, 0.15, 0.9))
    pic.paint(shape, fill)


def side_arrow():
    w, h = SIDE_ARROW[0] * PX, SIDE_ARROW[1] * PX
    pic = Picture(w, h)
    cy = h / 2
    head = 34 * PX
    m = 8 * PX
    shaft = capsule(m + head * 0.8, cy, w - m - head * 0.8, cy, 9 * PX)
    shape = union(shaft, arrow_head(m, cy, -1, 0, head), arrow_head(w - m, cy, 1, 0, head))
    outlined(pic, shape, (1.0, 0.85, 0.2, 1))
    return save(pic, 'Ingame/Tutorial', 'tuto_arrow_side')


def steering_arrow():
    """A clockwise arc over the top of the wheel, from the left to the right."""
    w, h = STEER_ARROW[0] * PX, STEER_ARROW[1] * PX
    pic = Picture(w, h)
    cx, cy = w / 2, h * 1.05
    r = w * 0.40
    a0, a1 = 160, 28
    body = arc(cx, cy, r, r * 0.82, a0, a1 + 8, 9 * PX)
    ta = math.radians(a1)
    tipx, tipy = cx + r * math.cos(ta), cy - r * 0.82 * math.sin(ta)
    # Tangent of the ellipse at a1, pointing clockwise (toward smaller angles).
    dx, dy = r * math.sin(ta), r * 0.82 * math.cos(ta)
    ll = math.hypot(dx, dy)
    head = arrow_head(tipx + dx / ll * 20 * PX, tipy + dy / ll * 20 * PX, dx / ll, dy / ll, 32 * PX)
    outlined(pic, union(body, head), (1.0, 0.85, 0.2, 1))
    return save(pic, 'Ingame/Tutorial', 'tuto_arrow_steering')


def digit_shape(ch, cx, cy, s, stroke):
    """Digits and letters as strokes in a box s wide and 1.4 s high, centred on (cx, cy)."""
    w, h = s, s * 1.4
    l, r, t, b = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    if ch == '1':
        return union(capsule(cx + w * 0.08, t, cx + w * 0.08, b, stroke),
                     capsule(cx + w * 0.08, t, cx - w * 0.3, t + h * 0.22, stroke),
                     capsule(cx - w * 0.3, b, cx + w * 0.42, b, stroke))
    if ch == '2':
        return union(arc(cx, t + h * 0.27, w * 0.42, h * 0.25, 170, -40, stroke),
                     capsule(cx + w * 0.36, t + h * 0.42, l + w * 0.04, b, stroke),
                     capsule(l + w * 0.04, b, r, b, stroke))
    if ch == '3':
        return union(arc(cx, t + h * 0.25, w * 0.4, h * 0.23, 160, -90, stroke),
                     arc(cx, b - h * 0.27, w * 0.46, h * 0.27, 90, -165, stroke))
    raise ValueError(ch)


def count_picture(ch):
    n = COUNT * PX
    pic = Picture(n, n)
    c = n / 2
    # A round badge behind the digit so it reads on any ground.
    pic.paint(circle(c, c + 4 * PX, c * 0.92), (0, 0, 0, 0.35), soft=12)
    pic.paint(circle(c, c, c * 0.88), lambda x, y, d: mix((0.2, 0.45, 0.95, 1), (0.1, 0.22, 0.6, 1), clamp(y / n)))
    pic.paint(ring(c, c, c * 0.80, c * 0.88), (1, 1, 1, 1))
    shape = digit_shape(ch, c, c, n * 0.36, 13 * PX)
    pic.paint(lambda x, y: shape(x, y + 4 * PX) - 5 * PX, (0, 0, 0, 0.4), soft=4)
    pic.paint(lambda x, y: shape(x, y) - 5 * PX, (0.08, 0.1, 0.2, 1))
    pic.paint(shape, lambda x, y, d: mix((1.0, 0.95, 0.45, 1), (1.0, 0.62, 0.12, 1), clamp(y / n)))
    return save(pic, 'Ingame/Countdown', 'count_' + ch)


# -- templates ---------------------------------------------------------------------------------

def rect(pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    f = {'anchoredPosition': list(pos), 'sizeDelta': list(size)}
    if stretch:
        f = {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'anchoredPosition': [0, 0], 'sizeDelta': [0, 0]}
    if pivot:
        f['pivot'] = list(pivot)
    return {'class': 'RectTransform', 'fields': f}


def image(sprite=None, color=None, raycast=True, sliced=False):
    f = {}
    if sprite:
        f['sprite'] = sprite
    if color:
        f['color'] = list(color)
    if sliced:
        f['type'] = 1
    if not raycast:
        f['raycastTarget'] = False
    return {'class': 'Image', 'fields': f}


def label(text, size, color=(1, 1, 1, 1), lang=True):
    comps = [{'class': 'Label', 'fields': {'text': text, 'fontSize': size, 'color': list(color), 'alignment': 4}}]
    if lang:
        comps.append({'class': 'LangScript'})
    return comps


def node(name, components=None, children=None, active=True):
    d = {'name': name, 'layer': 'UI'}
    if not active:
        d['active'] = False
    if components:
        d['components'] = components
    if children:
        d['children'] = children
    return d


def write_template(folder, name, data):
    full = os.path.join(ASSETS, 'UI', folder, name + '.json')
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', newline='\n') as f:
        json.dump(data, f, indent=1)
        f.write('\n')


def hand_pivot():
    return (HAND_TIP[0] / HAND[0], 1 - HAND_TIP[1] / HAND[1])


def main():
    hand_sprite = hand()
    ring_path = ring_sprite()
    side = side_arrow()
    steer = steering_arrow()
    counts = [count_picture(ch) for ch in '321']

    # The drag area lies over the whole play, under every control (the HUD puts it first); it
    # draws nothing but takes the finger.
    write_template('Controls', 'btnCameraControl', node('btnCameraControl', [
        rect(stretch=True), image(color=(1, 1, 1, 0)), {'class': 'CameraControlButton'}]))
    # The pointer never takes a touch: the control under it must get the finger.
    write_template('Controls', 'imgTutoPointer', node('imgTutoPointer', [
        rect((0, 0), (RING, RING)), {'class': 'Canvas'}, {'class': 'TutorialPointerImage'}], [
        node('imgRing', [rect((0, 0), (RING, RING)), image(ring_path, raycast=False)]),
        node('imgHand', [rect((0, 0), HAND, pivot=hand_pivot()), image(hand_sprite, raycast=False)])]))

    write_template('Popup', 'CameraMovePopup', node('CameraMovePopup', [
        rect(stretch=True), {'class': 'CameraMovePopup'}], [
        # Holds the touches off the controls while the route is shown.
        node('imgBlock', [rect(stretch=True), image(color=(0, 0, 0, 0))]),
        {'name': 'CameraTarget'},
        # 700 wide so the banner and its close button fit a square screen (720 units across).
        node('imgBg', [rect((0, -290), (700, 110)), image('Sprites/Common/panel_dark', color=(1, 1, 1, 0.92),
                                                          sliced=True)], [
            node('lblComment', [rect((-50, 0), (560, 90))] + label('PREVIEW_COMMENT', 28)),
            node('btnClose', [rect((295, 0), (88, 88)), image('Sprites/Common/button_red', sliced=True),
                              {'class': 'Button'}], [
                node('imgIcon', [rect((0, 0), (56, 56)), image('Sprites/Common/icon_close', raycast=False)])])])]))

    write_template('Popup', 'TutorialPopup', node('TutorialPopup', [
        rect(stretch=True), {'class': 'TutorialPopup'}], [
        node('imgBg', [rect(stretch=True), image(color=(0, 0, 0, 0.2))]),
        node('imgSideArrow', [rect((0, 0), SIDE_ARROW), image(side, raycast=False)]),
        node('imgHandle', [rect((0, 0), (300, 300)), image('Sprites/Ingame/Controls/steering_wheel', raycast=False)]),
        node('imgSteeringArrow', [rect((0, 0), STEER_ARROW), image(steer, raycast=False)]),
        node('imgHand', [rect((0, 0), HAND, pivot=hand_pivot()), image(hand_sprite, raycast=False)])]))

    write_template('Popup', 'MultiStartPopup', node('MultiStartPopup', [
        rect(stretch=True), {'class': 'MultiStartPopup'}], [
        node('imgBg', [rect(stretch=True), image(color=(0, 0, 0, 0.35))])] + [
        node('imgCount%d' % (k + 1), [rect((0, 40), (COUNT, COUNT)), image(counts[k], raycast=False)])
        for k in range(3)]))
    print('tutorialgen: 7 sprites, 5 templates')
    return 0


if __name__ == '__main__':
    sys.exit(main())
