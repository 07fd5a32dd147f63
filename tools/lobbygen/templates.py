"""The templates of the lobby view, the lobby scene, the shop, the garage and the reward popup."""
from common import kit, sg

rect, stretch, image, node = sg.rect, sg.stretch, sg.image, sg.node
MAIN = 'Sprites/00_main/'
COMMON = 'Sprites/Common/'
BUTTON_BORDER = sg.BUTTON_BORDER
PANEL_BORDER = sg.PANEL_BORDER
WINDOW_BORDER = (18, 18, 18, 18)
TAB_BORDER = (25, 4, 25, 31)
INK = sg.INK
WHITE = (1, 1, 1, 1)


def _cell_border():
    _, a = kit.plate(96, 96, (8, 6, 8, 10), 20, (0.93, 0.97, 1.0), outline=2.5, lip=7, outline_col=(0.28, 0.42, 0.7),
                     lip_col=(0.6, 0.7, 0.86), gloss=0.0, top_band=12)
    _, b = kit.plate(96, 96, (8, 6, 8, 10), 20, (1.0, 0.98, 0.86), outline=4, lip=7, outline_col=(1.0, 0.55, 0.05),
                     lip_col=(0.95, 0.72, 0.35), gloss=0.0, glow=(1.0, 0.85, 0.2, 0.85), top_band=12)
    return tuple(max(x, y) for x, y in zip(a, b))


CELL_BORDER = _cell_border()


def text(name, pos, size, value, font, colour=INK, align=4, bold=True, anchor=(0.5, 0.5)):
    return node(name, [rect(pos, size, anchor, anchor), {'class': 'Label', 'fields': {
        'text': value, 'fontSize': font, 'color': list(colour), 'alignment': align, 'bold': bold,
        'raycastTarget': False}}])


def picture(name, pos, size, sprite, anchor=(0.5, 0.5), raycast=False, active=True, extra=None):
    comps = [rect(pos, size, anchor, anchor), image(sprite, raycast=raycast)]
    comps[1]['fields']['preserveAspect'] = True
    if extra:
        comps[1]['fields'].update(extra)
    return node(name, comps, active=active)


def icon_button(name, pos, size, colour, icon, anchor=(0.5, 0.5), icon_size=None):
    s = icon_size or int(min(size) * 0.66)
    return node(name, [rect(pos, size, anchor, anchor), image(COMMON + 'button_' + colour, sliced=BUTTON_BORDER),
                       {'class': 'Button', 'fields': {'interactable': True}}],
                [picture('imgIcon', (0, 3), (s, s), icon)])


def counter(name, pos, size, icon, label_name, anchor, button=False, plus=False, font=32):
    comps = [rect(pos, size, anchor, anchor), image(COMMON + 'window', sliced=WINDOW_BORDER)]
    if button:
        comps.append({'class': 'Button', 'fields': {'interactable': True}})
    kids = [picture('imgIcon', (-size[0] / 2 + 30, 0), (58, 58), icon),
            text(label_name, (20 if not plus else 0, 0), (size[0] - 76, size[1] - 8), '0', font, align=4)]
    if plus:
        kids.append(picture('imgPlus', (size[0] / 2 - 26, 0), (44, 44), MAIN + 'icon_plus'))
    return node(name, comps, kids)


# -- the lobby ---------------------------------------------------------------------------------

PAGE_W, PAGE_H = 940, 500
STAGE_SIZE = 104


def stage_button(i):
    col, row = i % 5, i // 5
    x, y = (col - 2) * 178, 186 - row * 124
    return node('btnStage%02d' % (i + 1), [rect((x, y), (STAGE_SIZE, STAGE_SIZE)), image(MAIN + 'stage_lock'),
                                          {'class': 'Button', 'fields': {'interactable': True}}],
                [text('lblStage', (0, 10), (STAGE_SIZE, 60), str(i + 1), 38, colour=WHITE)])


