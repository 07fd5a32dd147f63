#!/usr/bin/env python3
"""Proves the shipped maps with the autopilot, on every core it is given.

    python3 tools/autopilot/prove.py --jobs 8              # all 651 maps, the table and plots
    python3 tools/autopilot/prove.py 1-50 M03 challenge    # some of them
    python3 tools/autopilot/prove.py --record-ghosts assets/Json/recordData   # the 150 ghost tracks

Each map runs in its own autopilot process (the challenge once per seed of its parked cars);
progress goes to standard error as maps finish: done of all, solved so far, time left. The table
is written to tools/autopilot/results/maps.csv, sorted by map, then the plots are redrawn.
"""
import argparse
import concurrent.futures
import csv
import io
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RESULTS = os.path.join(HERE, 'results')
HEADER = ['map', 'style', 'solved', 'reason', 'time', 'par', 'crashes', 'path_length', 'direction_changes',
          'clearance', 'missions', 'missions_done', 'replans', 'waited']


def all_maps():
    return [str(i) for i in range(1, 601)] + ['M%02d' % i for i in range(1, 51)] + ['challenge']


def expand(args):
    """'1-20', 'M03', 'M01-M10', 'challenge', 'multi', 'stages'."""
    out = []
    for a in args:
        if a == 'stages':
            out += [str(i) for i in range(1, 601)]
        elif a == 'multi':
            out += ['M%02d' % i for i in range(1, 51)]
        elif '-' in a:
            lo, hi = a.split('-', 1)
            if lo[:1] in 'Mm':
                out += ['M%02d' % i for i in range(int(lo[1:]), int(hi.lstrip('Mm')) + 1)]
            else:
                out += [str(i) for i in range(int(lo), int(hi) + 1)]
        else:
            out.append(a)
    return out


def sort_key(name):
    head = name.split('/')[0]
    if head.isdigit():
        return (0, int(head), name)
    if head.startswith('M'):
        return (1, int(head[1:]), name)
    parts = name.split('/')
    seed = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
    bay = parts[2] if len(parts) > 2 else ''
    num = int(bay.rsplit(' ', 1)[-1]) if bay.rsplit(' ', 1)[-1].isdigit() else 0
    return (2, seed, '%06d' % num)


def run_one(binary, job, style, limit):
    name, extra = job
    cmd = [binary, '--style', style, '--time-limit', str(limit), name] + extra
    env = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy')
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    rows = [r for r in csv.reader(io.StringIO(p.stdout)) if len(r) == len(HEADER)]
    if not rows:
        rows = [[name, style, '0', 'crash of the autopilot (exit %d)' % p.returncode] + ['0'] * (len(HEADER) - 4)]
    return rows


GHOST_STYLES = ('careful', 'steady', 'quick')  # track numbers 0, 1, 2


