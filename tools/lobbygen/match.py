"""The multi match's pictures and its popup: the lobby's versus button symbol, the "VS" emblem
between the two players, the searching sign (a magnifier swinging over the unknown flag) and the
template of MultiMatchPopup. Same style as the rest of the lobby: the kit's shapes and shading,
the title's lettering."""
from PIL import Image, ImageDraw, ImageFilter

from common import kit, draw, sg
import sprites
import templates

MATCH = sprites.MAIN + 'match/'
COMMON = sprites.COMMON
FLAG_NONE = 'Sprites/flag/none'


# -- pictures ----------------------------------------------------------------------------------

def person(cx, top, s):
    """A head and shoulders, `s` the head's radius."""
    head = draw.circle(cx, top + s, s)
    # Round shoulders, kept clear of the head so the two read apart.
    shoulders = draw.intersect(draw.circle(cx, top + s * 4.9, s * 2.3),
                               kit.box(cx - s * 3, 0, cx + s * 3, top + s * 4.5, 0))
    return head, draw.subtract(shoulders, kit.grow(head, s * 0.3))


def icon_multi(made):
    # Two players, one behind the other: the versus race.
    pic = draw.Picture(kit.ICON, kit.ICON)
    back_head, back_body = person(34, 14, 12)
    kit.solid(draw.union(back_head, back_body), pic, kit.SKY, 14, 72, lip=4, outline=3.5)
    head, body = person(60, 26, 13)
    kit.solid(draw.union(head, body), pic, (0.98, 0.99, 1.0), 26, 86, lip=4, outline=3.5,
              lip_col=(0.68, 0.74, 0.86))
    sprites.save(sprites.to_pil(pic), sprites.MAIN + 'icon_multi', made)


def vs_emblem(made):
    """A gold burst with "VS" across it, 400 x 300 px (200 x 150 units)."""
    w, h = 400, 300
    pic = draw.Picture(w, h)
    pts = kit.star_points(w / 2, h / 2 + 4, 138, 96, n=10, turn=0.05)
    burst = kit.grow(kit.polygon([(w / 2 + (x - w / 2) * 1.0, h / 2 + (y - h / 2) * 0.74) for x, y in pts]), 4)
    kit.solid(burst, pic, kit.ORANGE, 40, 260, lip=8, outline=6)
    pic.paint(kit.grow(burst, -16), kit.rgba(kit.GOLD, 0.55), soft=6)
    img = sprites.to_pil(pic)
    text = 'VS'
    f = sprites.font('DejaVuSans-BoldOblique.ttf', 132)
    tw = f.getlength(text)
    x, y = (w - tw) / 2 - 4, 60
    shadow = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).text((x + 4, y + 8), text, font=f, fill=(8, 14, 40, 160), stroke_width=10,
                                stroke_fill=(8, 14, 40, 160))
    img.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(4)))
    d = ImageDraw.Draw(img)
    d.text((x, y), text, font=f, fill=(24, 36, 84, 255), stroke_width=9, stroke_fill=(24, 36, 84, 255))
    # A white face that warms to pale gold towards its foot.
    mask = Image.new('L', (w, h), 0)
    ImageDraw.Draw(mask).text((x, y), text, font=f, fill=255)
    grad = Image.new('RGBA', (w, h))
    gd = ImageDraw.Draw(grad)
    for row in range(h):
        t = min(1.0, max(0.0, (row - y - 20) / 120.0))
        gd.line([(0, row), (w, row)], fill=(255, int(255 - 40 * t), int(250 - 150 * t), 255))
    img.paste(grad, (0, 0), mask)
    sprites.save(img, MATCH + 'vs', made)


def search_sign(made):
    """A magnifier, 192 x 192 px (96 x 96 units): a rimmed glass and a handle to the lower right."""
    s = 2
    pic = draw.Picture(96 * s, 96 * s)
    cx, cy, r = 40 * s, 40 * s, 24 * s
    handle = draw.capsule(58 * s, 58 * s, 80 * s, 80 * s, 8 * s)
    kit.solid(handle, pic, kit.NAVY, 50 * s, 88 * s, lip=3 * s, outline=3 * s)
    rim = draw.ring(cx, cy, r - 6 * s, r)
    glass = draw.circle(cx, cy, r - 5 * s)
    pic.paint(draw.circle(cx, cy, r + 3 * s), kit.rgba(kit.SHADOW[:3], 0.25), soft=8)
    pic.paint(glass, kit.rgba(kit.SKY, 0.45))
    pic.paint(draw.intersect(glass, draw.subtract(draw.circle(cx - 5 * s, cy - 5 * s, 12 * s),
                                                  draw.circle(cx - 1 * s, cy - 1 * s, 12 * s))), (1, 1, 1, 0.8))
    kit.solid(rim, pic, (0.98, 0.99, 1.0), cy - r, cy + r, lip=2 * s, outline=3 * s, lip_col=(0.68, 0.74, 0.86))
    sprites.save(sprites.to_pil(pic), MATCH + 'search', made)


def build(made):
    icon_multi(made)
    vs_emblem(made)
    search_sign(made)


# -- the popup's template ----------------------------------------------------------------------

def player_panel(i, x, tint):
    """One side: a plate, the flag in a sunk window, the name under it; the opponent's side also
    holds the searching sign over its flag."""
    n = str(i)
    kids = [node('imgStripe', [sg.rect((0, 150), (340, 40)), sg.image(COMMON + 'button_' + tint, raycast=False,
                                                                       sliced=sg.BUTTON_BORDER)]),
            node('imgWindow', [sg.rect((0, 34), (236, 180)), sg.image(COMMON + 'window', raycast=False,
                                                                      sliced=templates.WINDOW_BORDER)]),
            templates.picture('imgFlag' + n, (0, 34), (208, 156), FLAG_NONE),
            # Two lines: the searching text is long in most languages.
            templates.text('lblName' + n, (0, -114), (340, 100), '', 32)]
    if i == 2:
        kids.append(templates.picture('imgSearch', (36, 22), (96, 96), MATCH + 'search'))
    return node('imgPanel' + n, [sg.rect((x, 6), (380, 390)), sg.image(COMMON + 'panel', sliced=sg.PANEL_BORDER)],
                kids)


def node(name, components, children=None, active=True):
    return sg.node(name, components, children, active)


def multi_match_popup():
    title = node('lblTitle', [sg.rect((0, 256), (600, 80))] + sg.label('MULTI', 54, (1, 1, 1, 1)))
    return node('MultiMatchPopup', [sg.stretch(), {'class': 'MultiMatchPopup'}], [
        node('imgBg', [sg.stretch(), sg.image(colour=sg.DIM)]),
        title,
        player_panel(1, -300, 'blue'),
        player_panel(2, 300, 'red'),
        templates.picture('imgVs', (0, 20), (200, 150), MATCH + 'vs'),
        sg.button('btnExit', (0, -262), (250, 90), 'red', 'CLOSE'),
    ])
