#!/usr/bin/env python3
"""Draws the three driving controls of the in-game HUD (steering wheel, gear lever, pedal pair)
and writes their sprites and UI templates into assets/. Deterministic; standard library only.

    python3 tools/controlsgen/generate.py

Sprites are drawn at two pixels per UI unit (crisp up to a 1440-pixel-high screen).
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from draw import (Picture, arc, capsule, circle, clamp, intersect, letter, mix, ring,  # noqa: E402
                  rounded_rect, smoothstep, subtract, union)

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
SPRITES = 'Sprites/Ingame/Controls/'
PX = 2  # pixels per UI unit

# Sizes in UI units.
WHEEL = 300
LEVER_BASE = (140, 280)
LEVER_BASE_AT = (10, 0)       # the base's centre in the lever's frame; the knob runs at x = 29
LEVER_KNOB = 64
LEVER_LABEL_X = -28
LEVER_HEIGHTS = [-96, -32, 32, 96]  # GearButton's _listGear
LEVER_LABELS = ['D', 'N', 'R', 'P']
LEVER_COLOURS = [(0.25, 0.85, 0.35), (1.0, 0.78, 0.15), (1.0, 0.42, 0.2), (0.3, 0.62, 1.0)]
HIGHLIGHT = 50
BRAKE = (150, 110)
ACCEL = (90, 160)
BRAKE_AT = (-62, -8)
ACCEL_AT = (82, 0)


def path_of(name):
    return os.path.join(ASSETS, *(SPRITES + name).split('/')) + '.png'


def save(pic, name):
    full = path_of(name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    pic.write(full)
    return SPRITES + name


# -- steering wheel ----------------------------------------------------------------------------

def steering_wheel():
    n = WHEEL * PX
    c = n / 2
    R = c - 10
    rin = R * 0.80
    pic = Picture(n, n)
    # Soft shadow under the rim.
    pic.paint(ring(c, c + R * 0.03, rin, R), (0, 0, 0, 0.35), soft=14)

    # Three spokes (left, right, down), under the rim.
    def spoke_colour(ang):
        ux, uy = math.cos(ang), -math.sin(ang)

        def f(x, y, d):
            across = ((x - c) * -uy + (y - c) * ux) / (R * 0.08)
            light = 0.46 + 0.16 * (1 - across * across) - 0.1 * clamp(-d / 12)
            return (light, light * 1.02, light * 1.06, 1)
        return f
    for deg in (0, 180, 270):
        ang = math.radians(deg)
        ax, ay = c + math.cos(ang) * R * 0.24, c - math.sin(ang) * R * 0.24
        bx, by = c + math.cos(ang) * R * 0.86, c - math.sin(ang) * R * 0.86
        pic.paint(capsule(ax, ay + 5, bx, by + 5, R * 0.085), (0, 0, 0, 0.3), soft=8)
        pic.paint(capsule(ax, ay, bx, by, R * 0.075), spoke_colour(ang))

    def rim_colour(x, y, d):
        r = math.hypot(x - c, y - c)
        t = clamp((r - rin) / (R - rin))
        light = 0.13 + 0.13 * math.sin(math.pi * t) + 0.07 * (c - y) / R
        return (light, light, light * 1.08, 1)
    pic.paint(ring(c, c, rin, R), rim_colour)

    # Stitching along the middle of the rim.
    def stitch(x, y, d):
        a = math.atan2(c - y, x - c)
        on = (a * 36 / math.pi) % 1.0 < 0.55
        return (0.55, 0.55, 0.58, 0.9 if on else 0)
    mid = (rin + R) / 2
    pic.paint(ring(c, c, mid - 1.3, mid + 1.3), stitch)

    # The mark at the top of the rim shows how far the wheel is turned.
    top = intersect(ring(c, c, rin - 1, R + 1), lambda x, y: abs(math.degrees(math.atan2(c - y, x - c)) - 90) * R * math.pi / 180 - 11)
    pic.paint(top, (1.0, 0.55, 0.12, 1))

    # Hub with a silver ring and an orange badge; the hub itself does not steer.
    hub = R * 0.33
    pic.paint(circle(c, c + 6, hub), (0, 0, 0, 0.35), soft=10)

    def hub_colour(x, y, d):
        light = 0.17 + 0.08 * (c - y) / hub
        return (light, light, light * 1.1, 1)
    pic.paint(circle(c, c, hub), hub_colour)
    pic.paint(ring(c, c, hub - 7, hub - 2), (0.72, 0.74, 0.78, 1))
    pic.paint(ring(c, c, hub * 0.36, hub * 0.36 + 5), (0.72, 0.74, 0.78, 1))
    pic.paint(circle(c, c, hub * 0.26), (1.0, 0.55, 0.12, 1))
    return save(pic, 'steering_wheel')


# -- gear lever --------------------------------------------------------------------------------

def lever_base():
    w, h = LEVER_BASE[0] * PX, LEVER_BASE[1] * PX
    pic = Picture(w, h)
    cx, cy = w / 2, h / 2
    pic.paint(rounded_rect(cx, cy + 6, w - 12, h - 12, 40), (0, 0, 0, 0.4), soft=10)

    def panel(x, y, d):
        t = y / h
        light = 0.24 - 0.1 * t + 0.05 * smoothstep(-10, 0, d)
        return (light, light, light * 1.12, 0.92)
    pic.paint(rounded_rect(cx, cy, w - 16, h - 16, 36), panel)
    pic.paint(subtract(rounded_rect(cx, cy, w - 16, h - 16, 36), rounded_rect(cx, cy, w - 24, h - 24, 32)),
              (0.5, 0.52, 0.58, 0.9))
    # The slot the knob runs in, with a notch at each position.
    sx = (29 - LEVER_BASE_AT[0]) * PX + cx
    span = (LEVER_HEIGHTS[-1] - LEVER_HEIGHTS[0]) * PX / 2 + 14
    pic.paint(capsule(sx, cy - span, sx, cy + span, 11), (0.04, 0.04, 0.05, 1))
    pic.paint(capsule(sx, cy - span + 2, sx, cy + span - 2, 7), (0.1, 0.1, 0.12, 1))
    for k, hgt in enumerate(LEVER_HEIGHTS):
        y = cy - hgt * PX
        pic.paint(capsule(sx + 18, y, sx + 30, y, 2.5), (0.6, 0.62, 0.66, 1))
        lx = (LEVER_LABEL_X - LEVER_BASE_AT[0]) * PX + cx
        pic.paint(letter(LEVER_LABELS[k], lx, y, 30, 3.6), (0.62, 0.64, 0.68, 1))
    return save(pic, 'gear_base')


def lever_highlight(k):
    n = HIGHLIGHT * PX
    pic = Picture(n, n)
    c = n / 2
    col = LEVER_COLOURS[k]
    pic.paint(rounded_rect(c, c, n - 8, n - 8, 22), (col[0], col[1], col[2], 0.5), soft=10)
    pic.paint(rounded_rect(c, c, n - 22, n - 22, 16), (col[0] * 0.55, col[1] * 0.55, col[2] * 0.55, 1))
    pic.paint(subtract(rounded_rect(c, c, n - 22, n - 22, 16), rounded_rect(c, c, n - 30, n - 30, 12)),
              (col[0], col[1], col[2], 1))
    pic.paint(letter(LEVER_LABELS[k], c, c, 34, 4.2), (1, 1, 1, 1))
    return save(pic, 'gear_pos_' + LEVER_LABELS[k])


def lever_knob():
    n = LEVER_KNOB * PX
    pic = Picture(n, n)
    c = n / 2
    r = c - 8
    pic.paint(circle(c, c + 5, r), (0, 0, 0, 0.45), soft=8)

    def ball(x, y, d):
        dx, dy = (x - c) / r, (y - c) / r
        shine = math.exp(-((dx + 0.35) ** 2 + (dy + 0.4) ** 2) * 9)
        light = 0.1 + 0.22 * clamp(1 - (dx * dx + dy * dy)) + 0.75 * shine
        return (light, light, light * 1.05, 1)
    pic.paint(circle(c, c, r), ball)
    pic.paint(ring(c, c, r - 4, r - 1), (0.55, 0.56, 0.6, 0.8))
    return save(pic, 'gear_knob')


# -- pedals ------------------------------------------------------------------------------------

def pedal(name, size, accent, pressed, ribs_vertical):
    w, h = size[0] * PX, size[1] * PX
    pic = Picture(w, h)
    cx, cy = w / 2, h / 2
    s = 0.94 if pressed else 1.0  # a pressed pedal sits a little lower, and shows it
    pw, ph = (w - 24) * s, (h - 24) * s
    oy = 4 if pressed else 0
    if pressed:
        pic.paint(rounded_rect(cx, cy + oy, pw + 14, ph + 14, 30), (accent[0], accent[1], accent[2], 0.6), soft=14)
    else:
        pic.paint(rounded_rect(cx, cy + 8, pw, ph, 26), (0, 0, 0, 0.45), soft=10)

    def frame(x, y, d):
        t = (y - cy) / ph
        light = (0.55 if not pressed else 0.46) - 0.18 * t
        return (light, light * 1.01, light * 1.05, 1)
    body = rounded_rect(cx, cy + oy, pw, ph, 26)
    pic.paint(body, frame)
    pad = rounded_rect(cx, cy + oy, pw - 20, ph - 20, 18)
    rubber = 0.12 if not pressed else 0.08
    pic.paint(pad, (rubber, rubber, rubber * 1.1, 1))
    # Rubber ribs.
    count = 5 if ribs_vertical else 6
    for i in range(count):
        f = (i + 0.5) / count
        if ribs_vertical:
            x = cx - (pw - 44) / 2 + f * (pw - 44)
            rib = capsule(x, cy + oy - (ph - 52) / 2, x, cy + oy + (ph - 52) / 2, 5)
        else:
            y = cy + oy - (ph - 44) / 2 + f * (ph - 44)
            rib = capsule(cx - (pw - 52) / 2, y, cx + (pw - 52) / 2, y, 5)
        light = 0.3 if not pressed else 0.22
        pic.paint(rib, (light, light, light * 1.08, 1))
    # The colour strip says which pedal it is; it glows while pressed.
    strip_y = cy + oy - ph / 2 + 16
    glow = 1.0 if pressed else 0.75
    pic.paint(capsule(cx - pw * 0.3, strip_y, cx + pw * 0.3, strip_y, 5),
              (accent[0] * glow, accent[1] * glow, accent[2] * glow, 1))
    return save(pic, name)


# -- templates ---------------------------------------------------------------------------------

def rect(pos, size):
    return {'class': 'RectTransform', 'fields': {'anchoredPosition': list(pos), 'sizeDelta': list(size)}}


def image(sprite, raycast=True):
    f = {'sprite': sprite}
    if not raycast:
        f['raycastTarget'] = False
    return {'class': 'Image', 'fields': f}


def node(name, components=None, children=None, active=True):
    d = {'name': name, 'layer': 'UI'}
    if not active:
        d['active'] = False
    if components:
        d['components'] = components
    if children:
        d['children'] = children
    return d


def write_template(name, data):
    full = os.path.join(ASSETS, 'UI', 'Controls', name + '.json')
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', newline='\n') as f:
        json.dump(data, f, indent=1)
        f.write('\n')


def main():
    wheel = steering_wheel()
    base = lever_base()
    knob = lever_knob()
    highlights = [lever_highlight(k) for k in range(4)]
    brake = pedal('pedal_brake', BRAKE, (1.0, 0.22, 0.16), False, False)
    braking = pedal('pedal_brake_pressed', BRAKE, (1.0, 0.22, 0.16), True, False)
    accel = pedal('pedal_accel', ACCEL, (0.3, 0.95, 0.4), False, True)
    acceling = pedal('pedal_accel_pressed', ACCEL, (0.3, 0.95, 0.4), True, True)

    # Default places are the right-hand layout's (control type 0); the HUD moves them.
    write_template('btnHand', node('btnHand', [rect((452, -170), (WHEEL, WHEEL)), image(wheel),
                                               {'class': 'HandleButton'}]))
    gear_children = [node('imgBase', [rect(LEVER_BASE_AT, LEVER_BASE), image(base)])]
    for k in range(4):
        gear_children.append(node('imgGear%d' % k, [rect((LEVER_LABEL_X, LEVER_HEIGHTS[k]), (HIGHLIGHT, HIGHLIGHT)),
                                                    image(highlights[k], raycast=False)], active=(k == 0)))
    gear_children.append(node('objCursor', [rect((29, LEVER_HEIGHTS[0]), (LEVER_KNOB, LEVER_KNOB)), image(knob)]))
    write_template('btnGear', node('btnGear', [rect((557, 210), (LEVER_BASE[0] + 20, LEVER_BASE[1])),
                                               {'class': 'GearButton'}], gear_children))
    write_template('btnBreakAccel', node('btnBreakAccel', [
        rect((-467, -287), (300, 170)), {'class': 'BreakAccelButton'}], [
        node('imgBreak', [rect(BRAKE_AT, BRAKE), image(brake)],
             [node('imgBreaking', [rect((0, 0), BRAKE), image(braking, raycast=False)])]),
        node('imgAccel', [rect(ACCEL_AT, ACCEL), image(accel)],
             [node('imgAcceling', [rect((0, 0), ACCEL), image(acceling, raycast=False)])])]))
    print('controlsgen: 11 sprites, 3 templates')
    return 0


if __name__ == '__main__':
    sys.exit(main())
