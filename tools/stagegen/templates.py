"""Footprints of the stage object templates, read from the template files themselves.

A template is a node tree (docs/ASSETS.md). Its footprint on the ground is the box, in the
template's own x/z, around its colliders: the solid ones (what a car hits) and, apart, the
trigger volumes (what a bay, pickup or checkpoint senses). When a template file is missing the
table below stands in, so the tools still run on a checkout without generated models.
"""
import json
import math
import os

CATEGORIES = ('Plane', 'Object', 'Player', 'MissionObject')

# The game's car tables: the cars a player may drive, and the cars parked in a stage.
PLAYER_CARS = ('Car_Sedan1', 'Car_Sedan2', 'Car_Sedan3', 'Car_Sedan4', 'Car_SUV1', 'Car_Taxi1', 'Car_Van1',
               'Car_Pickup1', 'Car_Pickup2', 'Car_Pickup3', 'Car_Hybrid1', 'Car_Hybrid2', 'Car_Compact1',
               'Car_Compact3', 'Car_Compact4', 'Car_Compact6')
OBJ_CARS = ('Car_Compact1', 'Car_Compact2', 'Car_Compact3', 'Car_Compact4', 'Car_Compact5', 'Car_Compact6',
            'Car_Hybrid1', 'Car_Hybrid2', 'Car_Pickup1', 'Car_Pickup2', 'Car_Pickup3', 'Car_Sedan1', 'Car_Sedan2',
            'Car_Sedan3', 'Car_Sedan4', 'Car_SUV1', 'Car_Taxi1', 'Car_Van1')

# Stand-ins: (solid box, trigger box), each (x0, z0, x1, z1) in the template's frame, or None.
# Car sizes are generous on purpose: a layout made with them still fits the real, smaller cars.
_CAR = (-1.0, -3.05, 1.0, 2.9)
FALLBACK = {
    'Plane/Ground': ((-15.0, -15.0, 15.0, 15.0), None),
    'Plane/Wall': ((-15.0, -0.25, 15.0, 0.25), None),
    'Player/PlayerCar': (_CAR, None),
    'Object/PatrolCar': ((-0.9, -2.4, 0.9, 2.45), (-1.0, 2.45, 1.0, 6.0)),
    'Object/Cart': ((-0.35, -0.5, 0.35, 0.5), None),
    'Object/Item_Coin': (None, (-0.6, -0.6, 0.6, 0.6)),
    'Object/Item_Life': (None, (-0.6, -0.6, 0.6, 0.6)),
    'Object/Item_Star': (None, (-0.6, -0.6, 0.6, 0.6)),
    'MissionObject/ParkingArea': (None, (-1.5, -2.75, 1.5, 2.75)),
    'MissionObject/CheckPoint': (None, (-3.0, -0.5, 3.0, 0.5)),
}


def _rot(euler):
    """Rotation matrix Ry * Rx * Rz of Euler angles in degrees (rows)."""
    ax, ay, az = (math.radians(a) for a in euler)
    cx, sx, cy, sy, cz, sz = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay), math.cos(az), math.sin(az)
    ry = ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy))
    rx = ((1, 0, 0), (0, cx, -sx), (0, sx, cx))
    rz = ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1))
    return _mul(_mul(ry, rx), rz)


def _mul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


class _Xf:
    """An affine transform: p' = M p + t."""

    def __init__(self, m=((1, 0, 0), (0, 1, 0), (0, 0, 1)), t=(0.0, 0.0, 0.0)):
        self.m, self.t = m, t

    def apply(self, p):
        m = self.m
        return tuple(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + self.t[i] for i in range(3))

    def child(self, pos, euler, scale):
        r = _rot(euler)
        local = tuple(tuple(r[i][j] * scale[j] for j in range(3)) for i in range(3))
        return _Xf(_mul(self.m, local), self.apply(pos))


class TemplateInfo:
    def __init__(self, key, solids, triggers, found, data=None):
        self.key = key
        self.solids = solids      # (box, node name) of every solid collider
        self.triggers = triggers  # box of every trigger volume
        self.solid = _union([b for b, _ in solids])
        self.trigger = _union(triggers)
        self.found = found
        self.data = data

    def box(self):
        """The footprint that matters for placement: the solid box, else the trigger box."""
        return self.solid if self.solid is not None else self.trigger

    def field(self, component, name, default=None):
        """A field of the first component of that class anywhere in the tree."""
        if not self.data:
            return default
        stack = [self.data]
        while stack:
            n = stack.pop()
            for c in n.get('components', []) or []:
                if c.get('class') == component and name in (c.get('fields') or {}):
                    return c['fields'][name]
            stack.extend(reversed(n.get('children', []) or []))
        return default


