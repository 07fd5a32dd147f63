"""Car models: a body made of convex pieces (lower hull, arches, bumpers, cabin with glass), its far
and distant forms, and the measurements the templates carry; the wheels are in wheels.py.

Each car is kind defaults (sedan, compact, hybrid, pickup, suv, taxi, van) plus per-model overrides,
so tuning a car is editing numbers. All sizes are metres; the car faces +z, y up, the ground at 0.
"""
import math

from vec import add, sub, mul, norm, dot, Frame
from mesh import (Mesh, Hull, hull, box, cbox, oriented_box, prism, slab, newell, hexcol, shade, WHITE)
from carpaint import (GLASS, TRIM, CHASSIS, CHROME, PLATE, RUBBER, CLADDING, UV_WHITE, UV_BRAKE, UV_CLEAR,
                      UV_HEAD, UV_AMBER)
from wheels import wheel_face_colour

# -- the table of cars ---------------------------------------------------------------------------

KINDS = {
    'sedan': dict(zf=2.25, zr=-2.2, hw=0.9, r=0.32, ww=0.22, oh_f=0.85, oh_r=0.92, ybot=0.26, ynose=0.78,
                  ycowl=0.94, ybelt=0.98, ydeck=1.0, cbf=0.72, rf=-0.02, rr=-0.86, cbr=-1.42, yroof=1.44,
                  cab_in=0.1, roof_in=0.22, wheel='alloy5', doors=4, hatch=False),
    'compact': dict(zf=2.3, zr=-1.85, hw=0.85, r=0.3, ww=0.2, oh_f=0.8, oh_r=0.78, ybot=0.24, ynose=0.74,
                    ycowl=0.92, ybelt=0.96, ydeck=None, cbf=0.86, rf=0.06, rr=-1.36, cbr=-1.78, yroof=1.48,
                    cab_in=0.09, roof_in=0.2, wheel='alloy5', doors=4, hatch=True),
    'hybrid': dict(zf=2.45, zr=-2.05, hw=0.88, r=0.31, ww=0.21, oh_f=0.9, oh_r=0.9, ybot=0.24, ynose=0.72,
                   ycowl=0.9, ybelt=0.99, ydeck=None, cbf=0.98, rf=0.02, rr=-0.55, cbr=-1.96, yroof=1.47,
                   cab_in=0.1, roof_in=0.22, wheel='aero', doors=4, hatch=True, kamm=True),
    'suv': dict(zf=2.45, zr=-2.6, hw=0.97, r=0.38, ww=0.26, oh_f=0.9, oh_r=1.0, ybot=0.4, ynose=1.0, ycowl=1.12,
                ybelt=1.16, ydeck=None, cbf=0.98, rf=0.28, rr=-2.36, cbr=-2.54, yroof=1.86, cab_in=0.09,
                roof_in=0.18, wheel='offroad', doors=4, hatch=True, cladding=True, rails=True),
    'pickup': dict(zf=2.45, zr=-2.35, hw=0.93, r=0.36, ww=0.25, oh_f=0.9, oh_r=0.9, ybot=0.38, ynose=1.02,
                   ycowl=1.12, ybelt=1.16, ydeck=None, cbf=0.86, rf=0.36, rr=-0.5, cbr=-0.64, yroof=1.8,
                   cab_in=0.09, roof_in=0.16, wheel='steel', doors=4, hatch=False, bed=True, cladding=True),
    'van': dict(zf=2.9, zr=-2.3, hw=0.95, r=0.33, ww=0.23, oh_f=0.85, oh_r=1.1, ybot=0.3, ynose=0.86,
                ycowl=1.0, ybelt=1.05, ydeck=None, cbf=2.2, rf=1.3, rr=-2.18, cbr=-2.27, yroof=1.96,
                cab_in=0.07, roof_in=0.1, wheel='steel', doors=3, hatch=True, van=True),
}

