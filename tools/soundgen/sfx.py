"""Sound effects. Each maker returns a mono signal; EFFECTS maps clip name -> (maker, peak)."""

import math

from synth import (SR, biquad, env_adsr, env_perc, env_points, fade, fm, fold_loop,
                   glide_exp, hp1, hz, loop_process, lp1, mix, mix_into, modal, mul, noise,
                   pad_to, pluck, pulse, reverb, saw, secs, sine, soft_clip, svf, triangle,
                   vibrato, zeros)


def _with_room(x, wet=0.15, room=0.7, damp=0.4, tail=0.4):
    """Adds a small, bright room so short effects do not sound pasted on."""
    dry = pad_to(x, len(x) + secs(tail))
    r = reverb(dry, room=room, damp=damp)
    # The reverb's own output sits about 12 dB under its input; 3x brings `wet` to a dry-relative share.
    return [d + 3.0 * wet * w for d, w in zip(dry, r)]


def _tone(partials, freq, n, t60s, attack=0.001):
    """Additive tone: partials are (ratio, amp); each decays with its own t60."""
    out = zeros(n)
    for (ratio, amp), t60 in zip(partials, t60s):
        mix_into(out, mul(sine(freq * ratio, n), env_perc(n, attack, t60)), 0, amp)
    return out


def _ding(freq, length, t60=0.35, bright=1.0):
    """Coin-like bell: strong fundamental, a little octave and a short metallic shimmer."""
    n = secs(length)
    tone = _tone([(1.0, 1.0), (2.0, 0.35 * bright), (3.0, 0.12 * bright), (4.17, 0.06 * bright)],
                 freq, n, [t60, t60 * 0.5, t60 * 0.3, t60 * 0.15], attack=0.002)
    return fade(tone, 0.0, min(0.02, length / 3))


def _click(n, rng, fc=3500.0, q=1.2, length=0.004):
    m = secs(length)
    burst = mul(noise(m, rng), env_perc(m, 0.0002, length))
    return pad_to(biquad(burst, "bp", fc, q), n)


# ---------------------------------------------------------------- driving

def sn1_engine(rng):
    """Idle-to-cruise four-cylinder engine, 1500 rpm: 50 firings per second.
    Exactly 100 firings (25 four-cylinder cycles) make the 2 s loop wrap seamlessly."""
    length = secs(2.0)
    firing = 50
    step = length // (2 * firing)
    cyl = [1.0, 0.82, 0.94, 0.76]  # uneven cylinders give the engine its lope
    out = zeros(length + secs(0.2))
    body = [(62.0, 1.0, 0.05), (128.0, 0.55, 0.04), (245.0, 0.32, 0.03), (520.0, 0.12, 0.02),
            (910.0, 0.05, 0.012)]
    pulse_shape = modal(body, secs(0.2))
    env = zeros(length)
    for k in range(2 * firing):
        amp = cyl[k % 4] * (1.0 + 0.07 * (rng.random() - 0.5))
        mix_into(out, pulse_shape, k * step, amp)
        decay = secs(0.012)
        for j in range(decay):
            env[(k * step + j) % length] += amp * (1.0 - j / decay)
    thump = fold_loop(out, length)
    # Exhaust hiss and intake roar, breathing with the firings.
    hiss = noise(length, rng)
    hiss = loop_process(lambda s: biquad(biquad(s, "bp", 420.0, 0.9), "lp", 1200.0), hiss)
    breath = [h * (0.35 + e) for h, e in zip(hiss, env)]
    rumble = loop_process(lambda s: biquad(s, "lp", 90.0), noise(length, rng))
    sig = [t + 0.4 * b + 1.2 * r for t, b, r in zip(thump, breath, rumble)]
    sig = soft_clip(sig, 1.6)
    sig = loop_process(lambda s: biquad(hp1(s, 35.0), "lp", 2000.0), sig)
    return sig


