"""Music: instruments, a small arranger (chords, bass, melody, drums) and the game's loops.

Every song is a whole number of bars at a tempo whose beat is a whole number of samples.
Notes that ring past the end are wrapped onto the start and every stateful effect is run as
if the loop had been playing forever, so each track repeats without a seam.
"""

import math
import operator
import random

from synth import (SR, biquad, delay_echo, env_adsr, env_perc, fm, fold_loop, glide_exp, hp1,
                   loop_process, midi_hz, mix, mix_into, modal, mul, noise, note, pluck,
                   pulse, reverb, saw, secs, sine, soft_clip, svf, triangle, vibrato, zeros)

BEATS = 4
TAIL = secs(4.0)

# ---------------------------------------------------------------- chords

CHORD_TYPES = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11),
    "m7": (0, 3, 7, 10), "6": (0, 4, 7, 9), "sus4": (0, 5, 7), "7sus4": (0, 5, 7, 10),
    "9": (0, 4, 7, 10, 14), "add9": (0, 4, 7, 14), "m9": (0, 3, 7, 10, 14),
}


def parse_chord(sym):
    """'F#m7' -> (root pitch class, intervals, bass pitch class); 'C/E' gives an E bass."""
    bass = None
    if "/" in sym:
        sym, b = sym.split("/")
        bass = note(b + "0") % 12
    i = 1
    while i < len(sym) and sym[i] in "#b":
        i += 1
    root = note(sym[:i] + "0") % 12
    quality = sym[i:]
    if quality not in CHORD_TYPES:
        raise ValueError("unknown chord " + sym)
    return root, CHORD_TYPES[quality], root if bass is None else bass


def chord_tones(chord, count):
    """The pitch classes to voice: rich chords drop the root first, then the fifth."""
    root, ivs, _ = chord
    ivs = list(ivs)
    if len(ivs) > count and 0 in ivs:
        ivs.remove(0)
    if len(ivs) > count and 7 in ivs:
        ivs.remove(7)
    return [(root + iv) % 12 for iv in ivs[:count]]


def voice(pcs, lo, hi, prev):
    """Close voicing of `pcs` within [lo, hi] that moves least from the previous voicing."""
    best, best_cost = None, None
    for start in range(lo, lo + 12):
        if start % 12 not in pcs:
            continue
        order = sorted(pcs, key=lambda pc: (pc - start) % 12)
        notes = [start + (pc - start) % 12 for pc in order]
        if notes[-1] > hi:
            continue
        if prev:
            cost = sum(abs(a - b) for a, b in zip(notes, prev))
        else:
            cost = abs(sum(notes) / len(notes) - (lo + hi) / 2)
        if best_cost is None or cost < best_cost:
            best, best_cost = notes, cost
    if best is None:
        raise ValueError("no voicing fits the range")
    return best


# ---------------------------------------------------------------- instruments
# Each instrument renders one note: (midi, seconds held, velocity 0..1, rng) -> samples.

def _release(n, held, rel):
    """1 while the key is held, then a quick smooth fade."""
    h, r = secs(held), max(1, secs(rel))
    return [1.0 if i < h else (max(0.0, 1.0 - (i - h) / r) ** 2) for i in range(n)]


def ep(m, held, vel, rng):
    """Electric piano (two-operator FM, a soft body and a short bell-like tine)."""
    f = midi_hz(m)
    n = secs(held + 0.3)
    index = [vel * (1.7 * e + 0.25) for e in env_perc(n, 0.001, 0.7)]
    body = fm(f, n, 1.0, index)
    tine = mul(fm(f, n, 14.0, 0.6), env_perc(n, 0.0005, 0.12))
    decay = 3.2 - 0.035 * (m - 48)
    amp = mul(env_perc(n, 0.002, max(0.8, decay)), _release(n, held, 0.25))
    return [vel * a * (b + 0.18 * vel * t) for a, b, t in zip(amp, body, tine)]


def pad(m, held, vel, rng):
    """Warm pad: three detuned saws, filtered, slow in and out."""
    f = midi_hz(m)
    n = secs(held + 0.8)
    osc = mix(saw(f, n, 0.0), saw(f * 1.0035, n, 0.33), saw(f * 0.9965, n, 0.66))
    tone = svf(osc, 1300.0, 0.8)
    return mul(tone, [vel * 0.33 * e for e in env_adsr(n, 0.35, 0.6, 0.8, 0.75, held)])


def bass_synth(m, held, vel, rng):
    """Round synth bass: saw and sub sine under a plucky low-pass."""
    f = midi_hz(m)
    n = secs(held + 0.12)
    osc = mix(saw(f, n), [0.8 * v for v in sine(f, n)])
    cut = [170.0 + 1100.0 * vel * e for e in env_perc(n, 0.001, 0.35)]
    tone = svf(osc, cut, 1.2)
    amp = env_adsr(n, 0.004, 0.25, 0.7, 0.07, held)
    return [vel * a * v for a, v in zip(amp, tone)]


