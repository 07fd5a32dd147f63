#!/usr/bin/env python3
"""Regenerates the low-poly models, their materials and palette textures, and the stage object
templates into assets/ (see README.md). Deterministic: the same sources give the same files.

    python3 tools/modelgen/generate.py
"""
import json
import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from mesh import Mesh, ellipsoid, closed_check, signed_volume  # noqa: E402
from vec import cross, length, sub  # noqa: E402
import cars  # noqa: E402
import wheels  # noqa: E402
import props  # noqa: E402
import templates as T  # noqa: E402
import textures  # noqa: E402
import world  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))

# The car lists of the balance tables, by name; the model test checks them against the game's own.
PLAYER_CARS = ['Car_Sedan1', 'Car_Sedan2', 'Car_Sedan3', 'Car_Sedan4', 'Car_SUV1', 'Car_Taxi1', 'Car_Van1',
               'Car_Pickup1', 'Car_Pickup2', 'Car_Pickup3', 'Car_Hybrid1', 'Car_Hybrid2', 'Car_Compact1',
               'Car_Compact3', 'Car_Compact4', 'Car_Compact6']
OBJ_CARS = ['Car_Compact1', 'Car_Compact2', 'Car_Compact3', 'Car_Compact4', 'Car_Compact5', 'Car_Compact6',
            'Car_Hybrid1', 'Car_Hybrid2', 'Car_Pickup1', 'Car_Pickup2', 'Car_Pickup3', 'Car_Sedan1', 'Car_Sedan2',
            'Car_Sedan3', 'Car_Sedan4', 'Car_SUV1', 'Car_Taxi1', 'Car_Van1']
# Player car 0 dresses the player's body template; its probe and mirror places are its table row.
PROBES_CAR0 = [(-0.9, 0.7, 1.7), (0.9, 0.7, 1.7), (1.0, 0.7, -1.7), (-1.0, 0.7, -1.7)]
CAMERAS_CAR0 = {'LeftCamera': ((-1, 1.2, -0.5), (10, 180, 0)), 'RightCamera': ((1, 1.2, -0.5), (10, 180, 0)),
                'BackCamera': ((0, 1, -2), (15, 180, 0))}
# Each mirror camera draws into the render target its HUD mirror image shows, left-right flipped
# as a real mirror; the side mirrors are narrower than the rear-view strip.
MIRROR_TARGETS = {'LeftCamera': ('LeftMirror', (320, 200)), 'RightCamera': ('RightMirror', (320, 200)),
                  'BackCamera': ('BackMirror', (512, 192))}

MAT = 'Materials/'
VC = MAT + 'VertexColor'


def pretty(o, ind=0):
    """JSON with one node or component per line where it fits, number lists always on one line."""
    flat = json.dumps(o, separators=(', ', ': '))
    if len(flat) + ind <= 110 or not isinstance(o, (dict, list)) or \
            (isinstance(o, list) and all(not isinstance(v, (dict, list)) for v in o)):
        return flat
    pad = ' ' * (ind + 1)
    if isinstance(o, dict):
        items = ['%s%s: %s' % (pad, json.dumps(k), pretty(v, ind + 1)) for k, v in o.items()]
        return '{\n' + ',\n'.join(items) + '\n' + ' ' * ind + '}'
    items = [pad + pretty(v, ind + 1) for v in o]
    return '[\n' + ',\n'.join(items) + '\n' + ' ' * ind + ']'


class Out:
    """Writes resources under assets/ by resource path and checks each mesh on the way."""

    def __init__(self, root):
        self.root = root
        self.count = 0
        self.bytes = 0

    def _file(self, path, ext):
        full = os.path.join(self.root, path + ext)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        return full

    def mesh(self, path, m, closed=True):
        n = len(m.pos)
        for s in m.subs:
            if len(s) % 3 or any(i < 0 or i >= n for i in s):
                raise ValueError(path + ': bad indices')
        for s in m.subs:
            for t in range(0, len(s), 3):
                a, b, c = (m.pos[s[t + k]] for k in range(3))
                if length(cross(sub(b, a), sub(c, a))) < 2e-7:
                    raise ValueError(path + ': degenerate triangle')
        if closed:
            if not closed_check(m):
                raise ValueError(path + ': mesh is not closed')
            if signed_volume(m) <= 0:
                raise ValueError(path + ': mesh is inside out')
        full = self._file(path, '.mesh')
        m.write(full)
        self._count(full)
        return path

    def json(self, path, data, ext='.json'):
        full = self._file(path, ext)
        with open(full, 'w', newline='\n') as f:
            f.write(pretty(data) + '\n')
        self._count(full)
        return path

    def _count(self, full):
        self.count += 1
        self.bytes += os.path.getsize(full)


