"""The lobby's, shop's, garage's and reward popup's pictures. Plates and symbols in the common kit's
style (tools/uikitgen), titles set with the Noto and DejaVu fonts of the Debian font packages
through PIL (python3-pil), composited with PIL. Deterministic: the same bytes on every run."""
import io
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from common import ASSETS, kit, draw

MAIN = 'Sprites/00_main/'
COMMON = 'Sprites/Common/'

FONT_DIRS = ['/usr/share/fonts/truetype/dejavu', '/usr/share/fonts/opentype/noto', '/usr/share/fonts/truetype/noto']


def font(name, size, index=0):
    for d in FONT_DIRS:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return ImageFont.truetype(p, size, index=index, layout_engine=ImageFont.Layout.RAQM)
    raise SystemExit('lobbygen: font %s is missing (scripts/setup-deps.sh installs the font packages)' % name)


def to_pil(pic):
    """A kit Picture as a PIL RGBA image."""
    buf = io.BytesIO()
    raw = bytearray()
    for p in pic.px:
        raw.extend(int(round(draw.clamp(v) * 255)) for v in p)
    del buf
    return Image.frombytes('RGBA', (pic.w, pic.h), bytes(raw))


def load(rel):
    return Image.open(os.path.join(ASSETS, rel + '.png')).convert('RGBA')


def save(img, rel, made):
    full = os.path.join(ASSETS, rel + '.png')
    os.makedirs(os.path.dirname(full), exist_ok=True)
    # No time or software chunks: the bytes depend on the pixels only.
    img.save(full, format='PNG', optimize=False, compress_level=9)
    made.append(rel)


def paste(base, icon, cx, cy, size):
    ic = icon.resize((size, size), Image.LANCZOS)
    base.alpha_composite(ic, (int(round(cx - size / 2)), int(round(cy - size / 2))))


# -- titles ------------------------------------------------------------------------------------

TITLES = {
    'en': ('Curbside', 'DejaVuSans-Bold.ttf', 0, 'PARKING'),
    'ko': ('커브사이드', 'NotoSansCJK-Bold.ttc', 1, '주차 마스터'),
    'ja': ('カーブサイド', 'NotoSansCJK-Bold.ttc', 0, 'パーキング'),
    'cn': ('路边停车', 'NotoSansCJK-Bold.ttc', 2, 'CURBSIDE'),
    'debug': ('Curbside', 'DejaVuSans-Bold.ttf', 0, 'DEBUG'),
}


def title(lang, made):
    text, face, index, sub = TITLES[lang]
    w, h = 640, 200
    img = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    size = 104
    f = font(face, size, index)
    while f.getlength(text) > w - 60 and size > 40:
        size -= 4
        f = font(face, size, index)
    tw = f.getlength(text)
    x, y = (w - tw) / 2, 22
    # Outline and drop shadow, then a gold face with a light top half.
    shadow = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).text((x + 4, y + 8), text, font=f, fill=(8, 14, 40, 150), stroke_width=10,
                                stroke_fill=(8, 14, 40, 150))
    img.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(4)))
    d = ImageDraw.Draw(img)
    d.text((x, y), text, font=f, fill=(24, 36, 84, 255), stroke_width=9, stroke_fill=(24, 36, 84, 255))
    face_mask = Image.new('L', (w, h), 0)
    ImageDraw.Draw(face_mask).text((x, y), text, font=f, fill=255)
    grad = Image.new('RGBA', (w, h))
    gd = ImageDraw.Draw(grad)
    top, bottom = y + size * 0.1, y + size * 1.1
    for row in range(h):
        t = min(1.0, max(0.0, (row - top) / max(1.0, bottom - top)))
        c = (255, int(236 - 70 * t), int(120 - 90 * t), 255) if t > 0.45 else (255, 246, int(200 - 80 * t), 255)
        gd.line([(0, row), (w, row)], fill=c)
    img.paste(grad, (0, 0), face_mask)
    # The subtitle on a blue ribbon.
    sf = font('DejaVuSans-Bold.ttf', 34) if sub.isascii() else font(face, 34, index)
    sw = sf.getlength(sub)
    rx0, rx1, ry0, ry1 = (w - sw) / 2 - 28, (w + sw) / 2 + 28, 146, 192
    d.rounded_rectangle([rx0, ry0, rx1, ry1], radius=18, fill=(24, 36, 84, 255))
    d.rounded_rectangle([rx0 + 3, ry0 + 3, rx1 - 3, ry1 - 3], radius=15, fill=(48, 148, 250, 255))
    d.text(((w - sw) / 2, ry0 + 4), sub, font=sf, fill=(255, 255, 255, 255))
    save(img, MAIN + 'title_' + lang, made)


# -- stage buttons -----------------------------------------------------------------------------

STAGE = 128


def stage_plate(base, glow=None):
    pic, _ = kit.plate(STAGE, STAGE, (8, 6, 8, 10), 26, base, outline=3, lip=9, gloss=0.28, glow=glow)
    return to_pil(pic)


