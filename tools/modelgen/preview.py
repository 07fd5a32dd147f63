"""Quick look at generated meshes without the game: a software z-buffer renderer.

    python3 tools/modelgen/preview.py OUT.png Models/Cars/Car_Sedan1 [more meshes...]
    python3 tools/modelgen/preview.py OUT.png --template Prefabs/Ingame/Object/Car_Taxi1
    python3 tools/modelgen/preview.py OUT.png --grid Prefabs/Ingame/Object/Car_Taxi1 ...  (one view each)

Meshes are read from assets/; a template is drawn with its child nodes' meshes in place. Colours
are the vertex colours times the palette cell the texture coordinates point at (other textures
are shown as their average colour). Four views: front-left, rear-right, side, top.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))

from png import write_png  # noqa: E402
import textures as tx  # noqa: E402
from vec import rot_x, rot_y, rot_z, add, sub, cross, norm, dot  # noqa: E402


def _find(path, ext):
    p = os.path.join(ASSETS, path + ext)
    if os.path.exists(p):
        return p
    # Case-insensitive, as the game looks resources up.
    cur = ASSETS
    for seg in (path + ext).split('/'):
        hits = [e for e in os.listdir(cur) if e.lower() == seg.lower()]
        if not hits:
            return None
        cur = os.path.join(cur, hits[0])
    return cur


def _palette_colour(u):
    cell = min(tx.PALETTE_CELLS - 1, max(0, int(u * tx.PALETTE_CELLS)))
    return tx._NORMAL[cell]


def load_mesh(path, materials=None):
    with open(_find(path, '.mesh')) as f:
        m = json.load(f)
    pos = m['positions']
    col = m.get('colors')
    uv = m.get('uvs')
    tris = []
    for k, sub_ in enumerate(m['submeshes']):
        mat = None
        if materials:
            mp = _find(materials[min(k, len(materials) - 1)], '.mat')
            if mp:
                with open(mp) as f:
                    mat = json.load(f)
        mcol = (mat or {}).get('color', [1, 1, 1, 1])
        textured = bool((mat or {}).get('texture'))
        palette = textured and 'Palette' in mat['texture']
        tex_avg = (0.35, 0.35, 0.36) if textured and 'Asphalt' in mat['texture'] else \
            (0.42, 0.6, 0.25) if textured and 'Grass' in mat['texture'] else (1, 1, 1)
        for t in range(0, len(sub_), 3):
            ids = sub_[t:t + 3]
            ps = [tuple(pos[i * 3:i * 3 + 3]) for i in ids]
            c = [1.0, 1.0, 1.0, 1.0]
            if col:
                c = [sum(col[i * 4 + j] for i in ids) / 3 for j in range(4)]
            if palette and uv:
                pc = _palette_colour(uv[ids[0] * 2])
                c = [c[0] * pc[0], c[1] * pc[1], c[2] * pc[2], c[3]]
            elif textured and not palette:
                c = [c[0] * tex_avg[0], c[1] * tex_avg[1], c[2] * tex_avg[2], c[3]]
            c = [c[j] * mcol[j] for j in range(3)] + [c[3] * (mcol[3] if len(mcol) > 3 else 1)]
            unlit = bool((mat or {}).get('unlit'))
            tris.append((ps, c, unlit))
    return tris


def _euler(p, e):
    # z first, then x, then y (rotation = Ry * Rx * Rz).
    return rot_y(rot_x(rot_z(p, e[2]), e[0]), e[1])


def load_template(path, keep_root=False):
    file = path if path.endswith('.json') and os.path.exists(path) else _find(path, '.json')
    with open(file) as f:
        root = json.load(f)
    out = []

    def walk(node, xf):
        if 'prefab' in node:
            with open(_find(node['prefab'], '.json')) as f:
                sub_ = json.load(f)
            merged = dict(sub_)
            for k in ('position', 'euler', 'scale', 'active'):
                if k in node:
                    merged[k] = node[k]
            merged['children'] = sub_.get('children', []) + node.get('children', [])
            merged['components'] = sub_.get('components', []) + node.get('components', [])
            node = merged
        if node.get('active', True) is False:
            return
        p = node.get('position', [0, 0, 0])
        e = node.get('euler', [0, 0, 0])
        s = node.get('scale', [1, 1, 1])

        def local(q, p=p, e=e, s=s):
            return add(_euler((q[0] * s[0], q[1] * s[1], q[2] * s[2]), e), tuple(p))

        def fn(q, local=local):
            return xf(local(q))
        for c in node.get('components', []):
            if c.get('class') == 'MeshRenderer':
                fld = c.get('fields', {})
                for ps, col, unlit in load_mesh(fld['mesh'], fld.get('materials')):
                    out.append(([fn(q) for q in ps], col, unlit))
        for ch in node.get('children', []):
            walk(ch, fn)

    walk(dict(root, position=root.get('position', [0, 0, 0]) if keep_root else [0, 0, 0],
              euler=root.get('euler', [0, 0, 0]) if keep_root else [0, 0, 0]), lambda q: q)
    return out


def render(tris, w, h, yaw, pitch, radius=None, target=None):
    xs = [p[0] for t in tris for p in t[0]]
    ys = [p[1] for t in tris for p in t[0]]
    zs = [p[2] for t in tris for p in t[0]]
    lo = (min(xs), min(ys), min(zs))
    hi = (max(xs), max(ys), max(zs))
    c = target or tuple((lo[i] + hi[i]) / 2 for i in range(3))
    radius = radius or max(hi[i] - lo[i] for i in range(3)) * 0.75 + 0.1
    light = norm((0.45, 0.8, 0.35))
    zbuf = [1e30] * (w * h)
    img = bytearray(w * h * 4)
    for i in range(w * h):
        t = i // w / h
        img[i * 4:i * 4 + 4] = bytes((int(170 + 50 * t), int(195 + 35 * t), int(230 + 10 * t), 255))

    def view(p):
        q = sub(p, c)
        q = rot_y(q, -yaw)
        q = rot_x(q, -pitch)
        return q

    scale = min(w, h) / (1.45 * radius)
    for ps, col, unlit in tris:
        n = norm(cross(sub(ps[1], ps[0]), sub(ps[2], ps[0])))
        vs = [view(p) for p in ps]
        vn = norm(cross(sub(vs[1], vs[0]), sub(vs[2], vs[0])))
        if vn[2] > 0:  # looking along +z in view space: faces toward the eye have n.z < 0
            continue
        lit = 1.0 if unlit else 0.45 + 0.65 * max(0.0, dot(n, light))
        a = col[3]
        rgb = [min(255, int(255 * min(1.0, col[k] * lit) ** (1 / 1.15))) for k in range(3)]
        sp = [(w / 2 - v[0] * scale, h / 2 - v[1] * scale, v[2]) for v in vs]
        x0 = max(0, int(min(p[0] for p in sp)))
        x1 = min(w - 1, int(max(p[0] for p in sp)) + 1)
        y0 = max(0, int(min(p[1] for p in sp)))
        y1 = min(h - 1, int(max(p[1] for p in sp)) + 1)
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = sp
        den = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy)
        if abs(den) < 1e-9:
            continue
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px, py = x + 0.5, y + 0.5
                l1 = ((by - cy) * (px - cx) + (cx - bx) * (py - cy)) / den
                l2 = ((cy - ay) * (px - cx) + (ax - cx) * (py - cy)) / den
                l3 = 1 - l1 - l2
                if l1 < -1e-6 or l2 < -1e-6 or l3 < -1e-6:
                    continue
                z = l1 * az + l2 * bz + l3 * cz
                i = y * w + x
                if a < 0.99:
                    if z < zbuf[i]:
                        for k in range(3):
                            img[i * 4 + k] = int(img[i * 4 + k] * (1 - a) + rgb[k] * a)
                    continue
                if z < zbuf[i]:
                    zbuf[i] = z
                    img[i * 4:i * 4 + 3] = bytes(rgb)
    return img


def sheet(tris, out, size=320, views=((35, 20), (215, 20), (90, 0), (0, 89))):
    w, h = size, int(size * 0.75)
    cols = 2
    rows = (len(views) + 1) // 2
    big = bytearray(w * cols * h * rows * 4)
    for k, (yaw, pitch) in enumerate(views):
        img = render(tris, w, h, yaw, pitch)
        ox, oy = (k % cols) * w, (k // cols) * h
        for y in range(h):
            row = img[y * w * 4:(y + 1) * w * 4]
            start = ((oy + y) * w * cols + ox) * 4
            big[start:start + w * 4] = row
    write_png(out, w * cols, h * rows, big)


def grid(paths, out, size=260, yaw=35, pitch=20, cols=4):
    """One view of each template, side by side."""
    w, h = size, int(size * 0.75)
    rows = (len(paths) + cols - 1) // cols
    big = bytearray(w * cols * h * rows * 4)
    for k, p in enumerate(paths):
        img = render(load_template(p), w, h, yaw, pitch)
        ox, oy = (k % cols) * w, (k // cols) * h
        for y in range(h):
            start = ((oy + y) * w * cols + ox) * 4
            big[start:start + w * 4] = img[y * w * 4:(y + 1) * w * 4]
    write_png(out, w * cols, h * rows, big)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    out = argv[1]
    tris = []
    if argv[2] == '--grid':
        grid(argv[3:], out)
        return 0
    if argv[2] == '--template':
        for p in argv[3:]:
            tris += load_template(p)
    else:
        for p in argv[2:]:
            tris += load_mesh(p, ['Materials/Cars_Mobile'])
    sheet(tris, out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
