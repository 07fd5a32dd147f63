#!/usr/bin/env python3
"""Writes the particle effect templates of the stage objects into assets/Prefabs/Particle/:
the pickup bursts and the target marker that mission objects repeat. Each effect plays once and
removes itself when its last particle has gone (the ParticleSystem's default stop action), which
is what the pickups and the repeating spawner expect. Deterministic; standard library only.

    python3 tools/effectsgen/generate.py
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'assets', 'Prefabs', 'Particle'))

SPHERE, HEMISPHERE, CONE, BOX = 0, 1, 2, 3


def fade(r, g, b):
    """Colour keys: full at birth, faded out by the end."""
    return [{'time': 0, 'color': [r, g, b, 1]}, {'time': 0.6, 'color': [r, g, b, 0.8]},
            {'time': 1, 'color': [r, g, b, 0]}]


def shrink(end=0.2):
    return [{'time': 0, 'size': 1}, {'time': 1, 'size': end}]


def system(**f):
    base = {'looping': False, 'playOnAwake': True, 'emissionRate': 0, 'additive': True, 'stopAction': 1}
    base.update(f)
    return {'class': 'ParticleSystem', 'fields': base}


EFFECTS = {
    # A ring of gold sparks thrown up and out, falling back a little.
    'Particle_Item_Coin_Add': [system(
        duration=0.4, startLifetime=[0.45, 0.8], startSpeed=[2.5, 4.5], startSize=[0.12, 0.25],
        startColor=[1.0, 0.82, 0.2, 1], gravityModifier=0.6, damping=1.5, shape=HEMISPHERE, shapeRadius=0.3,
        bursts=[{'time': 0, 'count': 28}], colorOverLifetime=fade(1.0, 0.86, 0.3), sizeOverLifetime=shrink())],
    # White-gold star sparks in every direction, with a slow glow left behind.
    'Particle_Item_Star_Add': [
        system(duration=0.4, startLifetime=[0.5, 0.9], startSpeed=[3, 5.5], startSize=[0.15, 0.3],
               startColor=[1.0, 0.95, 0.6, 1], damping=2.5, shape=SPHERE, shapeRadius=0.2,
               bursts=[{'time': 0, 'count': 36}], colorOverLifetime=fade(1.0, 0.95, 0.7), sizeOverLifetime=shrink()),
        system(duration=0.2, startLifetime=[0.6, 0.6], startSpeed=[0, 0], startSize=[1.6, 1.6],
               startColor=[1.0, 0.9, 0.5, 0.6], shape=SPHERE, shapeRadius=0,
               bursts=[{'time': 0, 'count': 1}], colorOverLifetime=fade(1.0, 0.9, 0.5),
               sizeOverLifetime=[{'time': 0, 'size': 0.3}, {'time': 1, 'size': 1.2}])],
    # Red-pink sparks rising like a heartbeat.
    'Particle_Item_Life_Add': [system(
        duration=0.5, startLifetime=[0.6, 1.0], startSpeed=[1.5, 3], startSize=[0.15, 0.3],
        startColor=[1.0, 0.3, 0.4, 1], gravityModifier=-0.3, damping=1.2, shape=CONE, shapeAngle=35, shapeRadius=0.4,
        bursts=[{'time': 0, 'count': 24}, {'time': 0.15, 'count': 12}], colorOverLifetime=fade(1.0, 0.35, 0.45),
        sizeOverLifetime=shrink(0.3))],
    # The second part of the life pickup: a column of soft sparkles going up.
    'Particle_Item_Star_Add2': [system(
        duration=0.6, startLifetime=[0.7, 1.1], startSpeed=[2, 3.5], startSize=[0.1, 0.2],
        startColor=[1.0, 0.85, 0.9, 1], damping=0.8, shape=CONE, shapeAngle=8, shapeRadius=0.6,
        emissionRate=50, colorOverLifetime=fade(1.0, 0.85, 0.9), sizeOverLifetime=shrink())],
    # The marker over the next target: green motes drifting up for a second and a half.
    'Particle_Point': [system(
        duration=1.5, startLifetime=[0.9, 1.3], startSpeed=[0.8, 1.6], startSize=[0.2, 0.35],
        startColor=[0.4, 1.0, 0.5, 0.9], shape=CONE, shapeAngle=12, shapeRadius=1.0, emissionRate=14,
        colorOverLifetime=[{'time': 0, 'color': [0.4, 1, 0.5, 0]}, {'time': 0.2, 'color': [0.4, 1, 0.5, 0.9]},
                           {'time': 1, 'color': [0.4, 1, 0.5, 0]}], sizeOverLifetime=shrink(0.5))],
    # A crash: hot sparks flung out low and falling, a white flash, and a puff of grey dust that
    # swells and drifts up after them.
    'Particle_Crash': [
        system(duration=0.3, startLifetime=[0.4, 0.8], startSpeed=[6, 11], startSize=[0.5, 0.9],
               startColor=[1.0, 0.78, 0.3, 1], gravityModifier=1.4, damping=1.0, shape=HEMISPHERE, shapeRadius=0.4,
               bursts=[{'time': 0, 'count': 70}], colorOverLifetime=fade(1.0, 0.6, 0.2), sizeOverLifetime=shrink(0.3)),
        system(duration=0.1, startLifetime=[0.25, 0.25], startSpeed=[0, 0], startSize=[7, 7],
               startColor=[1.0, 0.97, 0.85, 0.9], shape=SPHERE, shapeRadius=0,
               bursts=[{'time': 0, 'count': 1}], colorOverLifetime=fade(1.0, 0.95, 0.8),
               sizeOverLifetime=[{'time': 0, 'size': 0.4}, {'time': 1, 'size': 1.0}]),
        system(duration=0.3, startLifetime=[1.0, 1.6], startSpeed=[1.0, 2.6], startSize=[4.0, 6.0],
               startColor=[0.5, 0.48, 0.45, 0.8], additive=False, gravityModifier=-0.15, damping=1.5,
               shape=HEMISPHERE, shapeRadius=0.8, bursts=[{'time': 0, 'count': 14}],
               colorOverLifetime=[{'time': 0, 'color': [0.6, 0.58, 0.55, 0.85]},
                                  {'time': 0.5, 'color': [0.6, 0.58, 0.55, 0.55]},
                                  {'time': 1, 'color': [0.62, 0.6, 0.57, 0]}],
               sizeOverLifetime=[{'time': 0, 'size': 0.6}, {'time': 1, 'size': 1.8}])],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, systems in EFFECTS.items():
        root = {'name': name, 'components': [systems[0]]}
        if len(systems) > 1:
            root['children'] = [{'name': 'Glow' if k == 0 else 'Glow%d' % (k + 1), 'components': [s]}
                                for k, s in enumerate(systems[1:])]
        with open(os.path.join(OUT, name + '.json'), 'w', newline='\n') as f:
            json.dump(root, f, indent=1)
            f.write('\n')
    print('effectsgen: %d effects' % len(EFFECTS))
    return 0


if __name__ == '__main__':
    sys.exit(main())