def stage_buttons(made):
    star = load(COMMON + 'icon_star')
    empty = load(COMMON + 'icon_star_empty')
    lock = load(COMMON + 'icon_lock')
    locked = stage_plate((0.60, 0.63, 0.70))
    paste(locked, lock, 96, 92, 46)
    save(locked, MAIN + 'stage_lock', made)
    save(stage_plate(kit.ORANGE, glow=(1.0, 0.85, 0.2, 0.9)), MAIN + 'stage_unlock', made)
    for n in (1, 2, 3):
        img = stage_plate(kit.BLUE)
        for k in range(3):
            cx = 64 + (k - 1) * 30
            cy = 94 if k == 1 else 98
            paste(img, star if k < n else empty, cx, cy, 36 if k == 1 else 32)
        save(img, MAIN + 'stage_clear' + str(n - 1), made)


# -- lobby symbols -----------------------------------------------------------------------------

def glyph_pic(shape, top, bottom):
    pic = draw.Picture(kit.ICON, kit.ICON)
    kit.solid(shape, pic, (0.98, 0.99, 1.0), top, bottom, lip=4, outline=3.5, lip_col=(0.68, 0.74, 0.86))
    return pic


def icon_shop(made):
    # A shopping bag with two handles.
    bag = kit.polygon([(18, 36), (78, 36), (84, 86), (12, 86)])
    handles = draw.union(draw.arc(36, 36, 10, 16, 0, 180, 4.5), draw.arc(60, 36, 10, 16, 0, 180, 4.5))
    pic = glyph_pic(draw.union(bag, handles), 18, 86)
    pic.paint(draw.circle(48, 60, 10), kit.rgba(kit.GOLD))
    save(to_pil(pic), MAIN + 'icon_shop', made)


def icon_exit(made):
    # A door frame with an arrow leaving it.
    frame = draw.subtract(kit.box(14, 12, 56, 86, 5), kit.box(24, 22, 46, 86, 2))
    arrow = draw.union(kit.box(40, 42, 70, 56, 4), kit.grow(kit.polygon([(66, 32), (88, 49), (66, 66)]), 2))
    save(to_pil(glyph_pic(draw.union(frame, arrow), 12, 86)), MAIN + 'icon_exit', made)


def icon_flag(made):
    # The challenge: a chequered flag on a pole.
    pole = kit.box(16, 10, 24, 88, 3)
    cloth = kit.box(22, 14, 84, 56, 4)
    pic = glyph_pic(draw.union(pole, cloth), 10, 88)
    for i in range(4):
        for j in range(3):
            if (i + j) % 2 == 0:
                pic.paint(kit.box(25 + i * 14.5, 17 + j * 12.5, 25 + (i + 1) * 14.5, 17 + (j + 1) * 12.5, 0),
                          kit.rgba(kit.NAVY))
    save(to_pil(pic), MAIN + 'icon_challenge', made)


def icon_language(made):
    # A globe: a disc with its meridians and parallels.
    c, r = 48, 36
    pic = draw.Picture(kit.ICON, kit.ICON)
    kit.solid(draw.circle(c, c, r), pic, kit.SKY, c - r, c + r, lip=4, outline=3.5)
    line = kit.rgba(kit.darker(kit.SKY, 0.55))
    pic.paint(draw.ring(c, c, r - 3, r - 0.5), line)
    pic.paint(draw.intersect(draw.circle(c, c, r - 2), kit.box(c - 2, 0, c + 2, 96, 0)), line)
    for ry in (0.0, 0.55):
        off = r * ry
        pic.paint(draw.intersect(draw.circle(c, c, r - 2), kit.box(0, c - off - 1.6, 96, c - off + 1.6, 0)), line)
        pic.paint(draw.intersect(draw.circle(c, c, r - 2), kit.box(0, c + off - 1.6, 96, c + off + 1.6, 0)), line)
    pic.paint(draw.intersect(draw.circle(c, c, r - 2), draw.ring(c + 52, c, 56, 59.5)), line)
    pic.paint(draw.intersect(draw.circle(c, c, r - 2), draw.ring(c - 52, c, 56, 59.5)), line)
    save(to_pil(pic), MAIN + 'icon_language', made)


def icon_plus(made):
    p = draw.union(kit.box(40, 16, 56, 80, 5), kit.box(16, 40, 80, 56, 5))
    pic = draw.Picture(kit.ICON, kit.ICON)
    kit.solid(p, pic, kit.GREEN, 16, 80, lip=4, outline=3.5)
    save(to_pil(pic), MAIN + 'icon_plus', made)


# -- shop pictures -----------------------------------------------------------------------------

