"""The garage's 16 car icons, rendered from our car models by the game itself: a headless run
(SDL's offscreen driver) in a studio scene given through an assets overlay, one screenshot per car
on a black and on a white backdrop; the two pictures give each pixel's colour and coverage, and
the car is cropped and fitted into the icon."""
import json
import os
import subprocess
import tempfile

from PIL import Image

from common import ASSETS

ICON_W, ICON_H = 176, 120
SHOT_W, SHOT_H = 640, 480
ROOT = os.path.normpath(os.path.join(ASSETS, '..'))


def car_names():
    """The model of each player car, by car index, as the game's balance table lists it."""
    with open(os.path.join(ROOT, 'game', 'data', 'MetaInfo.cpp')) as f:
        text = f.read()
    start = text.index('MetaInfo::playerCarList{')
    body = text[start:text.index('};', start)]
    return [piece.split('"')[1] for piece in body.split(',') if '"' in piece]


def studio(backdrop):
    return {'name': 'Studio', 'children': [
        {'name': 'MainCamera', 'position': [0, 2.5, -8.2], 'euler': [14, 0, 0],
         'components': [{'class': 'Camera', 'fields': {'fieldOfView': 32, 'clearFlags': 0,
                                                       'backgroundColor': backdrop + [1], 'depth': 0}}]},
        {'name': 'Directional Light', 'euler': [50, -30, 0],
         'components': [{'class': 'Light', 'fields': {'type': 0, 'color': [1, 0.96, 0.88, 1], 'intensity': 1.0,
                                                      'shadows': False}}]},
        {'name': 'Stand'}]}


def shoot(game, names, backdrop, out):
    overlay = os.path.join(out, 'overlay_%d' % backdrop[0])
    os.makedirs(os.path.join(overlay, 'Scene'), exist_ok=True)
    with open(os.path.join(overlay, 'Scene', 'Intro.json'), 'w') as f:
        json.dump(studio(backdrop), f)
    lines = []
    for i, name in enumerate(names):
        lines.append('spawn Prefabs/Ingame/Object/%s Stand' % name)
        lines.append('turn Stand/%s 0 215 0' % name)
        lines.append('frames 2')
        lines.append('screenshot %s' % os.path.join(out, 'car_%d_%02d.png' % (backdrop[0], i + 1)))
        # Out of the picture before the next one.
        lines.append('move Stand/%s 0 -500 0' % name)
    script = os.path.join(out, 'script_%d.txt' % backdrop[0])
    with open(script, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    env = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy')
    subprocess.run([game, '--headless', '--size', '%dx%d' % (SHOT_W, SHOT_H), '--assets-overlay', overlay,
                    '--data-dir', os.path.join(out, 'data'), '--exec-file', script], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def matte(black, white):
    """Colour and coverage from the same picture over black and over white."""
    b, w = black.convert('RGB').load(), white.convert('RGB').load()
    out = Image.new('RGBA', black.size)
    o = out.load()
    for y in range(black.size[1]):
        for x in range(black.size[0]):
            pb, pw = b[x, y], w[x, y]
            a = 255 - max(0, min(255, round(sum(pw[k] - pb[k] for k in range(3)) / 3)))
            if a <= 0:
                o[x, y] = (0, 0, 0, 0)
                continue
            o[x, y] = tuple(min(255, round(pb[k] * 255 / a)) for k in range(3)) + (a,)
    return out


def fit(img):
    box = img.getchannel('A').point(lambda v: 255 if v > 8 else 0).getbbox()
    car = img.crop(box)
    s = min((ICON_W - 8) / car.size[0], (ICON_H - 8) / car.size[1])
    car = car.resize((max(1, round(car.size[0] * s)), max(1, round(car.size[1] * s))), Image.LANCZOS)
    icon = Image.new('RGBA', (ICON_W, ICON_H), (0, 0, 0, 0))
    icon.alpha_composite(car, ((ICON_W - car.size[0]) // 2, (ICON_H - car.size[1]) // 2))
    return icon


def build(game, made):
    names = car_names()
    with tempfile.TemporaryDirectory() as out:
        shoot(game, names, [0, 0, 0], out)
        shoot(game, names, [1, 1, 1], out)
        for i in range(len(names)):
            black = Image.open(os.path.join(out, 'car_0_%02d.png' % (i + 1)))
            white = Image.open(os.path.join(out, 'car_1_%02d.png' % (i + 1)))
            rel = 'Sprites/00_main/shop/cars_icon/shop_car_%02d' % (i + 1)
            full = os.path.join(ASSETS, rel + '.png')
            os.makedirs(os.path.dirname(full), exist_ok=True)
            fit(matte(black, white)).save(full, format='PNG', compress_level=9)
            made.append(rel)
