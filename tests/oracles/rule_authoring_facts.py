"""Rule-authoring facts against a reference model over CPython's `ast`.

On every file that the interpreter's `ast.parse` accepts, `named_call_facts`,
`local_call_edge_facts`, `assignment_reference_facts`, `comparison_facts` and
`class_declaration_facts` must equal what the model (rule_authoring_facts_model.py, written from
the description of each family and sharing nothing with the module) derives from CPython's tree:
every list, in order. The module's objects (the stand-in classes of tests/python/support) are
turned into plain values: a SourceLocation into its (line, column), a literal argument into its
(index, kind, type name, value), any other fact into the tuple of its arguments. So every
positional literal argument of a call is checked against the value of CPython's `Constant`
node, type included.

Known differences: none.

In CI each library is judged on a fixed sample of one file in eight; `--full` judges every file,
and `--tree DIR` the Python files below DIR, under each interpreter (module_corpus).
"""

import sys

import module_corpus
import rule_authoring_facts_model as model
import tovra._native as native
from tovra.analysis import models

FAMILIES = ("named_call", "local_call_edge", "assignment_reference", "comparison",
            "class_declaration")
SAMPLE_SHARE = 8


def plain(value):
    if isinstance(value, models.SourceLocation):
        return (value.line, value.column)
    if isinstance(value, models.LiteralArgumentFact):
        return (value.index, value.kind, type(value.value).__name__, value.value)
    if isinstance(value, tuple):
        return tuple(plain(item) for item in value)
    if isinstance(value, models._Model):
        return tuple(plain(item) for item in value.args)
    return value


def ours(program):
    return {family: list(plain(getattr(native, family + "_facts")(program, None)))
            for family in FAMILIES}


def expected(tree, _source):
    calls, edges = model.call_rows(tree)
    assignments, comparisons = model.reference_rows(tree)
    return dict(zip(FAMILIES, (calls, edges, assignments, comparisons, model.class_rows(tree))))


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("rule-authoring facts vs reference model", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
