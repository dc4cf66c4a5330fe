"""The mapping index against a reference model over CPython's `ast`, on the standard libraries.

For every file that the interpreter's `ast.parse` accepts, `mapping_index_facts` and
`mapping_declaration_facts` of the module must equal the tuples of the model
(mapping_facts_model.py) exactly: so every expression row's text equals
`ast.get_source_segment` of its node, every string value equals `Constant.value` (lone
surrogates included), and the imports, functions, parameters, statements, calls, classes and
attributes follow the same rules. An index refused for passing the row limit is a difference.

A fixed sample of each library unless `--full` is given; `--tree DIR` judges the .py files
below DIR instead, whole. Known differences: none.
"""

import sys

import mapping_facts_model as model
import module_corpus
import tovra._native as native

SAMPLE_SHARE = 6


def built(function, program):
    try:
        return function(program)
    except MemoryError:
        return "past the row limit"


def ours(program):
    return {"index": built(native.mapping_index_facts, program),
            "declarations": built(native.mapping_declaration_facts, program)}


def expected(tree, source):
    return {"index": model.mapping(tree, source, False),
            "declarations": model.mapping(tree, source, True)}


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("mapping facts vs a model over ast", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