def record_ghosts(a):
    """Every multi map (or the ones named) in each style, one process per track, in parallel."""
    maps = [m for m in expand(a.maps)] if a.maps else expand(['multi'])
    bad = [m for m in maps if not m.upper().startswith('M')]
    if bad:
        print('--record-ghosts records multi maps only, not %s' % ' '.join(bad), file=sys.stderr)
        return 2
    out = os.path.abspath(a.record_ghosts)
    os.makedirs(out, exist_ok=True)
    jobs = [(m, ['--record-ghosts', out], s) for m in maps for s in GHOST_STYLES]
    start = time.time()
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(run_one, a.binary, (m, extra), s, a.time_limit) for m, extra, s in jobs]
        for done, f in enumerate(concurrent.futures.as_completed(futures), 1):
            rows += f.result()
            print('\r%d of %d tracks driven   ' % (done, len(jobs)), end='', file=sys.stderr, flush=True)
    print(file=sys.stderr)
    rows.sort(key=lambda r: (sort_key(r[0]), GHOST_STYLES.index(r[1]) if r[1] in GHOST_STYLES else 9))
    unfinished = [r for r in rows if r[2] != '1' and r[3].endswith('without a finish')]
    failed = [r for r in rows if r[2] != '1' and r not in unfinished]
    print('%d of %d ghost tracks recorded in %.0f s with %d processes into %s' %
          (len(rows) - len(failed), len(jobs), time.time() - start, a.jobs, os.path.relpath(out, ROOT)))
    for r in unfinished:
        print('  never finishes: %s %s (%s)' % (r[0], r[1], r[3]))
    for r in failed:
        print('  not recorded: %s %s (%s)' % (r[0], r[1], r[3]))
    return 0 if not failed and len(rows) == len(jobs) else 1


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('maps', nargs='*', help='maps to prove; all when none')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1, help='processes at once (default: every core)')
    ap.add_argument('--style', default='steady', choices=('careful', 'steady', 'quick'))
    ap.add_argument('--time-limit', type=float, default=300, help='game seconds per map (per bay in the challenge)')
    ap.add_argument('--challenge-seeds', default='1,2,3')
    ap.add_argument('--binary', default=os.path.join(ROOT, 'build', 'curbside_autopilot'))
    ap.add_argument('--out', default=os.path.join(RESULTS, 'maps.csv'))
    ap.add_argument('--no-plots', action='store_true')
    ap.add_argument('--record-ghosts', metavar='DIR',
                    help='record the ghost tracks of the multi maps (all when none is named) into DIR instead')
    a = ap.parse_args(argv)
    if not os.path.exists(a.binary):
        print('no autopilot at %s: build it first (cmake --build build --target curbside_autopilot)' % a.binary,
              file=sys.stderr)
        return 2
    if a.record_ghosts:
        return record_ghosts(a)
    maps = expand(a.maps) if a.maps else all_maps()
    jobs = []
    for m in maps:
        if m == 'challenge':
            jobs += [(m, ['--challenge-seeds', s]) for s in a.challenge_seeds.split(',')]
        else:
            jobs.append((m, []))
    # The challenge jobs are the longest: start them first so they do not trail at the end.
    jobs.sort(key=lambda j: j[0] != 'challenge')
    start = time.time()
    rows, done, solved, total = [], 0, 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(run_one, a.binary, j, a.style, a.time_limit) for j in jobs]
        for f in concurrent.futures.as_completed(futures):
            got = f.result()
            rows += got
            done += 1
            total += len(got)
            solved += sum(1 for r in got if r[2] == '1')
            spent = time.time() - start
            left = spent / done * (len(jobs) - done)
            print('\r%d of %d maps done, %d of %d runs solved, %.0f s spent, about %.0f s left   ' %
                  (done, len(jobs), solved, total, spent, left), end='', file=sys.stderr, flush=True)
    print(file=sys.stderr)
    rows.sort(key=lambda r: sort_key(r[0]))
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    # A partial run updates its rows in the table and keeps the others.
    kept = {}
    if a.maps and os.path.exists(a.out):
        with open(a.out, newline='') as fh:
            for r in csv.reader(fh):
                if r and r[0] != 'map':
                    kept[r[0]] = r
    for r in rows:
        kept[r[0]] = r
    if a.maps:
        ran = set(maps)
        for key in list(kept):
            if key.split('/')[0] in ran and key not in {r[0] for r in rows}:
                del kept[key]
    final = sorted(kept.values(), key=lambda r: sort_key(r[0]))
    with open(a.out, 'w', newline='') as fh:
        w = csv.writer(fh, lineterminator='\n')
        w.writerow(HEADER)
        w.writerows(final)
    bad = [r for r in rows if r[2] != '1']
    print('%d of %d runs solved in %.0f s with %d processes; table: %s' %
          (len(rows) - len(bad), len(rows), time.time() - start, a.jobs, os.path.relpath(a.out, ROOT)))
    for r in bad[:20]:
        print('  not solved: %s (%s)' % (r[0], r[3]))
    if not a.no_plots:
        # matplotlib comes from the system's Python (python3-matplotlib); a private Python
        # in front of it on the PATH may lack it.
        for py in (sys.executable, '/usr/bin/python3'):
            if subprocess.run([py, '-c', 'import matplotlib'], stderr=subprocess.DEVNULL).returncode == 0:
                subprocess.run([py, os.path.join(HERE, 'plot.py'), a.out], check=False)
                break
        else:
            print('no matplotlib: the plots are not redrawn (scripts/setup-deps.sh installs it)')
    return 0 if not bad else 1


if __name__ == '__main__':
    sys.exit(main())
