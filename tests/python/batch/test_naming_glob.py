"""The naming-contract glob against Python's fnmatch.fnmatchcase, through the batch functions.

Thousands of generated patterns (brackets, negation, ranges, stars, question marks, backslashes
and non-ASCII letters) each become one request over a module that defines one function per
generated name, with the single contract (pattern, "returns-bool"). Every function returns int,
so TFN002 reports exactly the functions whose names the pattern matches.
"""

import fnmatch
import random
import unittest

import tovra._native as native
from batch_requests import REST

NAME_LETTERS = "ab_zéΩж中ß"
NAME_CONTINUE = NAME_LETTERS + "19"
PATTERN_CHARACTERS = NAME_CONTINUE + "*?[]!-\\A"


def generated_names(generator, count):
    names = set()
    while len(names) < count:
        length = generator.randint(1, 5)
        names.add(generator.choice(NAME_LETTERS)
                  + "".join(generator.choice(NAME_CONTINUE) for _ in range(length - 1)))
    return sorted(names)


def generated_pattern(generator):
    pieces = []
    for _ in range(generator.randint(0, 6)):
        roll = generator.random()
        if roll < 0.25:
            # A bracket expression, often with a negation, ranges and stray brackets inside.
            inner = "".join(generator.choice(PATTERN_CHARACTERS)
                            for _ in range(generator.randint(0, 4)))
            pieces.append("[" + ("!" if generator.random() < 0.3 else "") + inner
                          + ("]" if generator.random() < 0.85 else ""))
        else:
            pieces.append(generator.choice(PATTERN_CHARACTERS))
    return "".join(pieces)


def contract_request(source, pattern):
    return (source, ["TFN002"], "root", None, False, {}, "m.py", [(pattern, "returns-bool")],
            ["m.py"], False, "pkg", REST)


class NamingGlobTest(unittest.TestCase):
    def test_matches_as_fnmatchcase(self):
        generator = random.Random(20261216)
        names = generated_names(generator, 80)
        patterns = set()
        while len(patterns) < 4000:
            patterns.add(generated_pattern(generator))
        patterns = sorted(patterns)
        source = "".join(f"def {name}() -> int: ...\n" for name in names)
        batch, _, unparsed = native.plan_native_execution_batch(
            [contract_request(source, p) for p in patterns], [], [], 3, 13)
        self.assertEqual(unparsed, [])
        results = native.evaluate_native_execution_batch(batch, [{} for _ in patterns])
        differences = []
        matched = 0
        for pattern, findings in zip(patterns, results):
            ours = [names[line - 1] for _, _, line, _, _, _ in findings]
            expected = [name for name in names if fnmatch.fnmatchcase(name, pattern)]
            matched += len(expected)
            if ours != expected:
                differences.append((pattern, sorted(set(ours) ^ set(expected))[:4]))
        self.assertGreater(len(patterns), 3000)
        self.assertGreater(matched, 1000)
        self.assertEqual(differences[:10], [])


if __name__ == "__main__":
    unittest.main()
