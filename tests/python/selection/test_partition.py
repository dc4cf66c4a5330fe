"""partition_native_execution_targets: the ordered paths that are part of the current work."""

import unittest

import tovra._native as native


class PartitionTest(unittest.TestCase):
    def test_partitions(self):
        cases = [
            (["a.py", "b.py", "c.py"], ["c.py", "a.py"], [0, 2]),
            # Every copy of a repeated ordered path; repeated work paths change nothing.
            (["a.py", "b.py", "a.py", "a.py"], ["a.py", "a.py"], [0, 2, 3]),
            # Exact text: no case folding, no normalisation of separators or "./".
            (["A.py", "./a.py", "pkg//m.py", "pkg/m.py"], ["a.py", "pkg/m.py"], [3]),
            (["é.py", "e\u0301.py"], ["é.py"], [0]),
            # NUL characters are part of the text.
            (["a\0b", "a"], ["a"], [1]),
            ([], ["a.py"], []),
            (["a.py"], [], []),
            ([""], [""], [0]),
        ]
        for ordered, work, expected in cases:
            with self.subTest(ordered=ordered, work=work):
                self.assertEqual(native.partition_native_execution_targets(ordered, work),
                                 expected)

    def test_keywords_and_large_lists(self):
        ordered = [f"pkg/m{i}.py" for i in range(100000)]
        work = ordered[::3]
        self.assertEqual(
            native.partition_native_execution_targets(work_paths=work, ordered_paths=ordered),
            list(range(0, 100000, 3)))


if __name__ == "__main__":
    unittest.main()
