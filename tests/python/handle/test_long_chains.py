"""Long chains of valid Python and deep nesting, with CPython's own acceptance as the expectation.

Every shape of the table is generated at lengths around the limits of CPython 3.12 and 3.13 and
judged by each interpreter's `ast.parse` (run in a process of its own). A chain that an
interpreter accepts must parse for that interpreter's version, list the nodes `ast.walk` gives,
and give its comments, on the calling thread and through `parse_programs` on the worker pool;
chains longer than any CPython takes parse too. Where CPython has a limit of its own (brackets,
indentation, nested f-strings), our verdict equals CPython's on both sides of it. Nesting past our
bound is refused where the bound is passed, never at the start of the source.
"""

import json
import os
import subprocess
import sys
import unittest

import tovra._native as native


def terms(first, link, last=""):
    return lambda n: first + link * n + last


def elif_chain(n):
    return "if a: pass  # 0\n" + "elif a: pass  # n\n" * n


def indented(n):
    return "".join(" " * i + "if x:\n" for i in range(n)) + " " * n + "pass\n"


def fstrings(n):
    quotes = ["'", '"']
    opening = "".join("f" + quotes[i % 2] + "{" for i in range(n))
    return "x = " + opening + "1" + "".join("}" + quotes[i % 2] for i in reversed(range(n)))


# name -> (source for a length, the lengths tried). Lengths cover CPython 3.12's limits (about
# 3,000 links, 1,500 for method calls), 3.13's (about 6,000 to 10,000) and beyond.
CHAINS = {
    "sum": (terms("x = 1", " + 1", "  # sum"), (2990, 9990, 10000, 30000)),
    "difference": (terms("x = 1", " - 1"), (2990, 9990, 30000)),
    "product": (terms("x = 1", " * 1"), (2990, 9990)),
    "shift": (terms("x = 1", " << 1"), (2990, 9990)),
    "union": (terms("x: int", " | int"), (2990, 9990, 30000)),
    "power": (terms("x = 2", " ** 2"), (2980, 9990)),
    "power of negatives": (terms("x = 2", " ** -2"), (1490, 1980, 9990)),
    "boolean and": (terms("x = a", " and a"), (10000,)),
    "boolean or": (terms("x = a", " or a"), (10000,)),
    "comparison": (terms("x = a", " < a"), (10000,)),
    "attribute": (terms("x = a", ".b"), (2990, 9990, 30000)),
    "call": (terms("x = f", "()"), (2990, 9990)),
    "subscript": (terms("x = a", "[0]"), (2990, 9990)),
    "method call": (terms("x = q", ".filter(a=1)", "  # q"), (1490, 4990, 5000, 20000)),
    "elif": (elif_chain, (2990, 5960, 6000, 20000)),
    "elif with else": (lambda n: elif_chain(n) + "else: pass\n", (2990, 5960)),
    "minus": (lambda n: "x = " + "-" * n + "1", (2990, 5960, 30000)),
    "invert": (lambda n: "x = " + "~" * n + "1", (2990, 5960)),
    "plus": (lambda n: "x = " + "+" * n + "1", (2990, 5960)),
    "not": (lambda n: "x = " + "not " * n + "a", (2990, 5960, 30000)),
    "conditional": (lambda n: "x = " + "a if b else " * n + "c", (2990, 5960, 30000)),
    "lambda": (lambda n: "x = " + "lambda: " * n + "0", (2980, 30000)),
    "lambda with a parameter": (lambda n: "x = " + "lambda x: " * n + "0", (2980,)),
    "lambda and conditional": (lambda n: "x = " + "lambda: a if b else " * n + "0", (1490, 1980)),
    "attribute target": (terms("a", ".b", " = 1"), (2990, 9990)),
    "subscript target": (terms("a", "[0]", " = 1"), (2990, 9990)),
    "delete target": (terms("del a", ".b"), (2990, 9990)),
    "dotted import": (terms("import a", ".a"), (10000,)),
    "value pattern": (lambda n: "match x:\n case a" + ".b" * n + ": pass\n", (2990, 9990)),
    "implicit concatenation": (terms("x = ", "'s' "), (10000,)),
}

# name -> (source for a depth, depths tried): CPython's own limits, which we keep.
LIMITS = {
    "parentheses": (lambda n: "x = " + "(" * n + "1" + ")" * n, (199, 200, 201)),
    "lists": (lambda n: "x = " + "[" * n + "]" * n, (199, 200, 201)),
    "indentation": (indented, (99, 100)),
    "f-strings": (fstrings, (149, 150)),
}

# Nesting without brackets: lambdas in the default values of lambda parameters. CPython takes
# about 750; we take more and refuse far deeper nesting at the place of the excess.
LAMBDA_DEFAULTS = (lambda n: "x = " + "lambda a=" * n + "0" + ": 0" * n, (700, 745))

