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

import matplotlib

matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# key, axis label, picture, +1 when a harder stage has more of it, -1 when less (clearance).
MEASURES = (
    ('path_length', 'path length (m)', 'curve_path_length.png', 1),
    ('direction_changes', 'direction changes', 'curve_direction_changes.png', 1),
    ('clearance', 'narrowest clearance (m)', 'curve_clearance.png', -1),
    ('time', 'time to park (game s)', 'curve_time.png', 1),
)
WINDOW = 21
# What a smooth ladder keeps within. One stage's measures scatter widely, so a window's mean
# carries noise of its own (see smoothness()): the running mean may fall back below an earlier
# value, and one window may gain over the window before it more than the even climb, by at most
# NOISE_BOUND times that noise (more is a dip or a wall); and no stretch longer than FLAT_BOUND
# stages may gain less than FLAT_SHARE of the whole rise (a plateau).
NOISE_BOUND = 3.0
FLAT_SHARE = 0.05
FLAT_BOUND = 60


def rolling(xs, ys, half=WINDOW // 2):
    out = []
    for i in range(len(xs)):
        window = [ys[j] for j in range(max(0, i - half), min(len(xs), i + half + 1))]
        out.append(sum(window) / len(window))
    return out


def smoothness(xs, ys, sign=1, window=WINDOW):
    """How evenly the running mean of ys rises along xs (sign -1: how evenly it falls).

    Returns a dict: rise (last window's mean less the first's, in the measure's unit, signed so
    harder is positive), fall (largest drop of the running mean below any earlier point), jump
    (largest gain of one window over the window just before it) and the stages where it lands,
    flat (longest stretch of stages over which the mean gains less than FLAT_SHARE of the rise)
    and where it lies. fall and jump are also given as shares of the rise; None when fewer than
    two windows of stages are there."""
    if len(xs) < 2 * window:
        return None
    half = window // 2
    m = [sign * v for v in rolling(xs, ys, half)]
    # Only points with a whole window around them: the ends' shorter windows are noise.
    idx = list(range(half, len(xs) - half))
    rise = m[idx[-1]] - m[idx[0]]
    fall, peak = 0.0, m[idx[0]]
    for i in idx:
        peak = max(peak, m[i])
        fall = max(fall, peak - m[i])
    jump, jump_at = None, (xs[idx[0]], xs[idx[0]])
    for i in idx:
        j = i + window
        if j > idx[-1]:
            break
        g = m[j] - m[i]
        if jump is None or g > jump:
            jump, jump_at = g, (xs[i], xs[j])
    flat, flat_at = 0, (xs[idx[0]], xs[idx[0]])
    need = FLAT_SHARE * abs(rise)
    for a in idx:
        b = a
        while b + 1 <= idx[-1] and m[b + 1] - m[a] < need:
            b += 1
        if xs[b] - xs[a] > flat:
            flat, flat_at = xs[b] - xs[a], (xs[a], xs[b])
    scale = abs(rise) or 1.0
    # The noise of a window's mean: one stage's spread about the running mean over the root of
    # the window; two windows differ by sqrt(2) of that with no trend at all.
    spread = math.sqrt(sum((sign * ys[i] - m[i]) ** 2 for i in idx) / len(idx))
    noise = spread * math.sqrt(2.0 / window) or 1.0
    climb = rise * window / float(xs[idx[-1]] - xs[idx[0]] or 1)
    return dict(rise=rise, fall=fall, fall_share=fall / scale, jump=jump or 0.0, jump_share=(jump or 0.0) / scale,
                jump_at=jump_at, flat=flat, flat_at=flat_at, noise=noise,
                fall_noise=fall / noise, jump_noise=((jump or 0.0) - climb) / noise)


def judge(s):
    """The bounds a smoothness() result breaks, as short words; empty when it keeps them all."""
    out = []
    if s['rise'] <= 0:
        out.append('no rise')
    if s['fall_noise'] > NOISE_BOUND:
        out.append('falls back')
    if s['jump_noise'] > NOISE_BOUND:
        out.append('wall')
    if s['flat'] > FLAT_BOUND:
        out.append('plateau')
    return out


# The whole ladder, then its halves: a wall in one half stands out against that half's rise.
SECTIONS = ((1, 600), (1, 300), (301, 600))


def print_smoothness(stages):
    print('smoothness of the %d-stage running mean (fall and jump past the even climb, also in units of the '
          'windows\' noise, at most %.0f; no stretch over %d stages gaining < %d%% of the rise):' % (
              WINDOW, NOISE_BOUND, FLAT_BOUND, FLAT_SHARE * 100))
    for lo, hi in SECTIONS:
        part = [r for r in stages if lo <= int(r['map']) <= hi]
        print(' stages %d-%d' % (lo, hi))
        for key, label, _, sign in MEASURES:
            xs = [int(r['map']) for r in part]
            ys = [float(r[key]) for r in part]
            s = smoothness(xs, ys, sign)
            if s is None:
                print('  %-18s too few stages' % key)
                continue
            broken = judge(s)
            print('  %-18s rise %7.2f  fall %6.2f (%3.0f%%, %4.1f)  jump %6.2f (%3.0f%%, %4.1f, %d->%d)  '
                  'flat %3d (%d-%d)  %s' % (
                      key, s['rise'], s['fall'], 100 * s['fall_share'], s['fall_noise'], s['jump'],
                      100 * s['jump_share'], s['jump_noise'], s['jump_at'][0], s['jump_at'][1], s['flat'],
                      s['flat_at'][0], s['flat_at'][1], ', '.join(broken) or 'smooth'))


def main(argv):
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