# -- effects shared by every car -------------------------------------------------------------------

def shadow_blob():
    """A soft dark patch, 1 x 1, lying on y = 0, fading out to its edge."""
    m = Mesh()
    a, i, o = 0.55, 0.3, 0.5
    xs = [-o, -i, i, o]
    alpha = [0.0, a, a, 0.0]
    for gx in range(3):
        for gz in range(3):
            x0, x1, z0, z1 = xs[gx], xs[gx + 1], xs[gz], xs[gz + 1]
            corners = [(x0, z0, gx, gz), (x0, z1, gx, gz + 1), (x1, z1, gx + 1, gz + 1), (x1, z0, gx + 1, gz)]
            pts = [(x, 0.0, z) for x, z, _, _ in corners]
            cols = [(0.0, 0.0, 0.0, min(alpha[cx], alpha[cz])) for _, _, cx, cz in corners]
            m.poly(pts, cols=cols, normal=(0.0, 1.0, 0.0))
    return m


def shield_bubble():
    m = Mesh()
    ellipsoid(m, (0, 0, 0), (1, 1, 1), (1, 1, 1, 1), rings=6, segments=12)
    return m


def shield_ring():
    """A flat ring of radius 1 on the ground, under the bubble."""
    m = Mesh()
    n = 24
    for k in range(n):
        a0, a1 = 2 * math.pi * k / n, 2 * math.pi * (k + 1) / n
        p = [(math.cos(a) * r, 0.02, math.sin(a) * r) for a, r in ((a0, 0.94), (a0, 1.04), (a1, 1.04), (a1, 0.94))]
        # Counter-clockwise seen from above.
        m.poly([p[0], p[3], p[2], p[1]], (1, 1, 1, 1), normal=(0.0, 1.0, 0.0))
    return m


# -- cars --------------------------------------------------------------------------------------------

def car_children(name, b, info, out, wheel_path, far_wheel_path):
    kids = []
    for wn in ('Wheel_Front_L', 'Wheel_Front_R', 'Wheel_Rear_L', 'Wheel_Rear_R'):
        # The body's distant form draws the wheels, and throws their shadow, with its own.
        wheel = T.mesh_renderer(wheel_path, [MAT + 'Cars_Mobile'])
        wheel['fields'].update(castShadows=False, lodMesh=far_wheel_path, lodDistance=wheels.WHEEL_FAR_DISTANCE,
                               partOfParentDistantForm=True)
        kids.append(T.node(wn, position=info['wheels'][wn], components=[wheel]))
    kids.append(T.node('Shadow', position=(0, 0.02, info['zc']),
                       scale=(info['width'] + 0.55, 1, info['length'] + 0.7),
                       components=[T.mesh_renderer('Models/Effects/ShadowBlob', [MAT + 'Shadow_Blob'])]))
    return kids


