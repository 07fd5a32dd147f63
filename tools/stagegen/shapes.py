"""Ground layouts: sets of 30 x 30 cells shaped as rectangles, L, U, T and plus signs."""


def rect(a, b):
    return {(i, j) for i in range(a) for j in range(b)}


def l_shape(a, b, ca, cb):
    """a x b with the ca x cb block at the (+i, +j) corner taken out."""
    return {(i, j) for (i, j) in rect(a, b) if not (i >= a - ca and j >= b - cb)}


def u_shape(a, b, depth):
    """a x b with a notch of the given depth in the middle of the +j side."""
    return {(i, j) for (i, j) in rect(a, b) if not (0 < i < a - 1 and j >= b - depth)}


def t_shape(a, stem):
    """A bar of a cells on top of a stem of the given length under its middle."""
    cells = {(i, stem) for i in range(a)}
    cells |= {(a // 2, j) for j in range(stem)}
    return cells


def plus_shape():
    return {(1, 0), (0, 1), (1, 1), (2, 1), (1, 2)}


def catalogue():
    """Every layout family with its size: a list of (family, cells)."""
    out = []
    for a in range(1, 5):
        for b in range(1, 4):
            if a * b <= 8:
                out.append(('rect', rect(a, b)))
    for a in range(2, 5):
        for b in range(2, 4):
            for ca in range(1, a):
                for cb in range(1, b):
                    c = l_shape(a, b, ca, cb)
                    if 3 <= len(c) <= 8:
                        out.append(('L', c))
    for a in range(3, 5):
        for b in range(2, 4):
            for depth in range(1, b):
                c = u_shape(a, b, depth)
                if len(c) <= 9:
                    out.append(('U', c))
    for a in (3, 4):
        for stem in (1, 2):
            out.append(('T', t_shape(a, stem)))
    out.append(('plus', plus_shape()))
    return out


def transform(cells, turn, mirror):
    """Turn the layout by turn quarter turns and mirror it, then move it so it starts at (0, 0)."""
    out = set()
    for i, j in cells:
        if mirror:
            i = -i
        for _ in range(turn % 4):
            i, j = j, -i
        out.add((i, j))
    mi = min(c[0] for c in out)
    mj = min(c[1] for c in out)
    return {(i - mi, j - mj) for i, j in out}


def pick(rng, lo, hi, families=None):
    """A layout of lo..hi cells, drawn so every family shows up, randomly turned and mirrored."""
    cands = [(f, c) for f, c in catalogue() if lo <= len(c) <= hi and (families is None or f in families)]
    fams = sorted({f for f, _ in cands})
    fam = rng.choice(fams)
    pool = [c for f, c in cands if f == fam]
    cells = rng.choice(pool)
    cells = transform(cells, rng.randrange(4), rng.random() < 0.5)
    return fam, centre(cells)


def centre(cells):
    """Move the layout so its middle cell sits near the origin."""
    mi = (min(c[0] for c in cells) + max(c[0] for c in cells)) // 2
    mj = (min(c[1] for c in cells) + max(c[1] for c in cells)) // 2
    return {(i - mi, j - mj) for i, j in cells}


def boundary_edges(cells):
    """Edges of the ground with no ground beyond: (cell, direction) with direction (di, dj)."""
    out = []
    for c in sorted(cells):
        for d in ((0, -1), (-1, 0), (0, 1), (1, 0)):
            if (c[0] + d[0], c[1] + d[1]) not in cells:
                out.append((c, d))
    return out
