"""The view templates of the result screen and the pause popup (assets/UI/Popup/). Layout in the
1280 x 720 units of the UI root's canvas; static texts are label keys that LangScript translates."""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
R = 'Sprites/01_ingame/result/'
P = 'Sprites/01_ingame/pause/'
C = 'Sprites/Common/'
INK = [0.2, 0.22, 0.3, 1]
BUTTON_BORDER = [32, 44, 32, 35]


def rect(pos=(0, 0), size=(100, 100), stretch=False, **extra):
    f = {'anchoredPosition': list(pos), 'sizeDelta': list(size)}
    if stretch:
        f.update(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])
    f.update(extra)
    return {'class': 'RectTransform', 'fields': f}


def node(name, pos=(0, 0), size=(100, 100), comps=(), children=(), active=True, stretch=False, **rect_extra):
    n = {'name': name, 'layer': 'UI', 'components': [rect(pos, size, stretch, **rect_extra)] + list(comps),
         'children': list(children)}
    if not active:
        n['active'] = False
    return n


def image(sprite=None, color=None, sliced=None, raycast=False, preserve=False):
    f = {'raycastTarget': raycast}
    if sprite:
        f['sprite'] = sprite
    if color:
        f['color'] = color
    if sliced:
        f.update(type=1, border=sliced, pixelsPerUnitMultiplier=2)
    if preserve:
        f['preserveAspect'] = True
    return {'class': 'Image', 'fields': f}


def label(text, size, color=INK, align=4, bold=True, translate=False):
    comps = [{'class': 'Label', 'fields': {'text': text, 'fontSize': size, 'color': color, 'alignment': align,
                                           'raycastTarget': False, 'bold': bold, 'horizontalOverflow': 1}}]
    if translate:
        comps.append({'class': 'LangScript'})
    return comps


def text_node(name, pos, size, text, font, color=INK, align=4, translate=False, active=True):
    return node(name, pos, size, label(text, font, color, align, translate=translate), active=active)


def button(name, pos, size, colour, key=None, icon=None, children=(), active=True, font=32, icon_x=None):
    kids = []
    if icon:
        x = icon_x if icon_x is not None else (-size[0] / 2 + 40 if key else 0)
        kids.append(node('imgIcon', (x, 4), (52, 52), [image(icon)]))
    if key:
        off = 26 if icon else 0
        kids.append(text_node('lblText', (off, 4), (size[0] - 20 - off, size[1] - 10), key, font, [1, 1, 1, 1],
                              translate=True))
    kids += list(children)
    return node(name, pos, size, [image(C + 'button_' + colour, sliced=BUTTON_BORDER, raycast=True),
                                  {'class': 'Button'}], kids, active=active)


def view_root(cls, children):
    return {'name': cls, 'layer': 'UI',
            'components': [rect(stretch=True), {'class': cls}],
            'children': children}


def star_panel():
    xs, ys = (-150, 0, 150), (0, 24, 0)
    kids = [node('imgBgStar%d' % (i + 1), (xs[i], ys[i]), (124, 124), [image(R + 'star_empty')]) for i in range(3)]
    kids += [node('imgStar%d' % (i + 1), (xs[i], ys[i]), (124, 124), [image(R + 'star_full')]) for i in range(3)]
    return node('pnlStage_Win', (0, 105), (460, 170), children=kids)


def marker_template(name, sprite, label_name):
    # The marker's own rectangle is a thin post line: it is what meets the car's line, so a marker
    # is taken exactly when its points have been passed.
    # The number stands above the sign: the label must be the first child, so it is drawn first.
    return node(name, (0, 0), (2, 150), [{'class': 'CanvasGroup'}], [
        text_node(label_name, (0, 58), (80, 44), '10', 26, INK),
        node('imgSign', (0, 12), (48, 70), [image(sprite)]),
    ])