def bass_pluck(m, held, vel, rng):
    """Bouncy plucked bass: a dark string with a sine under it for weight."""
    f = midi_hz(m)
    n = secs(held + 0.1)
    string = pluck(f, n, rng, t60=1.6, brightness=0.35)
    sub = mul(sine(f, n), env_perc(n, 0.003, 1.2))
    rel = _release(n, held, 0.08)
    return [vel * r * (0.8 * s + 0.7 * b) for r, s, b in zip(rel, string, sub)]


def bass_upright(m, held, vel, rng):
    """Soft walking bass: a triangle with a quick thumb attack."""
    f = midi_hz(m)
    n = secs(held + 0.1)
    tone = biquad(mix(triangle(f, n), [0.5 * v for v in sine(f, n)]), "lp", 700.0)
    thumb = mul(sine(f * 2, n), env_perc(n, 0.001, 0.08))
    amp = mul(env_perc(n, 0.004, 1.6), _release(n, held, 0.07))
    return [vel * a * (t + 0.3 * h) for a, t, h in zip(amp, tone, thumb)]


def _bars(freq, ratios, amps, t60s, n):
    return modal([(freq * r, a, t) for r, a, t in zip(ratios, amps, t60s)], n)


def glock(m, held, vel, rng):
    """Glockenspiel: bright bar partials that ring on."""
    n = secs(1.6)
    tone = _bars(midi_hz(m), (1.0, 2.76, 5.40, 8.93), (1.0, 0.4, 0.16, 0.07),
                 (1.4, 0.5, 0.2, 0.1), n)
    return [vel * 0.8 * v for v in tone]


def marimba(m, held, vel, rng):
    """Marimba: a warm bar with its tuned fourth-octave partial and a soft mallet."""
    n = secs(0.9)
    tone = _bars(midi_hz(m), (1.0, 3.99, 10.2), (1.0, 0.3, 0.06), (0.75, 0.16, 0.05), n)
    mallet = [min(1.0, i / secs(0.002)) for i in range(n)]
    return [vel * a * v for a, v in zip(mallet, tone)]


def vibes(m, held, vel, rng):
    """Vibraphone with its motor tremolo."""
    n = secs(max(1.2, held + 0.7))
    f = midi_hz(m)
    tone = _bars(f, (1.0, 4.0, 10.0), (1.0, 0.22, 0.05), (2.2, 0.5, 0.15), n)
    trem = [1.0 - 0.28 * (0.5 + 0.5 * math.sin(2 * math.pi * 5.2 * i / SR)) for i in range(n)]
    rel = _release(n, held + 0.3, 0.3)
    return [vel * t * a * r for t, a, r in zip(tone, trem, rel)]


def uke(m, held, vel, rng):
    """Ukulele-like nylon pluck, damped after it is held."""
    f = midi_hz(m)
    n = secs(held + 0.06)
    string = pluck(f, n, rng, t60=0.9, brightness=0.72)
    return [vel * r * s for r, s in zip(_release(n, held, 0.05), string)]


def pizz(m, held, vel, rng):
    """Pizzicato-ish plucked string, darker and shorter than the ukulele."""
    f = midi_hz(m)
    n = secs(held + 0.25)
    string = pluck(f, n, rng, t60=0.45, brightness=0.45)
    return [vel * 1.2 * r * s for r, s in zip(_release(n, held + 0.12, 0.12), string)]


def lead_soft(m, held, vel, rng):
    """Mellow synth lead: narrow pulse and triangle, filtered, with a late vibrato."""
    f = midi_hz(m)
    n = secs(held + 0.15)
    fv = vibrato(f, n, 5.2, 0.0045, delay=0.18, fade=0.25)
    osc = mix(pulse(fv, n, 0.32), [0.8 * v for v in triangle(fv, n)])
    tone = svf(osc, [2400.0 + 900.0 * e for e in env_perc(n, 0.005, 0.4)], 0.9)
    amp = env_adsr(n, 0.02, 0.2, 0.75, 0.12, held)
    return [vel * 0.6 * a * v for a, v in zip(amp, tone)]


def whistle(m, held, vel, rng):
    """Whistled melody: a pure tone that scoops up into pitch, with vibrato and breath."""
    f = midi_hz(m)
    n = secs(held + 0.12)
    scoop = glide_exp(f * 0.985, f, 0.04, n)
    vib = vibrato(1.0, n, 5.6, 0.006, delay=0.15, fade=0.2)
    fl = [a * b for a, b in zip(scoop, vib)]
    tone = mix(sine(fl, n), [0.04 * v for v in sine([2 * x for x in fl], n)])
    breath = biquad(noise(n, rng), "bp", 2 * f, 4.0)
    amp = env_adsr(n, 0.035, 0.15, 0.85, 0.09, held)
    return [vel * 0.7 * a * (t + 0.12 * b) for a, t, b in zip(amp, tone, breath)]