class Templates:
    def __init__(self, assets_dir):
        self.root = os.path.join(assets_dir, 'Prefabs', 'Ingame')
        self.assets = assets_dir
        self._cache = {}

    def path(self, category, name):
        return os.path.join(self.root, category, name + '.json')

    def exists(self, category, name):
        return os.path.isfile(self.path(category, name))

    def names(self, category):
        d = os.path.join(self.root, category)
        if not os.path.isdir(d):
            return []
        return sorted(f[:-5] for f in os.listdir(d) if f.endswith('.json'))

    def get(self, category, name):
        key = category + '/' + name
        if key in self._cache:
            return self._cache[key]
        info = None
        p = self.path(category, name)
        if os.path.isfile(p):
            try:
                with open(p, encoding='utf-8') as f:
                    data = json.load(f)
                solids, trigs = [], []
                self._walk(data, _Xf(), solids, trigs, depth=0)
                info = TemplateInfo(key, solids, trigs, True, data)
            except (OSError, ValueError) as e:
                print('templates: cannot read %s: %s' % (p, e))
        if info is None:
            fb = FALLBACK.get(key)
            if fb is None and category == 'Object' and name.startswith('Car_'):
                fb = (_CAR, None)
            info = TemplateInfo(key, [(fb[0], name)] if fb and fb[0] else [], [fb[1]] if fb and fb[1] else [], False)
        self._cache[key] = info
        return info

    def _walk(self, node, parent, solid, trig, depth):
        if node.get('active', True) is False:
            return
        sub = self._load_prefab(node['prefab']) if depth > 0 and node.get('prefab') else None
        base = sub or {}
        if depth == 0:
            xf = _Xf()  # the entry's own transform is applied by the caller
        else:
            xf = parent.child(node.get('position', base.get('position', [0, 0, 0])),
                              node.get('euler', base.get('euler', [0, 0, 0])),
                              node.get('scale', base.get('scale', [1, 1, 1])))
        for n in ((sub, node) if sub else (node,)):
            # A nested template first, then this entry's own components and children over it.
            self._collect(n, xf, solid, trig, depth)
            for c in n.get('children', []) or []:
                self._walk(c, xf, solid, trig, depth + 1)

    def _collect(self, node, xf, solid, trig, depth):
        for comp in node.get('components', []) or []:
            cls = comp.get('class')
            f = comp.get('fields') or {}
            if cls == 'BoxCollider':
                c = f.get('center', [0, 0, 0])
                s = f.get('size', [1, 1, 1])
                pts = [(c[0] + sx * s[0] / 2, c[1] + sy * s[1] / 2, c[2] + sz * s[2] / 2)
                       for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
            elif cls == 'SphereCollider':
                c = f.get('center', [0, 0, 0])
                r = f.get('radius', 0.5)
                pts = [(c[0] + sx * r, c[1] + sy * r, c[2] + sz * r) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
            elif cls == 'MeshCollider':
                pts = self._mesh_points(f.get('mesh', ''))
            else:
                continue
            if not pts:
                continue
            w = [xf.apply(p) for p in pts]
            box = (min(p[0] for p in w), min(p[2] for p in w), max(p[0] for p in w), max(p[2] for p in w))
            if f.get('isTrigger', False):
                trig.append(box)
            else:
                solid.append((box, node.get('name', '')))

    def _load_prefab(self, path):
        p = os.path.join(self.assets, *path.split('/')) + '.json'
        try:
            with open(p, encoding='utf-8') as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def _mesh_points(self, path):
        p = os.path.join(self.assets, *path.split('/')) + '.mesh'
        try:
            with open(p, encoding='utf-8') as f:
                pos = json.load(f).get('positions', [])
        except (OSError, ValueError):
            return []
        if not pos:
            return []
        xs, ys, zs = pos[0::3], pos[1::3], pos[2::3]
        return [(x, y, z) for x in (min(xs), max(xs)) for y in (min(ys), max(ys)) for z in (min(zs), max(zs))]


def _union(boxes):
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