def main_view():
    page = node('Item', [rect((0, 0), (PAGE_W, PAGE_H)), {'class': 'ScrollItem'}],
                [stage_button(i) for i in range(20)])
    scroll = node('ScrollList', [rect((-20, -52), (PAGE_W - 4, PAGE_H + 20)),
                                 image(colour=(1, 1, 1, 0)), {'class': 'RectMask'},
                                 {'class': 'ScrollList', 'fields': {'_horizontal': True, '_vertical': False,
                                                                    '_reverse': True}}], [page])
    top = (0.5, 1)
    left, right = (0, 0.5), (1, 0.5)
    side_l = node('imgSide_l', [rect((82, -40), (120, 120), left, left),
                                {'class': 'GridLayout', 'fields': {'cellSize': [104, 104], 'spacing': [0, 16],
                                                                   'childAlignment': 4, 'constraint': 1,
                                                                   'constraintCount': 1}}],
                  [icon_button('btnOption_l', (0, 0), (104, 104), 'blue', COMMON + 'icon_settings')])
    # The versus race sits under the challenge run, the two timed modes together; the column grows
    # downwards so the shop stays level with the first stage row for the arrow keys.
    side_r = node('imgSide_r', [rect((-84, -92), (140, 530), right, right),
                                image(COMMON + 'panel_dark', colour=(1, 1, 1, 0.55), sliced=PANEL_BORDER)],
                  [icon_button('btnShop_r', (0, 186), (112, 112), 'orange', MAIN + 'icon_shop'),
                   icon_button('btnGarage_r', (0, 62), (112, 112), 'green', COMMON + 'icon_car'),
                   icon_button('btnChallenge_r', (0, -62), (112, 112), 'red', MAIN + 'icon_challenge'),
                   icon_button('btnMulti_r', (0, -186), (112, 112), 'blue', MAIN + 'icon_multi')])
    bg = node('imgBg', [rect((0, 0), (1280, 720)), image(colour=(1, 1, 1, 0), raycast=False)], [
        picture('imgTitle', (370, -78), (420, 132), MAIN + 'title_en', anchor=(0, 1)),
        icon_button('btnExit', (66, -62), (92, 92), 'red', MAIN + 'icon_exit', anchor=(0, 1)),
        counter('imgStar', (-486, -60), (280, 70), COMMON + 'icon_star', 'lblStar', (1, 1), font=28),
        counter('btnGold', (-190, -60), (250, 70), COMMON + 'icon_coin', 'lblGold', (1, 1), button=True, plus=True),
        side_l, side_r, scroll,
        text('lblPage', (-20, 26), (300, 40), '1 / 30', 26, colour=(1, 1, 1, 0.9), anchor=(0.5, 0)),
    ])
    backdrop = node('imgBackdrop', [stretch(), image('Sprites/Scene/loading_bg', raycast=False)])
    return node('MainView', [stretch(), {'class': 'MainView'}], [backdrop, bg])


def main_scene():
    camera = {'name': 'MainCamera', 'components': [{'class': 'Camera', 'fields': {
        'clearFlags': 0, 'backgroundColor': [0.06, 0.08, 0.16, 1], 'cullingMask': -33, 'depth': 0}}]}
    light = {'name': 'Directional Light', 'euler': [50, -30, 0], 'components': [{'class': 'Light', 'fields': {
        'type': 0, 'color': [1, 0.96, 0.88, 1], 'intensity': 1.0, 'shadows': False}}]}
    ui = {'name': 'UIRoot', 'layer': 'UI', 'components': [{'class': 'Canvas'}, {'class': 'MainScene'}]}
    return {'name': 'Main', 'children': [camera, light, ui]}


# -- popups ------------------------------------------------------------------------------------

def frame(w, h, title_icon, kids):
    head = [node('imgTitle', [rect((0, h / 2 - 10), (150, 110)), image(COMMON + 'button_blue', sliced=BUTTON_BORDER)],
                 [picture('imgIcon', (0, 4), (78, 78), title_icon)]),
            icon_button('btnClose', (w / 2 - 50, h / 2 - 50), (84, 84), 'red', COMMON + 'icon_close', icon_size=52),
            node('imgGold', [rect((-w / 2 + 160, h / 2 - 56), (240, 68)), image(COMMON + 'window', sliced=WINDOW_BORDER)],
                 [picture('imgIcon', (-90, 0), (56, 56), COMMON + 'icon_coin'),
                  text('lblGold', (14, 0), (160, 60), '0', 32)])]
    return node('imgPopup', [rect((0, -10), (w, h)), image(COMMON + 'panel', sliced=PANEL_BORDER)], head + kids)