def write_car(out, name, wheels_written):
    b, design = cars.build_car(name)
    info = b.info()
    body = out.mesh('Models/Cars/' + name, b.m)
    wk = wheels.wheel_key(design)
    wheel_path = 'Models/Cars/' + wk
    far_wheel_path = 'Models/Cars/' + wheels.far_wheel_key(design)
    if wk not in wheels_written:
        out.mesh(wheel_path, wheels.build_wheel(design['wheel'], design['r'], design['ww']))
        out.mesh(far_wheel_path, wheels.build_wheel_far(design['wheel'], design['r'], design['ww']))
        wheels_written.add(wk)
    glow = out.mesh('Models/Cars/' + name + '_BrakeLamps', b.glow) if name != 'PatrolCar' else None
    mats = [MAT + 'Cars_Mobile']
    if len(b.m.subs) > 1 and b.m.subs[1]:
        mats.append(MAT + 'Cars_Beacon')
    kids = car_children(name, b, info, out, wheel_path, far_wheel_path)
    if name != 'PatrolCar':
        # Lamp glow for braking, and the two shield looks; all hidden until the play shows them.
        kids.append(T.node('BrakeLamps', active=False,
                           components=[T.mesh_renderer(glow, [MAT + 'Cars_BrakeLamp'])]))
        sc = (info['width'] / 2 + 0.5, info['height'] * 0.62 + 0.2, info['length'] / 2 + 0.6)
        for sh in ('Shield', 'Shield2'):
            kids.append(T.node(sh, active=False, position=(0, 0, info['zc']), scale=sc,
                               components=[T.mesh_renderer('Models/Effects/ShieldRing', [MAT + sh])],
                               children=[T.node('Bubble', position=(0, 0.55, 0),
                                                components=[T.mesh_renderer('Models/Effects/ShieldBubble',
                                                                            [MAT + sh])])]))
    body_renderer = T.mesh_renderer(body, mats)
    far_body = out.mesh('Models/Cars/' + name + '_Far', cars.build_car(name, far=True)[0].m)
    distant_body = out.mesh('Models/Cars/' + name + '_Distant', cars.build_car_distant(name).m)
    body_renderer['fields'].update(lodMesh=far_body, lodDistance=cars.BODY_FAR_DISTANCE, distantMesh=distant_body,
                                   distantDistance=cars.BODY_DISTANT_DISTANCE)
    comps = [body_renderer, T.box_collider(info['collider_center'], info['collider_size'])]
    return comps, kids, info


def write_cars(out):
    wheels = set()
    names = []
    for n in PLAYER_CARS + OBJ_CARS:
        if n not in names:
            names.append(n)
    infos = {}
    for name in names:
        comps, kids, info = write_car(out, name, wheels)
        comps.append(T.car_model_info(info['wheelRadius'], info['wheelBase'], info['track']))
        out.json('Prefabs/Ingame/Object/' + name, T.node(name, components=comps, children=kids))
        infos[name] = info
    # The patrol car: the model is the first child (its wheels right under it), and the sensor in
    # front of the root notices whatever blocks its way.
    comps, kids, info = write_car(out, 'PatrolCar', wheels)
    front = info['collider_center'][2] + info['collider_size'][2] / 2
    sensor = T.box_collider((0, 0.8, front + 1.5), (2.0, 1.6, 3.0), trigger=True)
    out.json('Prefabs/Ingame/Object/PatrolCar',
             T.node('PatrolCar', components=[sensor, KINEMATIC, behaviour('PatrolCarObject')],
                    children=[T.node('Car', components=comps, children=kids)]))
    return infos


# The player's car body: the physics settings every player car shares. The controller fits the
# wheel colliders to the chosen model (places, radius) at run time. Tuned for a small car in a car
# park: it creeps at 0.6 m/s with no pedal, reaches about 20 km/h in ten seconds, stops in a couple
# of metres and turns on a circle of under 8 m.
PLAYER_BODY = {'mass': 1000, 'drag': 0.3, 'angularDrag': 0.5}
PLAYER_WHEEL = {
    'mass': 20, 'radius': 0.32, 'wheelDampingRate': 0.25, 'suspensionDistance': 0.2,
    # About 1.9 Hz with 250 kg on each wheel, damped at 0.76 of critical: settles without a bounce.
    'suspensionSpring': {'spring': 35000, 'damper': 4500, 'targetPosition': 0.5},
    'forwardFriction': {'extremumSlip': 0.4, 'extremumValue': 1, 'asymptoteSlip': 0.8, 'asymptoteValue': 0.5,
                        'stiffness': 1},
    # Soft sideways: both front wheels steer the same angle, so at full lock they scrub against each
    # other; a cornering stiffness of 1 per radian keeps a full-lock creep at half the straight creep,
    # and 0.7 g of grip is plenty below 6 m/s.
    'sidewaysFriction': {'extremumSlip': 0.7, 'extremumValue': 0.7, 'asymptoteSlip': 1.2, 'asymptoteValue': 0.6,
                         'stiffness': 1},
}
# Both axles drive (a 1000 kg car on 150 N·m a wheel), the front one steers.
PLAYER_AXLES = [
    {'leftWheel': 'Car/Wheel Colliders/Wheel_Front_L', 'rightWheel': 'Car/Wheel Colliders/Wheel_Front_R',
     'motor': True, 'steering': True, 'reverseTurn': False},
    {'leftWheel': 'Car/Wheel Colliders/Wheel_Rear_L', 'rightWheel': 'Car/Wheel Colliders/Wheel_Rear_R',
     'motor': True, 'steering': False, 'reverseTurn': False},
]


