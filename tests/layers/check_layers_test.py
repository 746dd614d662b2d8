#!/usr/bin/python3
"""The layer check on small trees written for each case: what it lets pass, what it reports."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "check_layers.py")

# A tree whose includes all run down the layers, or stay in their folder or layer as allowed.
CLEAN = {
    "support/int_types.h": "#pragma once\n#include <cstdint>\n",
    "board/position.h": '#pragma once\n#include "support/int_types.h"\n',
    "board/fen.cpp": '#include <string>\n#include "board/position.h"\n#include "nlohmann/json.hpp"\n',
    "eval/evaluate.cpp": '#include "board/position.h"\n',
    "book/book.cpp": '#include "board/position.h"\n#include "support/int_types.h"\n',
    "match/runner.cpp": '#include "board/position.h"\n',
    "search/engine.h": '#include "eval/evaluate.h"\n#include "book/book.h"\n',
    "protocol/loop.cpp": '#include "search/engine.h"\n',
    "selfplay/run.cpp": '#include "search/engine.h"\n#include "match/runner.h"\n',
    "gui/server.cpp": '#include "match/runner.h"\n',
    "tools/gui_command.cpp": '#include "gui/server.h"\n#include "selfplay/run.h"\n#include "protocol/loop.h"\n',
    "main.cpp": '#include "protocol/loop.h"\n',
    # Tests may reach any layer; build trees hold generated files.
    "tests/board/fen_test.cpp": '#include "tools/subcommands.h"\n',
    "build/generated/web_files.cpp": '#include "tools/subcommands.h"\n',
    "cmake/embed.cpp": '#include "main.cpp"\n',
}

# Each case: files added to the clean tree, and the lines the check must print for them.
CASES = [
    (
        "an include from a layer above",
        {"board/fen.cpp": '#include "board/position.h"\n#include "search/engine.h"\n'},
        ['board/fen.cpp:2: #include "search/engine.h": search/ is a layer above board/'],
    ),
    (
        "every offending include of a file, each with its line",
        {"search/engine.h": '#pragma once\n#include "protocol/settings.h"\n\n#include  "tools/x.h"\n'},
        [
            'search/engine.h:2: #include "protocol/settings.h": protocol/ is a layer above search/',
            'search/engine.h:4: #include  "tools/x.h": tools/ is a layer above search/',
        ],
    ),
    (
        "the lowest layer includes nothing of the program",
        {"support/console.cpp": '#include "board/types.h"\n'},
        ['support/console.cpp:1: #include "board/types.h": board/ is a layer above support/'],
    ),
    (
        "eval, book and match stand side by side",
        {"eval/evaluate.cpp": '#include "book/book.h"\n', "match/runner.cpp": '# include "eval/evaluate.h"\n'},
        [
            'eval/evaluate.cpp:1: #include "book/book.h": eval/ and book/ share a layer and do not include each other',
            'match/runner.cpp:1: # include "eval/evaluate.h": match/ and eval/ share a layer and do not include each other',
        ],
    ),
    (
        "the gui serves zemtool, not the other way round",
        {"gui/server.cpp": '#include "tools/subcommands.h"\n'},
        ['gui/server.cpp:1: #include "tools/subcommands.h": gui/ and tools/ share a layer and do not include each other'],
    ),
    (
        "files in a subfolder belong to the folder's layer",
        {"match/fake_engine/fake.cpp": '#include "search/engine.h"\n'},
        ['match/fake_engine/fake.cpp:1: #include "search/engine.h": search/ is a layer above match/'],
    ),
    (
        "a new source folder must be given a place",
        {"nnue/network.cpp": '#include "board/position.h"\n', "search/engine.h": '#include "nnue/network.h"\n'},
        [
            'search/engine.h:1: #include "nnue/network.h": nnue/ has no place in the layer order',
            "nnue/: source files in a folder with no place in the layer order",
        ],
    ),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes_silently(self):
        result = run_check(CLEAN)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_offending_includes_are_printed_and_fail(self):
        for name, changed, expected in CASES:
            with self.subTest(name):
                result = run_check({**CLEAN, **changed})
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines(), expected)
                self.assertIn("support < board < rules < eval, book, match < search", result.stderr)


if __name__ == "__main__":
    unittest.main()
