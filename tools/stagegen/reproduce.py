#!/usr/bin/env python3
"""Regenerates the map documents into a scratch folder and compares them, byte for byte, with
the committed ones under assets/Json/mapData.

    python3 tools/stagegen/reproduce.py --jobs 2          # every document
    python3 tools/stagegen/reproduce.py 1-20 challenge    # some of them

Exits 1 and names every document that differs, is missing or is left over; 0 when all match.
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check  # noqa: E402
import generate  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('maps', nargs='*', help='as for generate.py; everything when none')
    ap.add_argument('--jobs', type=int, default=1)
    ap.add_argument('--committed', default=check.MAPDIR, help='folder of the committed documents')
    a = ap.parse_args(argv)
    with tempfile.TemporaryDirectory(prefix='stagegen-') as out:
        rc = generate.main(list(a.maps) + ['--out', out, '--jobs', str(a.jobs)])
        if rc != 0:
            print('reproduce: the generator failed (exit %d)' % rc)
            return 1
        made = sorted(f for f in os.listdir(out) if f.endswith('.json'))
        bad = []
        for name in made:
            path = os.path.join(a.committed, name)
            if not os.path.exists(path):
                bad.append('%s: not committed' % name)
                continue
            with open(path, 'rb') as fh:
                committed = fh.read()
            with open(os.path.join(out, name), 'rb') as fh:
                fresh = fh.read()
            if committed != fresh:
                at = next((i for i, (x, y) in enumerate(zip(committed, fresh)) if x != y), min(len(committed), len(fresh)))
                bad.append('%s: differs from byte %d (committed %d bytes, regenerated %d)' %
                           (name, at, len(committed), len(fresh)))
        if not a.maps:
            extra = sorted(set(f for f in os.listdir(a.committed) if f.endswith('.json')) - set(made))
            bad += ['%s: committed but not made by the generator' % f for f in extra]
    for line in bad:
        print('reproduce: ' + line)
    print('reproduce: %d documents regenerated, %d differ' % (len(made), len(bad)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
