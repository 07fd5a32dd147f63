#!/usr/bin/env python3
"""Difficulty curve of the stage ladder from the autopilot's table, as PNG pictures.

    python3 tools/autopilot/plot.py [tools/autopilot/results/maps.csv]

One picture per measure (path length, direction changes, narrowest clearance, time to park)
against the stage number: every stage as a dot (unsolved ones as red crosses) and the mean over
the 21 stages around it as a line. Also prints the totals and the slowest and tightest stages.
"""
import csv
import os
import sys

import matplotlib

matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURES = (
    ('path_length', 'path length (m)', 'curve_path_length.png'),
    ('direction_changes', 'direction changes', 'curve_direction_changes.png'),
    ('clearance', 'narrowest clearance (m)', 'curve_clearance.png'),
    ('time', 'time to park (game s)', 'curve_time.png'),
)


def rolling(xs, ys, half=10):
    out = []
    for i in range(len(xs)):
        window = [ys[j] for j in range(max(0, i - half), min(len(xs), i + half + 1))]
        out.append(sum(window) / len(window))
    return out


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(HERE, 'results', 'maps.csv')
    with open(path, newline='') as fh:
        rows = [r for r in csv.DictReader(fh)]
    stages = sorted((r for r in rows if r['map'].isdigit()), key=lambda r: int(r['map']))
    solved = [r for r in stages if r['solved'] == '1']
    out_dir = os.path.dirname(os.path.abspath(path))
    for key, label, name in MEASURES:
        xs = [int(r['map']) for r in solved]
        ys = [float(r[key]) for r in solved]
        fig, ax = plt.subplots(figsize=(10, 4), dpi=100)
        ax.scatter(xs, ys, s=6, color='#4a7fb5', label='solved stage')
        if xs:
            ax.plot(xs, rolling(xs, ys), color='#d9822b', linewidth=2, label='mean of 21 around')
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


if __name__ == '__main__':
    main(sys.argv)