def sn12_rev(rng):
    """The chosen car answers with a short rev: idle, blip of throttle, settle."""
    n = secs(1.25)
    f = env_points([(0.0, 34.0), (0.12, 38.0), (0.38, 118.0), (0.55, 96.0), (1.0, 46.0),
                    (1.25, 40.0)], n)
    buzz = mix(saw(f, n), [0.6 * v for v in pulse([x * 0.5 for x in f], n, 0.3)],
               [0.5 * v for v in sine([x * 2 for x in f], n)])
    cutoff = [250.0 + 7.0 * x for x in f]
    tone = svf(buzz, cutoff, 1.4)
    roar = svf(noise(n, rng), [300.0 + 9.0 * x for x in f], 1.2, "bp")
    thr = env_points([(0.0, 0.45), (0.12, 0.5), (0.3, 1.0), (0.55, 0.85), (1.0, 0.45),
                      (1.25, 0.0)], n)
    sig = [(t + 0.5 * r) * a for t, r, a in zip(tone, roar, thr)]
    sig = soft_clip(sig, 2.2)
    sig = hp1(sig, 40.0)
    return fade(sig, 0.01, 0.15)


def sn26_horn(rng):
    """Steering-wheel hub: a friendly twin-tone car horn (about 415 and 520 Hz)."""
    n = secs(0.42)
    sig = zeros(n)
    for base, amp in ((415.0, 1.0), (521.0, 0.85)):
        f = [base * (0.97 + 0.03 * min(1.0, i / secs(0.02))) for i in range(n)]
        mix_into(sig, pulse(f, n, 0.42), 0, amp)
        mix_into(sig, saw(f, n), 0, 0.35 * amp)
    sig = mix(biquad(sig, "bp", 900.0, 1.0), [0.6 * v for v in biquad(sig, "bp", 2300.0, 2.0)],
              [0.3 * v for v in sig])
    sig = soft_clip(sig, 2.5)
    sig = biquad(sig, "lp", 4200.0)
    env = env_adsr(n, 0.008, 0.05, 0.85, 0.05, 0.36)
    return mul(sig, env)


def sn23_gear(rng):
    """Gear lever: a detent click, then the lever's clunk into its gate."""
    n = secs(0.2)
    sig = _click(n, rng, 3800.0, 1.5, 0.004)
    sig = [0.7 * v for v in sig]
    clunk = modal([(175.0, 0.8, 0.07), (410.0, 0.6, 0.05), (1130.0, 0.35, 0.03),
                   (2450.0, 0.15, 0.015)], n)
    thump = mul(sine(glide_exp(140.0, 70.0, 0.05, n), n), env_perc(n, 0.001, 0.06))
    body = _click(n, rng, 1200.0, 0.8, 0.008)
    at = secs(0.022)
    mix_into(sig, clunk, at, 1.0)
    mix_into(sig, thump, at, 0.8)
    mix_into(sig, body, at, 0.6)
    return fade(soft_clip(sig, 1.5), 0.0, 0.03)


def sn2_crash(rng):
    """Crash: a heavy thump, a burst of crunching noise, two metal clanks and falling bits."""
    n = secs(1.5)
    sig = zeros(n)
    thump = mul(sine(glide_exp(120.0, 42.0, 0.25, n), n), env_perc(n, 0.001, 0.4))
    mix_into(sig, thump, 0, 1.0)
    crunch = svf(noise(n, rng), glide_exp(9000.0, 700.0, 0.45, n), 0.8)
    mix_into(sig, mul(crunch, env_perc(n, 0.0005, 0.5)), 0, 0.9)
    # Crumpling panels: a flurry of tiny noise grains, densest at the impact.
    for g in range(60):
        t = 0.35 * (rng.random() ** 2)
        m = secs(0.002 + 0.005 * rng.random())
        grain = mul(noise(m, rng), env_perc(m, 0.0002, m / SR))
        grain = biquad(grain, "bp", 1500.0 + 4000.0 * rng.random(), 1.5)
        mix_into(sig, grain, secs(t), 0.9 * (1.0 - t / 0.4))
    steel = [1.0, 1.59, 2.14, 2.30, 2.65, 3.16, 3.50, 4.12, 5.40, 6.3]
    for at, base, amp, ring in ((0.0, 310.0, 0.55, 0.9), (0.065, 720.0, 0.4, 0.55)):
        parts = []
        for k, r in enumerate(steel):
            parts.append((base * r * (1.0 + 0.01 * (rng.random() - 0.5)),
                          amp * (0.5 + 0.5 * rng.random()) / (1 + 0.35 * k), ring / (1 + 0.3 * k)))
        mix_into(sig, modal(parts, n - secs(at)), secs(at), 1.0)
    for _ in range(7):
        t = 0.12 + 0.5 * rng.random()
        base = 1800.0 + 3200.0 * rng.random()
        bit = modal([(base, 0.12, 0.09), (base * 2.31, 0.06, 0.05), (base * 3.7, 0.03, 0.03)],
                    secs(0.2), attack=0.0004)
        mix_into(sig, bit, secs(t), 0.8 * (1.0 - t))
    sig = soft_clip(sig, 1.8)
    sig = hp1(sig, 30.0)
    return fade(_with_room(sig, wet=0.12, room=0.6, tail=0.3), 0.0, 0.2)