def write_player(out, infos):
    info = infos[PLAYER_CARS[0]]
    wheel_nodes = [T.node(n, position=p, components=[behaviour('WheelCollider', **PLAYER_WHEEL)])
                   for n, p in info['wheels'].items()]
    probes = [T.node(n, position=p, components=[T.box_collider((0, 0, 0), (0.2, 0.2, 0.2), trigger=True)])
              for n, p in zip(('Collider_FL', 'Collider_FR', 'Collider_RR', 'Collider_RL'), PROBES_CAR0)]
    cams = [T.node(n, position=p, euler=e, components=[
        behaviour('Camera', fieldOfView=45, nearClipPlane=0.1, farClipPlane=200, clearFlags=0,
                  backgroundColor=[0.56, 0.74, 0.9, 1], cullingMask=-33, depth=-1,
                  targetTexture=MIRROR_TARGETS[n][0], targetTextureSize=list(MIRROR_TARGETS[n][1])),
        behaviour('MirrorFlipCamera', flipHorizontal=True)]) for n, (p, e) in CAMERAS_CAR0.items()]
    container = T.node('Car', layer='Player', children=[
        T.node('Wheel Colliders', children=wheel_nodes),
        T.node('Car_Collider', children=probes),
        T.node('CameraRoot', children=cams)])
    out.json('Prefabs/Ingame/Player/PlayerCar',
             T.node('PlayerCar', layer='Player',
                    components=[behaviour('Rigidbody', **PLAYER_BODY),
                                behaviour('PlayerController', maxMotorTorque=150, maxBreakTorque=750,
                                          maxSteeringAngle=40, truck_Infos=PLAYER_AXLES)],
                    children=[container, T.node('MainCameraTarget', position=(0, 3.5, -7.5), euler=(18, 0, 0))]))
    # The opponent's replayed car: no children of its own, so that its first child is the car model
    # the play dresses in the ghost material.
    out.json('Prefabs/Ingame/Player/Ghost', T.node('Ghost', components=[behaviour('GhostObject')]))


# -- stage pieces ------------------------------------------------------------------------------------

def shadow(scale, position=(0, 0.02, 0)):
    return T.node('Shadow', position=position, scale=(scale[0], 1, scale[1]),
                  components=[T.mesh_renderer('Models/Effects/ShadowBlob', [MAT + 'Shadow_Blob'])])


def write_plane(out):
    out.mesh('Models/Plane/Ground', world.ground())
    out.json('Prefabs/Ingame/Plane/Ground', T.node('Ground', components=[
        T.mesh_renderer('Models/Plane/Ground', [MAT + 'Ground_Asphalt', VC]),
        T.box_collider((0, -0.1, 0), (30, 0.2, 30)), behaviour('PlatData', status='ground')]))
    def with_far(path, far_mesh, distance):
        renderer = T.mesh_renderer(path, [VC])
        renderer['fields'].update(lodMesh=out.mesh(path + '_Far', far_mesh), lodDistance=distance)
        return renderer

    for name, length in (('Wall', 30.0), ('Wall_Half', 15.0)):
        path = out.mesh('Models/Plane/' + name, world.wall(length))
        out.json('Prefabs/Ingame/Plane/' + name, T.node(name, components=[
            with_far(path, world.wall(length, far=True), world.WALL_FAR_DISTANCE),
            T.box_collider((0, 1, 0), (length, 2, 0.5))]))
    path = out.mesh('Models/Plane/Fence', world.fence())
    out.json('Prefabs/Ingame/Plane/Fence', T.node('Fence', components=[
        with_far(path, world.fence(far=True), world.FENCE_FAR_DISTANCE), T.box_collider((0, 0.9, 0), (30, 1.8, 0.25))]))


