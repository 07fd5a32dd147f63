"""Wheels: the full wheel (tyre, rim, spokes or cap, a sport wheel's lip) and its far form, shared
by every car of one style and size, and the colour their face shows from afar. The wheel is centred
on its axle, the x axis."""
import math

from vec import Frame
from mesh import Mesh, hull, cbox, oriented_box, lathe, shade
from carpaint import RUBBER, UV_WHITE

WHEEL_STYLES = {
    'alloy5': dict(rim=(0.33, 0.34, 0.37, 1), spoke=(0.82, 0.83, 0.86, 1), spokes=5, spoke_w=0.16),
    'multi': dict(rim=(0.30, 0.31, 0.33, 1), spoke=(0.86, 0.87, 0.9, 1), spokes=8, spoke_w=0.09),
    'sport': dict(rim=(0.12, 0.12, 0.13, 1), spoke=(0.22, 0.22, 0.24, 1), spokes=10, spoke_w=0.07,
                  lip=(0.85, 0.86, 0.9, 1)),
    'steel': dict(rim=(0.72, 0.73, 0.76, 1), spoke=(0.55, 0.56, 0.6, 1), spokes=0, cap=True),
    'aero': dict(rim=(0.78, 0.8, 0.83, 1), spoke=(0.2, 0.21, 0.24, 1), spokes=5, spoke_w=0.2, flat=True),
    'offroad': dict(rim=(0.18, 0.18, 0.19, 1), spoke=(0.42, 0.43, 0.46, 1), spokes=6, spoke_w=0.16,
                    chunky=True),
}


def wheel_key(design):
    return 'Wheel_%s_%d_%d' % (design['wheel'], round(design['r'] * 100), round(design['ww'] * 100))


def build_wheel(style, r, w, segments=14):
    """A wheel centred on its axle (the x axis), the same seen from either side."""
    st = WHEEL_STYLES[style]
    m = Mesh()
    m.default_uv = UV_WHITE
    h = w / 2.0
    rim, lip = st['rim'], st.get('lip', shade(st['rim'], 1.25))
    side = (0.13, 0.13, 0.14, 1)
    tread = RUBBER
    hub = st['spoke']
    rr = 0.64 if not st.get('chunky') else 0.58
    prof = [(-h + 0.035, 0.0), (-h + 0.035, 0.16 * r), (-h + 0.022, rr * r), (-h + 0.006, (rr + 0.06) * r),
            (-h, (rr + 0.14) * r), (-h + 0.012, 0.93 * r), (-h + 0.04, r), (h - 0.04, r), (h - 0.012, 0.93 * r),
            (h, (rr + 0.14) * r), (h - 0.006, (rr + 0.06) * r), (h - 0.022, rr * r), (h - 0.035, 0.16 * r),
            (h - 0.035, 0.0)]
    cols = [hub, rim, lip, side, side, tread, tread, tread, side, side, lip, rim, hub]
    lathe(m, Frame(), prof, segments, cols, UV_WHITE)
    n = st.get('spokes', 0)
    for sx in (-1, 1):
        x = sx * (h - 0.03)
        if st.get('cap'):
            # Steel wheel: a domed cap and a ring of vent holes.
            f = Frame((x, 0, 0), (0, 0, 1), (0, 1, 0), (sx, 0, 0))
            pts = []
            for k in range(10):
                a = 2 * math.pi * k / 10
                pts.append(f.point((math.cos(a) * 0.3 * r, math.sin(a) * 0.3 * r, 0.0)))
                pts.append(f.point((math.cos(a) * 0.2 * r, math.sin(a) * 0.2 * r, 0.018)))
            hull(m, pts, st['spoke'], UV_WHITE)
            for k in range(6):
                a = 2 * math.pi * (k + 0.5) / 6
                c = (x + sx * 0.002, math.cos(a) * 0.47 * r, math.sin(a) * 0.47 * r)
                cbox(m, c, (0.012, 0.07 * r, 0.07 * r), (0.1, 0.1, 0.11, 1), UV_WHITE)
        for k in range(n):
            a = 360.0 * k / n
            ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
            radial = (0.0, ca, sa)
            tang = (0.0, -sa, ca)
            mid = 0.4 * r
            centre = (x, radial[1] * mid, radial[2] * mid)
            f = Frame(centre, (0.0, tang[1], tang[2]), (0.0, radial[1], radial[2]), (sx * 1.0, 0.0, 0.0))
            width = st.get('spoke_w', 0.12) * r * (1.6 if st.get('flat') else 1.0)
            oriented_box(m, f, (width, 0.48 * r, 0.016 if st.get('flat') else 0.024), st['spoke'], UV_WHITE)
    if st.get('chunky'):
        # Tread blocks round the tyre, staggered left and right.
        for k in range(segments):
            a = 2 * math.pi * (k + 0.5) / segments
            radial = (0.0, math.cos(a), math.sin(a))
            for side_x in (-h * 0.45, h * 0.45):
                c = (side_x + (0.03 if k % 2 else -0.03), radial[1] * r, radial[2] * r)
                f = Frame(c, (1.0, 0.0, 0.0), (0.0, -radial[2], radial[1]), radial)
                oriented_box(m, f, (h * 0.75, 2 * math.pi * r / segments * 0.5, 0.035), RUBBER, UV_WHITE)
    return m