def reward_road():
    tiles = [node('imgTile%d' % i, (0, 0), (64, 96), [image(R + 'road_tile')]) for i in range(13)]
    grid = node('grdRoad', (0, -32), (700, 96), [{'class': 'GridLayout', 'fields': {
        'cellSize': [64, 96], 'spacing': [0, 0], 'childAlignment': 3, 'constraint': 2, 'constraintCount': 1}}],
        tiles)
    markers = node('objMarkers', (-202, -10), (2, 150), children=[
        marker_template('objGoldMarker', R + 'marker_gold', 'lblGold'),
        marker_template('objShieldMarker', R + 'marker_shield', 'lblShield'),
    ])
    # The marker window: the car's line is 202 units left of its centre (where the markers are
    # measured from) and its left edge 4 units right of that line, so a marker the car has passed
    # (taken, or paid before this play) is outside it and never fades in again. Screen rectangles
    # are taken about the centre, so the window is moved, not re-pivoted.
    ox = 150
    car_x = ox - 202
    window = node('pnlItem', (ox, 0), (396, 150), children=[markers])
    car = node('imgCar', (car_x, -10), (8, 150), children=[
        node('imgBody', (0, -12), (100, 60), [image(R + 'result_car')]),
    ])
    tires = [node('imgTire1', (car_x - 24, -38), (26, 26), [image(R + 'result_tire')]),
             node('imgTire2', (car_x + 25, -38), (26, 26), [image(R + 'result_tire')])]
    frame = node('imgFrame', (0, 0), (716, 166), [image(C + 'window', sliced=[18, 18, 18, 18])])
    return node('pnlReward', (0, -80), (700, 150), [{'class': 'RectMask'}],
                [frame, grid, window, car] + tires)


def multi_panel(i):
    kids = [
        node('imgResult%d' % i, (0, 118), (170, 66), [image(R + 'result_text_multi_win', preserve=True)]),
        node('imgFlag%d' % i, (0, 20), (128, 96), [image('Sprites/flag/none')]),
        text_node('lblName%d' % i, (0, -56), (300, 44), '', 32, [1, 1, 1, 1]),
    ]
    if i == 1:
        kids.append(node('imgReward1', (0, -112), (170, 50), [image(C + 'window', sliced=[18, 18, 18, 18])], [
            node('imgCoin', (-56, 0), (40, 40), [image(C + 'icon_coin')]),
            text_node('lblReward1', (18, 0), (110, 44), '30', 30, INK),
        ]))
    return node('imgPanel%d' % i, (-175 if i == 1 else 175, 10), (320, 300),
                [image(C + 'panel_dark', sliced=[20, 20, 20, 20])], kids)


def result_popup():
    popup = node('imgPopup', (0, 10), (780, 600), [image(C + 'panel', sliced=[42, 56, 42, 45])], [
        node('imgRibbon', (0, 292), (420, 90), [image(R + 'title_clear')], [
            text_node('imgTitle', (0, 12), (300, 60), 'CLEAR', 40, [1, 1, 1, 1], translate=False)]),
        node('imgGold', (255, 215), (200, 56), [image(C + 'window', sliced=[18, 18, 18, 18])], [
            node('imgCoin', (-72, 0), (44, 44), [image(C + 'icon_coin')]),
            text_node('lblGold', (20, 0), (140, 50), '0', 32, INK, align=5),
        ]),
        star_panel(),
        node('pnlStage_Lose', (0, 100), (500, 200), children=[
            text_node('lblMissionTitle', (0, 60), (400, 50), 'MISSION', 34, INK, translate=True),
            text_node('lblMission', (0, -20), (400, 120), '0 / 1', 72, [0.85, 0.2, 0.2, 1]),
            # The lives, all spent.
            node('imgLife1', (-45, -135), (72, 72), [{'class': 'Image', 'fields': {
                'sprite': C + 'icon_heart', 'material': 'Materials/GrayScale', 'raycastTarget': False}}]),
            node('imgLife2', (45, -135), (72, 72), [{'class': 'Image', 'fields': {
                'sprite': C + 'icon_heart', 'material': 'Materials/GrayScale', 'raycastTarget': False}}]),
        ]),
        node('pnlChallenge', (0, 100), (500, 200), children=[
            text_node('lblChallengeTitle', (0, 60), (400, 50), 'PARKED', 34, INK, translate=True),
            text_node('lblChallenge', (0, -20), (400, 120), '0', 72, [0.19, 0.45, 0.85, 1]),
        ]),
        node('pnlMulti', (0, 40), (700, 330), children=[multi_panel(1), multi_panel(2)]),
        reward_road(),
        node('pnlBtns', (0, -232), (720, 90), children=[
            button('btnExit', (-230, 0), (210, 84), 'red', 'EXIT'),
            button('btnRetry', (0, 0), (210, 84), 'orange', 'RETRY'),
            button('btnContinue', (230, 0), (210, 84), 'green', None, C + 'icon_coin', icon_x=-62, children=[
                text_node('lblCaption', (26, 20), (150, 40), 'CONTINUE', 24, [1, 1, 1, 1], translate=True),
                text_node('lblContinue', (26, -14), (140, 50), '200', 30, [1, 0.95, 0.6, 1])]),
            button('btnNext', (230, 0), (210, 84), 'green', 'NEXT'),
        ]),
    ])
    reward_btn = node('pnlRewardBtn', (-245, 225), (220, 70), children=[
        button('btnReward', (0, 0), (220, 66), 'blue', 'FREE_GOLD', C + 'icon_video', font=26)])
    return view_root('GameResultPopup', [
        node('imgBg', stretch=True, comps=[image(color=[0.04, 0.06, 0.13, 0.62], raycast=True)]),
        popup, reward_btn])


