"""Small 3-vector and rotation helpers (tuples of floats; y up, z forward, x right)."""
import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    if n < 1e-12:
        return (0.0, 0.0, 0.0)
    return (a[0] / n, a[1] / n, a[2] / n)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def rot_x(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0], p[1] * c - p[2] * s, p[1] * s + p[2] * c)


def rot_y(p, deg):
    # A positive turn takes +z towards +x (seen from above: clockwise), as the engine's Ry does.
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


def rot_z(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0] * c - p[1] * s, p[0] * s + p[1] * c, p[2])


class Frame:
    """An orthonormal frame (right, up, fwd) at an origin: maps local points into the parent space."""

    def __init__(self, origin=(0.0, 0.0, 0.0), right=(1.0, 0.0, 0.0), up=(0.0, 1.0, 0.0), fwd=(0.0, 0.0, 1.0)):
        self.o, self.r, self.u, self.f = origin, right, up, fwd

    @staticmethod
    def facing(origin, normal, up_hint=(0.0, 1.0, 0.0)):
        """Frame whose fwd is `normal`; up is `up_hint` made perpendicular to it."""
        f = norm(normal)
        u = sub(up_hint, mul(f, dot(up_hint, f)))
        if length(u) < 1e-6:
            u = sub((0.0, 0.0, 1.0), mul(f, f[2]))
        u = norm(u)
        r = cross(u, f)
        return Frame(origin, r, u, f)

    def point(self, p):
        return add(self.o, add(mul(self.r, p[0]), add(mul(self.u, p[1]), mul(self.f, p[2]))))