# Beyond this distance (metres from the camera) a wheel is drawn in its far form: at that range it
# covers a dozen pixels, and the full wheel's tread and spoke boxes are most of a car park's triangles.
WHEEL_FAR_DISTANCE = 14.0


def far_wheel_key(design):
    return wheel_key(design) + '_Far'


def build_wheel_far(style, r, w):
    """The wheel for the distance: the same outline as one closed lathe of few bands (sidewall,
    tread, sidewall), the spokes painted on its faces as alternate wedges."""
    st = WHEEL_STYLES[style]
    m = Mesh()
    m.default_uv = UV_WHITE
    h = w / 2.0
    rim = st['rim']
    side = (0.13, 0.13, 0.14, 1)
    rr = 0.64 if not st.get('chunky') else 0.58
    n = st.get('spokes', 0)
    # A steel wheel's cap ring costs two more bands: it gets fewer sides; so do wheels of more than
    # eight spokes, whose every other spoke is painted (dark on dark: the lip is what shows).
    segments = (2 * n if n <= 8 else n) if n else 8 if st.get('cap') else 10
    cap = 0.3 * r if st.get('cap') else 0.0
    # From the face's inner ring round the tyre to the other face's inner ring; the two faces are fans.
    inner = [(-h + 0.03, cap)] if cap else []
    # A bright lip (the sport wheel's) stays: it is what that wheel shows from afar.
    lip = [(-h, (rr + 0.14) * r)] if st.get('lip') else []
    prof = inner + [(-h + 0.022, rr * r)] + lip + [(-h + 0.04, r), (h - 0.04, r)] + \
        [(h, p[1]) for p in lip] + [(h - 0.022, rr * r)] + [(h - 0.03, cap) for _ in inner]
    cols = ([rim] if cap else []) + ([st['lip']] if lip else []) + [side, RUBBER, side] + \
        ([st['lip']] if lip else []) + ([rim] if cap else [])
    lathe(m, Frame(), prof, segments, cols, UV_WHITE)

    def ring(x, rad):
        return [Frame().point((x, rad * math.cos(2 * math.pi * (k + 0.5) / segments),
                               rad * math.sin(2 * math.pi * (k + 0.5) / segments))) for k in range(segments)]

    def wedge(k):
        if st.get('cap'):
            return st['spoke']
        return st['spoke'] if n and k % 2 == 0 else rim
    first, last = ring(prof[0][0], prof[0][1]), ring(prof[-1][0], prof[-1][1])
    c0, c1 = (-h + 0.035, 0.0, 0.0), (h - 0.035, 0.0, 0.0)
    for k in range(segments):
        k2 = (k + 1) % segments
        m.poly([c0, first[k2], first[k]], wedge(k), UV_WHITE)
        m.poly([last[k], last[k2], c1], wedge(k), UV_WHITE)
    return m


def mix_light(a, b, t):
    """a and b blended as the eye blends them when they are too small to tell apart: in linear light."""
    lin = [((1 - t) * x ** 2.2 + t * y ** 2.2) ** (1 / 2.2) for x, y in zip(a[:3], b[:3])]
    return tuple(lin) + (a[3],)


def wheel_face_colour(style):
    """The rim of the far wheel's face averaged by area (the painted spokes or cap on it, and a
    bright lip where the wheel has one), and its radius as a share of the wheel's."""
    st = WHEEL_STYLES[style]
    rr = 0.64 if not st.get('chunky') else 0.58
    rim, spoke = st['rim'], st['spoke']
    if st.get('cap'):
        hub = mix_light(spoke, rim, 1.0 - 0.3 ** 2 / rr ** 2)
    elif st.get('spokes', 0):
        hub = mix_light(spoke, rim, 0.5)
    else:
        hub = rim
    if not st.get('lip'):
        return tuple(round(c, 3) for c in hub), rr
    outer = rr + 0.14
    col = mix_light(hub, st['lip'], 1.0 - rr ** 2 / outer ** 2)
    return tuple(round(c, 3) for c in col), outer