# ---------------------------------------------------------------- drums

def kick(m, held, vel, rng):
    n = secs(0.45)
    body = mul(sine(glide_exp(150.0, 48.0, 0.06, n), n), env_perc(n, 0.001, 0.42))
    click = biquad(mul(noise(secs(0.003), rng), env_perc(secs(0.003), 0.0002, 0.003)), "lp", 6000.0)
    mix_into(body, click, 0, 0.4)
    return [vel * v for v in soft_clip(body, 1.4)]


def snare(m, held, vel, rng):
    n = secs(0.3)
    tone = mul(sine(glide_exp(240.0, 185.0, 0.02, n), n), env_perc(n, 0.001, 0.12))
    rattle = mul(biquad(biquad(noise(n, rng), "hp", 1500.0), "peak", 4500.0, 0.8, 4.0),
                 env_perc(n, 0.001, 0.22))
    return [vel * (0.55 * t + 0.6 * r) for t, r in zip(tone, rattle)]


def clap(m, held, vel, rng):
    n = secs(0.35)
    burst = zeros(n)
    for k, at in enumerate((0.0, 0.011, 0.021)):
        m2 = secs(0.009)
        mix_into(burst, mul(noise(m2, rng), env_perc(m2, 0.0003, 0.009)), secs(at), 1.0 - 0.1 * k)
    tail = mul(noise(n, rng), env_perc(n, 0.003, 0.22))
    mix_into(burst, tail, secs(0.021), 0.5)
    return [vel * 0.9 * v for v in biquad(biquad(burst, "bp", 1300.0, 0.9), "hp", 600.0)]


_METAL = (205.3, 304.4, 369.6, 522.7, 540.0, 800.0)


def _hat(n, t60, rng):
    metal = zeros(n)
    for f in _METAL:
        mix_into(metal, pulse(f * 1.7, n, 0.5), 0, 1.0 / 6)
    sig = [a + 0.7 * b for a, b in zip(metal, noise(n, rng))]
    sig = biquad(biquad(sig, "hp", 7000.0, 0.8), "peak", 10000.0, 1.0, 3.0)
    return mul(sig, env_perc(n, 0.0005, t60))


def hat(m, held, vel, rng):
    return [vel * 0.5 * v for v in _hat(secs(0.12), 0.05, rng)]


def hat_open(m, held, vel, rng):
    return [vel * 0.42 * v for v in _hat(secs(0.5), 0.38, rng)]


def shaker(m, held, vel, rng):
    n = secs(0.12)
    env = mul(env_adsr(n, 0.012, 0.02, 0.5, 0.05, 0.02), [1.0] * n)
    return [vel * 0.5 * v for v in mul(biquad(noise(n, rng), "bp", 6500.0, 1.2), env)]


def rim(m, held, vel, rng):
    n = secs(0.12)
    wood = modal([(1750.0, 0.5, 0.03), (830.0, 0.35, 0.045), (3100.0, 0.15, 0.015)], n)
    click = biquad(mul(noise(n, rng), env_perc(n, 0.0002, 0.004)), "bp", 3000.0, 1.0)
    return [vel * (w + 0.4 * c) for w, c in zip(wood, click)]


def tom(m, held, vel, rng):
    n = secs(0.45)
    f = midi_hz(m)
    body = mul(sine(glide_exp(f * 1.4, f, 0.05, n), n), env_perc(n, 0.001, 0.35))
    skin = mul(biquad(noise(n, rng), "bp", 900.0, 1.0), env_perc(n, 0.001, 0.05))
    return [vel * (0.9 * b + 0.3 * s) for b, s in zip(body, skin)]


INSTRUMENTS = {
    "ep": ep, "pad": pad, "bass_synth": bass_synth, "bass_pluck": bass_pluck,
    "bass_upright": bass_upright, "glock": glock, "marimba": marimba, "vibes": vibes,
    "uke": uke, "pizz": pizz, "lead_soft": lead_soft, "whistle": whistle,
    "kick": kick, "snare": snare, "clap": clap, "hat": hat, "hat_open": hat_open,
    "shaker": shaker, "rim": rim, "tom": tom,
}

# Drum hits are levelled to their velocity so that track gains alone set the balance.
DRUMS = {"kick", "snare", "clap", "hat", "hat_open", "shaker", "rim", "tom"}

_VEL = {"X": 1.0, "x": 0.8, "o": 0.55, "g": 0.3}


# ---------------------------------------------------------------- arranger