def tab(name, x, icon, on):
    return node(name, [rect((x, 0), (220, 80)), image(COMMON + 'tab', sliced=TAB_BORDER),
                       {'class': 'Toggle', 'fields': {'isOn': on, 'graphic': 'imgOn', 'group': '..',
                                                      'targetGraphic': '.'}}],
                [node('imgOn', [rect((0, 0), (220, 80)), image(COMMON + 'tab_selected', raycast=False,
                                                               sliced=TAB_BORDER)]),
                 picture('imgIcon', (0, 2), (60, 60), icon)])


def shop_cell(name, pos, picture_sprite, amount, price=None, video=False):
    kids = [picture('imgPic', (0, 24), (128, 128), picture_sprite),
            text('lblAmount', (0, -48), (190, 46), amount, 28)]
    if video:
        kids.append(picture('imgVideo', (66, 70), (48, 48), COMMON + 'icon_video'))
    else:
        kids.append(node('imgPrice', [rect((0, -84), (170, 42)), image(COMMON + 'button_green', sliced=BUTTON_BORDER,
                                                                          raycast=False)],
                         [text('lblPrice', (0, 3), (160, 36), price or '', 24, colour=WHITE)]))
        kids.append(picture('imgUnavailable', (0, -84), (42, 42), MAIN + 'shop/unavailable', active=False))
    return node(name, [rect(pos, (200, 214)), image(COMMON + 'cell', sliced=CELL_BORDER),
                       {'class': 'Button', 'fields': {'interactable': True}}], kids)


def shop_popup():
    gold_cells = [shop_cell('btnGold1', (-345, 100), MAIN + 'shop/video_gold', '+300', video=True)]
    amounts = (300, 500, 1100, 3600, 6500, 15000)
    spots = [(-115, 100), (115, 100), (345, 100), (-230, -128), (0, -128), (230, -128)]
    for i, (a, p) in enumerate(zip(amounts, spots)):
        gold_cells.append(shop_cell('btnPack%d' % (i + 1), p, MAIN + 'shop/pack_%d' % (i + 1), '+%d' % a))
    gold = node('GoldPanel', [rect((0, -60), (920, 520))], gold_cells)
    item = node('btnItem1', [rect((0, 0), (560, 300)), image(COMMON + 'cell', sliced=CELL_BORDER),
                             {'class': 'Button', 'fields': {'interactable': True}}],
                [picture('imgPic', (-170, 20), (190, 190), MAIN + 'shop/item_shield'),
                 text('lblItemText', (100, 40), (320, 160), '', 24, bold=False),
                 text('lblItemCount', (100, -62), (320, 40), '', 26),
                 node('imgPrice', [rect((-170, -100), (180, 52)), image(COMMON + 'button_green', sliced=BUTTON_BORDER,
                                                                         raycast=False)],
                      [picture('imgIcon', (-54, 3), (40, 40), COMMON + 'icon_coin'),
                       text('lblPrice', (18, 3), (110, 44), '200', 28, colour=WHITE)])])
    items = node('ItemPanel', [rect((0, -60), (920, 520)),
                               {'class': 'GridLayout', 'fields': {'cellSize': [560, 300], 'childAlignment': 4,
                                                                  'constraint': 1, 'constraintCount': 1}}], [item])
    toggles = node('TogglePanel', [rect((0, 196), (480, 80)), {'class': 'ToggleGroup'}],
                   [tab('Toggle1', -115, COMMON + 'icon_coin', True), tab('Toggle2', 115, 'Sprites/Ingame/Hud/icon_shield',
                                                                         False)])
    body = frame(1000, 660, MAIN + 'icon_shop', [toggles, gold, items])
    return node('ShopPopup', [stretch(), {'class': 'ShopPopup'}], [node('imgBg', [stretch(), image(colour=sg.DIM)]), body])