def write_deco(out):
    for name, fn in world.DECOS.items():
        d = fn()
        far, distant = fn(world.FAR), fn(world.DISTANT)
        if far.colliders != d.colliders or distant.colliders != d.colliders:
            raise SystemExit(name + ': the coarser forms moved a collider')
        path = out.mesh('Models/Deco/' + name, d.m)
        renderer = T.mesh_renderer(path, [VC, MAT + 'Grass'])
        renderer['fields'].update(
            lodMesh=out.mesh('Models/Deco/' + name + '_Far', far.m), lodDistance=world.DECO_FAR_DISTANCE,
            distantMesh=out.mesh('Models/Deco/' + name + '_Distant', distant.m),
            distantDistance=world.DECO_DISTANT_DISTANCE)
        kids = [T.node(cname, components=[T.bounds_collider(lo, hi)]) for cname, lo, hi in d.colliders]
        out.json('Prefabs/Ingame/Deco/' + name,
                 T.node(name, components=[renderer, behaviour('OutAreaObject')], children=kids))


def behaviour(cls, **fields):
    return {'class': cls, 'fields': fields}


# Objects moved by their own behaviour: they push the car and their triggers see the stop zones.
KINEMATIC = {'class': 'Rigidbody', 'fields': {'isKinematic': True, 'useGravity': False}}


def knockable(mass):
    # Free to be knocked over, but standing still (no gravity) until the car hits it.
    return [{'class': 'Rigidbody', 'fields': {'mass': mass, 'useGravity': False}}, behaviour('HitObject')]


def simple(out, name, mesh, collider, layer=None, trigger=False, material=VC, kids=None, extra=()):
    path = out.mesh('Models/Object/' + name, mesh)
    comps = [T.mesh_renderer(path, [material])]
    if collider:
        comps.append(T.bounds_collider(collider[0], collider[1], trigger))
    comps.extend(extra)
    out.json('Prefabs/Ingame/Object/' + name, T.node(name, layer=layer, components=comps, children=kids))