class Track:
    def __init__(self, instrument, gain, pan, send, echo=None, autopan=None):
        self.instrument = instrument
        self.gain = gain
        self.pan = pan          # -1 left .. 1 right
        self.send = send        # share sent to the reverb
        self.echo = echo        # (beats, feedback, level) for a tempo-synced echo
        self.autopan = autopan  # (cycles per loop, depth)
        self.notes = []         # (sample, midi, seconds, velocity)


class Song:
    """One loop: a chord chart, tracks filled by the helpers below, then render()."""

    def __init__(self, bpm, chart, seed, swing8=0.0, swing16=0.0, humanise=0.003):
        self.spb = 60.0 * SR / bpm
        if abs(self.spb - round(self.spb)) > 1e-9:
            raise ValueError("pick a tempo whose beat is a whole number of samples")
        self.spb = int(round(self.spb))
        self.bars = [[parse_chord(c) for c in bar.split()] for bar in chart]
        self.length = len(self.bars) * BEATS * self.spb
        self.rng = random.Random(seed)
        self.swing8, self.swing16, self.humanise = swing8, swing16, humanise
        self.tracks = {}
        self.prev_voicing = {}

    # time and harmony ------------------------------------------------------
    def sample_at(self, bar, beat, jitter=True):
        frac = beat % 1.0
        if abs(frac - 0.5) < 1e-6:
            beat += self.swing8 * 0.5
        elif abs(frac - 0.25) < 1e-6 or abs(frac - 0.75) < 1e-6:
            beat += self.swing16 * 0.25
        pos = (bar * BEATS + beat) * self.spb
        if jitter and self.humanise:
            pos += self.rng.uniform(-1.0, 1.0) * self.humanise * SR
        return max(0, int(round(pos)))

    def chord_at(self, bar, beat):
        chords = self.bars[bar % len(self.bars)]
        return chords[min(len(chords) - 1, int(beat * len(chords) / BEATS))]

    def seconds(self, beats):
        return beats * self.spb / SR

    def track(self, name, instrument, gain=1.0, pan=0.0, send=0.15, **kw):
        self.tracks[name] = Track(instrument, gain, pan, send, **kw)
        return self.tracks[name]

    def play(self, name, bar, beat, midi, beats, vel, jitter=True):
        v = vel * (1.0 + self.rng.uniform(-0.06, 0.06)) if jitter else vel
        self.tracks[name].notes.append((self.sample_at(bar, beat, jitter), midi,
                                        self.seconds(beats), min(1.0, v)))

    # parts -----------------------------------------------------------------
    def bass(self, name, pattern, bars, lo=33, walk=False):
        """pattern: (beat, beats, tone, vel); tone R root, 5 fifth, 8 octave, 3 third,
        7 seventh, A a chromatic neighbour leading into the next beat's root.
        The root sits in the octave from `lo` up; with `walk` it follows the line instead,
        staying within an octave and a half of `lo`, so a walking line moves by step."""
        prev = None
        for bar in bars:
            for beat, length, tone, vel in pattern:
                chord = self.chord_at(bar, beat)
                base = lo + (chord[2] - lo) % 12
                if walk and prev is not None and abs(base + 12 - prev) < abs(base - prev) \
                        and base + 12 <= lo + 17:
                    base += 12
                if tone == "R":
                    m = base
                elif tone == "8":
                    m = base + 12
                elif tone in "357":
                    iv = {"3": [3, 4, 5], "5": [7], "7": [10, 11]}[tone]
                    m = base + next((i for i in chord[1] if i in iv), 7)
                else:
                    nb = math.floor(beat) + 1
                    nxt = self.chord_at(bar + 1, 0.0) if nb >= BEATS else self.chord_at(bar, nb)
                    target = lo + (nxt[2] - lo) % 12
                    if walk and prev is not None and abs(target + 12 - prev) < abs(target - prev) \
                            and target + 12 <= lo + 17:
                        target += 12
                    cands = [target - 1, target + 1]
                    if prev is not None:
                        cands = [c for c in cands if c != prev] or cands
                        m = min(cands, key=lambda c: abs(c - prev))
                    else:
                        m = cands[0]
                self.play(name, bar, beat, m, length, vel)
                prev = m

    def comp(self, name, pattern, bars, lo, hi, voices=4, strum=0.0):
        """Chord hits (beat, beats, vel) voiced smoothly; strum spreads the notes (seconds)."""
        for bar in bars:
            for beat, length, vel in pattern:
                chord = self.chord_at(bar, beat)
                notes = voice(chord_tones(chord, voices), lo, hi, self.prev_voicing.get(name))
                self.prev_voicing[name] = notes
                start = self.sample_at(bar, beat)
                for k, m in enumerate(notes):
                    self.tracks[name].notes.append(
                        (start + secs(strum * k), m, self.seconds(length),
                         min(1.0, vel * (1.0 + self.rng.uniform(-0.05, 0.05)))))

    def arp(self, name, pattern, bars, lo, hi, voices=4):
        """Broken chords: (beat, beats, index into the voicing, vel); index voices+ wraps up an octave."""
        for bar in bars:
            for beat, length, idx, vel in pattern:
                chord = self.chord_at(bar, beat)
                notes = voice(chord_tones(chord, voices), lo, hi, self.prev_voicing.get(name))
                self.prev_voicing[name] = notes
                m = notes[idx % len(notes)] + 12 * (idx // len(notes))
                self.play(name, bar, beat, m, length, vel)

    def melody(self, name, text, first_bar, vel=0.85, transpose=0):
        """Bars separated by '|', notes as NAME:beats ('E5:0.5'), rests as r:beats."""
        for b, bar_text in enumerate(text.split("|")):
            beat = 0.0
            for token in bar_text.split():
                pitch, length = token.split(":")
                length = float(length)
                if pitch != "r":
                    accent = 1.0 if beat % 1.0 == 0 else 0.88
                    self.play(name, first_bar + b, beat, note(pitch) + transpose, length * 0.92,
                              vel * accent)
                beat += length
            if abs(beat - BEATS) > 1e-6:
                raise ValueError(f"melody bar {first_bar + b} of {name} has {beat} beats")

    def drums(self, patterns, bars, midi=None):
        """patterns: track name -> 16 steps per bar ('X' accent, 'x', 'o', 'g' ghost, '.')."""
        for bar in bars:
            for name, steps in patterns.items():
                if len(steps) != 16:
                    raise ValueError("drum pattern needs 16 steps: " + steps)
                for i, ch in enumerate(steps):
                    if ch in _VEL:
                        m = midi.get(name, 60) if midi else 60
                        self.play(name, bar, i * 0.25, m, 0.25, _VEL[ch])

    # mixing ----------------------------------------------------------------
    def render_track(self, track, cache):
        """All notes of one track on a mono bus, wrapped to the loop, echo included."""
        bus = zeros(self.length + TAIL)
        fn = INSTRUMENTS[track.instrument]
        add = operator.add
        for start, m, held, vel in sorted(track.notes):
            key = (track.instrument, m, round(held, 3), round(vel * 20))
            if key not in cache:
                v = round(vel * 20) / 20.0
                hit = fn(m, held, v, self.rng)
                if track.instrument in DRUMS:
                    p = max(abs(x) for x in hit)
                    hit = [x * v / p for x in hit]
                cache[key] = hit
            src = cache[key]
            end = min(len(bus), start + len(src))
            bus[start:end] = map(add, bus[start:end], src[: end - start])
        bus = fold_loop(bus, self.length)
        if track.echo:
            beats, fb, level = track.echo
            wet = loop_process(lambda s: delay_echo(s, self.seconds(beats), fb), bus)
            bus = [a + level * b for a, b in zip(bus, wet)]
        return bus

    def render(self, loudness=0.16, reverb_level=2.5):
        cache = {}
        left = zeros(self.length)
        right = zeros(self.length)
        send = zeros(self.length)
        add = operator.add
        for track in self.tracks.values():
            bus = self.render_track(track, cache)
            g = track.gain
            if track.autopan:
                cycles, depth = track.autopan
                w = 2 * math.pi * cycles / self.length
                pans = [max(-1.0, min(1.0, track.pan + depth * math.sin(w * i)))
                        for i in range(self.length)]
                gl = [g * math.cos((p + 1) * math.pi / 4) for p in pans]
                gr = [g * math.sin((p + 1) * math.pi / 4) for p in pans]
                left = list(map(add, left, map(operator.mul, bus, gl)))
                right = list(map(add, right, map(operator.mul, bus, gr)))
            else:
                a = (track.pan + 1) * math.pi / 4
                gl, gr = g * math.cos(a), g * math.sin(a)
                left = [x + gl * v for x, v in zip(left, bus)]
                right = [x + gr * v for x, v in zip(right, bus)]
            if track.send:
                s = g * track.send
                send = [x + s * v for x, v in zip(send, bus)]
        pre = secs(6.0)
        send = hp1(send, 180.0)
        wet_l = loop_process(lambda s: reverb(s, room=0.84, damp=0.35, predelay=0.012), send, pre)
        wet_r = loop_process(lambda s: reverb(s, room=0.84, damp=0.35, predelay=0.012, spread=23),
                             send, pre)
        left = [a + reverb_level * b for a, b in zip(left, wet_l)]
        right = [a + reverb_level * b for a, b in zip(right, wet_r)]
        left = loop_process(lambda s: hp1(s, 28.0), left, secs(1.0))
        right = loop_process(lambda s: hp1(s, 28.0), right, secs(1.0))
        return master(left, right, loudness)


def master(left, right, loudness):
    """Brings the mix to a common loudness, then a gentle memoryless limiter (loop-safe)."""
    level = math.sqrt((sum(v * v for v in left) + sum(v * v for v in right)) / (2 * len(left)))
    g = loudness / level if level > 0 else 1.0
    knee, room = 0.72, 0.25
    tanh = math.tanh

    def limit(v):
        v *= g
        a = abs(v)
        if a <= knee:
            return v
        out = knee + room * tanh((a - knee) / room)
        return out if v > 0 else -out

    return [limit(v) for v in left], [limit(v) for v in right]


# ---------------------------------------------------------------- the songs

def _range(a, b):
    return list(range(a, b))


def song_drive():
    """In-game: a relaxed, slightly swung driving groove in D major at 100 bpm, 16 bars."""
    chart = ["Gmaj7", "F#m7", "Em7", "A7sus4", "Gmaj7", "F#m7", "Bm7", "A7sus4 A7",
             "Gmaj7", "A6", "F#m7", "Bm7", "Em7", "F#m7", "Gmaj7", "A7sus4"]
    s = Song(100, chart, seed=2101, swing16=0.14)
    s.track("kick", "kick", 0.7)
    s.track("snare", "snare", 0.5, 0.05, 0.18)
    s.track("hat", "hat", 0.24, 0.3, 0.05)
    s.track("hat_open", "hat_open", 0.2, 0.3, 0.1)
    s.track("shaker", "shaker", 0.16, -0.35, 0.05)
    s.track("bass", "bass_synth", 0.8, 0.0, 0.02)
    s.track("ep", "ep", 0.32, -0.1, 0.25, autopan=(16, 0.35))
    s.track("pad", "pad", 0.24, 0.15, 0.35)
    s.track("vibes", "vibes", 0.38, 0.35, 0.35)
    s.track("lead", "lead_soft", 0.56, 0.05, 0.25, echo=(0.75, 0.3, 0.35))
    s.track("tom", "tom", 0.45, -0.1, 0.2)

    groove_a = {"kick": "X.......X.x.....", "snare": "....X.......X...",
                "hat": "x.o.x.o.x.o.x.o."}
    groove_b = {"kick": "X.....x.X.x.....", "snare": "....X..g....X..g",
                "hat": "x.ogx.o.x.ogx.o.", "shaker": "..o...o...o...o."}
    s.drums(groove_a, [0, 1, 2, 4, 5, 6])
    s.drums({**groove_a, "hat": "x.o.x.o.x.o.x..."}, [3])
    s.drums({"hat_open": "..............o."}, [3])
    s.drums({"kick": "X.......X.......", "snare": "....X.......X.oo",
             "hat": "x.o.x.o.x.o.x..."}, [7])
    s.drums({"hat_open": "..............o."}, [7])
    s.drums(groove_b, _range(8, 15))
    s.drums({"hat_open": "..............o."}, [11])
    s.drums({"kick": "X.......X.......", "snare": "....X.......oxXx",
             "hat": "x.o.x.o.x.o....."}, [15])
    s.drums({"tom": "..........x.o..."}, [15], midi={"tom": 43})

    s.bass("bass", [(0.0, 1.0, "R", 1.0), (1.5, 0.5, "R", 0.7), (2.0, 0.7, "5", 0.85),
                    (2.75, 0.5, "R", 0.6), (3.5, 0.5, "A", 0.75)], _range(0, 16))
    s.comp("ep", [(0.0, 1.5, 0.8), (1.5, 1.0, 0.55), (2.5, 1.5, 0.7)], _range(0, 16), 52, 74)
    s.comp("pad", [(0.0, 4.0, 0.8)], _range(8, 16), 57, 79, voices=3)
    # Little vibraphone answers in the first half, where the lead rests.
    s.melody("vibes", "r:2.5 A5:0.25 B5:0.25 D6:0.5 B5:0.5", 3, vel=0.7)
    s.melody("vibes", "r:2 F#5:0.5 A5:0.5 C#6:0.5 E6:0.5", 5, vel=0.6)
    s.melody("vibes", "r:2.5 E5:0.25 F#5:0.25 A5:0.5 C#6:0.5", 7, vel=0.7)
    s.melody("lead",
             "r:0.5 F#5:0.5 A5:0.5 B5:1 A5:0.5 F#5:1 |"
             "E5:1.5 F#5:0.5 E5:0.5 C#5:0.5 A4:1 |"
             "r:0.5 C#5:0.5 E5:0.5 F#5:0.5 A5:1.5 F#5:0.5 |"
             "D5:1.5 C#5:0.5 B4:1 r:1 |"
             "r:0.5 B4:0.5 D5:0.5 E5:0.5 G5:1 F#5:0.5 E5:0.5 |"
             "F#5:1.5 E5:0.5 C#5:1 A4:1 |"
             "B4:0.5 D5:0.5 F#5:0.5 A5:0.5 B5:1.5 A5:0.5 |"
             "A5:1 E5:0.5 D5:0.5 E5:2", 8, vel=0.8)
    return s


def song_lobby():
    """Lobby: cheerful and light, C major at 120 bpm, 24 bars (A B A')."""
    a = ["C", "G", "Am", "F", "C", "G", "F", "G"]
    b = ["F", "G", "Em", "Am", "Dm", "Em", "F", "G"]
    chart = a + b + a[:7] + ["G7"]
    s = Song(120, chart, seed=2001)
    s.track("kick", "kick", 0.65)
    s.track("clap", "clap", 0.42, 0.0, 0.2)
    s.track("hat", "hat", 0.22, 0.35, 0.05)
    s.track("shaker", "shaker", 0.14, -0.35, 0.05)
    s.track("tom", "tom", 0.45, -0.15, 0.2)
    s.track("bass", "bass_pluck", 0.65, 0.0, 0.03)
    s.track("uke", "uke", 0.67, -0.3, 0.2)
    s.track("arp", "marimba", 0.5, 0.35, 0.2)
    s.track("pad", "pad", 0.22, 0.0, 0.35)
    s.track("lead", "marimba", 0.62, 0.05, 0.2)
    s.track("sparkle", "glock", 0.28, 0.2, 0.3)

    beat = {"kick": "X.......X.......", "clap": "....X.......X...",
            "hat": "..x...x...x...x.", "shaker": "xgogxgogxgogxgog"}
    busy = {**beat, "kick": "X.......X.....x."}
    s.drums(beat, _range(0, 7) + _range(16, 23))
    s.drums(busy, _range(8, 15))
    for fill_bar in (7, 15):
        s.drums({"kick": "X.......X.......", "clap": "....X.......X.X.",
                 "hat": "..x...x...x.....", "shaker": "xgogxgogxgog...."}, [fill_bar])
    s.drums({"kick": "X.......X.......", "clap": "....X.......X...",
             "tom": "............x.xx", "shaker": "xgogxgogxgog...."}, [23],
            midi={"tom": 50})

    s.bass("bass", [(0.0, 0.75, "R", 1.0), (1.0, 0.5, "8", 0.6), (1.5, 0.5, "5", 0.7),
                    (2.0, 0.75, "R", 0.9), (3.0, 0.5, "5", 0.7), (3.5, 0.5, "A", 0.7)],
           _range(0, 24), lo=36)
    s.comp("uke", [(0.5, 0.3, 0.7), (1.5, 0.3, 0.55), (2.5, 0.3, 0.7), (3.5, 0.3, 0.55)],
           _range(0, 24), 60, 77, voices=3, strum=0.008)
    s.arp("arp", [(0.0, 0.5, 0, 0.6), (0.5, 0.5, 1, 0.45), (1.0, 0.5, 2, 0.55),
                  (1.5, 0.5, 3, 0.45), (2.0, 0.5, 2, 0.55), (2.5, 0.5, 1, 0.45),
                  (3.0, 0.5, 2, 0.55), (3.5, 0.5, 3, 0.45)], _range(8, 16), 55, 72, voices=3)
    s.comp("pad", [(0.0, 4.0, 0.7)], _range(8, 16), 55, 74, voices=3)

    theme = ("E5:0.5 G5:0.5 C6:1 B5:0.5 G5:0.5 E5:1 |"
             "D5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 D5:1 |"
             "C5:0.5 E5:0.5 A5:1 G5:0.5 E5:0.5 C5:0.5 E5:0.5 |"
             "F5:1.5 E5:0.5 D5:0.5 C5:0.5 A4:1 |"
             "G4:0.5 C5:0.5 E5:0.5 G5:0.5 C6:1 E6:1 |"
             "D6:1 B5:0.5 G5:0.5 B5:0.5 D6:0.5 B5:1 |"
             "A5:0.5 C6:0.5 A5:0.5 F5:0.5 G5:0.5 A5:0.5 F5:1 |")
    s.melody("lead", theme + "G5:1 D5:0.5 E5:0.5 F5:0.5 E5:0.5 D5:1", 0)
    s.melody("lead",
             "A5:1.5 G5:0.5 F5:1 C5:1 |"
             "B5:1.5 A5:0.5 G5:1 D5:1 |"
             "G5:1 E5:0.5 G5:0.5 B5:1 G5:1 |"
             "A5:2 r:0.5 E5:0.5 A5:0.5 B5:0.5 |"
             "C6:1.5 A5:0.5 F5:1 D5:1 |"
             "B5:1.5 G5:0.5 E5:1 B4:1 |"
             "C5:0.5 F5:0.5 A5:0.5 C6:0.5 A5:0.5 C6:0.5 F6:1 |"
             "E6:0.5 D6:0.5 B5:0.5 G5:0.5 D5:2", 8, vel=0.8)
    s.melody("lead", theme + "G5:1 A5:0.5 B5:0.5 D6:2", 16)
    # The glockenspiel doubles the theme an octave up, only on its second time round.
    s.melody("sparkle", theme + "G5:1 A5:0.5 B5:0.5 D6:2", 16, vel=0.7, transpose=12)
    return s


def song_lobby_home():
    """Lobby, back at home: a breezy whistled tune over swung electric piano, F major, 112 bpm."""
    chart = ["Fmaj7", "Dm7", "Gm7", "C7", "Fmaj7", "Am7", "Bbmaj7", "C7",
             "Bbmaj7", "C7", "Am7", "Dm7", "Gm7", "C7", "Fmaj7", "Csus4 C7"]
    s = Song(112, chart, seed=2201, swing8=0.18)
    s.track("kick", "kick", 0.7)
    s.track("rim", "rim", 0.45, -0.1, 0.2)
    s.track("hat", "hat", 0.2, 0.3, 0.05)
    s.track("shaker", "shaker", 0.13, -0.35, 0.05)
    s.track("bass", "bass_upright", 0.62, 0.0, 0.03)
    s.track("ep", "ep", 0.34, 0.2, 0.25, autopan=(8, 0.25))
    s.track("pizz", "pizz", 1.0, -0.35, 0.25)
    s.track("lead", "whistle", 0.6, 0.0, 0.3, echo=(1.5, 0.22, 0.2))

    beat = {"kick": "X.......X.......", "rim": "....x.......x...",
            "hat": "x.o.x.o.x.o.x.o."}
    s.drums(beat, _range(0, 7))
    s.drums({**beat, "shaker": "..o...o...o...o."}, _range(8, 15))
    s.drums({"kick": "X.......X.......", "rim": "....x.......x.xx",
             "hat": "x.o.x.o.x.o....."}, [7, 15])

    s.bass("bass", [(0.0, 0.9, "R", 0.95), (1.0, 0.9, "3", 0.75), (2.0, 0.9, "5", 0.8),
                    (3.0, 0.9, "A", 0.7)], _range(0, 16), lo=33, walk=True)
    s.comp("ep", [(0.0, 1.8, 0.7), (2.0, 1.3, 0.55), (3.5, 0.45, 0.45)], _range(0, 16), 53, 72)
    s.arp("pizz", [(0.0, 0.5, 0, 0.7), (0.5, 0.5, 2, 0.5), (1.0, 0.5, 1, 0.6),
                   (1.5, 0.5, 3, 0.5), (2.0, 0.5, 4, 0.6), (2.5, 0.5, 3, 0.5),
                   (3.0, 0.5, 2, 0.6), (3.5, 0.5, 1, 0.5)], _range(8, 16), 60, 76)
    s.melody("lead",
             "C5:0.5 F5:0.5 A5:1.5 G5:0.5 F5:1 |"
             "D5:1 F5:0.5 A5:0.5 C6:1.5 A5:0.5 |"
             "Bb5:1.5 A5:0.5 G5:1 D5:1 |"
             "E5:0.5 G5:0.5 Bb5:1 A5:0.5 G5:0.5 E5:1 |"
             "F5:1.5 A5:0.5 C6:1 A5:1 |"
             "G5:1 E5:0.5 C5:0.5 E5:2 |"
             "D5:0.5 F5:0.5 A5:0.5 Bb5:0.5 D6:1.5 C6:0.5 |"
             "Bb5:1 G5:1 E5:1 C5:1 |"
             "r:0.5 F5:0.5 Bb5:0.5 D6:0.5 C6:1 Bb5:1 |"
             "G5:1.5 A5:0.5 Bb5:1 G5:1 |"
             "A5:1.5 G5:0.5 E5:1 C5:1 |"
             "D5:0.5 E5:0.5 F5:0.5 A5:0.5 D6:2 |"
             "Bb5:1 A5:0.5 G5:0.5 F5:1 D5:1 |"
             "E5:0.5 F5:0.5 G5:1 Bb5:1 A5:0.5 G5:0.5 |"
             "F5:2 r:0.5 A5:0.5 G5:0.5 F5:0.5 |"
             "F5:1 G5:0.5 F5:0.5 E5:1 r:1", 0, vel=0.85)
    return s


SONGS = {"Sn20": song_lobby, "bgm_lobby_01": song_lobby_home, "Sn21": song_drive}

TITLES = {"Sn20": "Curbside - Lobby", "bgm_lobby_01": "Curbside - Home",
          "Sn21": "Curbside - Driving"}


def render(name):
    return SONGS[name]().render()
