#!/usr/bin/env python3
"""Which folder of src/ includes which, and any circle among them.

  python3 tools/include_graph.py [--check]

Each line is a folder and the folders whose headers its files include, from
the bottom layer up. With --check, exits 1 if the folders include each other
in a circle (and names it).
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    rel = os.path.relpath(os.path.dirname(path), ROOT)
    return "src" if rel == "." else "src/" + rel.replace(os.sep, "/")


def main():
    headers = {}  # header name -> folder
    sources = []
    for d, _, files in os.walk(ROOT):
        for f in files:
            if f.endswith((".h", ".cpp")):
                p = os.path.join(d, f)
                sources.append(p)
                if f.endswith(".h"):
                    headers.setdefault(f, folder_of(p))
    edges = {}
    for p in sources:
        me = folder_of(p)
        edges.setdefault(me, set())
        with open(p, encoding="utf-8") as text:
            for name in INCLUDE.findall(text.read()):
                there = headers.get(os.path.basename(name))
                if there and there != me:
                    edges[me].add(there)
    # Folders in an order where each comes after all it includes, if there is one.
    order, done, circle = [], set(), []

    def visit(node, path):
        if node in done:
            return
        if node in path:
            circle[:] = path[path.index(node):] + [node]
            return
        for nxt in sorted(edges.get(node, ())):
            visit(nxt, path + [node])
            if circle:
                return
        done.add(node)
        order.append(node)

    for node in sorted(edges):
        visit(node, [])
        if circle:
            break
    for node in order:
        print(f"{node:28} -> {' '.join(sorted(edges[node])) or '(nothing)'}")
    if circle:
        print("circle: " + " -> ".join(circle))
        return 1 if "--check" in sys.argv else 0
    print("no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
