"""Tiny synthesiser toolkit: oscillators, noise, envelopes, filters, resonators, reverb.

Signals are plain Python lists of floats at SR samples per second. Control inputs that may
change over time (frequencies, cutoffs) accept either a number or a list as long as the signal.
Everything is deterministic: randomness always comes from a seeded random.Random.
"""

import math
import random
import sys
import wave
from array import array

SR = 44100
TAU = 2.0 * math.pi


def secs(t):
    return int(round(t * SR))


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


_PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C4' -> 60, 'F#5' -> 78, 'Bb3' -> 58."""
    pc = _PITCH[name[0].upper()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        pc += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return pc + 12 * (int(rest) + 1)


def hz(name):
    return midi_hz(note(name))


def _per_sample(v, n):
    if isinstance(v, (int, float)):
        return None, float(v)
    if len(v) < n:
        raise ValueError("control signal shorter than the output")
    return v, 0.0


# ---------------------------------------------------------------- control signals

def env_points(points, n):
    """Piecewise-linear curve through (seconds, value) points; holds the end values."""
    pts = sorted(points)
    out = [pts[0][1]] * n
    for (t0, v0), (t1, v1) in zip(pts, pts[1:]):
        s0, s1 = secs(t0), secs(t1)
        span = max(1, s1 - s0)
        for i in range(max(0, s0), min(s1, n)):
            out[i] = v0 + (v1 - v0) * (i - s0) / span
    for i in range(max(0, secs(pts[-1][0])), n):
        out[i] = pts[-1][1]
    return out


def glide_exp(f0, f1, dur, n):
    """Exponential glide from f0 to f1 over dur seconds, then holds f1."""
    m = max(1, secs(dur))
    out = [f1] * n
    r = math.log(f1 / f0)
    for i in range(min(m, n)):
        out[i] = f0 * math.exp(r * i / m)
    return out


def env_perc(n, attack=0.002, t60=0.5, hold=0.0):
    """Linear attack, optional hold, then exponential decay reaching -60 dB after t60 s."""
    out = [0.0] * n
    a = max(1, secs(attack))
    h = secs(hold)
    k = math.log(0.001) / max(1e-6, t60 * SR)
    for i in range(n):
        if i < a:
            out[i] = i / a
        elif i < a + h:
            out[i] = 1.0
        else:
            out[i] = math.exp(k * (i - a - h))
    return out


def env_adsr(n, a, d, s, r, gate):
    """Classic ADSR; the release starts at `gate` seconds from wherever the curve is."""
    out = [0.0] * n
    na, nd, nr, ng = max(1, secs(a)), max(1, secs(d)), max(1, secs(r)), secs(gate)
    level = 0.0
    for i in range(n):
        if i < ng:
            if i < na:
                level = i / na
            elif i < na + nd:
                level = 1.0 - (1.0 - s) * (i - na) / nd
            else:
                level = s
            out[i] = level
        else:
            j = i - ng
            out[i] = level * max(0.0, 1.0 - j / nr) ** 2 if j < nr else 0.0
    return out


# ---------------------------------------------------------------- oscillators

def sine(freq, n, phase=0.0):
    fl, fc = _per_sample(freq, n)
    out = [0.0] * n
    ph = phase
    sin = math.sin
    if fl is None:
        w = TAU * fc / SR
        for i in range(n):
            out[i] = sin(ph + w * i)
        return out
    k = TAU / SR
    for i in range(n):
        out[i] = sin(ph)
        ph += k * fl[i]
    return out


def _blep(t, dt):
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def saw(freq, n, phase=0.0):
    """Band-limited (polyBLEP) sawtooth, -1..1."""
    fl, fc = _per_sample(freq, n)
    out = [0.0] * n
    t = phase % 1.0
    blep = _blep
    for i in range(n):
        dt = (fl[i] if fl is not None else fc) / SR
        out[i] = 2.0 * t - 1.0 - blep(t, dt)
        t += dt
        if t >= 1.0:
            t -= 1.0
    return out


def pulse(freq, n, width=0.5, phase=0.0):
    """Band-limited (polyBLEP) pulse wave with the given duty cycle."""
    fl, fc = _per_sample(freq, n)
    out = [0.0] * n
    t = phase % 1.0
    blep = _blep
    for i in range(n):
        dt = (fl[i] if fl is not None else fc) / SR
        v = 1.0 if t < width else -1.0
        v += blep(t, dt)
        t2 = t - width
        if t2 < 0.0:
            t2 += 1.0
        v -= blep(t2, dt)
        out[i] = v
        t += dt
        if t >= 1.0:
            t -= 1.0
    return out


def triangle(freq, n, phase=0.0):
    fl, fc = _per_sample(freq, n)
    out = [0.0] * n
    t = phase % 1.0
    for i in range(n):
        out[i] = 4.0 * t - 1.0 if t < 0.5 else 3.0 - 4.0 * t
        t += (fl[i] if fl is not None else fc) / SR
        if t >= 1.0:
            t -= 1.0
    return out


def fm(freq, n, ratio, index, feedback=0.0):
    """Two-operator FM: sin(carrier + index * sin(ratio * carrier)). index may vary."""
    fl, fc = _per_sample(freq, n)
    il, ic = _per_sample(index, n)
    out = [0.0] * n
    pc = 0.0
    pm = 0.0
    k = TAU / SR
    sin = math.sin
    prev = 0.0
    for i in range(n):
        f = fl[i] if fl is not None else fc
        ix = il[i] if il is not None else ic
        m = sin(pm + feedback * prev)
        prev = m
        out[i] = sin(pc + ix * m)
        pc += k * f
        pm += k * f * ratio
    return out


def noise(n, rng):
    u = rng.random
    return [2.0 * u() - 1.0 for _ in range(n)]


def vibrato(freq, n, rate, depth, delay=0.0, fade=0.2):
    """Frequency curve with a sine vibrato (depth as a fraction) that fades in after delay."""
    out = [0.0] * n
    d0, fs = secs(delay), max(1, secs(fade))
    w = TAU * rate / SR
    for i in range(n):
        amt = 0.0 if i < d0 else min(1.0, (i - d0) / fs)
        out[i] = freq * (1.0 + depth * amt * math.sin(w * i))
    return out


# ---------------------------------------------------------------- filters

def lp1(x, fc):
    a = math.exp(-TAU * fc / SR)
    b = 1.0 - a
    y = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b * v + a * y
        out[i] = y
    return out


def hp1(x, fc):
    low = lp1(x, fc)
    return [a - b for a, b in zip(x, low)]


def biquad(x, kind, fc, q=0.7071, gain_db=0.0):
    """RBJ cookbook biquad with fixed coefficients: lp, hp, bp, peak, lowshelf, highshelf."""
    fc = min(fc, 0.45 * SR)
    w = TAU * fc / SR
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    A = 10.0 ** (gain_db / 40.0)
    if kind == "lp":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "hp":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "bp":
        b0, b1, b2 = alpha, 0.0, -alpha
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "peak":
        b0, b1, b2 = 1 + alpha * A, -2 * cw, 1 - alpha * A
        a0, a1, a2 = 1 + alpha / A, -2 * cw, 1 - alpha / A
    elif kind in ("lowshelf", "highshelf"):
        sq = 2.0 * math.sqrt(A) * alpha
        s = 1 if kind == "lowshelf" else -1
        b0 = A * ((A + 1) - s * (A - 1) * cw + sq)
        b1 = s * 2 * A * ((A - 1) - s * (A + 1) * cw)
        b2 = A * ((A + 1) - s * (A - 1) * cw - sq)
        a0 = (A + 1) + s * (A - 1) * cw + sq
        a1 = -s * 2 * ((A - 1) + s * (A + 1) * cw)
        a2 = (A + 1) + s * (A - 1) * cw - sq
    else:
        raise ValueError(kind)
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out[i] = y
    return out


def svf(x, fc, q=0.7071, mode="lp"):
    """Zero-delay state-variable filter (lp, bp, hp) whose cutoff may move every sample."""
    n = len(x)
    fl, fcc = _per_sample(fc, n)
    k = 1.0 / q
    ic1 = ic2 = 0.0
    out = [0.0] * n
    tan = math.tan
    lim = 0.45 * SR
    g = a1 = a2 = a3 = 0.0
    last = -1.0
    for i in range(n):
        f = fl[i] if fl is not None else fcc
        if f != last:
            last = f
            g = tan(math.pi * min(max(f, 10.0), lim) / SR)
            a1 = 1.0 / (1.0 + g * (g + k))
            a2 = g * a1
            a3 = g * a2
        v0 = x[i]
        v3 = v0 - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        if mode == "lp":
            out[i] = v2
        elif mode == "bp":
            out[i] = v1
        else:
            out[i] = v0 - k * v1 - v2
    return out


# ---------------------------------------------------------------- resonators

def modal(partials, n, attack=0.0):
    """Struck object: sum of exponentially decaying sines [(freq, amp, t60 seconds)].
    A short attack (seconds) softens the strike from a hard click to a tap."""
    out = [0.0] * n
    for f, amp, t60 in partials:
        if f >= 0.48 * SR:
            continue
        r = math.exp(math.log(0.001) / max(1e-5, t60 * SR))
        w = TAU * f / SR
        c = 2.0 * r * math.cos(w)
        r2 = r * r
        y2 = 0.0
        y1 = amp * r * math.sin(w)
        if n > 1:
            out[1] += y1
        for i in range(2, n):
            y = c * y1 - r2 * y2
            out[i] += y
            y2, y1 = y1, y
            if -1e-7 < y < 1e-7 and -1e-7 < y2 < 1e-7:
                break
    a = min(n, secs(attack))
    for i in range(a):
        out[i] *= i / a
    return out


def pluck(freq, n, rng, t60=1.5, brightness=0.6):
    """Karplus-Strong string with a fractional-delay allpass for exact tuning."""
    period = SR / freq
    m = int(period - 0.5)
    m = max(m, 2)
    frac = period - 0.5 - m
    c = (1.0 - frac) / (1.0 + frac)
    g = 0.001 ** (1.0 / max(1e-3, t60 * freq))
    exc = noise(m, rng)
    # Darker excitations give softer, rounder plucks.
    a = 1.0 - brightness
    y = 0.0
    for i in range(m):
        y = (1.0 - a) * exc[i] + a * y
        exc[i] = y
    mean = sum(exc) / m
    buf = [v - mean for v in exc]
    out = [0.0] * n
    idx = 0
    prev = 0.0
    ap_x1 = ap_y1 = 0.0
    for i in range(n):
        cur = buf[idx]
        out[i] = cur
        avg = g * 0.5 * (cur + prev)
        prev = cur
        ap = c * avg + ap_x1 - c * ap_y1
        ap_x1, ap_y1 = avg, ap
        buf[idx] = ap
        idx += 1
        if idx == m:
            idx = 0
    return out


# ---------------------------------------------------------------- effects

_COMBS = (1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617)
_ALLPASSES = (556, 441, 341, 225)


def reverb(x, room=0.82, damp=0.3, spread=0, predelay=0.0, combs=6):
    """Freeverb-style wet signal (parallel damped combs into series allpasses)."""
    n = len(x)
    pd = secs(predelay)
    src = [0.0] * pd + x[: n - pd] if pd else x
    acc = [0.0] * n
    d1, d2 = damp, 1.0 - damp
    for base in _COMBS[:combs]:
        size = base + spread
        buf = [0.0] * size
        idx = 0
        store = 0.0
        for i in range(n):
            o = buf[idx]
            store = o * d2 + store * d1
            buf[idx] = src[i] * 0.015 + store * room
            acc[i] += o
            idx += 1
            if idx == size:
                idx = 0
    for base in _ALLPASSES:
        size = base + spread
        buf = [0.0] * size
        idx = 0
        for i in range(n):
            b = buf[idx]
            v = acc[i]
            acc[i] = b - v
            buf[idx] = v + b * 0.5
            idx += 1
            if idx == size:
                idx = 0
    return acc


def delay_echo(x, seconds, feedback=0.35, tone=3000.0):
    """Feedback echo with a darkening loop; returns only the echoes."""
    n = len(x)
    d = secs(seconds)
    out = [0.0] * n
    a = math.exp(-TAU * tone / SR)
    lp = 0.0
    for i in range(d, n):
        v = x[i - d] + feedback * out[i - d]
        lp = (1 - a) * v + a * lp
        out[i] = lp
    return out


# ---------------------------------------------------------------- buffers

def zeros(n):
    return [0.0] * n


def mix_into(dst, src, at=0, gain=1.0):
    """Adds src into dst from sample `at`, clipped to dst's length."""
    end = min(len(dst), at + len(src))
    if at < 0:
        src = src[-at:]
        at = 0
    for i in range(at, end):
        dst[i] += gain * src[i - at]
    return dst


def mix(*signals):
    n = max(len(s) for s in signals)
    out = [0.0] * n
    for s in signals:
        mix_into(out, s)
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def scale(x, g):
    return [v * g for v in x]


def pad_to(x, n):
    return x[:n] + [0.0] * max(0, n - len(x))


def soft_clip(x, drive=1.0):
    """tanh saturation normalised so that small signals keep their level."""
    t = math.tanh
    return [t(drive * v) / drive for v in x]


def fade(x, fade_in=0.0, fade_out=0.0):
    n = len(x)
    out = list(x)
    fi, fo = secs(fade_in), secs(fade_out)
    for i in range(min(fi, n)):
        out[i] *= i / fi
    for j in range(min(fo, n)):
        out[n - 1 - j] *= (j / fo) ** 1.5
    return out


def peak(x):
    return max((abs(v) for v in x), default=0.0)


def loudness(x, window=0.1):
    """Loudest short-term RMS (in dBFS) over windows of the given length: how loud a short
    effect is heard, unlike a whole-clip RMS that its silent tail would drag down."""
    w = max(1, min(len(x), secs(window)))
    best = 0.0
    for s in range(0, max(1, len(x) - w + 1), max(1, w // 4)):
        seg = x[s:s + w]
        best = max(best, sum(v * v for v in seg) / w)
    return 10.0 * math.log10(best) if best > 0 else -200.0


def normalize_loudness(x, target_db, ceiling=0.95):
    """Scales to the target short-term loudness, but never past the peak ceiling."""
    g = 10.0 ** ((target_db - loudness(x)) / 20.0)
    p = peak(x)
    if p * g > ceiling:
        g = ceiling / p
    return scale(x, g)


def trim_tail(x, threshold=1e-4, keep=0.01):
    """Drops the near-silent end, keeping a short margin."""
    i = len(x)
    while i > 0 and abs(x[i - 1]) < threshold:
        i -= 1
    return x[: min(len(x), i + secs(keep))]


# ---------------------------------------------------------------- loops

def fold_loop(x, length):
    """Wraps everything past `length` back onto the start so the loop repeats seamlessly."""
    out = pad_to(x, length)
    for i in range(length, len(x)):
        out[i % length] += x[i]
    return out


def loop_process(fn, x, preroll=None):
    """Runs a stateful filter over a loop as if it had been playing forever: the filter first
    hears the loop's end (preroll samples, the whole loop by default), so its state at the
    loop start matches its state at the loop end."""
    n = len(x)
    pre = n if preroll is None else min(n, preroll)
    y = fn(x[n - pre:] + x)
    return y[pre:]


# ---------------------------------------------------------------- files

def _pcm16(samples):
    data = array("h", (max(-32767, min(32767, int(round(v * 32767.0)))) for v in samples))
    if sys.byteorder == "big":
        data.byteswap()
    return data.tobytes()


def write_wav(path, channels):
    """16-bit PCM WAV; `channels` is a list of equally long sample lists (1 = mono)."""
    n = len(channels[0])
    if len(channels) == 1:
        inter = channels[0]
    else:
        inter = [0.0] * (n * len(channels))
        for c, ch in enumerate(channels):
            inter[c::len(channels)] = ch
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(_pcm16(inter))


def rng_for(name):
    """One independent, reproducible random stream per clip."""
    seed = 0
    for ch in name:
        seed = (seed * 131 + ord(ch)) % 2147483647
    return random.Random(seed)
