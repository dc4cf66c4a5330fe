"""function_facts and function_contract_facts: the model objects built from a program's rows."""

import pathlib
import unittest

import tovra._native as native
from tovra.analysis import models, types
from tovra.analysis.models import (FunctionContractFact, FunctionFacts, FunctionMetricFact,
                                   SourceLocation)
from tovra.analysis.types import ReturnAnnotationCategory as Category

from attribute_patch import replaced


def program(source, minor=13):
    return native.parse_program(source, 3, minor)


class FunctionFactsTest(unittest.TestCase):
    def test_rows_and_module_level_functions(self):
        source = ("async def a(x, /, self, *args, k, **kw): pass\n"
                  "def b():\n"
                  "    def nested(): y = work()\n"
                  "class C:\n"
                  "    def __init__(self): pass\n")
        facts = native.function_facts(program(source), "m.py")
        b = FunctionMetricFact(SourceLocation("m.py", 2, 0), "b", 2, 1, 1, 0, 0, False)
        nested = FunctionMetricFact(SourceLocation("m.py", 3, 4), "nested", 1, 1, 1, 0, 0, False)
        init = FunctionMetricFact(SourceLocation("m.py", 5, 4), "__init__", 1, 0, 0, 0, 0, True)
        a = FunctionMetricFact(SourceLocation("m.py", 1, 0), "a", 1, 0, 0, 4, 1, False)
        self.assertEqual(facts, FunctionFacts((b, nested, init, a), (a, b)))

    def test_module_level_functions_are_the_same_objects(self):
        facts = native.function_facts(program("async def a(): pass\ndef b(): pass\n"), None)
        self.assertEqual([f.name for f in facts.functions], ["b", "a"])
        self.assertEqual([f.name for f in facts.module_level_functions], ["a", "b"])
        self.assertIs(facts.module_level_functions[0], facts.functions[1])
        self.assertIs(facts.module_level_functions[1], facts.functions[0])

    def test_no_functions_still_builds_the_objects(self):
        self.assertEqual(native.function_facts(program("x = 1\n"), None), FunctionFacts((), ()))
        with replaced(models, "FunctionMetricFact", None):
            with self.assertRaises(AttributeError):
                native.function_facts(program("x = 1\n"), None)

    def test_path_is_passed_on_unchanged(self):
        path = pathlib.Path("pkg/m.py")
        facts = native.function_facts(program("def f(): pass\n"), path)
        self.assertIs(facts.functions[0].location.path, path)


class FunctionContractFactsTest(unittest.TestCase):
    def test_objects(self):
        source = ("def f(x) -> bool:\n"
                  "    if x: return True\n"
                  "    return False\n"
                  "@decorated\n"
                  "async def g() -> 'typing.AsyncIterator[int]':\n"
                  "    yield 1\n"
                  "def h(): pass\n")
        self.assertEqual(native.function_contract_facts(program(source), "m.py"), (
            FunctionContractFact("f", SourceLocation("m.py", 1, 0), Category.BOOL, "bool", False,
                                 SourceLocation("m.py", 2, 10)),
            FunctionContractFact("g", SourceLocation("m.py", 5, 0), Category.ASYNC_ITERATOR,
                                 "typing.AsyncIterator[int]", True, None),
            FunctionContractFact("h", SourceLocation("m.py", 7, 0), Category.MISSING, "missing",
                                 False, None),
        ))

    def test_every_category(self):
        annotations = [
            (None, Category.MISSING), ("None", Category.NONE), ("typing.NoReturn", Category.NONE),
            ("bool", Category.BOOL), ("TypeGuard[int]", Category.TYPE_GUARD),
            ("TypeIs[int]", Category.TYPE_IS), ("Iterator[int]", Category.ITERATOR),
            ("Generator[int, None, None]", Category.GENERATOR),
            ("AsyncIterator[int]", Category.ASYNC_ITERATOR),
            ("AsyncGenerator[int, None]", Category.ASYNC_GENERATOR),
            ("bool | None", Category.OTHER), ("'Iterator['", Category.OTHER),
        ]
        for annotation, category in annotations:
            arrow = "" if annotation is None else f" -> {annotation}"
            with self.subTest(annotation=annotation):
                (fact,) = native.function_contract_facts(program(f"def f(){arrow}: pass\n"), None)
                self.assertIs(fact.category, category)

    def test_one_annotation_without_text_answers_none_for_the_module(self):
        for annotation in ("Literal[-1]", "Literal[b'x']", "Literal['é']", "x[1:2]", "f'x'"):
            source = f"def ok() -> int: pass\ndef f() -> {annotation}: pass\n"
            with self.subTest(annotation=annotation):
                self.assertIsNone(native.function_contract_facts(program(source), None))
        # Nothing is looked up then.
        with replaced(models, "FunctionContractFact", None):
            self.assertIsNone(
                native.function_contract_facts(program("def f() -> -1: pass\n"), None))
        self.assertEqual(native.function_contract_facts(program("x = 1\n"), None), ())
        with replaced(models, "FunctionContractFact", None):
            with self.assertRaises(AttributeError):
                native.function_contract_facts(program("x = 1\n"), None)

    def test_string_annotations_keep_their_value(self):
        cases = [
            ("'Iterator[int]'", "Iterator[int]", Category.ITERATOR),
            ("'it\\'s'", "it's", Category.OTHER),
            ("'é'", "é", Category.OTHER),
            # Python refuses an expression that starts with a blank.
            ("' bool'", " bool", Category.OTHER),
            # A lone surrogate is a valid value: it reaches Python as it is, and no expression
            # parses from it.
            ("'\\ud800'", "\ud800", Category.OTHER),
            ("'bool\\udfff'", "bool\udfff", Category.OTHER),
        ]
        for annotation, text, category in cases:
            with self.subTest(annotation=annotation):
                (fact,) = native.function_contract_facts(
                    program(f"def f() -> {annotation}: pass\n"), None)
                self.assertEqual((fact.annotation_text, fact.category), (text, category))

    def test_string_annotations_read_for_the_programs_version(self):
        source = "def f() -> 'Iterator[*Ts]': pass\n"
        (older,) = native.function_contract_facts(program(source, 10), None)
        (newer,) = native.function_contract_facts(program(source, 11), None)
        self.assertEqual((older.category, newer.category), (Category.OTHER, Category.ITERATOR))

    def test_category_the_enumeration_refuses(self):
        class Narrow:
            def __init__(self, value):
                if value != "missing":
                    raise ValueError(value)
        with replaced(types, "ReturnAnnotationCategory", Narrow):
            native.function_contract_facts(program("def f(): pass\n"), None)
            with self.assertRaises(ValueError):
                native.function_contract_facts(program("def f() -> int: pass\n"), None)


if __name__ == "__main__":
    unittest.main()