def write_objects(out):
    # Pickups: the first child is the model, where the pickup effect appears.
    for item_type, (name, mesh) in enumerate((('Item_Coin', props.coin()), ('Item_Life', props.heart()),
                                              ('Item_Star', props.star()))):
        path = out.mesh('Models/Object/' + name, mesh)
        renderer = T.mesh_renderer(path, [MAT + 'Item_Glow'])
        if name == 'Item_Coin':
            renderer['fields'].update(
                lodMesh=out.mesh('Models/Object/Item_Coin_Far', props.coin(world.FAR)),
                lodDistance=props.COIN_FAR_DISTANCE,
                distantMesh=out.mesh('Models/Object/Item_Coin_Distant', props.coin(world.DISTANT)),
                distantDistance=props.COIN_DISTANT_DISTANCE)
        out.json('Prefabs/Ingame/Object/' + name, T.node(name, components=[
            T.box_collider((0, 1, 0), (1.4, 2, 1.4), trigger=True), behaviour('ItemObject', type=item_type)], children=[
            T.node('Model', position=(0, 1.0, 0), components=[
                renderer,
                behaviour('Animation', spin=[0, 90, 0], bobHeight=0.12, bobPeriod=2)]),
            shadow((0.9, 0.9))]))
    simple(out, 'Cart', props.cart(), ((-0.31, 0.0, -0.48), (0.31, 1.12, 0.52)), kids=[shadow((0.8, 1.1))],
           extra=[KINEMATIC, behaviour('CartObject')])
    # Gate: the housing stays; "Barrier" turns about its z axis and carries the arm (its first
    # child, a solid body on HitObject). Its sensor is square about the hinge, so it covers the same
    # ground whichever way the arm stands.
    housing = out.mesh('Models/Object/Gate_Housing', props.gate_housing())
    arm = out.mesh('Models/Object/Gate_Arm', props.gate_arm())
    reach = props.GATE_ARM
    out.json('Prefabs/Ingame/Object/Gate', T.node('Gate', components=[
        T.mesh_renderer(housing, [VC]), T.box_collider((0, 0.6, 0), (0.4, 1.2, 0.44))], children=[
        T.node('Barrier', position=(0, 1.0, 0), components=[
            T.box_collider((0, 0, 0), (2 * reach + 1, 2 * reach + 1, 5.0), trigger=True),
            # The arm swings up to just past upright (268 degrees), where the gate falls quiet.
            behaviour('Animator', motions=[{'parameter': 'isOpen', 'target': '.', 'onEuler': [0, 0, -92],
                                            'duration': 1.2}]),
            behaviour('GateObject')], children=[
            T.node('Arm', layer='HitObject', components=[
                T.mesh_renderer(arm, [VC]), T.box_collider((-reach / 2 - 0.05, 0, 0), (reach - 0.1, 0.12, 0.1))])]),
        T.node('Rest', components=[T.box_collider((-reach - 0.05, 0.5, 0), (0.2, 1.0, 0.2))])]))
    # Props knocked over on contact.
    simple(out, 'Cone', props.cone(), ((-0.2, 0, -0.2), (0.2, 0.7, 0.2)), layer='HitObject', extra=knockable(3))
    simple(out, 'Drum', props.drum(), ((-0.33, 0, -0.33), (0.33, 1.0, 0.33)), layer='HitObject',
           extra=knockable(15))
    simple(out, 'Barricade', props.barricade(), ((-0.82, 0, -0.38), (0.82, 1.0, 0.38)), layer='HitObject',
           extra=knockable(10))
    # Fixed props.
    simple(out, 'Bollard', props.bollard(), ((-0.16, 0, -0.16), (0.16, 0.83, 0.16)))
    simple(out, 'Pillar', props.pillar(), ((-0.45, 0, -0.45), (0.45, 3.5, 0.45)))
    simple(out, 'Planter', props.planter(), ((-1.0, 0, -0.5), (1.0, 0.9, 0.5)))
    simple(out, 'Barrier', props.jersey(), ((-1.0, 0, -0.3), (1.0, 0.8, 0.3)))
    # Contacts with a speed bump never count as crashes: the car checks for this name.
    simple(out, 'Object_Bump', props.speed_bump(), ((-2.0, 0, -0.25), (2.0, 0.07, 0.25)))
    simple(out, 'PatrolStop', props.stop_zone(), ((-1.5, 0, -1.5), (1.5, 2.0, 1.5)), layer='PatrolStop',
           trigger=True)
    simple(out, 'Arrow', props.guide_arrow(), ((-0.8, 0, -1.0), (0.8, 1.0, 1.0)), trigger=True,
           material=MAT + 'Guide_Arrow', extra=[behaviour('ArrowObject')])
    simple(out, 'Turntable', props.turntable(), ((-3.2, 0, -3.2), (3.2, 2.0, 3.2)), trigger=True,
           extra=[behaviour('ParkingArea', _isRotate=True, _isDirection=False)])
    face = out.mesh('Models/Object/Billboard', props.billboard_face(), closed=False)
    frame = out.mesh('Models/Object/Billboard_Frame', props.billboard_frame())
    out.json('Prefabs/Ingame/Object/Billboard', T.node('Billboard', components=[
        T.mesh_renderer(face, [MAT + 'Billboard']), T.box_collider((0, 2.3, -0.12), (4.3, 4.6, 0.6)),
        behaviour('BillboardObject', maxIndexX=2, maxIndexY=3)], children=[
        T.node('Frame', components=[T.mesh_renderer(frame, [VC])])]))