def coin_pile(count, size):
    """Coins stacked in columns: more coins for a bigger pack."""
    coin = load(COMMON + 'icon_coin')
    img = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    cols = min(4, 1 + count // 3)
    per = max(1, count // cols)
    # Columns overlap by a sixth and the pile stays inside the picture.
    cw = int(min(size * 0.42, size * 0.92 / (1 + (cols - 1) * 0.84)))
    x0 = size / 2 - (cols - 1) * cw * 0.42
    for c in range(cols):
        h = per + (1 if c < count % cols else 0)
        for k in range(h):
            paste(img, coin.resize((cw, int(cw * 0.62))), x0 + c * cw * 0.84, size * 0.78 - k * cw * 0.17, cw)
    return img


def packs(made):
    for i, coins in enumerate((2, 4, 6, 9, 12, 16)):
        img = Image.new('RGBA', (192, 192), (0, 0, 0, 0))
        glow = Image.new('RGBA', (192, 192), (0, 0, 0, 0))
        ImageDraw.Draw(glow).ellipse([24, 40, 168, 184], fill=(255, 214, 80, 120 + i * 20))
        img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(14)))
        img.alpha_composite(coin_pile(coins, 192))
        save(img, MAIN + 'shop/pack_%d' % (i + 1), made)
    video = load(COMMON + 'icon_video')
    img = Image.new('RGBA', (192, 192), (0, 0, 0, 0))
    img.alpha_composite(coin_pile(3, 192))
    paste(img, video, 96, 70, 112)
    save(img, MAIN + 'shop/video_gold', made)
    shield = load('Sprites/Ingame/Hud/icon_shield')
    img = Image.new('RGBA', (192, 192), (0, 0, 0, 0))
    glow = Image.new('RGBA', (192, 192), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([20, 20, 172, 172], fill=(120, 200, 255, 150))
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(16)))
    paste(img, shield, 96, 96, 150)
    save(img, MAIN + 'shop/item_shield', made)
    # The mark on a pack the store cannot sell here.
    img = Image.new('RGBA', (96, 96), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([8, 8, 88, 88], fill=(30, 36, 60, 255))
    d.ellipse([14, 14, 82, 82], fill=(236, 70, 64, 255))
    d.ellipse([24, 24, 72, 72], fill=(30, 36, 60, 255))
    d.ellipse([28, 28, 68, 68], fill=(255, 255, 255, 255))
    d.line([(30, 66), (66, 30)], fill=(236, 70, 64, 255), width=9)
    save(img, MAIN + 'shop/unavailable', made)


# -- garage and reward -------------------------------------------------------------------------

def garage_marks(made):
    mark = Image.new('RGBA', (96, 96), (0, 0, 0, 0))
    md = ImageDraw.Draw(mark)
    md.ellipse([6, 6, 90, 90], fill=(24, 36, 84, 255))
    md.ellipse([12, 12, 84, 84], fill=(94, 204, 51, 255))
    md.line([(28, 50), (42, 64), (70, 32)], fill=(255, 255, 255, 255), width=11, joint='curve')
    save(mark, MAIN + "garage/in_use", made)


def reward(made):
    w = 360
    img = Image.new('RGBA', (w, w), (0, 0, 0, 0))
    rays = Image.new('RGBA', (w, w), (0, 0, 0, 0))
    d = ImageDraw.Draw(rays)
    c = w / 2
    for k in range(16):
        a0 = 2 * math.pi * k / 16
        a1 = a0 + math.pi / 16
        d.polygon([(c, c), (c + math.cos(a0) * c, c + math.sin(a0) * c), (c + math.cos(a1) * c, c + math.sin(a1) * c)],
                  fill=(255, 226, 120, 150))
    mask = Image.new('L', (w, w), 0)
    ImageDraw.Draw(mask).ellipse([0, 0, w, w], fill=255)
    mask = mask.filter(ImageFilter.GaussianBlur(30))
    img.paste(rays, (0, 0), mask)
    glow = Image.new('RGBA', (w, w), (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([70, 70, w - 70, w - 70], fill=(255, 240, 170, 200))
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(24)))
    img.alpha_composite(coin_pile(12, w).resize((w, w)), (0, 10))
    save(img, MAIN + 'reward/reward_gold', made)


def focus_frame(made):
    """The keyboard focus: a glowing orange ring, empty inside, nine-sliced (30 px borders)."""
    w = 96
    pic = draw.Picture(w, w)
    ring = kit.outline_band(kit.box(12, 12, w - 12, w - 12, 18), 8)
    pic.paint(kit.grow(ring, 5), (1.0, 0.85, 0.2, 0.85), soft=10)
    pic.paint(kit.grow(ring, 1.5), kit.rgba(kit.NAVY))
    pic.paint(ring, kit.rgba((1.0, 0.62, 0.08)))
    save(to_pil(pic), COMMON + 'focus_frame', made)


def build(made):
    focus_frame(made)
    for lang in TITLES:
        title(lang, made)
    stage_buttons(made)
    icon_shop(made)
    icon_exit(made)
    icon_flag(made)
    icon_plus(made)
    icon_language(made)
    packs(made)
    garage_marks(made)
    reward(made)
