"""Annotation, hygiene and control-flow facts against a reference model over CPython's `ast`.

On every file that the interpreter's `ast.parse` accepts, `annotation_facts`, `hygiene_facts`
and `control_flow_facts` must equal what the model (body_facts_model.py, written from the
description of each family and sharing nothing with the module) derives from CPython's tree:
every list, in order. The module's objects (the stand-in classes of tests/python/support) are
turned into plain values: a SourceLocation into its (line, column), a SourceRange into its two
(line, column, offset) triples, and a fact into the tuple of its arguments. The byte offsets of
the conditional ranges are checked against CPython's node positions turned into offsets into
the UTF-8 source.

Breadth-first order is `ast.walk`'s, which the node view follows.

Known differences: none.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library: a fixed sample of one file in four, every file with `--full`; `--tree DIR` judges all
the Python files below DIR instead, under each interpreter.
"""

import sys

import body_facts_model as model
import module_corpus
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 4

FAMILIES = {
    "annotation": ("parameters", "returns", "locals", "module_variables", "class_attributes"),
    "hygiene": ("multiline_docstrings", "generic_raises", "asserts", "swallowing_handlers",
                "comparison_strings", "comparison_numbers"),
    "control_flow": ("function_conditionals", "complex_comprehensions", "test_conditionals"),
}


def named(family, lists):
    """A family's lists by name."""
    return dict(zip(FAMILIES[family], (list(rows) for rows in lists)))


def position(location):
    return (location.line, location.column)


def located(point):
    return (point.line, point.column, point.offset)


def ours(program):
    annotations = native.annotation_facts(program, None)
    named_rows = [[(fact.name,) + position(fact.location) for fact in facts] for facts in (
        annotations.missing_parameters, annotations.missing_returns)]
    locals_ = [(fact.name,) + position(fact.location) + (fact.is_literal_assignment,)
               for fact in annotations.missing_locals]
    variables = [[(fact.name,) + position(fact.location) for fact in facts] for facts in (
        annotations.missing_module_variables, annotations.missing_class_attributes)]
    hygiene = native.hygiene_facts(program, None)
    conditionals, complex_starts, tests = native.control_flow_facts(program, None)
    return {
        "annotation": named("annotation", named_rows + [locals_] + variables),
        "hygiene": named("hygiene", [[position(location) for location in locations]
                                     for locations in hygiene.args]),
        "control_flow": named("control_flow", [
            [(fact.function_name, fact.decorator_names,
              (located(fact.range.start), located(fact.range.end))) for fact in conditionals],
            [position(location) for location in complex_starts],
            [position(location) for location in tests],
        ]),
    }


def expected(tree, source):
    return {
        "annotation": named("annotation", model.annotation_rows(tree)),
        "hygiene": named("hygiene", model.hygiene_rows(tree)),
        "control_flow": named("control_flow",
                              model.control_flow_rows(tree,
                                                      module_corpus.line_offsets(source))),
    }


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("body facts vs reference model", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