def write_missions(out):
    # Parking bay: the trigger is the bay itself; child 0 is the direction arrow; the lines are
    # direct children, and the ticks at the open end sit one level further down.
    arrow = out.mesh('Models/Mission/ParkingArea_Arrow', props.bay_arrow())
    side = out.mesh('Models/Mission/ParkingArea_LineSide', props.bay_line_side())
    back = out.mesh('Models/Mission/ParkingArea_LineEnd', props.bay_line_back())
    tick = out.mesh('Models/Mission/ParkingArea_Tick', props.bay_tick())
    hw, hl = props.BAY_W / 2, props.BAY_L / 2
    y = MAT + 'Line_Y'
    out.json('Prefabs/Ingame/MissionObject/ParkingArea', T.node('ParkingArea', components=[
        T.box_collider((0, 1, 0), (props.BAY_W, 2, props.BAY_L), trigger=True),
        behaviour('ParkingArea', _isDirection=True, _isRotate=False)], children=[
        T.node('Arrow', position=(0, 0, 0.3), components=[T.mesh_renderer(arrow, [MAT + 'Line_Arrow'])]),
        T.node('Line_Left', position=(-hw, 0, 0), components=[T.mesh_renderer(side, [y])]),
        T.node('Line_Right', position=(hw, 0, 0), components=[T.mesh_renderer(side, [y])]),
        T.node('Line_End', position=(0, 0, hl), components=[T.mesh_renderer(back, [y])]),
        T.node('Line_Entry', position=(0, 0, -hl), children=[
            T.node('Tick_L', position=(-hw + 0.3, 0, 0), components=[T.mesh_renderer(tick, [y])]),
            T.node('Tick_R', position=(hw - 0.3, 0, 0), components=[T.mesh_renderer(tick, [y])])])]))
    stripes = out.mesh('Models/Mission/CheckPoint_Stripes', props.crossing_stripes())
    post = out.mesh('Models/Mission/CheckPoint_Post', props.crossing_post())
    banner = out.mesh('Models/Mission/CheckPoint_Banner', props.crossing_banner())
    out.json('Prefabs/Ingame/MissionObject/CheckPoint', T.node('CheckPoint', children=[
        T.node('Trigger', components=[T.box_collider((0, 1.5, 0), (6.0, 3.0, 1.0), trigger=True),
                                      behaviour('CrossObject')]),
        T.node('Stripes', components=[T.mesh_renderer(stripes, [VC])]),
        T.node('Post_L', position=(-3.5, 0, 0), components=[
            T.mesh_renderer(post, [VC]), T.box_collider((0, 1.6, 0), (0.3, 3.2, 0.3))]),
        T.node('Post_R', position=(3.5, 0, 0), components=[
            T.mesh_renderer(post, [VC]), T.box_collider((0, 1.6, 0), (0.3, 3.2, 0.3))]),
        T.node('Banner', components=[T.mesh_renderer(banner, [VC])])]))


def write_materials(out):
    for path, fields in T.MATERIALS.items():
        out.json(path, fields, ext='.mat')


# Folders wholly written by this tool; Materials and Textures are shared with other tools, so only
# this tool's own files are rewritten there.
OWNED = ['Models/Cars', 'Models/Deco', 'Models/Effects', 'Models/Mission', 'Models/Object', 'Models/Plane',
         'Prefabs/Ingame']


def clean(root):
    for sub in OWNED:
        p = os.path.join(root, *sub.split('/'))
        if os.path.isdir(p):
            shutil.rmtree(p)


def main():
    out = Out(ASSETS)
    clean(ASSETS)
    textures.write_all(ASSETS)
    write_materials(out)
    out.mesh('Models/Effects/ShadowBlob', shadow_blob(), closed=False)
    out.mesh('Models/Effects/ShieldBubble', shield_bubble())
    out.mesh('Models/Effects/ShieldRing', shield_ring(), closed=False)
    infos = write_cars(out)
    write_player(out, infos)
    write_plane(out)
    write_deco(out)
    write_objects(out)
    write_missions(out)
    print('modelgen: %d files, %.1f MB (plus textures)' % (out.count, out.bytes / 1e6))
    return 0


if __name__ == '__main__':
    sys.exit(main())
