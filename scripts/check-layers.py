#!/usr/bin/env python3
"""Fails when one folder of the program includes a folder that includes it
back, directly or through others. Folders are the top-level ones, with each
platform layer (platform/audio, platform/speech, ...) a folder of its own;
tests/ and bench/ may include anything and are not looked at."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
skip = {"tests", "bench", "build", "scripts", "cmake", "docs", ".git"}


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]


edges = {}
for top in sorted(os.listdir(root)):
    if top in skip or not os.path.isdir(os.path.join(root, top)):
        continue
    for dirpath, _, names in os.walk(os.path.join(root, top)):
        for name in names:
            if not name.endswith((".cpp", ".h", ".rc")):
                continue
            path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for include in re.findall(r'^\s*#\s*include\s+"([^"]+/[^"]+)"', f.read(), re.M):
                    a, b = folder_of(path), folder_of(include)
                    if a != b:
                        edges.setdefault(a, {}).setdefault(b, path)


def path_back(start, goal, seen):
    for nxt in edges.get(start, {}):
        if nxt == goal:
            return [nxt]
        if nxt not in seen:
            seen.add(nxt)
            rest = path_back(nxt, goal, seen)
            if rest:
                return [nxt] + rest
    return None

failed = False
for a in sorted(edges):
    loop = path_back(a, a, set())
    if loop:
        chain = [a] + loop
        steps = ", ".join(f"{x} -> {y} ({edges[x][y]})" for x, y in zip(chain, chain[1:]))
        print(f"include cycle: {steps}")
        failed = True
sys.exit(1 if failed else 0)
