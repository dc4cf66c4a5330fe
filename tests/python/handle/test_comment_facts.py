"""comment_facts: every comment with its stripped text, its line and its column in characters."""

import unittest

import tovra._native as native
from tovra.analysis.models import CommentFact


def comments(source):
    program = native.parse_program(source, 3, 13)
    return [(fact.line, fact.column, fact.text) for fact in native.comment_facts(program, None)]


class CommentFactsTest(unittest.TestCase):
    def test_comments(self):
        cases = [
            ("", []),
            ("x = 1\n", []),
            ("\n\nx = \"é\"  # note  \n", [(3, 9, "# note")]),
            ("#", [(1, 0, "#")]),
            ("#\u3000x\u3000\n", [(1, 0, "#\u3000x")]),
            ("#\x1c\t x \x1f\x85\n", [(1, 0, "#\x1c\t x")]),
            ("f(1,  # one\n  2)\nx = 1 + \\\n  2  # two\n# last",
             [(1, 6, "# one"), (4, 5, "# two"), (5, 0, "# last")]),
            ("s = '#not'  # yes\nt = '''\n# not\n'''\n", [(1, 12, "# yes")]),
            ("x = 1\r# a\ry = 2 # b\r", [(1, 6, "# a"), (1, 16, "# b")]),
            ("def f():\n    # inside\n    pass\n", [(2, 4, "# inside")]),
            ("f'{x  # field\n}'\n", [(1, 6, "# field")]),
            ("x = '日本'  # 日本\n", [(1, 10, "# 日本")]),
            ("\ufeff# after a byte-order mark\n", [(1, 1, "# after a byte-order mark")]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(comments(source), expected)

    def test_objects(self):
        program = native.parse_program("é = 1  # é\n", 3, 13)
        self.assertEqual(native.comment_facts(program, "m.py"),
                         (CommentFact("m.py", 1, 7, "# é"),))
        self.assertEqual(native.comment_facts(native.parse_program("", 3, 13), "m.py"), ())


if __name__ == "__main__":
    unittest.main()