def sn4_motor(rng):
    """Gate arm and turntable: a small geared motor whirring (retriggered while moving)."""
    n = secs(1.2)
    wob = vibrato(96.0, n, 3.0, 0.01)
    hum = mix(saw(wob, n), [0.5 * v for v in saw([2.0 * f for f in wob], n)])
    hum = biquad(hum, "lp", 900.0, 0.9)
    whine = [0.12 * v for v in sine([13.0 * f for f in wob], n)]
    grind = biquad(noise(n, rng), "bp", 650.0, 2.0)
    # Gear teeth: soft ticks at 16 per second.
    ticks = zeros(n)
    period = SR // 16
    for k in range(n // period + 1):
        mix_into(ticks, _click(secs(0.01), rng, 2600.0, 2.0, 0.003), k * period, 0.45)
    sig = [h + w + 0.35 * g + t for h, w, g, t in zip(hum, whine, grind, ticks)]
    return fade(sig, 0.05, 0.12)


# ---------------------------------------------------------------- interface

def sn5_confirm(rng):
    """Confirm click: a round, upward 'pop' with a crisp wooden tick on top."""
    n = secs(0.14)
    f = glide_exp(620.0, 1180.0, 0.025, n)
    body = mul(mix(sine(f, n), [0.25 * v for v in sine([2 * x for x in f], n)]),
               env_perc(n, 0.0015, 0.11))
    tick = _click(n, rng, 4200.0, 2.0, 0.003)
    return fade(mix(body, [0.35 * v for v in tick]), 0.0, 0.02)


def sn6_cancel(rng):
    """Cancel click: the same family as confirm, falling in pitch and a little darker."""
    n = secs(0.15)
    f = glide_exp(880.0, 500.0, 0.045, n)
    body = mul(mix(sine(f, n), [0.15 * v for v in triangle([2 * x for x in f], n)]),
               env_perc(n, 0.0015, 0.12))
    tick = _click(n, rng, 2500.0, 2.0, 0.003)
    return fade(lp1(mix(body, [0.25 * v for v in tick]), 5000.0), 0.0, 0.02)


def sn16_count(rng):
    """Countdown beep for 3 and 2."""
    n = secs(0.26)
    f = hz("A5")
    tone = mix(sine(f, n), [0.35 * v for v in pulse(f, n, 0.5)])
    tone = biquad(tone, "lp", 3200.0)
    return mul(tone, env_adsr(n, 0.003, 0.05, 0.7, 0.06, 0.17))


def sn17_go(rng):
    """The last beep of the countdown: an octave up, longer, with a bright fifth."""
    n = secs(0.7)
    f = hz("A6")
    tone = mix(sine(f, n), [0.35 * v for v in pulse(f, n, 0.5)],
               [0.3 * v for v in sine(f * 1.5, n)])
    tone = biquad(tone, "lp", 5000.0)
    sig = mul(tone, env_adsr(n, 0.003, 0.1, 0.75, 0.18, 0.42))
    return fade(_with_room(sig, wet=0.12, tail=0.2), 0.0, 0.1)


# ---------------------------------------------------------------- pickups and rewards

def sn7_coin(rng):
    """Coin or star pickup: the classic two-note ding, B5 then E6."""
    n = secs(0.5)
    sig = zeros(n)
    mix_into(sig, _ding(hz("B5"), 0.075, t60=0.3), 0, 0.8)
    mix_into(sig, _ding(hz("E6"), 0.42, t60=0.4), secs(0.065), 1.0)
    return fade(_with_room(sig, wet=0.1, tail=0.2), 0.0, 0.08)


def sn13_marker(rng):
    """A reward marker collected on the result road: a tiny high ding."""
    n = secs(0.24)
    f = glide_exp(hz("D7") * 0.94, hz("D7"), 0.01, n)
    sig = mul(mix(sine(f, n), [0.3 * v for v in sine([2 * x for x in f], n)]),
              env_perc(n, 0.001, 0.18))
    return fade(sig, 0.0, 0.04)


def sn8_life(rng):
    """Extra life: a warm, rising arpeggio with a sparkle on top."""
    n = secs(0.95)
    sig = zeros(n)
    for k, name in enumerate(("C6", "E6", "G6", "C7")):
        m = n - secs(0.05 * k)
        mix_into(sig, _tone([(1.0, 1.0), (2.0, 0.2), (3.0, 0.1)], hz(name), m, [0.55, 0.3, 0.15]),
                 secs(0.05 * k), 0.7)
    swell = mul(sine(glide_exp(hz("C4"), hz("C5"), 0.3, n), n), env_adsr(n, 0.08, 0.2, 0.3, 0.3, 0.3))
    mix_into(sig, swell, 0, 0.35)
    sparkle = mul(svf(noise(n, rng), 7500.0, 2.0, "bp"), env_points([(0, 0), (0.15, 0.6), (0.7, 0)], n))
    trem = [0.6 + 0.4 * math.sin(2 * math.pi * 18 * i / SR) for i in range(n)]
    mix_into(sig, mul(sparkle, trem), 0, 0.5)
    return fade(_with_room(sig, wet=0.22, room=0.78, tail=0.5), 0.0, 0.2)


def sn9_point(rng):
    """Mission point cleared: a bright little 'ta-da' on FM bells (G5, then a C major triad)."""
    n = secs(1.1)
    sig = zeros(n)

    def bell(name, length):
        m = secs(length)
        idx = [2.2 * v for v in env_perc(m, 0.001, 0.5)]
        return fade(mul(fm(hz(name), m, 3.5, idx), env_perc(m, 0.002, 0.9)), 0.0, 0.08)

    mix_into(sig, bell("G5", 0.4), 0, 0.7)
    for name in ("C6", "E6", "G6"):
        mix_into(sig, bell(name, 1.0), secs(0.1), 0.45)
    return fade(_with_room(sig, wet=0.2, room=0.75, tail=0.5), 0.0, 0.2)


def sn14_star(rng):
    """A star lands on the result screen: a soft thump with a shimmering chord."""
    n = secs(0.8)
    sig = zeros(n)
    mix_into(sig, mul(sine(glide_exp(170.0, 70.0, 0.08, n), n), env_perc(n, 0.001, 0.16)), 0, 0.9)
    for name, amp in (("E6", 0.5), ("B6", 0.35), ("E7", 0.15)):
        mix_into(sig, _ding(hz(name), 0.75, t60=0.6), secs(0.01), amp)
    air = mul(biquad(noise(n, rng), "hp", 6000.0), env_perc(n, 0.001, 0.2))
    mix_into(sig, air, 0, 0.25)
    return fade(_with_room(sig, wet=0.18, tail=0.4), 0.0, 0.15)


def sn15_roll(rng):
    """Reward road scrolling: a prize-wheel ratchet. 12 ticks at 25 per second wrap exactly,
    so the clip can restart back to back without a seam."""
    length = secs(0.48)
    period = length // 12
    tick = modal([(2200.0, 0.5, 0.015), (3650.0, 0.3, 0.01), (820.0, 0.3, 0.02)], period * 2)
    out = zeros(length + period * 2)
    for k in range(12):
        accent = 1.0 if k % 2 == 0 else 0.75
        mix_into(out, tick, k * period, accent)
        mix_into(out, _click(period, rng, 5000.0, 1.5, 0.0015), k * period, 0.3 * accent)
    return fold_loop(out, length)


def sn10_buy(rng):
    """Car bought: cash register - key clunk, drawer bell 'ching', coins settling."""
    n = secs(1.2)
    sig = zeros(n)
    mix_into(sig, modal([(160.0, 0.7, 0.06), (390.0, 0.4, 0.04), (1250.0, 0.2, 0.02)], n), 0, 1.0)
    mix_into(sig, _click(n, rng, 2800.0, 1.0, 0.006), 0, 0.6)
    bell_partials = [(1.0, 1.0, 0.9), (2.0, 0.5, 0.6), (2.76, 0.4, 0.45), (3.2, 0.25, 0.3),
                     (5.4, 0.15, 0.2)]
    base = hz("E7")
    bell = modal([(base * r, a, t) for r, a, t in bell_partials], n)
    mix_into(sig, bell, secs(0.06), 0.55)
    mix_into(sig, modal([(base * 0.5 * r, a, t * 0.8) for r, a, t in bell_partials], n),
             secs(0.06), 0.35)
    for k in range(9):
        t = 0.12 + 0.35 * rng.random()
        f = 3000.0 + 2500.0 * rng.random()
        coin = modal([(f, 0.08, 0.12), (f * 1.47, 0.05, 0.08), (f * 2.3, 0.03, 0.05)], secs(0.25),
                     attack=0.0003)
        mix_into(sig, coin, secs(t), 1.0 - 0.06 * k)
    return fade(_with_room(sig, wet=0.15, tail=0.3), 0.0, 0.2)


def sn11_gold(rng):
    """Purchased gold credited: a shower of coins on a pentatonic scale, ending in a chord."""
    n = secs(1.5)
    sig = zeros(n)
    scale = ["E6", "F#6", "G#6", "B6", "C#7", "E7"]
    for k in range(14):
        t = 0.85 * (k / 14.0) ** 1.3 + 0.02 * rng.random()
        name = scale[(k * 2 + rng.randrange(3)) % len(scale)]
        mix_into(sig, _ding(hz(name), 0.3, t60=0.22, bright=0.8), secs(t), 0.75 - 0.025 * k)
    for name in ("E6", "G#6", "B6", "E7"):
        mix_into(sig, _ding(hz(name), 0.6, t60=0.5), secs(0.88), 0.3)
    return fade(_with_room(sig, wet=0.2, tail=0.4), 0.0, 0.2)


def sn22_shield(rng):
    """Shield item used: a rising, shimmering power-up sweep."""
    n = secs(1.05)
    f = glide_exp(hz("A3"), hz("E4"), 0.5, n)
    stack = mix(saw(f, n), saw([x * 1.006 for x in f], n), saw([x * 1.5 * 0.997 for x in f], n))
    sweep = svf(stack, glide_exp(300.0, 6000.0, 0.55, n), 3.0)
    body = mul(sweep, env_adsr(n, 0.03, 0.3, 0.6, 0.4, 0.6))
    sig = [0.45 * v for v in body]
    shimmer = zeros(n)
    for name in ("E6", "A6", "C#7"):
        shimmer = mix(shimmer, sine(hz(name), n))
    trem = [0.5 + 0.5 * math.sin(2 * math.pi * 14 * i / SR) for i in range(n)]
    shim_env = env_points([(0.0, 0.0), (0.35, 0.0), (0.55, 1.0), (1.05, 0.0)], n)
    mix_into(sig, mul(mul(shimmer, trem), shim_env), 0, 0.18)
    whoosh = svf(noise(n, rng), glide_exp(500.0, 8000.0, 0.6, n), 2.5, "bp")
    mix_into(sig, mul(whoosh, env_points([(0, 0), (0.4, 0.8), (0.8, 0)], n)), 0, 0.45)
    return fade(_with_room(sig, wet=0.22, room=0.78, tail=0.4), 0.005, 0.2)


def sn24_start(rng):
    """Play starts: a quick, upbeat three-note lift with a whoosh."""
    n = secs(0.9)
    sig = zeros(n)
    for k, name in enumerate(("C5", "G5", "C6")):
        at = secs(0.065 * k)
        p = pluck(hz(name), n - at, rng, t60=0.9, brightness=0.7)
        b = _ding(hz(name), (n - at) / SR, t60=0.5, bright=0.5)
        mix_into(sig, mix([0.7 * v for v in p], [0.5 * v for v in b]), at, 0.8 if k < 2 else 1.0)
    whoosh = svf(noise(n, rng), glide_exp(800.0, 7000.0, 0.25, n), 2.0, "bp")
    mix_into(sig, mul(whoosh, env_points([(0, 0), (0.12, 0.7), (0.4, 0)], n)), 0, 0.5)
    return fade(_with_room(sig, wet=0.18, tail=0.4), 0.0, 0.15)


# ---------------------------------------------------------------- result jingles

def _brass(freq, length, vel=1.0, wah=False, vib=0.0):
    """Synth brass: detuned saws through a filter that opens with the note."""
    n = secs(length + 0.25)
    f = vibrato(freq, n, 5.5, vib, delay=0.15, fade=0.25) if vib else freq
    fl = f if isinstance(f, list) else [f] * n
    osc = mix(saw(fl, n), saw([x * 1.004 for x in fl], n), [0.5 * v for v in pulse([x * 0.5 for x in fl], n, 0.5)])
    if wah:
        cut = env_points([(0, 300.0), (0.08, 1800.0), (length * 0.8, 700.0), (length + 0.2, 300.0)], n)
    else:
        cut = env_points([(0, 500.0), (0.04, 4200.0 * vel), (0.3, 2600.0), (length + 0.2, 1200.0)], n)
    tone = svf(osc, cut, 1.1)
    return mul(tone, env_adsr(n, 0.012, 0.12, 0.75, 0.2, length))


def sn18_win(rng):
    """Result screen, play cleared: a short major fanfare ending on a held C chord."""
    n = secs(2.7)
    sig = zeros(n)
    line = [("G4", 0.0, 0.12), ("C5", 0.14, 0.12), ("E5", 0.28, 0.12), ("G5", 0.42, 0.24),
            ("E5", 0.7, 0.12), ("G5", 0.84, 1.3)]
    for name, at, length in line:
        mix_into(sig, _brass(hz(name), length, vib=0.006 if length > 1 else 0.0), secs(at), 0.5)
        mix_into(sig, _ding(hz(name) * 2, length + 0.3, t60=0.5, bright=0.6), secs(at), 0.12)
    for name in ("C4", "E4", "G4", "C5"):
        mix_into(sig, _brass(hz(name), 1.3), secs(0.84), 0.22)
    kick = mul(sine(glide_exp(130.0, 50.0, 0.1, secs(0.5)), secs(0.5)), env_perc(secs(0.5), 0.001, 0.35))
    mix_into(sig, kick, secs(0.84), 0.8)
    cym = mul(biquad(noise(n, rng), "hp", 5000.0), env_perc(n, 0.002, 1.4))
    mix_into(sig, cym, secs(0.84), 0.22)
    sig = soft_clip(sig, 1.2)
    return fade(_with_room(sig, wet=0.25, room=0.8, tail=0.6), 0.0, 0.35)


def sn19_lose(rng):
    """Result screen, play failed: a gentle, muted descending 'wah wah wah waaah'."""
    n = secs(2.3)
    sig = zeros(n)
    line = [("G4", 0.0, 0.3), ("F#4", 0.36, 0.3), ("F4", 0.72, 0.3), ("E4", 1.08, 0.9)]
    for name, at, length in line:
        mix_into(sig, _brass(hz(name), length, wah=True, vib=0.012 if length > 0.5 else 0.0),
                 secs(at), 0.55)
    low = mul(triangle(hz("C3"), n - secs(1.08)), env_adsr(n - secs(1.08), 0.05, 0.3, 0.6, 0.4, 0.8))
    mix_into(sig, low, secs(1.08), 0.25)
    return fade(_with_room(sig, wet=0.22, room=0.75, tail=0.5), 0.0, 0.35)


# name -> (maker, loudest 100 ms RMS in dBFS): the balance between the effects and the music
EFFECTS = {
    "Sn1": (sn1_engine, -21),
    "Sn2": (sn2_crash, -9),
    "Sn4": (sn4_motor, -19),
    "Sn5": (sn5_confirm, -15),
    "Sn6": (sn6_cancel, -16),
    "Sn7": (sn7_coin, -13),
    "Sn8": (sn8_life, -12),
    "Sn9": (sn9_point, -12),
    "Sn10": (sn10_buy, -11),
    "Sn11": (sn11_gold, -12),
    "Sn12": (sn12_rev, -11),
    "Sn13": (sn13_marker, -17),
    "Sn14": (sn14_star, -13),
    "Sn15": (sn15_roll, -23),
    "Sn16": (sn16_count, -12),
    "Sn17": (sn17_go, -11),
    "Sn18": (sn18_win, -10),
    "Sn19": (sn19_lose, -12),
    "Sn22": (sn22_shield, -11),
    "Sn23": (sn23_gear, -15),
    "Sn24": (sn24_start, -11),
    "Sn26": (sn26_horn, -11),
}

# Clips that play looped: no fades, no trimming, their length is part of the design.
LOOPED = {"Sn1", "Sn15"}
