#!/usr/bin/env python3
"""The autopilot's proof in CI: a handful of maps, chosen by the run's seed, driven again.

    python3 tools/autopilot/ci_sample.py --binary build/curbside_autopilot [--seed N] [--count 5]

The seed is CURBSIDE_SEED when set, else the clock; it is printed first, so a failing run can be
repeated exactly. A map the committed table (results/maps.csv) lists as solved must be solved
again (the regression guard); one it lists as unsolved is reported and does not fail the run (the
table says why) -- until the table lists every map as solved: from then on every sampled map must
be solved.
"""
import argparse
import csv
import io
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import prove  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--binary', required=True)
    ap.add_argument('--seed', type=int, default=None)
    ap.add_argument('--count', type=int, default=5)
    ap.add_argument('--table', default=os.path.join(HERE, 'results', 'maps.csv'))
    a = ap.parse_args(argv)
    seed = a.seed if a.seed is not None else int(os.environ.get('CURBSIDE_SEED', int(time.time()) % 100000))
    rng = random.Random(seed)
    maps = rng.sample(prove.all_maps(), a.count)
    print('ci sample, seed %d: %s' % (seed, ' '.join(maps)), flush=True)
    known = {}
    if os.path.exists(a.table):
        with open(a.table, newline='') as fh:
            known = {r['map']: r for r in csv.DictReader(fh)}
    every_solved = bool(known) and all(r['solved'] == '1' for r in known.values())
    challenge_rows = [r for k, r in known.items() if k.startswith('challenge')]
    challenge_proven = bool(challenge_rows) and all(r['solved'] == '1' for r in challenge_rows)
    # The challenge: one layout of its parked cars, by the same seed.
    # One process per map, as the table was made: the planner's random sequence starts afresh.
    env = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy')
    rows, failures = [], []
    for m in maps:
        cmd = [a.binary, '--challenge-seeds', str(seed % 1000 + 1), m]
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        got = [r for r in csv.reader(io.StringIO(p.stdout)) if len(r) == len(prove.HEADER)]
        if not got:
            failures.append('%s: no result (the autopilot exited with %d)' % (m, p.returncode))
        rows += got
    for r in rows:
        name, solved, reason = r[0], r[2] == '1', r[3]
        # Challenge rows are per bay and per layout, and the sample's layout is not the table's: every
        # bay must be reached once the table's layouts all are; until then a miss is reported only.
        listed = known.get(name)
        if name.startswith('challenge'):
            expected = every_solved or challenge_proven
        else:
            expected = every_solved or listed is None or listed['solved'] == '1'
        state = 'solved' if solved else 'not solved (%s)' % reason
        print('  %-28s %s, %.1f s, %s crashes' % (name, state, float(r[4]), r[6]))
        if not solved and expected:
            failures.append('%s: %s' % (name, reason))
        elif not solved:
            print('    (not proven in the table yet: %s)' % (listed['reason'] if listed else 'another layout'))
    for f in failures:
        print('FAILED ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
