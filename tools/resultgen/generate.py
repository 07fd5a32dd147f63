#!/usr/bin/env python3
"""Draws the result screen's and the pause popup's pictures and writes their view templates.
Deterministic; standard library only.

    python3 tools/resultgen/generate.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import sprites  # noqa: E402
import templates  # noqa: E402


def main():
    made = sprites.build() + templates.build()
    for name, w, h in made:
        print('%-48s %s' % (name, '%d x %d' % (w, h) if w else 'template'))
    print('resultgen: %d files' % len(made))


if __name__ == '__main__':
    main()
