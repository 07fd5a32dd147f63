#!/usr/bin/python3
"""Draws the lobby's, shop's, garage's and reward popup's pictures and writes their templates:

    assets/Sprites/00_main/title_{en,ko,ja,cn,debug}.png   the game's title by language
    assets/Sprites/00_main/stage_{lock,unlock,clear0..2}.png  the stage buttons
    assets/Sprites/00_main/icon_{shop,exit,challenge,multi,plus}.png
    assets/Sprites/00_main/match/{vs,search}.png  the match popup's emblem and searching sign
    assets/Sprites/00_main/shop/...  gold packs, the video pack, the shield, the unavailable mark
    assets/Sprites/00_main/shop/cars_icon/shop_car_01..16.png  (with --cars: rendered by the game)
    assets/Sprites/00_main/garage/..., reward/...
    assets/UI/View/MainView.json, assets/Scene/Main.json
    assets/UI/Popup/ShopPopup.json, GaragePopup.json, RewardPopup.json, MultiMatchPopup.json

    tools/lobbygen/generate.py [--cars build/curbside]

Needs PIL (python3-pil) and the Noto and DejaVu font packages; deterministic. The car icons are
rendered by the game from our car models (tools/lobbygen/caricons.py).
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import caricons  # noqa: E402
import match  # noqa: E402
import sprites  # noqa: E402
import templates  # noqa: E402
from common import ASSETS  # noqa: E402


def write_json(rel, doc, made):
    full = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write('\n')
    made.append(rel)


def main(argv):
    made = []
    if '--cars' in argv:
        caricons.build(argv[argv.index('--cars') + 1], made)
    sprites.build(made)
    match.build(made)
    write_json('UI/View/MainView.json', templates.main_view(), made)
    write_json('Scene/Main.json', templates.main_scene(), made)
    write_json('UI/Popup/ShopPopup.json', templates.shop_popup(), made)
    write_json('UI/Popup/GaragePopup.json', templates.garage_popup(), made)
    write_json('UI/Popup/RewardPopup.json', templates.reward_popup(), made)
    write_json('UI/Popup/MultiMatchPopup.json', match.multi_match_popup(), made)
    for m in made:
        print('lobbygen: ' + m)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