def car_toggle(i):
    return node('Car%02d' % (i + 1), [rect((0, 0), (112, 84)), image(COMMON + 'cell', sliced=CELL_BORDER),
                                      {'class': 'Toggle', 'fields': {'isOn': i == 0, 'graphic': 'imgOn', 'group': '..',
                                                                     'targetGraphic': '.'}}],
                [node('imgOn', [rect((0, 0), (112, 84)), image(COMMON + 'cell_selected', raycast=False,
                                                               sliced=CELL_BORDER)]),
                 picture('imgInUse', (38, 24), (30, 30), MAIN + 'garage/in_use'),
                 picture('imgCar', (0, 2), (96, 66), MAIN + 'shop/cars_icon/shop_car_%02d' % (i + 1)),
                 picture('imgLock', (-36, -22), (30, 30), COMMON + 'icon_lock')])


def garage_popup():
    toggles = node('TogglePanel', [rect((-250, -30), (480, 380)), {'class': 'ToggleGroup'},
                                   {'class': 'GridLayout', 'fields': {'cellSize': [112, 84], 'spacing': [8, 10],
                                                                      'childAlignment': 4, 'constraint': 1,
                                                                      'constraintCount': 4}}],
                   [car_toggle(i) for i in range(16)])
    view = node('imgCarView', [rect((230, 30), (430, 322)), image(COMMON + 'window', sliced=WINDOW_BORDER)],
                [node('rawCar', [rect((0, 0), (414, 306)), {'class': 'RawImage', 'fields': {'raycastTarget': False}}])])
    car = node('objCar', [rect((230, 30), (10, 10))], [node('objTurn', [rect((0, 0), (1, 1))])])
    buy = node('btnBuy', [rect((230, -215), (260, 84)), image(COMMON + 'button_green', sliced=BUTTON_BORDER),
                          {'class': 'Button', 'fields': {'interactable': True}}],
               [picture('imgIcon', (-74, 3), (50, 50), COMMON + 'icon_coin'),
                text('lblBuy', (24, 3), (160, 60), '0', 34, colour=WHITE)])
    use = icon_button('btnUse', (230, -215), (260, 84), 'blue', COMMON + 'icon_play', icon_size=54)
    in_use = picture('imgInUse', (230, -215), (70, 70), MAIN + 'garage/in_use')
    lock = picture('imgLock', (380, 160), (64, 64), COMMON + 'icon_lock')
    body = frame(1040, 640, COMMON + 'icon_car', [toggles, view, car, buy, use, in_use, lock])
    camera = node('objGarageCamera', [], [])
    camera['components'] = [{'class': 'Camera', 'fields': {
        'fieldOfView': 30, 'clearFlags': 0, 'backgroundColor': [0.80, 0.88, 0.98, 1], 'cullingMask': 32,
        'depth': 5, 'targetTexture': 'GarageCar', 'targetTextureSize': [828, 612]}}]
    return node('GaragePopup', [stretch(), {'class': 'GaragePopup'}],
                [node('imgBg', [stretch(), image(colour=sg.DIM)]), body, camera])


def reward_popup():
    body = node('imgPopup', [rect((0, 0), (620, 520)), image(COMMON + 'panel', sliced=PANEL_BORDER)], [
        text('lblTitle', (0, 200), (540, 70), '', 38),
        picture('imgGold', (0, 30), (260, 260), MAIN + 'reward/reward_gold'),
        node('imgAmount', [rect((0, -128), (260, 70)), image(COMMON + 'window', sliced=WINDOW_BORDER)],
             [picture('imgIcon', (-94, 0), (52, 52), COMMON + 'icon_coin')]),
        text('lblGold', (20, -128), (180, 60), '0', 36),
        icon_button('btnYes2', (0, -214), (240, 88), 'green', COMMON + 'checkmark', icon_size=56),
    ])
    return node('RewardPopup', [stretch(), {'class': 'RewardPopup'}], [node('imgBg', [stretch(), image(colour=sg.DIM)]),
                                                                       body])
