"""The numbers a map document holds: positions in tenths, turns in tenths of a degree."""


def q(v):
    return int(round(v * 10.0)) or 0


def qyaw(yaw):
    return int(round((yaw % 360.0) * 10.0)) % 3600


def transform(x, z, yaw, sx=1.0, sz=1.0):
    return [q(x), 0, q(z), 0, qyaw(yaw), 0, int(round(sx * 10)), 10, int(round(sz * 10))]


def snap(v):
    """The value the document will hold (one decimal)."""
    return q(v) / 10.0


def snap_yaw(yaw):
    return qyaw(yaw) / 10.0
