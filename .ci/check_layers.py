#!/usr/bin/python3
"""Fails when a source file includes a header from a folder above its own.

The folders form layers, lowest first; a file may include headers of its own folder and of
folders in lower layers. Folders that share a layer stand side by side and do not include one
another, unless SIDEWAYS allows it. main.cpp is the top. tests/ is not checked: a test may
reach any layer. Every other folder holding .h or .cpp files must have a layer here, so that
a new folder cannot slip past the check.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository holding this script)
Prints each offending include as "file:line: #include ...: why" and exits 1; exits 0 when
every include runs down the layers.
"""

import os
import re
import sys

LAYERS = [
    ["support"],
    ["board"],
    ["rules"],
    ["eval", "book", "match"],
    ["search"],
    ["protocol", "selfplay", "tune"],
    ["tools", "gui"],
    ["main"],
]

# Includes allowed between folders of one layer: zemtool's gui command serves the GUI.
SIDEWAYS = {("tools", "gui")}

# Not source folders of the program.
SKIPPED = {"tests", "cmake", "data"}

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

LAYER_OF = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}


def source_files(root):
    """Yields (path relative to root, its folder) for every checked source file."""
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.isfile(path):
            if name.endswith(SOURCE_SUFFIXES):
                yield name, "main"
            continue
        if name.startswith(".") or name.startswith("build") or name in SKIPPED:
            continue
        for folder, subfolders, files in os.walk(path):
            subfolders.sort()
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, file), root), name


def offence(folder, included):
    """Why `folder` may not include a header of `included`, or None when it may."""
    if included == folder:
        return None
    if included not in LAYER_OF:
        return f"{included}/ has no place in the layer order"
    if LAYER_OF[included] > LAYER_OF[folder]:
        return f"{included}/ is a layer above {folder}/"
    if LAYER_OF[included] == LAYER_OF[folder] and (folder, included) not in SIDEWAYS:
        return f"{folder}/ and {included}/ share a layer and do not include each other"
    return None


def check(root):
    """The offending lines, one string each."""
    folders = {name for name in os.listdir(root) if os.path.isdir(os.path.join(root, name))}
    problems = []
    unplaced = set()
    for path, folder in source_files(root):
        if folder not in LAYER_OF:
            unplaced.add(folder)
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue
                included = match.group(1).split("/", 1)[0]
                # Quoted includes of other libraries ("nlohmann/json.hpp") are not ours.
                if included not in LAYER_OF and included not in folders:
                    continue
                why = offence(folder, included)
                if why:
                    problems.append(f"{path}:{number}: {line.strip()}: {why}")
    for folder in sorted(unplaced):
        problems.append(f"{folder}/: source files in a folder with no place in the layer order")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        order = " < ".join(", ".join(folders) for folders in LAYERS)
        print(f"{len(problems)} include(s) against the layer order {order}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
