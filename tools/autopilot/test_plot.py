#!/usr/bin/env python3
"""The smoothness judge of plot.py on made-up ladders whose faults are known.

    python3 tools/autopilot/test_plot.py
"""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot  # noqa: E402

STAGES = list(range(5, 601))
CURVE = [plot.curve.difficulty(n) for n in STAGES]


def rise(n):
    """A measure that follows the difficulty curve."""
    return 180.0 * plot.curve.difficulty(n)


def ladder(shape, noise=8.0, seed=3):
    """A measure along the stages: shape(n) plus a fixed seed's scatter."""
    rng = random.Random(seed)
    return [shape(n) + rng.gauss(0.0, noise) for n in STAGES]


def judged(ys, sign=1):
    s = plot.smoothness(STAGES, ys, sign, CURVE)
    return s, plot.judge(s)


class JudgeTest(unittest.TestCase):
    def test_faults_of_made_up_ladders(self):
        cases = [
            # name, shape, sign, what the judge must say
            ('follows the curve', rise, 1, []),
            ('step at 200', lambda n: rise(n) + (50.0 if n >= 200 else 0.0), 1, ['wall']),
            ('level from 150 to 300', lambda n: rise(min(n, 150)) + rise(max(n, 300)) - rise(300), 1, ['plateau']),
            ('dip at 390', lambda n: rise(n) - (50.0 if 380 <= n < 420 else 0.0), 1, ['falls back']),
            ('straight line, not the curve', lambda n: 0.3 * n, 1, ['plateau']),
            ('clearance narrowing with the curve', lambda n: 2.0 - 1.5 * plot.curve.difficulty(n), -1, []),
            ('clearance widening', lambda n: 0.5 + 1.5 * plot.curve.difficulty(n), -1, ['no rise']),
        ]
        for name, shape, sign, want in cases:
            with self.subTest(name):
                noise = 0.02 if sign < 0 else 8.0
                _, broken = judged(ladder(shape, noise), sign)
                for word in want:
                    self.assertIn(word, broken)
                if not want:
                    self.assertEqual(broken, [])

    def test_where_a_wall_and_a_plateau_lie(self):
        s, _ = judged(ladder(lambda n: rise(n) + (50.0 if n >= 200 else 0.0)))
        lo, hi = s['jump_at']
        self.assertTrue(lo < 200 <= hi, s['jump_at'])
        s, _ = judged(ladder(lambda n: rise(min(n, 150)) + rise(max(n, 300)) - rise(300)))
        lo, hi = s['lag_at']
        self.assertTrue(abs(lo - 150) <= 35 and abs(hi - 300) <= 35, s['lag_at'])

    def test_scatter_alone_is_no_fault(self):
        # Ladders that follow the curve under many seeds' wide scatter, as the autopilot's times
        # have: the judge's bounds lie past what the scatter alone makes.
        faults = [judged(ladder(rise, 40.0, seed))[1] for seed in range(20)]
        self.assertLessEqual(sum(1 for f in faults if f), 1, faults)

    def test_too_few_stages(self):
        self.assertIsNone(plot.smoothness(STAGES[:30], [float(n) for n in STAGES[:30]]))


if __name__ == '__main__':
    unittest.main()
