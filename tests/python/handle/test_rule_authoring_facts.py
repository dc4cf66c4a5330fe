"""named_call_facts, local_call_edge_facts, assignment_reference_facts, comparison_facts and
class_declaration_facts: the rows of user-written rule code as model objects."""

import ast
import math
import unittest
import warnings

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (AssignmentReferenceFact, ClassDeclarationFact,
                                   ClassMethodFact, ComparisonFact, DefinitionIdentity,
                                   LiteralArgumentFact, LocalCallEdgeFact, NamedCallFact,
                                   QualifiedReferenceFact, SourceLocation)

from attribute_patch import replaced

PATH = "rules/check.py"
FUNCTIONS = (native.named_call_facts, native.local_call_edge_facts,
             native.assignment_reference_facts, native.comparison_facts,
             native.class_declaration_facts)


def program(source):
    return native.parse_program(source, 3, 13)


def at(line, column, path=PATH):
    return SourceLocation(path, line, column)


def identity(name, line, column):
    return DefinitionIdentity(name, at(line, column))


def name_reference(name):
    return QualifiedReferenceFact("name", name, name, None, (name,))


NESTED = ("class A:\n"                 # 1
          "    def m(self):\n"         # 2
          "        def inner():\n"     # 3
          "            notify(1)\n")   # 4


class NamedCallFactsTest(unittest.TestCase):
    def test_a_call_with_its_surroundings(self):
        a, m, inner = identity("A", 1, 0), identity("m", 2, 4), identity("inner", 3, 8)
        self.assertEqual(native.named_call_facts(program(NESTED), PATH), (
            NamedCallFact(at(4, 12), "notify", name_reference("notify"), a, inner, (a,),
                          (inner, m), False, (LiteralArgumentFact(0, "integer", 1),), True,
                          False),))

    def test_outside_every_definition(self):
        facts = native.named_call_facts(program("for x in y:\n    super().run(x)\n"), PATH)
        self.assertEqual(facts, (
            NamedCallFact(at(2, 4), "run", QualifiedReferenceFact("attribute", "run", "run", None,
                                                                  ()),
                          None, None, (), (), True, (), True, False),
            NamedCallFact(at(2, 4), "super", name_reference("super"), None, None, (), (), True,
                          (), False, True)))

    def test_literal_values_are_those_python_gives(self):
        cases = [
            ("'a' \"b\"", "string", "ab"),
            ("(\n  'a'  # one\n  r'\\b'\n)", "string", "a\\b"),
            ("'\\ud800' '\\N{BULLET}'", "string", "\ud800\N{BULLET}"),
            ("b'x' b'y\\777'", "bytes", b"xy\xff"),
            ("0x_ff", "integer", 255),
            ("18446744073709551615", "integer", 2**64 - 1),
            ("0x1_0000_0000_0000_0000", "integer", 2**64),
            ("1e3", "float", 1000.0),
            ("1e400", "float", math.inf),
            ("2j", "complex", 2j),
            ("True", "boolean", True),
            ("None", "none", None),
            ("...", "ellipsis", None),
        ]
        for text, kind, value in cases:
            with self.subTest(text=text):
                (call,) = native.named_call_facts(program(f"f({text})"), PATH)
                (literal,) = call.literal_arguments
                self.assertEqual(literal, LiteralArgumentFact(0, kind, value))
                self.assertIs(type(literal.value), type(value))
                if kind != "ellipsis":
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore")
                        self.assertEqual(literal.value, ast.literal_eval(text))

    def test_only_literal_positional_arguments(self):
        (call,) = native.named_call_facts(program("f(*a, -1, 'x', [1], k=2)"), PATH)
        self.assertEqual(call.literal_arguments, (LiteralArgumentFact(2, "string", "x"),))

    def test_evaluation_failures_pass_through(self):
        def refuse(*args):
            raise ValueError("refused")

        handle = program("f(1)\nf('x')\n")
        with replaced(ast, "literal_eval", refuse):
            with self.assertRaisesRegex(ValueError, "refused"):
                native.named_call_facts(handle, PATH)
        self.assertEqual(len(native.named_call_facts(handle, PATH)), 2)


class LocalCallEdgeFactsTest(unittest.TestCase):
    def test_one_edge_per_function_around_the_call(self):
        a = identity("A", 1, 0)
        self.assertEqual(native.local_call_edge_facts(program(NESTED), PATH), (
            LocalCallEdgeFact(at(4, 12), identity("inner", 3, 8), a, name_reference("notify"),
                              False),
            LocalCallEdgeFact(at(4, 12), identity("m", 2, 4), a, name_reference("notify"),
                              False)))

    def test_no_class_around_the_caller(self):
        facts = native.local_call_edge_facts(program("def f():\n    while x:\n        g()\n"),
                                             PATH)
        self.assertEqual(facts, (LocalCallEdgeFact(at(3, 8), identity("f", 1, 0), None,
                                                   name_reference("g"), True),))


