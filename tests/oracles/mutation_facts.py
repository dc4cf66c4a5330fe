"""Project, parameter mutation, parameter mutation occurrence and outer-state mutation facts
against reference models over CPython's `ast`.

On every file that the interpreter's `ast.parse` accepts, `project_facts`,
`parameter_mutation_facts`, `parameter_mutation_occurrence_facts` and
`outer_state_mutation_facts` must equal what the models (project_model.py,
parameter_mutation_model.py, outer_state_mutation_model.py, written from the description of each
family and sharing nothing with the module) derive from CPython's tree: every list, in order. A
SourceLocation becomes its (line, column), a SourceRange its two (line, column, offset) triples,
a fact the tuple of its fields.

Known differences: none.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library: a fixed sample of one file in four, every file with `--full`; `--tree DIR` judges all
the Python files below DIR instead, under each interpreter.
"""

import sys

import module_corpus
import outer_state_mutation_model
import parameter_mutation_model
import project_model
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 4


def position(location):
    return (location.line, location.column)


def located(point):
    return (point.line, point.column, point.offset)


def ours(program):
    functions, calls = native.project_facts(program, None)
    return {
        "project": (
            [(f.name, f.meaningful_result) for f in functions],
            [position(c.location) + (c.qualifier, c.callee) for c in calls.discarded_calls],
        ),
        "parameter_mutation": [
            (f.function_name, f.parameter_name) + position(f.location)
            + (f.is_returned, f.is_dunder, f.is_setter)
            for f in native.parameter_mutation_facts(program, None)],
        "parameter_mutation_occurrence": [
            (f.function_name, f.parameter_name, f.parameter_kind) + position(f.location)
            + (f.is_returned, f.is_dunder, f.is_setter)
            for f in native.parameter_mutation_occurrence_facts(program, None)],
        "outer_state_mutation": [
            (located(f.range.start), located(f.range.end))
            for f in native.outer_state_mutation_facts(program, None)],
    }


def expected(tree, source):
    return {
        "project": project_model.project_rows(tree),
        "parameter_mutation": parameter_mutation_model.parameter_mutation_rows(tree),
        "parameter_mutation_occurrence":
            parameter_mutation_model.parameter_mutation_occurrence_rows(tree),
        "outer_state_mutation":
            outer_state_mutation_model.outer_state_mutation_rows(
                tree, module_corpus.line_offsets(source)),
    }


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("mutation and project facts vs reference model", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
