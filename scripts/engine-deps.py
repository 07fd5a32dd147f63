#!/usr/bin/env python3
"""The engine's folders, their files' line counts and the include edges between the folders.

Exits 1 when the folders include each other in a circle, or when a folder of the engine includes
the game or the desktop host: the engine is built and tested on its own.

  scripts/engine-deps.py            the table and the edges
  scripts/engine-deps.py --quiet    only the verdict
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """'engine/render/Mesh.h' -> 'engine/render'; 'engine/Node.h' -> 'engine'."""
    parts = path.split('/')
    return '/'.join(parts[:2]) if len(parts) > 2 else parts[0]


def scan(root):
    files = {}   # folder -> [(file, lines)]
    edges = {}   # (from folder, to folder) -> count
    outside = []
    for dirpath, _, names in os.walk(os.path.join(root, 'engine')):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, '/')
            with open(full, encoding='utf-8', errors='replace') as f:
                text = f.read()
            src = folder_of(rel)
            files.setdefault(src, []).append((rel, text.count('\n')))
            for inc in INCLUDE.findall(text):
                if inc.startswith(('game/', 'host/')):
                    outside.append((rel, inc))
                if not inc.startswith('engine/'):
                    continue
                dst = folder_of(inc)
                if dst != src:
                    edges[(src, dst)] = edges.get((src, dst), 0) + 1
    return files, edges, outside


def find_cycle(nodes, edges):
    """One circle of folders as a list, or None."""
    graph = {n: sorted(d for (s, d) in edges if s == n) for n in nodes}
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in graph.get(n, []):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(nodes):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main():
    quiet = '--quiet' in sys.argv[1:]
    files, edges, outside = scan(ROOT)
    nodes = set(files) | {d for (_, d) in edges}
    if not quiet:
        for folder in sorted(files):
            total = sum(n for _, n in files[folder])
            largest = max(files[folder], key=lambda x: x[1])
            print('%-18s %3d files %6d lines  (largest %s, %d)' % (
                folder, len(files[folder]), total, os.path.basename(largest[0]), largest[1]))
            for rel, n in files[folder]:
                print('    %5d  %s' % (n, rel))
        print('include edges between folders (count of #include lines):')
        for (s, d), n in sorted(edges.items()):
            print('  %-16s -> %-16s %d' % (s, d, n))
    ok = True
    cycle = find_cycle(nodes, edges)
    if cycle:
        print('circle: ' + ' -> '.join(cycle))
        ok = False
    for rel, inc in outside:
        print('%s includes %s: the engine must not depend on the game or the host' % (rel, inc))
        ok = False
    if ok:
        print('no circle among %d engine folders (%d edges)' % (len(nodes), len(edges)))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