CARS = {
    # Player cars 0-3 share one footprint; the default car is a blue saloon.
    'Car_Sedan1': dict(kind='sedan', paint='#2860c0'),
    'Car_Sedan2': dict(kind='sedan', paint='#b9bdc4', yroof=1.47, rr=-0.9, wheel='multi'),
    'Car_Sedan3': dict(kind='sedan', paint='#1c1d22', zf=2.3, cbf=0.68, ydeck=1.02, wheel='multi', chrome=True),
    'Car_Sedan4': dict(kind='sedan', paint='#c81e1e', yroof=1.38, ybot=0.22, ynose=0.74, rf=-0.12, rr=-0.95,
                       wheel='sport', spoiler=True, doors=2),
    'Car_SUV1': dict(kind='suv', paint='#2e5a3e'),
    'Car_Taxi1': dict(kind='sedan', paint='#f6c40f', zf=2.6, zr=-2.6, oh_f=0.95, oh_r=1.1, hw=0.9, r=0.33,
                      cbf=0.92, rf=0.18, rr=-0.95, cbr=-1.55, yroof=1.47, wheel='steel', taxi=True),
    'Car_Van1': dict(kind='van', paint='#f2f3f4', stripe='#2c6cc4'),
    'Car_Pickup1': dict(kind='pickup', paint='#c0302a', zf=2.45, zr=-1.45, hw=0.88, r=0.33, ww=0.22, oh_f=0.8,
                        oh_r=0.8, ybot=0.33, ynose=0.96, ycowl=1.06, ybelt=1.1, cbf=1.12, rf=0.62, rr=-0.08,
                        cbr=-0.2, yroof=1.72, doors=2),
    'Car_Pickup2': dict(kind='pickup', paint='#3c4a5c'),
    'Car_Pickup3': dict(kind='pickup', paint='#2a2b2f', zf=2.5, zr=-3.05, hw=1.0, r=0.4, ww=0.28, oh_f=0.95,
                        oh_r=0.95, ybot=0.44, ynose=1.12, ycowl=1.22, ybelt=1.26, cbf=0.86, rf=0.32, rr=-1.02,
                        cbr=-1.16, yroof=1.96, wheel='offroad', chrome=True),
    'Car_Hybrid1': dict(kind='hybrid', paint='#e8ecef', accent='#2a78d0'),
    'Car_Hybrid2': dict(kind='hybrid', paint='#177a7a', roof='#16181c'),
    'Car_Compact1': dict(kind='compact', paint='#f0c41e', roof='#f7f7f2'),
    'Car_Compact2': dict(kind='compact', paint='#8fd6b4', zf=1.85, zr=-1.85, hw=0.76, r=0.28, ww=0.18,
                         oh_f=0.62, oh_r=0.55, ynose=0.78, ycowl=0.96, ybelt=1.0, cbf=1.28, rf=0.72, rr=-1.62,
                         cbr=-1.8, yroof=1.66, wheel='steel', roof_in=0.1, cab_in=0.06),
    'Car_Compact3': dict(kind='compact', paint='#f06a14', ybot=0.2, yroof=1.42, wheel='sport', spoiler=True,
                         doors=2),
    'Car_Compact4': dict(kind='compact', paint='#f1f1ee', roof='#1a1b1f', wheel='multi'),
    'Car_Compact5': dict(kind='compact', paint='#6fa8dc', zf=2.1, zr=-1.9, hw=0.84, yroof=1.52, rf=0.0),
    'Car_Compact6': dict(kind='compact', paint='#6a2c8c', yroof=1.44, wheel='sport', doors=2),
    # The patrol car is not for sale: it drives the stage's police beat.
    'PatrolCar': dict(kind='sedan', paint='#15171d', zf=2.45, zr=-2.4, oh_f=0.92, oh_r=1.0, cbf=0.82, rf=0.08,
                      rr=-0.92, cbr=-1.5, yroof=1.46, wheel='steel', police=True),
}


def design_of(name):
    base = dict(KINDS[CARS[name]['kind']])
    base.update(CARS[name])
    base['name'] = name
    return base


# -- bodies --------------------------------------------------------------------------------------


