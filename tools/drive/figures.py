#!/usr/bin/env python3
"""Driving figures of the default car, measured headless through the game's console on the
proving ground (stage 901 of tests/data/drive): top speed after 10 s of full accelerator in drive,
the stopping distance from it, the smallest turning circles, the creep speeds, the car at rest,
and whether a 60 s scripted drive comes out the same twice (and how fast it runs).

    python3 tools/drive/figures.py [path/to/curbside]

Every command line it runs is printed before its result, so the figures can be checked by hand.
"""
import json
import re
import math
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
OVERLAY = os.path.join(ROOT, 'tests', 'data', 'drive')
START = 'stage stage 901; frames 10; drive; lever 0; '
# Long runs of the same sampling command, shown once with a count.
REPEATS = re.compile(r'(?:frames \d+; car(?:; |$)){3,}')


def run(binary, commands, show=True):
    data = tempfile.mkdtemp(prefix='curbside-figures-')
    args = [binary, '--headless', '--data-dir', data, '--assets-overlay', OVERLAY]
    args += ['--exec-file', commands] if commands.endswith('.txt') else ['--exec', commands]
    if show:
        shown = commands
        for rep in sorted(set(REPEATS.findall(commands)), key=len, reverse=True):
            unit = rep.split('; ')[0] + '; car'
            shown = shown.replace(rep, '(%s) x%d' % (unit, rep.count('car')))
        print('$ curbside --headless --assets-overlay tests/data/drive ' +
              ('--exec-file ' + os.path.relpath(commands, ROOT) if commands.endswith('.txt') else '--exec "%s"' % shown))
    t0 = time.perf_counter()
    out = subprocess.run(args, capture_output=True, text=True).stdout
    wall = time.perf_counter() - t0
    cars = [json.loads(l) for l in out.splitlines() if l.startswith('{"position"')]
    return cars, wall, out


def short(c):
    return 'position %s heading %.3f tilt %.3f speed %.4f' % (
        ['%.4f' % v for v in c['position']], c['heading'], c['tilt'], c['speed'])


def circle(binary, pedal, label):
    # Full left lock; 400 samples after the car has settled into its circle, over more than a lap.
    step = 12 if pedal == 0 else 6
    cmds = START + 'wheel 540; pedal %d; frames 300; ' % pedal + '; '.join(['frames %d; car' % step] * 400)
    cars, _, _ = run(binary, cmds)
    pts = [(c['position'][0], c['position'][2]) for c in cars]
    speed = sum(c['speed'] for c in cars) / len(cars)
    travelled = sum(math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1))
    diameter = max(math.dist(a, b) for a in pts for b in pts)
    print('  %s: %d samples over %.1f m of path, mean speed %.3f m/s -> turning circle %.2f m across' % (
        label, len(pts), travelled, speed, diameter))
    return diameter


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'curbside')
    print('== top speed and stopping distance')
    cars, _, _ = run(binary, START + 'pedal 1; frames 600; car; pedal 2; frames 300; car')
    top, stop = cars
    print('  after 10 s: ' + short(top))
    print('  stopped:    ' + short(stop))
    dist = stop['position'][2] - top['position'][2]
    print('  top speed %.3f m/s (%.1f km/h), stopping distance %.3f m' % (top['speed'], top['speed'] * 3.6, dist))

    print('== creep (no pedal)')
    cars, _, _ = run(binary, START + 'frames 900; car; lever 2; frames 1200; car')
    print('  forward after 15 s: ' + short(cars[0]))
    print('  reverse after 20 s: ' + short(cars[1]))

    print('== smallest turning circle (body origin, full lock 540 degrees = 40 degrees of wheel)')
    circle(binary, 0, 'creeping')
    circle(binary, 1, 'full accelerator')

    print('== at rest, lever in hold: 10 s sampled every 0.5 s')
    cars, _, _ = run(binary, 'stage stage 901; frames 10; drive; lever 1; frames 120; ' + '; '.join(['frames 30; car'] * 20))
    ys = [c['position'][1] for c in cars]
    xz = [(c['position'][0], c['position'][2]) for c in cars]
    drift = max(math.dist(xz[0], p) for p in xz)
    print('  height %.7f .. %.7f m, tilt up to %.4f deg, drift %.7f m' % (
        min(ys), max(ys), max(c['tilt'] for c in cars), drift))

    print('== determinism and speed: the 60 s drive twice')
    script = os.path.join(OVERLAY, 'drive60.txt')
    first, wall1, _ = run(binary, script)
    second, wall2, _ = run(binary, script, show=False)
    print('  run 1: ' + json.dumps(first[-1]['position']) + ' heading %r' % first[-1]['heading'])
    print('  run 2: ' + json.dumps(second[-1]['position']) + ' heading %r' % second[-1]['heading'])
    print('  same final state, bit for bit: %s' % (first[-1] == second[-1]))
    base, wall0, _ = run(binary, 'stage stage 901; frames 10', show=False)
    drive = min(wall1, wall2) - wall0
    print('  wall time %.2f s and %.2f s (start-up and stage build alone %.2f s): 60 s of play in %.2f s, '
          '%.0f times faster than real time' % (wall1, wall2, wall0, drive, 60.0 / drive))
    return 0


if __name__ == '__main__':
    sys.exit(main())
