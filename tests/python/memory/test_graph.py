"""memory_graph: the request tuple, its conversion and mapping, and the shape of the result."""

import collections.abc
import os
import tempfile
import unittest

import tovra._native as native
from index_files import create_index

DOCUMENTS = [
    {"identity": "note:a", "title": "Alpha"},
    {"identity": "note:b"},
    {"identity": "note:c", "title": "Gamma"},
    {"identity": "note:old", "title": "Ancient", "archived": True},
]
LINKS = [
    ("note:a", 1, "[[b]]", "note:b", None),
    ("note:a", 2, "[[nowhere]]", None, None),
    ("note:a", 3, "[[c]]", "note:c", "related"),
    ("note:b", 1, "[[a]]", "note:a", "depends-on"),
]


def request(selector="note:a", direction="outbound", relationships=(), depth=1, nodes=200,
            edges=500, archived=False):
    return (selector, direction, relationships, depth, nodes, edges, archived)


class FakeNumpyBool:
    """Stands in for NumPy's boolean scalar: recognised by its type's module and name."""

    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__module__ = "numpy"
FakeNumpyBool.__name__ = "bool_"


class Names(collections.abc.Sequence):
    """A sequence that only the abstract base class knows to be one."""

    def __init__(self, *names):
        self.names = names

    def __getitem__(self, index):
        return self.names[index]

    def __len__(self):
        raise RuntimeError("the length is only a hint")


class GraphTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.index = create_index(os.path.join(self.folder.name, "index.db"), DOCUMENTS, LINKS)

    def graph(self, graph_request):
        return native.memory_graph(self.index, graph_request)

    def test_the_result_is_a_tuple_of_tuples(self):
        match_kind, roots, nodes, edges, node_limit, edge_limit = self.graph(request())
        self.assertEqual((match_kind, roots, node_limit, edge_limit), ("exact", ("note:a",), False, False))
        self.assertEqual(nodes, (
            ("note:a", "note", "active", ".ai/note:a.md", "note:a", "note:a", "Alpha", 0, True),
            ("note:b", "note", "active", ".ai/note:b.md", "note:b", "note:b", None, 1, False),
            ("note:c", "note", "active", ".ai/note:c.md", "note:c", "note:c", "Gamma", 1, False),
        ))
        self.assertEqual(edges, (
            ("note:a", 1, "link", "[[b]]", "resolved", "note:b", False),
            ("note:a", 2, "link", "[[nowhere]]", "unresolved", None, False),
            ("note:a", 3, "related", "[[c]]", "resolved", "note:c", False),
        ))

    def test_directions_relationships_and_flags(self):
        cases = [
            (request(direction="both"), ["note:a#1!", "note:a#2", "note:a#3", "note:b#1!"]),
            (request(direction="inbound"), ["note:b#1"]),
            (request(relationships=["related", "related"]), ["note:a#3"]),
            (request(relationships=("link",)), ["note:a#1", "note:a#2"]),
            (request(relationships=Names("depends-on"), direction="both"), ["note:b#1"]),
            (request(edges=1), ["note:a#1"]),
        ]
        for graph_request, expected in cases:
            with self.subTest(request=graph_request):
                edges = self.graph(graph_request)[3]
                self.assertEqual([f"{e[0]}#{e[1]}{'!' if e[6] else ''}" for e in edges], expected)
        self.assertEqual(self.graph(request(edges=1))[4:], (False, True))
        self.assertEqual(self.graph(request(nodes=1))[4:], (True, False))

    def test_archived_documents_on_request(self):
        with self.assertRaises(RuntimeError) as raised:
            self.graph(request("Ancient"))
        self.assertEqual(raised.exception.args, (
            'memory graph query failed: no memory documents match "Ancient"; matching documents '
            "are archived, use --include-archived",))
        for flag in (True, FakeNumpyBool(True)):
            self.assertEqual(self.graph(request("Ancient", archived=flag))[1], ("note:old",))
        with self.assertRaises(RuntimeError):
            self.graph(request("Ancient", archived=FakeNumpyBool(False)))

    def test_requests_that_do_not_convert(self):
        cases = [
            (["note:a", "outbound", [], 1, 1, 1, False], TypeError,
             "'list' object is not an instance of 'tuple'"),
            (request()[:6], ValueError, "expected tuple of length 7, but got tuple of length 6"),
            (request() + (1,), ValueError, "expected tuple of length 7, but got tuple of length 8"),
            (request(selector=1), TypeError, None),
            (request(relationships="link"), TypeError, None),
            (request(relationships=[b"link"]), TypeError, None),
            (request(relationships=1), TypeError, None),
            (request(depth=-1), OverflowError, None),
            (request(depth=1.5), TypeError, None),
            (request(archived=1), TypeError, None),
        ]
        for graph_request, error, message in cases:
            with self.subTest(request=graph_request):
                with self.assertRaises(error) as raised:
                    self.graph(graph_request)
                if message:
                    self.assertEqual(str(raised.exception), message)
                self.assertEqual(raised.exception.__notes__, ["while processing 'request'"])
        with self.assertRaises(TypeError) as raised:
            native.memory_graph(b"index.db", request())
        self.assertEqual(raised.exception.__notes__, ["while processing 'database_path'"])

    def test_names_are_mapped_after_the_whole_tuple_converted(self):
        cases = [
            (request(direction="Outbound"), "unsupported direction: Outbound"),
            (request(direction="up", relationships=["nope"]), "unsupported direction: up"),
            (request(relationships=["link", "Related", "nope"]), "unsupported relationship: Related"),
            (request(depth=0), "depth 0 is invalid; expected 1..=5"),
            (request(depth=6), "depth 6 is invalid; expected 1..=5"),
            (request(selector="  "), "document or pattern must not be empty"),
        ]
        for graph_request, detail in cases:
            with self.subTest(request=graph_request):
                with self.assertRaises(RuntimeError) as raised:
                    self.graph(graph_request)
                self.assertEqual(raised.exception.args, ("memory graph query failed: " + detail,))
        missing = os.path.join(self.folder.name, "missing.db")
        with self.assertRaises(RuntimeError) as raised:
            native.memory_graph(missing, request())
        self.assertEqual(raised.exception.args,
                         (f"memory index database does not exist: {missing}",))


if __name__ == "__main__":
    unittest.main()