class CarBuild:
    # far: the body for the distance (see BODY_FAR_DISTANCE): the same hulls, glass, lamps and
    # colours, without the parts too small to see there (seams, handles, plates, indicators, bevels).
    # The distant body is built by build_distant().
    def __init__(self, design, far=False):
        s = self.s = design
        self.paint = hexcol(s['paint'])
        self.roof_col = hexcol(s['roof']) if s.get('roof') else self.paint
        self.m = Mesh()
        self.m.default_uv = UV_WHITE
        self.glow = Mesh()  # brake lamp glow overlay
        self.af = s['zf'] - s['oh_f']
        self.ar = s['zr'] + s['oh_r']
        self.R = s['r'] + 0.075
        self.ylow = s['r'] + self.R * 0.95
        self.track = 2.0 * (s['hw'] - s['ww'] / 2.0 - 0.03)
        self.far = far
        self.distant = False

    # colour of a hull face from its normal: downward faces are the dark underside and arches
    def body_fn(self, base, under=CHASSIS):
        def fn(n, c):
            if n[1] < -0.5:
                return under
            return base
        return fn

    def top_at(self, z):
        """Height of the lower hull's top line at z (the same stations as the hull)."""
        st = self.stations
        if z >= st[0][0]:
            return st[0][1]
        for (z0, y0), (z1, y1) in zip(st, st[1:]):
            if z1 <= z <= z0:
                t = (z0 - z) / (z0 - z1) if z0 != z1 else 0
                return y0 + (y1 - y0) * t
        return st[-1][1]

    def build(self):
        s = self.s
        self.lower_hull()
        self.arches_and_bumpers()
        if s.get('bed'):
            self.bed()
        self.cabin()
        self.front_details()
        self.rear_details()
        self.side_details()
        if s.get('taxi'):
            self.taxi_sign()
        if s.get('police'):
            self.light_bar()
        if s.get('rails'):
            self.roof_rails()
        if s.get('spoiler'):
            self.spoiler()
        return self

    def lower_hull(self):
        s = self.s
        hw, zf, zr = s['hw'], s['zf'], s['zr']
        ylow = self.ylow
        tail_z = s['cbr'] - 0.04 if s.get('bed') else zr
        if s.get('ydeck'):
            deck = s['ydeck']
            st = [(zf - 0.16, s['ynose'] + 0.03), (s['cbf'] + 0.12, s['ycowl']), (s['cbr'] - 0.08, deck),
                  (zr + 0.16, deck - 0.02)]
        else:
            st = [(zf - 0.16, s['ynose'] + 0.03), (s['cbf'] + 0.12, s['ycowl']),
                  ((s['cbf'] + tail_z) / 2.0, s['ybelt']), (tail_z + 0.14, s['ybelt'] + 0.01)]
        if s.get('van'):
            st = [(zf - 0.14, s['ynose'] + 0.03), (s['cbf'] + 0.08, s['ycowl']), (zr + 0.14, s['ybelt'])]
        self.stations = st
        pts = []
        for z, y in st:
            pts += [(sx * hw, ylow, z) for sx in (-1, 1)]
            pts += [(sx * hw, y - 0.07, z) for sx in (-1, 1)]
            pts += [(sx * (hw - 0.07), y, z) for sx in (-1, 1)]
        # Nose and tail ends are rounder than the body.
        nose = [(zf - 0.02, ylow, 0.1), (zf, s['ynose'] - 0.12, 0.12), (zf - 0.08, s['ynose'], 0.17)]
        if s.get('bed'):
            tail = [(tail_z, ylow, 0.0), (tail_z, st[-1][1] - 0.05, 0.0), (tail_z, st[-1][1], 0.07)]
        elif s.get('ydeck'):
            tail = [(zr + 0.02, ylow, 0.1), (zr, s['ydeck'] - 0.14, 0.12), (zr + 0.1, s['ydeck'], 0.16)]
        else:
            tail = [(zr + 0.02, ylow, 0.1), (zr, s['ybelt'] - 0.1, 0.12), (zr + 0.05, s['ybelt'], 0.15)]
        for z, y, inset in nose + tail:
            pts += [(sx * (hw - inset), y, z) for sx in (-1, 1)]
        self.lower = Hull(pts)
        self.lower.emit(self.m, color_fn=self.body_fn(self.paint), uv=UV_WHITE)

    def arches_and_bumpers(self):
        s = self.s
        hw, zf, zr, ybot = s['hw'], s['zf'], s['zr'], s['ybot']
        ylow, R, af, ar = self.ylow, self.R, self.af, self.ar
        top = ylow + 0.03
        skirt = CLADDING if s.get('cladding') else self.paint
        fn = self.body_fn(skirt)
        # Sill between the wheels, set in a little so that it reads as its own panel.
        si = hw - 0.018
        pts = []
        for z in (af - R, ar + R):
            pts += [(sx * (si - 0.05), ybot, z) for sx in (-1, 1)] + [(sx * si, ybot + 0.05, z) for sx in (-1, 1)]
        for z in (af - 0.5 * R, ar + 0.5 * R):
            pts += [(sx * si, top, z) for sx in (-1, 1)]
        self.sill = hull(self.m, pts, color_fn=fn, uv=UV_WHITE)
        # Bumpers stand a little proud of the body.
        bw = hw + 0.01
        bumper_col = CLADDING if s.get('cladding') else self.paint
        if s.get('chrome') and s.get('bed'):
            bumper_col = CHROME
        for end, axle, sz in ((zf, af, 1), (zr, ar, -1)):
            prof = [(axle + sz * R, ybot + 0.02, 0.02), (axle + sz * 0.5 * R, top, 0.0),
                    (end - sz * 0.01, top, 0.12), (end, ylow - 0.09, 0.14), (end - sz * 0.05, ybot + 0.05, 0.17),
                    (end - sz * 0.3, ybot, 0.07), (axle + sz * R, ybot + 0.02, 0.02)]
            pts = []
            for z, y, inset in prof:
                pts += [(sx * (bw - inset), y, z) for sx in (-1, 1)]
            hb = Hull(pts)
            hb.emit(self.m, color_fn=self.body_fn(bumper_col), uv=UV_WHITE)
            if sz > 0:
                self.front_bumper = hb
            else:
                self.rear_bumper = hb
        # Wheel wells and the floor between them, so that nothing shows through the arches.
        cx = self.track / 2.0 - s['ww'] / 2.0 - 0.05
        box(self.m, (-cx, ybot + 0.04, ar - R * 1.05), (cx, ylow + 0.02, af + R * 1.05), CHASSIS, UV_WHITE)

    def bed(self):
        s = self.s
        hw, zr = s['hw'], s['zr']
        zb = s['cbr'] - 0.05
        ylow = self.ylow
        rail = s['ybelt']
        floor = ylow + 0.1
        wall = 0.07
        fn = self.body_fn(self.paint)
        box(self.m, (-hw, ylow, zr + 0.02), (hw, floor, zb), self.paint, UV_WHITE, color_fn=fn)
        box(self.m, (-hw + wall, floor - 0.02, zr + wall), (hw - wall, floor + 0.015, zb), (0.16, 0.16, 0.17, 1),
            UV_WHITE)
        for sx in (-1, 1):
            lo = (hw - wall if sx > 0 else -hw, floor - 0.02, zr + 0.02)
            hi = (hw if sx > 0 else -hw + wall, rail, zb)
            box(self.m, lo, hi, self.paint, UV_WHITE)
            # Rail caps and the stake pockets of a work truck.
            box(self.m, (lo[0] - 0.005, rail, zr + 0.03), (hi[0] + 0.005, rail + 0.025, zb), TRIM, UV_WHITE)
        self.tailgate = Hull([(sx * hw, y, z) for sx in (-1, 1) for y in (ylow, rail - 0.005)
                              for z in (zr, zr + wall)])
        self.tailgate.emit(self.m, color_fn=fn, uv=UV_WHITE)
        # The cab's back wall above the bed.
        box(self.m, (-hw + 0.02, floor - 0.02, zb - 0.02), (hw - 0.02, rail, zb + 0.03), self.paint, UV_WHITE)
        # Handle on the tailgate.
        cbox(self.m, (0, rail - 0.12, zr - 0.01), (0.28, 0.05, 0.03), TRIM, UV_WHITE)

    def cabin(self):
        s = self.s
        hw = s['hw']
        cbf, cbr, rf, rr, yroof = s['cbf'], s['cbr'], s['rf'], s['rr'], s['yroof']
        wb = hw - s['cab_in']
        wt = hw - s['roof_in']
        ycb = min(self.top_at(cbf), self.top_at(cbr)) - 0.04
        if s.get('bed'):
            ycb = self.top_at(cbf) - 0.04
        ysh = yroof - 0.05
        self.cab = dict(wb=wb, wt=wt, ycb=ycb, ysh=ysh)
        top_in = 0.08
        pts = [(sx * wb, ycb, z) for sx in (-1, 1) for z in (cbf, cbr)]
        pts += [(sx * wt, ysh, z) for sx in (-1, 1) for z in (rf, rr)]
        zi = 0.1
        pts += [(sx * (wt - top_in), yroof, z) for sx in (-1, 1) for z in (rf - zi, rr + zi)]
        roof = self.roof_col
        paint = self.paint

        def fn(n, c):
            if n[1] > 0.8:
                return roof
            return paint
        self.cab_hull = Hull(pts)
        self.cab_hull.emit(self.m, color_fn=fn, uv=UV_WHITE)
        # The belt line, where the glasshouse meets the body: a dark strip reads as window seals.
        self.glass()

    def _panel(self, q, s0, s1, t0, t1, color=GLASS, thick=0.02):
        """Glass on the planar quad q = (b0, b1, t1, t0) between params s (b0 -> b1) and t (up)."""
        b0, b1, tt1, tt0 = q

        def at(s, t):
            lo = add(b0, mul(sub(b1, b0), s))
            hi = add(tt0, mul(sub(tt1, tt0), s))
            return add(lo, mul(sub(hi, lo), t))
        pts = [at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)]
        n = norm(newell(pts))
        if self.distant:
            # Only the pane's face shows from afar: it stands on a pyramid sunk into the cabin.
            c = mul(add(add(pts[0], pts[1]), add(pts[2], pts[3])), 0.25)
            hull(self.m, [add(p, mul(n, thick / 2)) for p in pts] + [sub(c, mul(n, thick))], color, UV_WHITE)
        else:
            slab(self.m, pts, n, thick, color, UV_WHITE, out=0.5)

    def glass(self):
        s = self.s
        c = self.cab
        wb, wt, ycb, ysh = c['wb'], c['wt'], c['ycb'], c['ysh']
        cbf, cbr, rf, rr = s['cbf'], s['cbr'], s['rf'], s['rr']
        # Where the cabin leaves the body: glass starts a little above it.
        y_base = min(self.top_at(cbf), self.top_at(cbr)) if not s.get('bed') else self.top_at(cbf)
        t_base = (y_base - ycb) / (ysh - ycb) + 0.06
        # Windscreen: corners left-bottom, right-bottom, right-top, left-top.
        ws = [(-wb, ycb, cbf), (wb, ycb, cbf), (wt, ysh, rf), (-wt, ysh, rf)]
        self._panel(ws, 0.07, 0.93, t_base, 0.9)
        # Rear window.
        rw = [(wb, ycb, cbr), (-wb, ycb, cbr), (-wt, ysh, rr), (wt, ysh, rr)]
        t_rear = t_base if not s.get('ydeck') else (s['ydeck'] - ycb) / (ysh - ycb) + 0.08
        if s.get('bed'):
            self._panel(rw, 0.12, 0.88, 0.45, 0.85)
        else:
            self._panel(rw, 0.08, 0.92, max(t_rear, 0.1) + (0.12 if s.get('hatch') and not s.get('van') else 0),
                        0.88)
        # Side windows: split by the pillars; s runs from the rear (0) to the front (1).
        doors = s.get('doors', 4)
        if s.get('van'):
            splits = [(0.04, 0.3), (0.33, 0.62), (0.66, 0.8), (0.83, 0.97)]
        elif s.get('bed'):
            splits = [(0.1, 0.46), (0.52, 0.93)] if doors == 4 else [(0.1, 0.93)]
        elif doors == 2:
            splits = [(0.06, 0.3), (0.35, 0.94)]
        elif s.get('hatch') and s['kind'] in ('suv', 'hybrid'):
            splits = [(0.04, 0.2), (0.24, 0.55), (0.6, 0.95)]
        elif s.get('hatch'):
            splits = [(0.05, 0.18), (0.22, 0.54), (0.59, 0.95)]
        else:
            splits = [(0.07, 0.5), (0.55, 0.94)]
        # From afar the side windows make one band.
        panes = splits if not self.distant else [(splits[0][0], splits[-1][1])]
        for sx in (-1, 1):
            side = [(sx * wb, ycb, cbr), (sx * wb, ycb, cbf), (sx * wt, ysh, rf), (sx * wt, ysh, rr)]
            for s0, s1 in panes:
                self._panel(side, s0, s1, t_base + 0.02, 0.88)
        # Pillar positions for the doors below them.
        self.side_splits = splits

    def stick(self, hull_, origin, direction, size, color, uv=UV_WHITE, out=0.5, up=(0.0, 1.0, 0.0), bevel=0.0,
              mesh=None, pad=False):
        """A box on the face of the body a ray hits; a pad is only its front face, on a pyramid sunk
        into the body (half the triangles)."""
        hulls = hull_ if isinstance(hull_, (list, tuple)) else [hull_]
        hit = None
        for h in hulls:
            r = h.raycast(origin, direction)
            if r is not None and (hit is None or dot(sub(r[0], origin), direction) < dot(sub(hit[0], origin),
                                                                                        direction)):
                hit = r
        if hit is None:
            raise ValueError('%s: detail at %s misses the body' % (self.s['name'], origin))
        p, n = hit
        f = Frame.facing(add(p, mul(n, size[2] * (out - 0.5))), n, up)
        if pad:
            hx, hy = size[0] / 2.0, size[1] / 2.0
            prism(mesh or self.m, f, [(-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy)], size[2], color, uv, taper=0.0)
        else:
            oriented_box(mesh or self.m, f, size, color, uv, 0.0 if self.far and mesh is None else bevel)
        return p, n

    def front_details(self):
        s = self.s
        hw, zf = s['hw'], s['zf']
        y_lamp = s['ynose'] - 0.07
        front = [self.lower, self.front_bumper]
        lamp_w = 0.32 if not s.get('van') else 0.28
        for sx in (-1, 1):
            x = sx * (hw - 0.08 - lamp_w / 2)
            self.stick(front, (x, y_lamp, zf + 1), (0, 0, -1), (lamp_w, 0.11, 0.05), WHITE, UV_HEAD,
                       bevel=0.02)
            if not self.far:
                xi = sx * (hw - 0.11)
                self.stick(front, (xi, y_lamp - 0.1, zf + 1), (0, 0, -1), (0.12, 0.04, 0.04), WHITE, UV_AMBER)
        grille_w = 2 * (hw - 0.16 - lamp_w) if not s.get('bed') else 2 * (hw - 0.12 - lamp_w)
        grille_col = CHROME if s.get('chrome') else TRIM
        gh = 0.1 if s['kind'] not in ('pickup', 'suv') else 0.2
        self.stick(front, (0, y_lamp - gh / 2 + 0.04, zf + 1), (0, 0, -1), (grille_w, gh, 0.04), grille_col)
        if self.far:
            return
        if s.get('chrome'):
            for k in range(3):
                yy = y_lamp - gh + 0.06 + k * gh / 3
                self.stick(front, (0, yy, zf + 1), (0, 0, -1), (grille_w - 0.04, 0.012, 0.05), TRIM)
        yb = (s['ybot'] + self.ylow) / 2.0
        self.stick(self.front_bumper, (0, yb - 0.02, zf + 1), (0, 0, -1), (0.52, 0.12, 0.03), PLATE)
        self.stick(self.front_bumper, (0, s['ybot'] + 0.08, zf + 1), (0, 0, -1), (1.0, 0.06, 0.04), TRIM)
        if s.get('police'):
            # Push bar.
            for sx in (-1, 1):
                cbox(self.m, (sx * 0.3, yb + 0.12, zf + 0.08), (0.06, 0.42, 0.06), TRIM, UV_WHITE)
            cbox(self.m, (0, yb + 0.3, zf + 0.08), (0.7, 0.06, 0.06), TRIM, UV_WHITE)
            cbox(self.m, (0, yb + 0.0, zf + 0.08), (0.7, 0.06, 0.06), TRIM, UV_WHITE)

    def tail_lamp(self):
        """Height, size, half spacing and the body of the tail lamps."""
        s = self.s
        hw = s['hw']
        if s.get('bed'):
            return s['ybelt'] - 0.2, (0.09, 0.26, 0.05), hw - 0.06, self.tailgate
        if s.get('ydeck'):
            return s['ydeck'] - 0.09, (0.36, 0.12, 0.05), hw - 0.1 - 0.36 / 2, self.lower
        if s.get('van'):
            return s['ybelt'] - 0.15, (0.12, 0.3, 0.05), hw - 0.12, self.lower
        return s['ybelt'] - 0.1, (0.3, 0.12, 0.05), hw - 0.1 - 0.3 / 2, self.lower

    def rear_details(self):
        s = self.s
        hw, zr = s['hw'], s['zr']
        y_lamp, size, xs, body = self.tail_lamp()
        for sx in (-1, 1):
            x = sx * xs
            p, n = self.stick(body, (x, y_lamp, zr - 1), (0, 0, 1), size, WHITE, UV_BRAKE, bevel=0.015)
            # Glow overlay, a little bigger and proud of the lens, shown by the car while braking.
            g = (size[0] + 0.03, size[1] + 0.03, size[2] + 0.02)
            f = Frame.facing(add(p, mul(n, g[2] * 0.2)), n)
            oriented_box(self.glow, f, g, (1.0, 0.25, 0.2, 0.8), UV_WHITE, bevel=0.015)
            if not s.get('bed') and not self.far:
                xr = x - sx * (size[0] / 2 + 0.05)
                self.stick(body, (xr, y_lamp, zr - 1), (0, 0, 1), (0.07, 0.07, 0.04), WHITE, UV_CLEAR)
        if s.get('kamm'):
            # Split rear glass: a body-coloured bar across the tail.
            yk = s['ybelt'] + 0.01
            self.stick(self.lower, (0, yk - 0.08, zr - 1), (0, 0, 1), (2 * hw - 0.3, 0.1, 0.05), TRIM)
        if self.far:
            return
        yb = (s['ybot'] + self.ylow) / 2.0
        plate_body = self.rear_bumper
        self.stick(plate_body, (0, yb + 0.02, zr - 1), (0, 0, 1), (0.52, 0.12, 0.03), PLATE)
        self.stick(plate_body, (0, s['ybot'] + 0.07, zr - 1), (0, 0, 1), (1.1, 0.05, 0.04), TRIM)

    def side_details(self):
        s = self.s
        hw = s['hw']
        c = self.cab
        cbf, cbr = s['cbf'], s['cbr']
        ylow, ybelt = self.ylow, min(self.top_at(cbf), self.top_at(cbr))
        # Mirrors at the foot of the windscreen.
        for sx in (-1, 1):
            xm = sx * (c['wb'] + 0.11)
            ym = c['ycb'] + 0.16
            zm = cbf - 0.18
            if not self.far:
                cbox(self.m, (sx * (c['wb'] + 0.03), ym - 0.03, zm), (0.1, 0.03, 0.05), TRIM, UV_WHITE)
            # The housing is the car's outline from behind, so the far body keeps it.
            hull(self.m, [(xm + dx, ym + dy, zm + dz) for dx in (-0.07, 0.07) for dy in (-0.05, 0.05)
                          for dz in (-0.04, 0.05)] + [(xm + sx * 0.07, ym, zm + 0.07)], self.paint, UV_WHITE)
            if not self.far:
                cbox(self.m, (xm, ym, zm - 0.045), (0.12, 0.08, 0.012), GLASS, UV_WHITE)
        # Door seams and handles, below the window pillars.
        yt = ybelt - 0.05
        yb = ylow + 0.05
        if s.get('bed'):
            zs = [cbr + 0.04, cbf - 0.05]
            if s.get('doors', 4) == 4:
                zs.insert(1, cbr + (cbf - cbr) * 0.49)
        elif s.get('van'):
            zs = [cbf - 0.85, cbf - 0.05, cbf - 1.05, cbf - 2.1]
        else:
            span = cbf - cbr
            sp = self.side_splits
            zs = [cbr + span * sp[0][0] + 0.02, cbr + span * 0.98]
            if len(sp) >= 2:
                zs.append(cbr + span * (sp[-1][0] - 0.02))
        zs = sorted(set(round(z, 3) for z in zs))
        sides = [self.lower, self.sill]
        for sx in (-1, 1) if not self.far else ():
            for z in zs:
                for y0, y1 in ((ylow + 0.02, yt), (s['ybot'] + 0.07, ylow - 0.01)):
                    if self.sill.contains((sx * (hw - 0.05), (y0 + y1) / 2, z)) or y0 > ylow:
                        self.stick(sides, (sx * (hw + 1), (y0 + y1) / 2, z), (-sx, 0, 0), (0.012, y1 - y0, 0.008),
                                   TRIM)
            for a, b in zip(zs, zs[1:]):
                if b - a < 0.45:
                    continue
                zh = b - 0.16
                self.stick(self.lower, (sx * (hw + 1), yt - 0.1, zh), (-sx, 0, 0), (0.14, 0.035, 0.02),
                           CHROME if s.get('chrome') else shade(self.paint, 0.75))
        if s.get('taxi'):
            # Chequered band along both sides (coarser in the distance).
            n = 16 if not self.far else 8
            z0, z1 = self.ar + 0.5, self.af - 0.5
            for sx in (-1, 1):
                for k in range(n):
                    z = z0 + (z1 - z0) * (k + 0.5) / n
                    for row in range(2):
                        col = TRIM if (k + row) % 2 == 0 else PLATE
                        y = ybelt - 0.1 - row * 0.07
                        self.stick(self.lower, (sx * (hw + 1), y, z), (-sx, 0, 0), ((z1 - z0) / n, 0.07, 0.01),
                                   col)
        if s.get('stripe') or s.get('accent'):
            col = hexcol(s.get('stripe') or s.get('accent'))
            y = ybelt - 0.16 if s.get('stripe') else ylow + 0.1
            hgt = 0.1 if s.get('stripe') else 0.05
            for sx in (-1, 1):
                for z0, z1 in ((self.ar + self.R + 0.05, self.af - self.R - 0.05),):
                    self.stick(self.lower, (sx * (hw + 1), y, (z0 + z1) / 2), (-sx, 0, 0), (z1 - z0, hgt, 0.01), col)
        if s.get('police'):
            # White doors.
            span = cbf - cbr
            for sx in (-1, 1):
                za, zb = cbr + span * 0.06, cbf - 0.06
                zm = (za + zb) / 2
                self.stick(self.lower, (sx * (hw + 1), (ylow + yt) / 2, zm), (-sx, 0, 0),
                           (zb - za, yt - ylow - 0.03, 0.008), PLATE)
                self.stick(self.sill, (sx * (hw + 1), (s['ybot'] + 0.08 + ylow) / 2, zm), (-sx, 0, 0),
                           (min(zb - za, self.af - self.ar - 2 * self.R), ylow - s['ybot'] - 0.1, 0.008), PLATE)

    def taxi_sign(self):
        s = self.s
        y = s['yroof']
        zc = (s['rf'] + s['rr']) / 2 + 0.05
        hull(self.m, [(sx * 0.32, y - 0.01, zc + dz) for sx in (-1, 1) for dz in (-0.14, 0.14)] +
             [(sx * 0.28, y + 0.17, zc + dz) for sx in (-1, 1) for dz in (-0.07, 0.07)], WHITE, UV_HEAD)
        cbox(self.m, (0, y + 0.06, zc), (0.5, 0.06, 0.3), TRIM, UV_WHITE)

    def light_bar(self):
        s = self.s
        y = s['yroof']
        zc = (s['rf'] + s['rr']) / 2 + 0.1
        cbox(self.m, (0, y + 0.03, zc), (1.2, 0.06, 0.26), TRIM, UV_WHITE)
        self.m.submesh(1)
        for sx, col in ((-1, (0.15, 0.35, 1.0, 1)), (1, (1.0, 0.12, 0.1, 1))):
            hull(self.m, [(sx * x, y + yy, zc + dz) for x in (0.06, 0.56) for yy in (0.06, 0.16)
                          for dz in (-0.11, 0.11)], col, UV_WHITE)
        self.m.submesh(0)
        cbox(self.m, (0, y + 0.11, zc), (0.1, 0.1, 0.2), (0.9, 0.9, 0.92, 1), UV_WHITE)

    def roof_rails(self):
        s = self.s
        y = s['yroof']
        wt = self.cab['wt'] - 0.12
        z0, z1 = s['rr'] + 0.15, s['rf'] - 0.12
        for sx in (-1, 1):
            box(self.m, (sx * wt - 0.025, y + 0.05, z0), (sx * wt + 0.025, y + 0.08, z1), CHROME, UV_WHITE)
            for z in (z0 + 0.05, z1 - 0.05):
                box(self.m, (sx * wt - 0.025, y - 0.02, z - 0.04), (sx * wt + 0.025, y + 0.06, z + 0.04), TRIM,
                    UV_WHITE)

    def spoiler(self):
        s = self.s
        if s.get('ydeck'):
            y = s['ydeck']
            z = s['zr'] + 0.12
            w = s['hw'] - 0.12
            for sx in (-1, 1):
                box(self.m, (sx * (w - 0.1) - 0.03, y - 0.02, z - 0.05), (sx * (w - 0.1) + 0.03, y + 0.12, z + 0.05),
                    TRIM, UV_WHITE)
            # The wing: (height, z) of its section corners, across the whole width.
            wing = [(0.12, -0.1), (0.15, 0.12), (0.1, 0.12), (0.14, -0.12)]
            hull(self.m, [(sx * w, y + dy, z + dz) for dy, dz in wing for sx in (-1, 1)], self.paint, UV_WHITE)
        else:
            # Roof spoiler over the hatch.
            y = s['yroof']
            z = s['rr']
            w = self.cab['wt'] - 0.02
            lip = [(-0.03, 0.15), (0.01, 0.15), (-0.03, -0.12), (-0.06, -0.12)]
            hull(self.m, [(sx * w, y + dy, z + dz) for dy, dz in lip for sx in (-1, 1)], TRIM, UV_WHITE)

    # -- the distant body -------------------------------------------------------------------------
    def build_distant(self):
        """The body for the far distance (see BODY_DISTANT_DISTANCE): the hull pieces, the panes of
        glass (one band along each side), the lamps, the colour bands, and four simple wheels."""
        s = self.s
        self.far = self.distant = True  # no bevels; glass panes as pads
        self.lower_hull()
        self.arches_and_bumpers()
        if s.get('bed'):
            self.distant_bed()
        self.cabin()
        self.distant_lamps()
        self.distant_bands()
        if s.get('taxi'):
            self.taxi_sign()
        if s.get('police'):
            self.light_bar()
        if s.get('spoiler'):
            self.spoiler()
        self.distant_wheels()
        return self

    def distant_bed(self):
        """The open bed as one box whose top is the dark bed floor seen from above."""
        s = self.s
        hw, zr = s['hw'], s['zr']
        floor, paint = (0.16, 0.16, 0.17, 1), self.paint
        pts = [(sx * hw, y, z) for sx in (-1, 1) for y in (self.ylow, s['ybelt']) for z in (zr, s['cbr'] - 0.05)]
        self.tailgate = Hull(pts)
        self.tailgate.emit(self.m, color_fn=lambda n, c: floor if n[1] > 0.8 else CHASSIS if n[1] < -0.5 else paint,
                           uv=UV_WHITE)

    def distant_lamps(self):
        """The lamps and the grille between the headlamps, as pads."""
        s = self.s
        hw, zf, zr = s['hw'], s['zf'], s['zr']
        lamp_w = 0.32 if not s.get('van') else 0.28
        front, y_lamp = [self.lower, self.front_bumper], s['ynose'] - 0.07
        for sx in (-1, 1):
            self.stick(front, (sx * (hw - 0.08 - lamp_w / 2), y_lamp, zf + 1), (0, 0, -1), (lamp_w, 0.11, 0.05), WHITE,
                       UV_HEAD, pad=True)
        grille_w = 2 * (hw - 0.16 - lamp_w) if not s.get('bed') else 2 * (hw - 0.12 - lamp_w)
        gh = 0.1 if s['kind'] not in ('pickup', 'suv') else 0.2
        self.stick(front, (0, y_lamp - gh / 2 + 0.04, zf + 1), (0, 0, -1), (grille_w, gh, 0.04),
                   CHROME if s.get('chrome') else TRIM, pad=True)
        y, size, xs, body = self.tail_lamp()
        for sx in (-1, 1):
            self.stick(body, (sx * xs, y, zr - 1), (0, 0, 1), size, WHITE, UV_BRAKE, pad=True)

    def distant_bands(self):
        """The colours that mark a car from afar: a stripe, the taxi's chequer band (one dark band
        here), the police car's white doors."""
        s = self.s
        hw = s['hw']
        ybelt = min(self.top_at(s['cbf']), self.top_at(s['cbr']))
        bands = []
        if s.get('stripe') or s.get('accent'):
            y = ybelt - 0.16 if s.get('stripe') else self.ylow + 0.1
            z0, z1 = self.ar + self.R + 0.05, self.af - self.R - 0.05
            bands.append((hexcol(s.get('stripe') or s.get('accent')), y, 0.1 if s.get('stripe') else 0.05, z0, z1))
        if s.get('taxi'):
            bands.append((TRIM, ybelt - 0.135, 0.14, self.ar + 0.5, self.af - 0.5))
        if s.get('police'):
            span = s['cbf'] - s['cbr']
            yt = ybelt - 0.05
            bands.append((PLATE, (self.ylow + yt) / 2, yt - self.ylow - 0.03, s['cbr'] + span * 0.06, s['cbf'] - 0.06))
        for col, y, hgt, z0, z1 in bands:
            for sx in (-1, 1):
                self.stick(self.lower, (sx * (hw + 1), y, (z0 + z1) / 2), (-sx, 0, 0), (z1 - z0, hgt, 0.01), col)

    def distant_wheels(self):
        """Eight-sided wheels a little inside the real ones (which are drawn a few metres further
        out than this body): the tread narrows to the outer face, which is the size of the far
        wheel's rim and of its average colour, so the sidewall shows as a dark ring round it."""
        s = self.s
        r, w = s['r'], s['ww']
        hub, rim_radius = wheel_face_colour(s['wheel'])
        side = (0.13, 0.13, 0.14, 1)
        x_out, x_in = self.track / 2.0 + w / 2.0 - 0.012, self.track / 2.0 - w / 2.0 + 0.02
        octagon = [(0.98 * r * math.cos(a), 0.98 * r * math.sin(a))
                   for a in (2 * math.pi * (k + 0.5) / 8 for k in range(8))]
        for sx in (-1, 1):
            def fn(n, c, sx=sx):
                return hub if n[0] * sx > 0.9 else RUBBER if abs(n[0]) < 0.1 else side
            for z in (self.af, self.ar):
                # The frame looks inwards along the axle: the prism's tapered back face is the outer one.
                f = Frame((sx * (x_out + x_in) / 2.0, r, z), (0.0, 0.0, sx * 1.0), (0.0, 1.0, 0.0),
                          (-sx * 1.0, 0.0, 0.0))
                prism(self.m, f, octagon, x_out - x_in, uv=UV_WHITE, color_fn=fn, taper=rim_radius / 0.98)

    # -- measurements -----------------------------------------------------------------------------
    def info(self):
        s = self.s
        x = self.track / 2.0
        return dict(
            wheels={'Wheel_Front_L': (-x, s['r'], self.af), 'Wheel_Front_R': (x, s['r'], self.af),
                    'Wheel_Rear_L': (-x, s['r'], self.ar), 'Wheel_Rear_R': (x, s['r'], self.ar)},
            wheelRadius=s['r'], wheelBase=self.af - self.ar, track=self.track,
            collider_center=(0.0, (s['ybot'] + s['yroof']) / 2.0, (s['zf'] + s['zr']) / 2.0),
            collider_size=(2 * s['hw'], s['yroof'] - s['ybot'], s['zf'] - s['zr']),
            length=s['zf'] - s['zr'], width=2 * s['hw'], height=s['yroof'], zc=(s['zf'] + s['zr']) / 2.0)


# Beyond this distance a car body is drawn in its far form, about a third of the triangles: there a
# car is under a hundred pixels long and its seams and handles are a pixel or less.
BODY_FAR_DISTANCE = 24.0


# Beyond this distance a car body is drawn in its distant form, a third of the far body's triangles
# with its wheels: at 35 m a car is about eighty pixels long and a wheel eleven across.
BODY_DISTANT_DISTANCE = 32.0


def build_car(name, far=False):
    design = design_of(name)
    b = CarBuild(design, far).build()
    return b, design


def build_car_distant(name):
    return CarBuild(design_of(name)).build_distant()
