#!/usr/bin/python3
"""The layering check: no folder of src/ includes a folder above it.

Usage: check-layers.py [--report] [ROOT]

ROOT is the repository (default: this script's folder's parent). Every .h
and .cpp under ROOT/src is read for its #include "..." lines; an include is
resolved against ROOT/src first, then against the including file's folder,
and one that names no file under src/ (a system or third-party header) is
left out.

Without --report: one line per upward include, and per folder of sources
that LAYERS does not name, then status 1; or one short line and status 0.
With --report: the figures the project tracks (folder cycles, the largest
circle of mutually including units, the files left directly in src/gui, the
units per folder), always status 0.
"""

import argparse
import os
import re
import sys
from collections import defaultdict, deque

# The layers, bottom to top, as folders under src/. A file may include its
# own folder and any folder earlier in this list, never a later one. This is
# the one place the order is written down: change it here, in one commit
# with the code that makes the change true.
LAYERS = [
    "gui/core",
    "gui/platform",
    "gui/platform/headless",
    "gui/platform/x11",
    "gui/platform/wayland",
    "gui/graphics",
    "gui/text",
    "gui/document",
    "gui/kernel",
    "gui/controls",
    "gui/widgets",
    "gui/dialogs",
    "gui/layout",
    "gui/accessibility",
    "gui",  # the files directly in src/gui: the library's top, tying the layers together
    "app/driver",
    "app/setup_ctrls",
    "app",
]
RANK = {folder: i for i, folder in enumerate(LAYERS)}

# Anchored at the start of the line, so an include commented out with //
# is not taken; <...> includes never match.
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".cpp")


def folder_of(path):
    """src-relative path -> its folder ("." for a file directly in src/)."""
    return os.path.dirname(path) or "."


def unit_of(path):
    """A header and its source are one unit: the path without extension."""
    return os.path.splitext(path)[0]


def read_tree(src):
    """Returns (files, includes): the src-relative .h/.cpp files, and a list of
    (including file, line number, included file) for every quoted include
    that resolves to a file under src/."""
    files = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCES):
                files.append(os.path.relpath(os.path.join(dirpath, name), src).replace(os.sep, "/"))
    includes = []
    for path in files:
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(src, path, m.group(1))
                if target is not None:
                    includes.append((path, number, target))
    return files, includes


def resolve(src, including, name):
    """The src-relative path an include names, or None if it is not under src/.
    Same order as the build: the include root src/ first, then the folder of
    the including file."""
    for base in ("", os.path.dirname(including)):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if candidate.startswith("../") or candidate == "..":
            continue  # climbs out of src/
        if os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


def strongly_connected(graph):
    """Tarjan's strongly connected components, iterative (no recursion limit
    to hit on a long include chain). graph: node -> set of nodes; every node
    must be a key. Returns the components as sorted lists."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        return (node, iter(sorted(graph[node])))

    for root in sorted(graph):
        if root in index:
            continue
        work = [visit(root)]
        while work:
            node, children = work[-1]
            for child in children:
                if child not in index:
                    work.append(visit(child))  # descend; resume this node later
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            else:  # every child seen: finish the node
                work.pop()
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[node])
                if low[node] == index[node]:
                    component = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        component.append(member)
                        if member == node:
                            break
                    components.append(sorted(component))
    return components


def shortest_cycle(graph, start, within):
    """A shortest cycle through start, staying inside the set within
    (breadth-first back to start), as a list of nodes ending in start."""
    came_from = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for child in sorted(graph[node]):
            if child == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if child in within and child not in came_from:
                came_from[child] = node
                queue.append(child)
    return [start]


def build_graph(edges):
    graph = defaultdict(set)
    for a, b in edges:
        graph[a]  # every node a key, even one with no edges out
        graph[b]
        if a != b:
            graph[a].add(b)
    return graph


def check(files, includes):
    """Prints the violations; returns how many there were."""
    problems = 0
    for folder in sorted({folder_of(p) for p in files} - set(RANK)):
        shown = "src" if folder == "." else "src/" + folder
        print(f"{shown}: a folder of sources that is not in the layer list "
              f"(add it to LAYERS in scripts/check-layers.py)")
        problems += 1
    for path, number, target in includes:
        mine, theirs = folder_of(path), folder_of(target)
        if mine in RANK and theirs in RANK and RANK[theirs] > RANK[mine]:
            print(f"src/{path}:{number}: {mine} includes {target}, a layer above it ({theirs})")
            problems += 1
    if not problems:
        print(f"layers: {len(LAYERS)} folders, {len(includes)} includes, none upward")
    return problems


def report(files, includes):
    """The figures the project tracks, for the review of the layering."""
    upward = sum(1 for p, _, t in includes
                 if RANK.get(folder_of(t), -1) > RANK.get(folder_of(p), len(LAYERS)))
    print(f"files: {len(files)}, includes within src/: {len(includes)}, upward: {upward}")

    # (a) The folder graph: a cycle here means no layer order can hold.
    folders = build_graph((folder_of(p), folder_of(t)) for p, _, t in includes)
    knots = [c for c in strongly_connected(folders) if len(c) > 1]
    if not knots:
        print("folder cycle: none")
    for knot in knots:
        cycle = shortest_cycle(folders, knot[0], set(knot))
        print(f"folder cycle: {' -> '.join(cycle)}"
              + (f" (knot of {len(knot)} folders: {', '.join(knot)})" if len(knot) > len(cycle) - 1 else ""))

    # (b) Units (header + source) that reach each other through includes:
    # sources count too, since a .cpp including a header is a dependency the
    # headers alone do not show.
    units = build_graph((unit_of(p), unit_of(t)) for p, _, t in includes)
    for path in files:
        units[unit_of(path)]
    circles = sorted((c for c in strongly_connected(units) if len(c) > 1), key=len, reverse=True)
    if circles:
        print(f"largest circle: {len(circles[0])} units: {', '.join(circles[0])}")
        print(f"circles larger than 1: {', '.join(str(len(c)) for c in circles)}")
    else:
        print("largest circle: 1 unit (no units include each other)")

    # (c) The files left directly in src/gui, meant to be only the top.
    top = [p for p in files if folder_of(p) == "gui"]
    print(f"files directly in src/gui: {len(top)}" + (f" ({', '.join(top)})" if top else ""))

    # (d) Units per folder, in layer order; the largest is what the project
    # watches ("no folder holds more than about a dozen pairs").
    per_folder = defaultdict(set)
    for path in files:
        per_folder[folder_of(path)].add(unit_of(path))
    order = [f for f in LAYERS if f in per_folder] + sorted(set(per_folder) - set(RANK))
    print("units per folder: " + ", ".join(f"{f} {len(per_folder[f])}" for f in order))
    if order:
        most = max(len(per_folder[f]) for f in order)
        largest = [f for f in order if len(per_folder[f]) == most]
        print(f"largest folder: {most} units ({', '.join(largest)})")


def main():
    parser = argparse.ArgumentParser(description="Check that no folder of src/ includes a folder above it.")
    parser.add_argument("--report", action="store_true",
                        help="print the layering figures instead of failing on violations")
    parser.add_argument("root", nargs="?",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the repository root (default: this script's folder's parent)")
    args = parser.parse_args()
    src = os.path.join(args.root, "src")
    if not os.path.isdir(src):
        print(f"check-layers: no src/ folder in {args.root}", file=sys.stderr)
        return 2
    files, includes = read_tree(src)
    if args.report:
        report(files, includes)
        return 0
    return 1 if check(files, includes) else 0


if __name__ == "__main__":
    sys.exit(main())
