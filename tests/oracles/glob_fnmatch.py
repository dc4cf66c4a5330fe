"""The glob matcher against Python's fnmatch.fnmatchcase, where the two are meant to agree.

They agree on single path components without braces or "**": "*", "?", classes (ranges, "!"
complements, "]" first, "-" first or last) and literal characters, backslashes included. They
differ by design on "/" (never matched by our wildcards and classes), on braces and "**" (ours
only), and on malformed classes (fnmatch reads them as literal text, ours refuses them).

Checks the rows of the shared case table marked "same", then a large random sample of patterns
and names built from the characters that matter, skipping the patterns ours refuses.
"""

import fnmatch
import json
import os
import random
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(TOP, "tests", "cpp", "platform", "glob", "glob_cases.tsv")

PATTERN_PIECES = ["a", "b", "c", "é", ".", "-", "!", "^", "]", "[", "*", "?", "\\", ",", "&", "~",
                  "[a-c]", "[!ab]", "[]a]", "[-b]", "[é-ë]", "[^b]", "[*]"]
NAME_PIECES = ["a", "b", "c", "d", "é", "ê", ".", "-", "!", "^", "]", "[", "*", "?", "\\", ",",
               "&", "~"]


def table_cases():
    with open(TABLE, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            pattern, path, expected, fnmatch_column = line.split("\t")
            if fnmatch_column == "same":
                yield number, pattern, path, expected == "1"


def name_like(pieces, generator):
    """A name shaped after the pattern pieces, so that many of the cases match."""
    name = []
    for piece in pieces:
        if piece == "*":
            name.extend(generator.choice(NAME_PIECES) for _ in range(generator.randint(0, 2)))
        elif piece == "?" or piece.startswith("["):
            name.append(generator.choice(NAME_PIECES))
        else:
            name.append(piece)
    return "".join(name)


def random_cases(count, seed=20241216):
    generator = random.Random(seed)
    cases = []
    while len(cases) < count:
        pieces = [generator.choice(PATTERN_PIECES) for _ in range(generator.randint(0, 6))]
        pattern = "".join(pieces)
        if "**" in pattern:
            continue
        if generator.random() < 0.5:
            name = name_like(pieces, generator)
        else:
            name = "".join(generator.choice(NAME_PIECES) for _ in range(generator.randint(0, 6)))
        cases.append((pattern, name))
    return cases


def probe(binary, pairs):
    questions = "".join(json.dumps([pattern, path]) + "\n" for pattern, path in pairs)
    answers = subprocess.run([binary, "glob"], input=questions, capture_output=True, text=True,
                             check=True, encoding="utf-8").stdout.split()
    assert len(answers) == len(pairs), (len(answers), len(pairs))
    return answers


def main():
    binary = sys.argv[1]
    failures = []

    table = list(table_cases())
    for number, pattern, path, expected in table:
        if fnmatch.fnmatchcase(path, pattern) != expected:
            failures.append(f"table line {number}: fnmatchcase({path!r}, {pattern!r}) != {expected}")

    cases = random_cases(30000)
    compared = matched = 0
    for (pattern, name), answer in zip(cases, probe(binary, cases)):
        if answer == "E":
            continue
        compared += 1
        theirs = fnmatch.fnmatchcase(name, pattern)
        matched += theirs
        if theirs != (answer == "1"):
            failures.append(f"pattern {pattern!r} name {name!r}: ours {answer}, fnmatch {theirs}")

    print(f"glob vs fnmatch: {len(table)} table rows, {compared} random cases compared "
          f"({matched} matching, {len(cases) - compared} refused by ours), {len(failures)} differences")
    for failure in failures[:40]:
        print("  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