class AssignmentReferenceFactsTest(unittest.TestCase):
    def test_assignments(self):
        source = ("x = y\n"                          # 1
                  "a = b = other.attr\n"             # 2
                  "n: int\n"                         # 3
                  "x += 1\n"                         # 4
                  "class C:\n"                       # 5
                  "    def m(self):\n"               # 6
                  "        self.cache = data[0]\n")  # 7
        c, m = identity("C", 5, 0), identity("m", 6, 4)
        self.assertEqual(native.assignment_reference_facts(program(source), PATH), (
            AssignmentReferenceFact(at(1, 0), None, None, ("x",), name_reference("y")),
            AssignmentReferenceFact(at(2, 0), None, None, ("a", "b"), QualifiedReferenceFact(
                "attribute", "other.attr", "attr", "other", ("other", "attr"))),
            AssignmentReferenceFact(at(3, 0), None, None, ("n",), None),
            AssignmentReferenceFact(at(7, 8), c, m, (), None)))


class ComparisonFactsTest(unittest.TestCase):
    def test_comparisons(self):
        source = "if value == other.limit < 10:\n    pass\nf() is None\nitems[0] == x\n"
        self.assertEqual(native.comparison_facts(program(source), PATH), (
            ComparisonFact(at(1, 3), (
                name_reference("value"),
                QualifiedReferenceFact("attribute", "other.limit", "limit", "other",
                                       ("other", "limit")),
                None)),
            ComparisonFact(at(3, 0), (None, None)),
            ComparisonFact(at(4, 0), (
                QualifiedReferenceFact("subscript", None, "items", None, ("items",)),
                name_reference("x")))))


class ClassDeclarationFactsTest(unittest.TestCase):
    def test_classes_and_their_methods(self):
        source = ("@dataclass(frozen=True)\n"                  # 1
                  "class A(pkg.Base, Generic[T], metaclass=M):\n"  # 2
                  "    @property\n"                            # 3
                  "    def size(self): pass\n"                 # 4
                  "    async def run(self):\n"                 # 5
                  "        class Inner: pass\n"                # 6
                  "if TYPE_CHECKING:\n"                        # 7
                  "    class B: pass\n")                       # 8
        facts = native.class_declaration_facts(program(source), PATH)
        owner = identity("A", 2, 0)
        self.assertEqual(facts, (
            ClassDeclarationFact("A", ("Base", "Generic"), ("dataclass",), at(2, 0), True, (
                ClassMethodFact("size", ("property",), at(4, 4), owner),
                ClassMethodFact("run", (), at(5, 4), owner))),
            ClassDeclarationFact("B", (), (), at(8, 4), False, ()),
            ClassDeclarationFact("Inner", (), (), at(6, 8), False, ())))
        first, second = facts[0].methods
        self.assertIs(first.owner, second.owner)


class SharedFrameTest(unittest.TestCase):
    def test_empty_modules_give_empty_tuples(self):
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                self.assertEqual(function(program(""), PATH), ())

    def test_result_classes_are_looked_up_even_without_rows(self):
        cases = [
            (native.named_call_facts, "NamedCallFact"),
            (native.local_call_edge_facts, "LocalCallEdgeFact"),
            (native.assignment_reference_facts, "AssignmentReferenceFact"),
            (native.comparison_facts, "ComparisonFact"),
            (native.class_declaration_facts, "ClassDeclarationFact"),
            (native.class_declaration_facts, "ClassMethodFact"),
        ]
        for function, name in cases:
            with self.subTest(name=name), replaced(models, name, None):
                with self.assertRaises(AttributeError):
                    function(program(""), PATH)

    def test_path_reaches_every_location_unchanged(self):
        source = ("class A:\n    def m(self):\n        if x == y.z:\n"
                  "            v = w\n            f(1)\n")
        marker = object()
        handle = program(source)
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                facts = function(handle, marker)
                self.assertTrue(facts)
                self.assertTrue(all(location.path is marker
                                    for location in _locations(facts)))

    def test_constructor_failures_pass_through(self):
        def refuse(*args):
            raise LookupError("refused")

        handle = program(NESTED + "x = y == z\n")
        for function, name in ((native.named_call_facts, "LiteralArgumentFact"),
                               (native.named_call_facts, "DefinitionIdentity"),
                               (native.local_call_edge_facts, "QualifiedReferenceFact"),
                               (native.assignment_reference_facts, "SourceLocation"),
                               (native.comparison_facts, "QualifiedReferenceFact"),
                               (native.class_declaration_facts, "ClassMethodFact")):
            with self.subTest(function=function.__name__, name=name):
                with replaced(models, name, refuse):
                    with self.assertRaisesRegex(LookupError, "refused"):
                        function(handle, PATH)
                self.assertTrue(function(handle, PATH))


def _locations(value):
    """Every SourceLocation inside a model object or tuple."""
    pending = [value]
    while pending:
        item = pending.pop()
        if isinstance(item, SourceLocation):
            yield item
        elif isinstance(item, tuple):
            pending.extend(item)
        elif isinstance(item, models._Model):
            pending.extend(item.args)


if __name__ == "__main__":
    unittest.main()
