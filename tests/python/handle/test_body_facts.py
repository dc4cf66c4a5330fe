"""annotation_facts, hygiene_facts and control_flow_facts: the rows as model objects."""

import pathlib
import unittest

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (AnnotationFacts, FunctionConditionalFact, HygieneFacts,
                                   MissingLocalAnnotationFact, MissingParameterAnnotationFact,
                                   MissingReturnAnnotationFact, MissingVariableAnnotationFact,
                                   SourceLocation, SourcePosition, SourceRange)

from attribute_patch import replaced

FUNCTIONS = (native.annotation_facts, native.hygiene_facts, native.control_flow_facts)


def program(source):
    return native.parse_program(source, 3, 13)


class BodyFactsTest(unittest.TestCase):
    def test_empty_module(self):
        empty = program("")
        self.assertEqual(native.annotation_facts(empty, "m.py"),
                         AnnotationFacts((), (), (), (), ()))
        self.assertEqual(native.hygiene_facts(empty, "m.py"), HygieneFacts((), (), (), (), (), ()))
        self.assertEqual(native.control_flow_facts(empty, "m.py"), ((), (), ()))

    def test_every_class_is_looked_up_even_without_rows(self):
        cases = [
            (native.annotation_facts, ("MissingParameterAnnotationFact",
                                       "MissingReturnAnnotationFact", "MissingLocalAnnotationFact",
                                       "MissingVariableAnnotationFact", "AnnotationFacts")),
            (native.hygiene_facts, ("HygieneFacts",)),
            (native.control_flow_facts, ("FunctionConditionalFact",)),
        ]
        empty = program("")
        for function, names in cases:
            for name in names:
                with self.subTest(name=name), replaced(models, name, None):
                    with self.assertRaises(AttributeError):
                        function(empty, None)

    def test_annotation_facts(self):
        facts = native.annotation_facts(
            program("X = 1\nclass C:\n    y = 2\ndef f(a):\n    x = 1\n"), "m.py")
        self.assertEqual(facts, AnnotationFacts(
            (MissingParameterAnnotationFact("a", SourceLocation("m.py", 4, 6)),),
            (MissingReturnAnnotationFact("f", SourceLocation("m.py", 4, 0)),),
            (MissingLocalAnnotationFact("x", SourceLocation("m.py", 5, 4), True),),
            (MissingVariableAnnotationFact("X", SourceLocation("m.py", 1, 0)),),
            (MissingVariableAnnotationFact("y", SourceLocation("m.py", 3, 4)),)))
        facts = native.annotation_facts(program("def f() -> None:\n    a = b\n"), None)
        self.assertIs(facts.missing_locals[0].is_literal_assignment, False)

    def test_hygiene_facts(self):
        source = ('"""Doc\n"""\nraise ValueError\nassert x\nfor a in b:\n    try:\n        pass\n'
                  '    except Exception:\n        continue\nif m == "fast" or n > 10:\n    pass\n')
        self.assertEqual(native.hygiene_facts(program(source), "m.py"), HygieneFacts(
            (SourceLocation("m.py", 1, 0),), (SourceLocation("m.py", 3, 0),),
            (SourceLocation("m.py", 4, 0),), (SourceLocation("m.py", 8, 4),),
            (SourceLocation("m.py", 10, 8),), (SourceLocation("m.py", 10, 22),)))

    def test_control_flow_facts(self):
        source = "@cache\ndef g():\n    return a if b else c\nx = [[y for y in z] for z in w]\n"
        self.assertEqual(native.control_flow_facts(program(source), "m.py"), (
            (FunctionConditionalFact("g", ("cache",), SourceRange(
                "m.py", SourcePosition(3, 11, 27), SourcePosition(3, 24, 40))),),
            (SourceLocation("m.py", 4, 4),),
            (SourceLocation("m.py", 3, 11),)))

    def test_path_is_passed_on_unchanged(self):
        source = "def f(a):\n    assert a if b else c\n"
        for path in (None, pathlib.Path("pkg/mod.py"), object()):
            with self.subTest(path=path):
                annotations = native.annotation_facts(program(source), path)
                self.assertIs(annotations.missing_parameters[0].location.path, path)
                self.assertIs(native.hygiene_facts(program(source), path).asserts[0].path, path)
                conditionals, _, tests = native.control_flow_facts(program(source), path)
                self.assertIs(conditionals[0].range.path, path)
                self.assertIs(tests[0].path, path)

    def test_handle_must_be_a_program_handle(self):
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                with self.assertRaises(TypeError) as caught:
                    function("def f(): pass", None)
                self.assertEqual(caught.exception.__notes__, ["while processing 'handle'"])

    def test_model_exceptions_pass_through_and_rows_stay_cached(self):
        shared = program("def f(a):\n    assert a if b else c\n")
        expected = [function(shared, "m.py") for function in FUNCTIONS]
        for function, name in zip(FUNCTIONS,
                                  ("SourceLocation", "SourceLocation", "SourcePosition")):
            with self.subTest(function=function.__name__), replaced(models, name, None):
                with self.assertRaises(AttributeError):
                    function(shared, "m.py")
        self.assertEqual([function(shared, "m.py") for function in FUNCTIONS], expected)


if __name__ == "__main__":
    unittest.main()
