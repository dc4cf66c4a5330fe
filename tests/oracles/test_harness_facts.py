"""Test-harness facts against a reference model over CPython's `ast`.

On every file that the interpreter's `ast.parse` accepts, `test_function_facts` and
`evaluate_rule_call_facts` must equal what the model (test_harness_model.py, written from the
description of each family) derives from CPython's tree: every row, in order, every field. The
module's objects (the stand-in classes of tests/python/support) become plain values: a
SourceLocation its (line, column), a fact the tuple of its fields.

The standard libraries hold no parametrize decorator and no call of `tovra.evaluate_rule`, but
some 27,000 test functions; `--tree DIR` judges any folder, such as a site-packages whose test
suites use pytest, and the folder of synthetic shapes in fixtures/test_harness, which CI runs
whole.

Known differences: none.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library: a fixed sample of one file in four, every file with `--full`; `--tree DIR` judges all
the Python files below DIR instead, under each interpreter.
"""

import sys

import module_corpus
import test_harness_model as model
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 4


def position(location):
    return None if location is None else (location.line, location.column)


def parametrize(fact):
    if fact is None:
        return None
    cases = [(position(case.location), case.constructor, case.is_dict) for case in fact.cases]
    return (fact.argument_count, fact.argnames, fact.has_ids, fact.ids_describe_cases,
            fact.values_is_comprehension, fact.values_is_literal, fact.values_is_empty, cases)


def dimension(fact):
    return (position(fact.location), list(fact.parameter_names), position(fact.values_position),
            [position(p) for p in fact.rule_case_positions], fact.values_unverified)


def test_function(fact):
    return (fact.name, position(fact.location), sorted(fact.argument_names),
            fact.test_case_annotation, parametrize(fact.parametrize),
            fact.reads_expected_attribute, [position(p) for p in fact.conditional_positions],
            [dimension(d) for d in fact.dimensions])


def evaluate_rule_call(fact):
    reference = fact.rule_reference
    return (position(fact.location), fact.function_name, position(fact.function_position),
            None if fact.rule_parts is None else list(fact.rule_parts),
            position(fact.rule_position),
            None if reference is None else (reference.module, reference.name),
            None if fact.case_parts is None else list(fact.case_parts),
            position(fact.case_position), fact.case_form.value,
            [position(p) for p in fact.rule_case_positions], fact.case_unverified)


def ours(program):
    return {
        "test_functions": [test_function(f) for f in native.test_function_facts(program, None)],
        "evaluate_rule_calls": [evaluate_rule_call(f)
                                for f in native.evaluate_rule_call_facts(program, None)],
    }


def expected(tree, source):
    functions = [row[:2] + (sorted(row[2]),) + row[3:] for row in model.test_function_rows(tree)]
    return {"test_functions": functions,
            "evaluate_rule_calls": model.evaluate_rule_call_rows(tree)}


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("test-harness facts vs reference model", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
