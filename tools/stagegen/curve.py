"""The difficulty curve: one number d in [0, 1] per stage, and the layout rules that follow from it.

Both the generator and the checker read the rules here, so a document is always judged by the
limits it was made for.
"""

STAGE_COUNT = 600
MULTI_COUNT = 50
TUTORIAL_LAST = 4

# A ten-stage rhythm on top of the slow rise: every tenth stage is a small peak, the stages after
# it give the player a breather.
_RHYTHM = (-0.05, -0.035, -0.02, -0.005, 0.0, 0.01, 0.02, 0.03, 0.045, 0.07)

# Geometry shared by every stage (metres).
DISC = 2.75          # clear radius of the reachability disc: a 5.5 m wide way for a car to turn in
NARROW = 1.25        # clearance around gate posts: the car goes through a gate straight
END_GAP = 0.2        # nose and tail room of a perpendicular bay, past the longest player car
PAR_DEPTH = 5.5      # lane depth a parallel bay needs beside it
BOX_OFFSET = 0.6     # the manoeuvre box starts this far out from the bay's open end
BOX_SIDE = 2.0       # and reaches this far beyond each side of the bay


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def lerp(a, b, t):
    return a + (b - a) * t


def difficulty(n):
    """Stage n (1..600) to d in [0, 1]."""
    if n <= TUTORIAL_LAST:
        return 0.0
    t = clamp((n - 5) / float(STAGE_COUNT - 5))
    d = 0.06 + 0.94 * t ** 0.85
    return clamp(d + _RHYTHM[(n - 1) % 10] * (0.4 + 0.6 * t))


class Limits:
    """What a document must satisfy: the checker's rules for one map."""

    def __init__(self, kind, d, min_side, min_depth, min_par_end):
        self.kind = kind              # 'stage', 'challenge' or 'multi'
        self.d = d
        self.min_side = min_side      # side room between a car in the bay and its neighbours
        self.min_depth = min_depth    # clear depth in front of a perpendicular bay
        self.min_par_end = min_par_end  # room before and behind a parallel bay
        self.disc = DISC
        self.narrow = NARROW
        self.end_gap = END_GAP
        self.par_depth = PAR_DEPTH

    def __repr__(self):
        return 'Limits(%s d=%.2f side=%.2f depth=%.2f par=%.2f)' % (
            self.kind, self.d, self.min_side, self.min_depth, self.min_par_end)


def limits_for_d(kind, d):
    return Limits(kind, d,
                  min_side=round(lerp(1.6, 0.6, d), 2),
                  min_depth=round(lerp(12.0, 7.0, d), 2),
                  min_par_end=round(lerp(3.0, 1.6, d), 2))


def multi_difficulty(k):
    """Multi map k (1..50): a fair middle range, a little harder every fifth map."""
    return 0.22 + 0.05 * ((k - 1) % 5) + 0.004 * (k - 1)


CHALLENGE_D = 0.35


def limits(kind, n=0):
    if kind == 'stage':
        return limits_for_d(kind, difficulty(n))
    if kind == 'multi':
        return limits_for_d(kind, multi_difficulty(n))
    return limits_for_d(kind, CHALLENGE_D)


def doc_kind(name):
    """'stage', n / 'multi', k / 'challenge', 0 from a document's file name without extension."""
    if name == 'challenge':
        return 'challenge', 0
    if name.startswith('M') and name[1:].isdigit():
        return 'multi', int(name[1:])
    if name.isdigit():
        return 'stage', int(name)
    return None, 0