def switch(name, pos):
    """A pill switch: the off picture, the on picture as the toggle's graphic."""
    return node(name, pos, (110, 62), [image(C + 'toggle_off', raycast=True),
                                       {'class': 'Toggle', 'fields': {'graphic': 'imgOn'}}],
                [node('imgOn', (0, 0), (110, 62), [image(C + 'toggle_on')])])


def layout_choice(name, pos, picture, key):
    return node(name, pos, (250, 170), [image(color=[1, 1, 1, 0], raycast=True),
                                        {'class': 'Toggle', 'fields': {'graphic': 'imgBox/imgCheck', 'group': '..'}}], [
        node('imgPicture', (0, 18), (200, 120), [image(picture)]),
        node('imgBox', (-96, -62), (48, 48), [image(C + 'checkbox')],
             [node('imgCheck', (0, 0), (48, 48), [image(C + 'checkmark')])]),
        text_node('lblType', (20, -62), (180, 44), key, 28, INK, translate=True),
    ])


def pause_popup():
    popup = node('imgPopup', (0, 0), (700, 600), [image(C + 'panel', sliced=[42, 56, 42, 45])], [
        node('imgRibbon', (0, 292), (420, 90), [image(R + 'title_result')], [
            text_node('lblTitle', (0, 12), (300, 60), 'PAUSE', 40, [1, 1, 1, 1], translate=True)]),
        node('objSound', (0, 155), (600, 140), children=[
            node('imgMusic', (-250, 35), (56, 56), [image(P + 'icon_music')]),
            text_node('lblMusic', (-50, 35), (320, 50), 'MUSIC', 30, INK, align=3, translate=True),
            switch('tglBgm', (220, 35)),
            node('imgEffect', (-250, -35), (56, 56), [image(P + 'icon_effect')]),
            text_node('lblEffect', (-50, -35), (320, 50), 'SOUND', 30, INK, align=3, translate=True),
            switch('tglEff', (220, -35)),
        ]),
        text_node('lblControl', (0, 50), (400, 44), 'CONTROL', 30, INK, translate=True),
        node('objControl', (0, -58), (600, 180), [{'class': 'ToggleGroup'}], [
            layout_choice('Toggle1', (-150, 0), P + 'layout_type1', 'CONTROL_TYPE1'),
            layout_choice('Toggle2', (150, 0), P + 'layout_type2', 'CONTROL_TYPE2'),
        ]),
        node('pnlBtns', (0, -222), (660, 90), children=[
            button('btnExit', (-220, 0), (200, 84), 'red', 'EXIT'),
            button('btnRetry', (0, 0), (200, 84), 'orange', 'RETRY'),
            button('btnYes', (220, 0), (200, 84), 'green', 'RESUME'),
        ]),
    ])
    return view_root('GamePausePopup', [
        node('imgBg', stretch=True, comps=[image(color=[0.04, 0.06, 0.13, 0.62], raycast=True)]), popup])


def write(tree, made):
    path = os.path.join(ASSETS, 'UI', 'Popup', tree['name'] + '.json')
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(tree, f, indent=1, sort_keys=False)
        f.write('\n')
    made.append(('UI/Popup/' + tree['name'], 0, 0))


def build():
    made = []
    write(result_popup(), made)
    write(pause_popup(), made)
    return made
