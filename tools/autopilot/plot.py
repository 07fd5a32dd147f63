#!/usr/bin/env python3
"""Difficulty curve of the stage ladder from the autopilot's table, as PNG pictures.

    python3 tools/autopilot/plot.py [tools/autopilot/results/maps.csv]

One picture per measure (path length, direction changes, narrowest clearance, time to park)
against the stage number: every stage as a dot (unsolved ones as red crosses) and the mean over
the 21 stages around it as a line. Also prints the totals, the slowest and tightest stages, and how
smoothly each measure's running mean rises with the stage number (see smoothness()).
"""
import csv
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'stagegen'))
import curve  # noqa: E402  the difficulty curve the stages are made to
# key, axis label, picture, +1 when a harder stage has more of it, -1 when less (clearance).
MEASURES = (
    ('path_length', 'path length (m)', 'curve_path_length.png', 1),
    ('direction_changes', 'direction changes', 'curve_direction_changes.png', 1),
    ('clearance', 'narrowest clearance (m)', 'curve_clearance.png', -1),
    ('time', 'time to park (game s)', 'curve_time.png', 1),
)
WINDOW = 21
# What a smooth ladder keeps within. One stage's measures scatter widely, so a window's mean
# carries noise of its own (see smoothness()). The running mean may fall back below an earlier
# value, and one window may gain more than the difficulty curve does over the window before it,
# by at most STEP_BOUND times that noise; a stretch may fall behind the curve by at most
# LAG_BOUND times (it is the worst of every pair of stages, so noise alone reaches further).
# More is a dip, a wall or a plateau. Even ladders of 600 stages with nothing but scatter stay
# below both in 49 of 50 draws.
STEP_BOUND = 4.0
LAG_BOUND = 5.0


