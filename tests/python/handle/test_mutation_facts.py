"""parameter_mutation_facts, outer_state_mutation_facts and parameter_mutation_occurrence_facts:
the model objects built from a program's rows."""

import pathlib
import unittest

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (OuterStateMutationFact, ParameterMutationFact,
                                   ParameterMutationOccurrenceFact, SourceLocation,
                                   SourcePosition, SourceRange)

from attribute_patch import replaced

FUNCTIONS = (native.parameter_mutation_facts, native.outer_state_mutation_facts,
             native.parameter_mutation_occurrence_facts)
CLASSES = ("ParameterMutationFact", "OuterStateMutationFact", "ParameterMutationOccurrenceFact")


def program(source):
    return native.parse_program(source, 3, 13)


class MutationFactsTest(unittest.TestCase):
    def test_first_mutation_and_every_mutation(self):
        source = ("@x.setter\n"
                  "def f(items, /, *rest):\n"
                  "    items.append(1)\n"
                  "    items.append(2)\n"
                  "    rest[0] = 1\n"
                  "    return items\n")
        handle = program(source)
        self.assertEqual(native.parameter_mutation_facts(handle, "m.py"), (
            ParameterMutationFact("f", "rest", SourceLocation("m.py", 5, 4), False, False, True),
            ParameterMutationFact("f", "items", SourceLocation("m.py", 3, 4), True, False, True),
        ))
        self.assertEqual(native.parameter_mutation_occurrence_facts(handle, "m.py"), (
            ParameterMutationOccurrenceFact("f", "rest", "vararg", SourceLocation("m.py", 5, 4),
                                            False, False, True),
            ParameterMutationOccurrenceFact("f", "items", "positional_only",
                                            SourceLocation("m.py", 3, 4), True, False, True),
            ParameterMutationOccurrenceFact("f", "items", "positional_only",
                                            SourceLocation("m.py", 4, 4), True, False, True),
        ))

    def test_outer_state_ranges(self):
        source = "CACHE = {}\ndef f():\n    CACHE['k'] = 1\n"
        self.assertEqual(native.outer_state_mutation_facts(program(source), "m.py"), (
            OuterStateMutationFact(SourceRange("m.py", SourcePosition(3, 4, 24),
                                               SourcePosition(3, 14, 34))),
        ))

    def test_no_functions_gives_empty_tuples_after_the_lookup(self):
        for function, name in zip(FUNCTIONS, CLASSES):
            with self.subTest(function=function.__name__):
                self.assertEqual(function(program("x.append(1)\n"), None), ())
                with replaced(models, name, None):
                    with self.assertRaises(AttributeError):
                        function(program("x = 1\n"), None)

    def test_second_call_builds_new_objects_from_the_same_rows(self):
        handle = program("X = []\ndef f(p):\n    p.x = 1\n    X.append(p)\n")
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                first, second = function(handle, "m.py"), function(handle, "m.py")
                self.assertEqual(first, second)
                self.assertEqual(len(first), 1)
                self.assertIsNot(first[0], second[0])

    def test_path_is_passed_on_unchanged(self):
        path = pathlib.Path("pkg/m.py")
        handle = program("X = []\ndef f(p):\n    p.x = 1\n    X.append(p)\n")
        self.assertIs(native.parameter_mutation_facts(handle, path)[0].location.path, path)
        self.assertIs(native.parameter_mutation_occurrence_facts(handle, path)[0].location.path,
                      path)
        self.assertIs(native.outer_state_mutation_facts(handle, path)[0].range.path, path)

    def test_constructor_failure_is_the_result(self):
        def refuse(*args):
            raise ValueError("refused")
        handle = program("def f(p): p.x = 1\n")
        with replaced(models, "ParameterMutationFact", refuse):
            with self.assertRaisesRegex(ValueError, "refused"):
                native.parameter_mutation_facts(handle, None)

    def test_signatures_and_handle_check(self):
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                self.assertEqual(function.__text_signature__, "(handle, path)")
                with self.assertRaises(TypeError):
                    function("not a handle", None)


if __name__ == "__main__":
    unittest.main()
