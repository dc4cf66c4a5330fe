"""test_function_facts and evaluate_rule_call_facts: the rows as model objects."""

import pathlib
import unittest

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (EvaluateRuleCallFact, ParametrizeCaseFact,
                                   ParametrizeDimensionFact, ParametrizeFact, PytestFunctionFact,
                                   SourceLocation, StaticReferenceFact)
from tovra.analysis.types import RuleCaseForm

from attribute_patch import replaced

FUNCTIONS = (native.test_function_facts, native.evaluate_rule_call_facts)


def program(source):
    return native.parse_program(source, 3, 13)


def at(line, column):
    return SourceLocation("m.py", line, column)


SOURCE = """\
import pytest
import rules
from tovra import RuleCase, evaluate_rule
CASES = [RuleCase(1)]
@pytest.mark.parametrize("test_case", CASES, ids=lambda case: case.description)
def test_x(test_case: Case, *, k):
    if test_case.expected_value:
        evaluate_rule(rule=rules.R, test_case=test_case)
def test_plain(a, b):
    evaluate_rule(test_case=RuleCase())
evaluate_rule(rule=make())
"""


class TestFactsTest(unittest.TestCase):
    def test_empty_module_still_looks_up_the_classes(self):
        empty = program("")
        self.assertEqual(native.test_function_facts(empty, "m.py"), ())
        self.assertEqual(native.evaluate_rule_call_facts(empty, "m.py"), ())
        for function, name in zip(FUNCTIONS, ("PytestFunctionFact", "EvaluateRuleCallFact")):
            with self.subTest(name=name), replaced(models, name, None):
                with self.assertRaises(AttributeError):
                    function(empty, None)

    def test_test_function_facts(self):
        facts = native.test_function_facts(program(SOURCE), "m.py")
        self.assertEqual(facts, (
            PytestFunctionFact(
                "test_x", at(6, 0), frozenset({"test_case"}), "Case",
                ParametrizeFact(2, "test_case", True, True, False, False, False, ()), True,
                (at(7, 4),),
                (ParametrizeDimensionFact(at(5, 1), ("test_case",), at(5, 38), (at(4, 9),),
                                          False),)),
            PytestFunctionFact("test_plain", at(9, 0), frozenset({"a", "b"}), None, None, False,
                               (), ()),
        ))
        self.assertIsInstance(facts[0].argument_names, frozenset)
        self.assertIs(facts[0].parametrize.ids_describe_cases, True)

    def test_parametrize_cases_and_decoded_names(self):
        source = ("@pytest.mark.parametrize('\\ud800, b', [Make(1), {}])\n"
                  "@pytest.mark.parametrize('c', [])\ndef test_x(): ...\n")
        (fact,) = native.test_function_facts(program(source), "m.py")
        self.assertEqual(fact.parametrize.argnames, "\ud800, b")
        self.assertEqual(fact.parametrize.cases, (ParametrizeCaseFact(at(1, 39), "Make", False),
                                                  ParametrizeCaseFact(at(1, 48), None, True)))
        self.assertEqual(fact.dimensions, (
            ParametrizeDimensionFact(at(1, 1), ("\ud800", "b"), at(1, 38), (), True),
            ParametrizeDimensionFact(at(2, 1), ("c",), at(2, 30), (), False)))

    def test_evaluate_rule_call_facts(self):
        # Breadth first: the call under the `if` comes after those one level up.
        self.assertEqual(native.evaluate_rule_call_facts(program(SOURCE), "m.py"), (
            EvaluateRuleCallFact(at(11, 0), None, None, None, at(11, 19), None, None, None,
                                 RuleCaseForm("missing"), (), True),
            EvaluateRuleCallFact(at(10, 4), "test_plain", at(9, 0), None, None, None, None,
                                 at(10, 28), RuleCaseForm("literal"), (at(10, 28),), False),
            EvaluateRuleCallFact(at(8, 8), "test_x", at(6, 0), ("rules", "R"), at(8, 27),
                                 StaticReferenceFact("rules", "R"), ("test_case",), at(8, 46),
                                 RuleCaseForm("parameter"), (at(4, 9),), False),
        ))

    def test_evaluate_rule_calls_are_extracted_on_every_call(self):
        shared = program(SOURCE)
        first = native.evaluate_rule_call_facts(shared, "m.py")
        second = native.evaluate_rule_call_facts(shared, "m.py")
        self.assertEqual(first, second)
        self.assertIsNot(first, second)
        self.assertTrue(all(a is not b for a, b in zip(first, second)))

    def test_path_is_passed_on_unchanged(self):
        for path in (None, pathlib.Path("pkg/mod.py"), object()):
            with self.subTest(path=path):
                (fact, _) = native.test_function_facts(program(SOURCE), path)
                self.assertIs(fact.location.path, path)
                self.assertIs(fact.dimensions[0].rule_case_positions[0].path, path)
                calls = native.evaluate_rule_call_facts(program(SOURCE), path)
                self.assertIs(calls[2].case_position.path, path)

    def test_handle_must_be_a_program_handle(self):
        for function in FUNCTIONS:
            with self.subTest(function=function.__name__):
                with self.assertRaises(TypeError) as caught:
                    function("def test_x(): pass", None)
                self.assertEqual(caught.exception.__notes__, ["while processing 'handle'"])

    def test_model_exceptions_pass_through_and_rows_stay_cached(self):
        shared = program(SOURCE)
        expected = [function(shared, "m.py") for function in FUNCTIONS]
        failing = [(native.test_function_facts, "ParametrizeDimensionFact"),
                   (native.test_function_facts, "ParametrizeCaseFact"),
                   (native.evaluate_rule_call_facts, "StaticReferenceFact"),
                   (native.evaluate_rule_call_facts, "SourceLocation")]
        for function, name in failing:
            with self.subTest(name=name), replaced(models, name, None):
                with self.assertRaises(AttributeError):
                    function(shared, "m.py")
        self.assertEqual([function(shared, "m.py") for function in FUNCTIONS], expected)


if __name__ == "__main__":
    unittest.main()