def rolling(xs, ys, half=WINDOW // 2):
    out = []
    for i in range(len(xs)):
        window = [ys[j] for j in range(max(0, i - half), min(len(xs), i + half + 1))]
        out.append(sum(window) / len(window))
    return out


def smoothness(xs, ys, sign=1, trend=None, window=WINDOW):
    """How evenly the running mean of ys rises along xs (sign -1: how evenly it falls), against
    the shape it should follow: trend, a value per x (the difficulty curve), else a straight
    line. The running mean is fitted to the trend's own running mean by a line (least squares);
    what is left over is where it runs ahead or behind.

    Returns a dict: rise (last window's mean less the first's, in the measure's unit, signed so
    harder is positive), fall (largest drop of the running mean below any earlier point), jump
    (largest gain of one window over the window just before it, past what the trend gains) and
    the stages where it lands, lag (largest falling behind the trend from one stage to a stage a
    window or more later) and where it lies; fall and jump also as shares of the rise, and all
    three in units of the windows' noise. None when fewer than two windows of stages are there."""
    if len(xs) < 2 * window:
        return None
    half = window // 2
    m = [sign * v for v in rolling(xs, ys, half)]
    r = rolling(xs, trend if trend is not None else [float(x) for x in xs], half)
    # Only points with a whole window around them: the ends' shorter windows are noise.
    idx = list(range(half, len(xs) - half))
    rise = m[idx[-1]] - m[idx[0]]
    fall, peak = 0.0, m[idx[0]]
    for i in idx:
        peak = max(peak, m[i])
        fall = max(fall, peak - m[i])
    mr = sum(r[i] for i in idx) / len(idx)
    mm = sum(m[i] for i in idx) / len(idx)
    var = sum((r[i] - mr) ** 2 for i in idx)
    slope = sum((r[i] - mr) * (m[i] - mm) for i in idx) / var if var > 0 else 0.0
    # Ahead (+) or behind (-) the fitted trend.
    e = {i: m[i] - mm - slope * (r[i] - mr) for i in idx}
    jump, jump_at, raw = None, (xs[idx[0]], xs[idx[0]]), 0.0
    for i in idx:
        j = i + window
        if j > idx[-1]:
            break
        if jump is None or e[j] - e[i] > jump:
            jump, jump_at, raw = e[j] - e[i], (xs[i], xs[j]), m[j] - m[i]
    # The worst fall behind: the highest e a window or more before each point, less its e.
    lag, lag_at = 0.0, (xs[idx[0]], xs[idx[0]])
    high, k = None, 0
    for b in idx:
        while k < len(idx) and xs[idx[k]] <= xs[b] - window:
            if high is None or e[idx[k]] > e[high]:
                high = idx[k]
            k += 1
        if high is not None and e[high] - e[b] > lag:
            lag, lag_at = e[high] - e[b], (xs[high], xs[b])
    scale = abs(rise) or 1.0
    # The noise of a window's mean: one stage's spread about the running mean over the root of
    # the window; two windows differ by sqrt(2) of that with no trend at all.
    spread = math.sqrt(sum((sign * ys[i] - m[i]) ** 2 for i in idx) / len(idx))
    noise = spread * math.sqrt(2.0 / window) or 1.0
    return dict(rise=rise, fall=fall, fall_share=fall / scale, jump=raw, jump_share=raw / scale, jump_at=jump_at,
                lag=lag, lag_at=lag_at, noise=noise, fall_noise=fall / noise, jump_noise=(jump or 0.0) / noise,
                lag_noise=lag / noise)


def judge(s):
    """The bounds a smoothness() result breaks, as short words; empty when it keeps them all."""
    out = []
    if s['rise'] <= 0:
        out.append('no rise')
    if s['fall_noise'] > STEP_BOUND:
        out.append('falls back')
    if s['jump_noise'] > STEP_BOUND:
        out.append('wall')
    if s['lag_noise'] > LAG_BOUND:
        out.append('plateau')
    return out


# The ladder from the first generated stage (the tutorials 1 to 4 are laid out by hand, in an
# open lot), then its halves: a wall in one half stands out against that half's rise.
SECTIONS = ((5, 600), (5, 300), (301, 600))


def print_smoothness(stages):
    print('smoothness of the %d-stage running mean: rise; fall below an earlier point; jump of one window over '
          'the one before, past the difficulty curve\'s gain; lag of a stretch behind that curve. Each also in '
          'units of the windows\' noise (bounds %.0f, %.0f, %.0f); fall and jump also as shares of the rise:' % (
              WINDOW, STEP_BOUND, STEP_BOUND, LAG_BOUND))
    for lo, hi in SECTIONS:
        part = [r for r in stages if lo <= int(r['map']) <= hi]
        print(' stages %d-%d' % (lo, hi))
        for key, label, _, sign in MEASURES:
            xs = [int(r['map']) for r in part]
            ys = [float(r[key]) for r in part]
            s = smoothness(xs, ys, sign, [curve.difficulty(x) for x in xs])
            if s is None:
                print('  %-18s too few stages' % key)
                continue
            broken = judge(s)
            print('  %-18s rise %7.2f  fall %6.2f (%3.0f%%, %4.1f)  jump %6.2f (%3.0f%%, %4.1f, %d->%d)  '
                  'lag %6.2f (%4.1f, %d-%d)  %s' % (
                      key, s['rise'], s['fall'], 100 * s['fall_share'], s['fall_noise'], s['jump'],
                      100 * s['jump_share'], s['jump_noise'], s['jump_at'][0], s['jump_at'][1], s['lag'],
                      s['lag_noise'], s['lag_at'][0], s['lag_at'][1], ', '.join(broken) or 'smooth'))


def main(argv):
    # Imported here: the judging above is used without matplotlib.
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    path = argv[1] if len(argv) > 1 else os.path.join(HERE, 'results', 'maps.csv')
    with open(path, newline='') as fh:
        rows = [r for r in csv.DictReader(fh)]
    stages = sorted((r for r in rows if r['map'].isdigit()), key=lambda r: int(r['map']))
    solved = [r for r in stages if r['solved'] == '1']
    out_dir = os.path.dirname(os.path.abspath(path))
    for key, label, name, _ in MEASURES:
        xs = [int(r['map']) for r in solved]
        ys = [float(r[key]) for r in solved]
        fig, ax = plt.subplots(figsize=(10, 4), dpi=100)
        ax.scatter(xs, ys, s=6, color='#4a7fb5', label='solved stage')
        if xs:
            ax.plot(xs, rolling(xs, ys), color='#d9822b', linewidth=2, label='mean of %d around' % WINDOW)
        bad = [int(r['map']) for r in stages if r['solved'] != '1']
        if bad:
            ax.scatter(bad, [0] * len(bad), marker='x', s=14, color='#c0392b', label='not solved (at 0)')
        ax.set_xlabel('stage')
        ax.set_ylabel(label)
        ax.set_xlim(0, 601)
        ax.grid(alpha=0.3)
        ax.legend(loc='upper left', fontsize=8)
        ax.set_title('%s against the stage number (%d of %d stages solved)' % (label, len(solved), len(stages)))
        fig.tight_layout()
        fig.savefig(os.path.join(out_dir, name), metadata={'Software': None})
        plt.close(fig)
    kinds = {'stages': lambda m: m.isdigit(), 'multi': lambda m: m.startswith('M'),
             'challenge bays': lambda m: m.startswith('challenge')}
    for kind, test in kinds.items():
        rs = [r for r in rows if test(r['map'])]
        print('%s: %d of %d solved, %d crashes' % (kind, sum(r['solved'] == '1' for r in rs), len(rs),
                                                  sum(int(r['crashes']) for r in rs)))
    ok = [r for r in rows if r['solved'] == '1']
    print('slowest ten:', ', '.join('%s %.1f s' % (r['map'], float(r['time']))
                                    for r in sorted(ok, key=lambda r: -float(r['time']))[:10]))
    print('tightest ten:', ', '.join('%s %.2f m' % (r['map'], float(r['clearance']))
                                     for r in sorted(ok, key=lambda r: float(r['clearance']))[:10]))
    print_smoothness(solved)


if __name__ == '__main__':
    main(sys.argv)
