"""A list whose `__len__` lies is taken by its items: a length of 0 drops nothing and a length of
2**31 reserves nothing, in every function that takes a list."""

import os
import tempfile
import unittest

import tovra._native as native

TARGET = ("src/a/m.py", "root", "src", ["a", "m.py"], True)
RULE = ("TFA001", "annotations", "file")


class LyingList(list):
    """A list of the items whose length says something else."""

    def __init__(self, items, length):
        super().__init__(items)
        self.length = length

    def __len__(self):
        return self.length


def as_is(items):
    return list(items)


class LyingLengthTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.files = []
        for name in ("a.py", "b.py", "c.py"):
            path = os.path.join(self.folder, "pkg", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(f"{name[0]} = 1\n")
            self.files.append(path)
        self.repo = os.path.join(self.folder, "repo")
        os.makedirs(self.repo)
        self.index = os.path.join(self.folder, "index.db")
        native.memory_rebuild(self.repo, self.index)

    def calls(self):
        """(name, call taking the list maker, what of the result to compare)."""
        sources = ["x = 1\n", "y = 2\n", "def f(): pass\n"]
        reads = [("a", "k"), ("b", "k")]
        return [
            ("parse_programs", lambda make: native.parse_programs(make(sources), 3, 12), len),
            ("hash_source_files", lambda make: native.hash_source_files(make(self.files)), None),
            ("walk_python_files",
             lambda make: native.walk_python_files(make([self.folder, self.files[0]])), None),
            ("select_native_execution_files",
             lambda make: native.select_native_execution_files(
                 make(["a.py", "b/c.py", "d.txt"]), make(["**/*.py", "*.py"]), make([])), None),
            ("plan_native_execution_owners",
             lambda make: native.plan_native_execution_owners(make([TARGET, TARGET]),
                                                              make([RULE])), None),
            ("partition_native_execution_targets",
             lambda make: native.partition_native_execution_targets(
                 make(["a.py", "b.py", "c.py"]), make(["b.py", "c.py"])), None),
            ("cache_read_batch",
             lambda make: native.cache_read_batch(self.repo, make(reads), 1 << 20), None),
            ("memory_archive",
             lambda make: native.memory_archive(self.repo, self.index, make([]), 30, False), None),
            ("memory_graph relationships",
             lambda make: self.graph_error(make(["related", "bogus"])), None),
        ]

    def graph_error(self, relationships):
        try:
            native.memory_graph(self.index, ("x", "both", relationships, 1, 1, 1, False))
        except RuntimeError as error:
            return str(error)
        return None

    def test_the_items_decide(self):
        for name, call, view in self.calls():
            view = view or (lambda value: value)
            expected = view(call(as_is))
            for length in (0, 1, 2 ** 31, 2 ** 63 - 1):
                with self.subTest(function=name, length=length):
                    self.assertEqual(view(call(lambda items: LyingList(items, length))), expected)


if __name__ == "__main__":
    unittest.main()
