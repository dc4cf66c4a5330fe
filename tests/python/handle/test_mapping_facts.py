"""mapping_index_facts and mapping_declaration_facts: the mapping index as nested plain values."""

import threading
import time
import unittest

import tovra._native as native


def index(source):
    return native.mapping_index_facts(native.parse_program(source, 3, 13))


def declarations(source):
    return native.mapping_declaration_facts(native.parse_program(source, 3, 13))


def name_row(name):
    return ("name", name, [name], None, None)


class MappingTuplesTest(unittest.TestCase):
    def test_exact_tuples(self):
        int_row = name_row("int")
        none_row = ("other", "None", [], None, None)
        cases = [
            ("", ((), (), (), ())),
            ("from . import x\n",
             (((None, 1, (("x", None),), True),), ((None, 1, (("x", None),), True),), (), ())),
            ("import os.path as p\n",
             (((None, 0, (("os.path", "p"),), False),), ((None, 0, (("os.path", "p"),), False),),
              (), ())),
            ("def f(a: int) -> None: return a\n",
             ((), (), (("f", 1, None, (("a", int_row),), none_row,
                        ((False, [], None, None, None, ()),)),), ())),
            ("def f():\n    x = 'abc'\n    y = mod.func\n",
             ((), (), (("f", 1, None, (), None, (
                 (False, ["x"], "x", None, ("string", "'abc'", [], None, "abc"), ()),
                 (False, ["y"], "y", None,
                  ("attribute", "mod.func", ["mod", "func"], name_row("mod"), None), ()),
             )),), ())),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(index(source), expected)

    def test_class_in_both_modes(self):
        source = "class C(Base):\n    def __init__(self):\n        self.client = Client()\n"
        base = (name_row("Base"),)
        client = (("client", name_row("Client"), False),)
        found = index(source)
        self.assertEqual(found[3], (("C", 1, base, (), client),))
        self.assertEqual(declarations(source)[3], (("C", 1, base, (), ()),))
        self.assertEqual(found[2][0][:3], ("__init__", 2, "C"))

    def test_sequence_types(self):
        found = index("def f():\n    a.b = g()\n")
        statement = found[2][0][5][0]
        self.assertIs(type(statement[1]), list)
        self.assertIs(type(statement[5]), tuple)
        callee = statement[5][0][0]
        self.assertIs(type(callee[2]), list)
        self.assertEqual(callee, name_row("g"))
        self.assertIs(statement[0], False)

    def test_modes_differ_only_where_declarations_are_empty(self):
        source = ("import a\nif TYPE_CHECKING:\n    from b import B\n"
                  "@dec\n\ndef f(x: int) -> str:\n    y = x\n"
                  "class K(a.Base):\n    z: int\n    def m(self): self.q = Q()\n")
        full, short = index(source), declarations(source)
        self.assertEqual(full[:2], short[:2])
        self.assertEqual([row[1] for row in full[2]], [6, 10])
        self.assertEqual(short[2], (("f", 4, None, (), None, ()), ("m", 10, "K", (), None, ())))
        self.assertEqual(short[3], (full[3][0][:3] + ((), ()),))

    def test_lone_surrogates_cross_as_python_keeps_them(self):
        found = index("def f():\n    x = '\\ud800' 'é'\n")
        self.assertEqual(found[2][0][5][0][4][4], "\ud800é")

    def test_calls_are_new_and_equal(self):
        program = native.parse_program("def f():\n    return g(h())\n", 3, 13)
        first, second = native.mapping_index_facts(program), native.mapping_index_facts(program)
        self.assertEqual(first, second)
        self.assertIsNot(first, second)
        self.assertEqual(native.mapping_index_facts(handle=program), first)

    def test_arguments(self):
        for call in (lambda: native.mapping_index_facts("x"),
                     lambda: native.mapping_declaration_facts(None),
                     lambda: native.mapping_index_facts(),
                     lambda: native.mapping_index_facts(native.parse_program("", 3, 13), None)):
            with self.assertRaises(TypeError):
                call()

    def test_long_chains_are_walked_or_refused(self):
        chain = "a" + ".b" * 100000
        self.assertEqual(index("def f():\n    " + chain + "\n")[2][0][5],
                         ((False, [], None, None, None, ()),))
        with self.assertRaises(MemoryError):
            index("def f():\n    x = " + chain + "\n")
        (base,) = index("class C(a" + ".b" * 1000 + "): pass\n")[3][0][2]
        self.assertEqual(len(base[2]), 1001)
        depth = 0
        while base is not None:
            base, depth = base[3], depth + 1
        self.assertEqual(depth, 1001)

    def test_rows_past_the_limit_raise_memory_error(self):
        source = "def f():\n    q" + ".f()" * 3000 + "\n"
        with self.assertRaises(MemoryError):
            index(source)
        self.assertEqual(len(declarations(source)[2]), 1)

    def test_other_threads_run_while_the_index_is_built(self):
        body = "".join(f"    x{i} = a.b.c(d.e[f].g, h(i), 'text {i}')\n" for i in range(4000))
        program = native.parse_program("def f():\n" + body * 5, 3, 13)
        ticks = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                ticks.append(time.perf_counter())
                time.sleep(0.0002)

        ticker = threading.Thread(target=tick)
        ticker.start()
        builds = []
        try:
            for _ in range(5):
                started = time.perf_counter()
                native.mapping_index_facts(program)
                builds.append((started, time.perf_counter()))
        finally:
            stop.set()
            ticker.join()
        # Held throughout a call, the lock would let the ticker in only at its edges.
        inside = sum(1 for at in ticks for start, end in builds if start < at < end)
        self.assertGreater(inside, 5 * len(builds))

if __name__ == "__main__":
    unittest.main()
