#!/usr/bin/env python3
"""Writes every sound of the game: effects as WAV under Sounds/SFX, music as OGG under
Sounds/BGM. Deterministic: the same sources give the same samples on every run.

    python3 tools/soundgen/generate.py               # everything, into the repo's assets/
    python3 tools/soundgen/generate.py --only Sn2 Sn21
    python3 tools/soundgen/generate.py --out out/sounds --wav-music

Music needs `oggenc` (vorbis-tools) on the PATH; the game loads the committed files.
"""

import argparse
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import music  # noqa: E402
import sfx  # noqa: E402
from synth import (SR, biquad, fade, loop_process, normalize_loudness, peak, rng_for,  # noqa: E402
                   trim_tail, write_wav)

OGG_QUALITY = 3


def dc_block(sig):
    # Sub-audio rumble and offsets only waste headroom (and thump on small speakers).
    return biquad(sig, "hp", 25.0)


def render_effect(name):
    maker, level = sfx.EFFECTS[name]
    sig = maker(rng_for(name))
    if name in sfx.LOOPED:
        sig = loop_process(dc_block, sig)
    else:
        # A millisecond in and out keeps the edges click-free without blunting the attack.
        sig = fade(trim_tail(dc_block(sig)), 0.001, 0.005)
    return normalize_loudness(sig, level)


def build(task):
    name, out_root, wav_music = task
    if name in sfx.EFFECTS:
        path = out_root / "Sounds" / "SFX" / (name + ".wav")
        path.parent.mkdir(parents=True, exist_ok=True)
        sig = render_effect(name)
        write_wav(path, [sig])
        return name, path, len(sig) / SR, peak(sig)
    left, right = music.render(name)
    path = out_root / "Sounds" / "BGM" / (name + ".ogg")
    path.parent.mkdir(parents=True, exist_ok=True)
    if wav_music:
        write_wav(path.with_suffix(".wav"), [left, right])
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / (name + ".wav")
        write_wav(wav, [left, right])
        # A fixed stream serial keeps the file identical from run to run.
        serial = sum(ord(c) * (i + 1) for i, c in enumerate(name))
        subprocess.run(["oggenc", "--quiet", "-q", str(OGG_QUALITY), "--serial", str(serial),
                        "-t", music.TITLES[name], "-o", str(path), str(wav)], check=True)
    return name, path, len(left) / SR, max(peak(left), peak(right))


def main():
    here = Path(__file__).resolve().parent
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", type=Path, default=here.parents[1] / "assets",
                    help="assets root to write into (default: the repository's assets/)")
    ap.add_argument("--only", nargs="+", metavar="CLIP", help="clip names, e.g. Sn2 Sn21")
    ap.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    ap.add_argument("--wav-music", action="store_true",
                    help="also keep an uncompressed WAV beside each music track")
    args = ap.parse_args()

    names = list(sfx.EFFECTS) + list(music.SONGS)
    if args.only:
        unknown = [n for n in args.only if n not in names]
        if unknown:
            ap.error("unknown clip(s): " + ", ".join(unknown))
        names = args.only
    if any(n in music.SONGS for n in names) and shutil.which("oggenc") is None:
        sys.exit("oggenc not found: install vorbis-tools to render the music")

    # The long music renders go first so they overlap with the many short effects.
    order = sorted(names, key=lambda n: n not in music.SONGS)
    tasks = [(n, args.out, args.wav_music) for n in order]
    with multiprocessing.Pool(max(1, args.jobs)) as pool:
        results = pool.map(build, tasks, chunksize=1)
    for name, path, seconds, pk in sorted(results, key=lambda r: names.index(r[0])):
        print(f"{name:16s} {seconds:6.2f} s  peak {pk:.3f}  {path.stat().st_size:8d} B  {path.name}")


if __name__ == "__main__":
    main()