PROBE = r"""
import ast, io, json, sys, tokenize, warnings
warnings.simplefilter("ignore")
SKIPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
answers = []
for source in json.load(sys.stdin):
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        answers.append(None)
        continue
    nodes = sum(1 for node in ast.walk(tree) if not isinstance(node, SKIPPED))
    comments = sum(1 for token in tokenize.generate_tokens(io.StringIO(source).readline)
                   if token.type == tokenize.COMMENT)
    answers.append([nodes, comments])
json.dump([sys.version_info.minor, answers], sys.stdout)
"""


def interpreters():
    """The interpreters of the build's list (lines "minor path"), else this one."""
    listing = os.path.join(os.environ.get("TOVRA_BUILD_DIR", ""), "pythons.txt")
    found = []
    if os.path.isfile(listing):
        with open(listing, encoding="utf-8") as lines:
            found = [line.split(" ", 1)[1].strip() for line in lines if " " in line]
    return [path for path in found if os.access(path, os.X_OK)] or [sys.executable]


def cpython_answers(sources):
    """Minor version -> for each source, None when refused, else [node count, comment count]."""
    payload = json.dumps(sources)
    answers = {}
    for interpreter in interpreters():
        result = subprocess.run([interpreter, "-c", PROBE], input=payload, capture_output=True,
                                text=True, check=True)
        minor, verdicts = json.loads(result.stdout)
        answers[minor] = verdicts
    return answers


def cases(table):
    return [(name, n, make(n)) for name, (make, lengths) in table.items() for n in lengths]


class LongChains(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chains = cases(CHAINS)
        cls.limits = cases(LIMITS)
        cls.defaults = cases({"lambda defaults": LAMBDA_DEFAULTS})
        every = cls.chains + cls.limits + cls.defaults
        cls.answers = cpython_answers([source for _, _, source in every])
        cls.verdict = {}
        for minor, verdicts in cls.answers.items():
            for (name, n, _), verdict in zip(every, verdicts):
                cls.verdict[minor, name, n] = verdict

    def test_the_table_reaches_the_limits_of_cpython(self):
        # The lengths near 3.13's limits are accepted by 3.13, so the table tests what it claims.
        if 13 not in self.answers:
            self.skipTest("no CPython 3.13 on this machine")
        for name, n in [("sum", 9990), ("elif", 5960), ("method call", 4990), ("minus", 5960),
                        ("conditional", 5960), ("union", 9990), ("lambda", 2980)]:
            self.assertIsNotNone(self.verdict[13, name, n], (name, n))
        self.assertIsNone(self.verdict[13, "sum", 30000])

    def test_chains_that_cpython_accepts_parse_and_walk(self):
        for name, n, source in self.chains + self.defaults:
            for minor in self.answers:
                expected = self.verdict[minor, name, n]
                with self.subTest(shape=name, length=n, minor=minor):
                    if expected is None:
                        continue
                    self.assertIsNone(native.check_syntax(source, 3, minor))
                    nodes, comments = expected
                    self.assertEqual(len(native.list_syntax_nodes(source, 3, minor)), nodes)
                    program = native.parse_program(source, 3, minor)
                    self.assertEqual(len(native.comment_facts(program, None)), comments)

    def test_chains_longer_than_cpython_takes_parse_too(self):
        for name, n, source in self.chains:
            with self.subTest(shape=name, length=n):
                self.assertIsNone(native.check_syntax(source, 3, 13))

    def test_on_the_worker_pool(self):
        sources = [source for _, _, source in self.chains]
        programs = native.parse_programs(sources, 3, 13)
        self.assertNotIn(None, programs)
        for (name, n, source), program in zip(self.chains, programs):
            with self.subTest(shape=name, length=n):
                self.assertEqual(len(native.comment_facts(program, None)), source.count("#"))

    def test_cpython_limits_are_kept(self):
        for name, n, source in self.limits:
            for minor in self.answers:
                with self.subTest(shape=name, depth=n, minor=minor):
                    accepted = self.verdict[minor, name, n] is not None
                    self.assertEqual(native.check_syntax(source, 3, minor) is None, accepted)

    def test_nesting_past_our_bound_is_refused_where_it_is_passed(self):
        deep = "x = 1\ny = " + "lambda a=" * 100_000 + "0"
        failure = native.check_syntax(deep, 3, 13)
        self.assertIsNotNone(failure)
        line, column, _ = failure
        self.assertEqual(line, 2)
        self.assertGreater(column, 0)
        self.assertEqual(native.parse_programs([deep], 3, 13), [None])
        with self.assertRaises(ValueError):
            native.list_syntax_nodes(deep, 3, 13)


if __name__ == "__main__":
    unittest.main()
