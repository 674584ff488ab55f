#!/usr/bin/env python3
"""Fails when the key table of README.md and the keys of resources/keys.h
differ: every key the accelerator table gives a command is in the README's
table once, and the table names no key the program does not have."""
import collections
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
keys_h = open(os.path.join(root, "resources", "keys.h"), encoding="utf-8").read()
readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()

modifier_texts = dict(re.findall(r'#define KM_TEXT_(\w+) "([^"]*)"', keys_h))
key_texts = dict(re.findall(r'#define (KEY_\w+) 0x[0-9A-Fa-f]+, "([^"]*)"', keys_h))
program = collections.Counter()
for command, modifier, key in re.findall(r"#define KEYS_(CMD_\w+) (KM_\w+), (KEY_\w+)", keys_h):
    if modifier not in modifier_texts or key not in key_texts:
        sys.exit(f"keys.h: {command} uses {modifier}, {key}, which have no text")
    program[modifier_texts[modifier] + key_texts[key]] += 1
if not program:
    sys.exit("keys.h: no key lines found")

section = re.search(r"^## Keys\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
if not section:
    sys.exit("README.md: no '## Keys' section")
table = collections.Counter()
for line in section.group(1).splitlines():
    cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else []
    if len(cells) < 2 or cells[0] in ("Key", "") or set(cells[0]) <= set("-:"):
        continue
    table[cells[0].strip("`")] += 1

problems = []
for key in sorted(set(program) | set(table)):
    if table[key] != program[key]:
        problems.append(f"  {key}: {program[key]} in keys.h, {table[key]} in the README's table")
if problems:
    sys.exit("README.md's key table does not match resources/keys.h:\n" + "\n".join(problems))
print(f"{sum(program.values())} keys match")
