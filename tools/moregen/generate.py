#!/usr/bin/python3
"""Writes the catalogue screen's template, assets/UI/View/UIMoregames.json.

    python3 tools/moregen/generate.py

Every picture of the screen comes from the catalogue's cache at run time, so the template holds
only the places: the background, a grid of twelve game buttons (frame, icon, installed badge),
and the close, more and start buttons (the close and start buttons lead to the lobby, the more
button asks the host for its own more-games page). Pictures start fully transparent, so a part the catalogue
did not supply shows nothing rather than a white box. The grid's columns and cell size are set by
the screen for the wide (2 x 6) or tall (4 x 3) layout. Deterministic; uses the scene flow tool's
template helpers.
"""
import importlib.util
import json
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))


def _load_scenegen():
    spec = importlib.util.spec_from_file_location('scenegen', os.path.join(HERE, '..', 'scenegen', 'generate.py'))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


sg = _load_scenegen()
CLEAR = (1, 1, 1, 0)
GAME, MORE, START = 0, 1, 2


def picture(name, pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), active=True):
    return sg.node(name, [sg.rect(pos, size, anchor, anchor), sg.image(colour=CLEAR, raycast=False)], active=active)


def more_button(name, kind, pos, size, anchor=(0.5, 0.5), children=None, extra=()):
    return sg.node(name, [sg.rect(pos, size, anchor, anchor), sg.image(colour=CLEAR),
                          {'class': 'Button', 'fields': {'interactable': True}},
                          {'class': 'MoreButton', 'fields': {'_type': kind}}] + list(extra), children)


def game_button(i):
    return more_button('btnGame%02d' % (i + 1), GAME, (0, 0), (176, 176), children=[
        picture('imgShadow', size=(176, 176)),
        picture('imgIcon', size=(150, 150)),
        picture('imgGotIt', (48, -48), (64, 64), active=False),
    ])


def moregames_view():
    grid = sg.node('grdGames', [sg.rect((0, -6), (1200, 420)),
                                {'class': 'GridLayout', 'fields': {'cellSize': [176, 176], 'spacing': [16, 24],
                                                                   'childAlignment': 4, 'constraint': 1,
                                                                   'constraintCount': 6}}],
                   [game_button(i) for i in range(12)])
    return sg.node('UIMoregames', [sg.stretch(), {'class': 'UIMoregames'}], [
        sg.node('imgShade', [sg.stretch(), sg.image(colour=sg.DIM)]),
        picture('imgBg', size=(1280, 720)),
        grid,
        more_button('imgClose', START, (-64, -58), (96, 96), (1, 1)),
        # The more button opens the host's own more-games page.
        more_button('imgMore', MORE, (170, 64), (280, 96), (0, 0), extra=[{'class': 'More'}]),
        more_button('imgStart', START, (-170, 64), (280, 96), (1, 0)),
    ])


def main():
    rel = 'UI/View/UIMoregames.json'
    full = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        json.dump(moregames_view(), f, indent=1, ensure_ascii=False)
        f.write('\n')
    print('moregen: ' + rel)
    return 0


if __name__ == '__main__':
    sys.exit(main())
