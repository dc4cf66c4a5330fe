"""Function metric and contract rows against a model over CPython's `ast`; annotation texts
against `ast.unparse`.

On every file that the interpreter's `ast.parse` accepts:

- the metric rows, the module-level indexes and the contract rows (tests/oracles/tools/
  function_facts_probe.cpp) must equal those of the model (function_facts_model.py) exactly;
- `function_facts` and `function_contract_facts` of the module must give the same rows as model
  objects (None for a module with an annotation that has no text);
- every return annotation's text must equal `ast.unparse` of the annotation, except where the
  two conventions differ by design, each counted by kind: a string annotation's text is its
  value, `**` groups to the left like every other operator, an integer beyond 64 bits keeps its
  literal text, a string's `u` prefix is dropped. Such a text must equal `ast.unparse` once the
  model writes the annotation by `ast.unparse`'s convention instead. An absent text must be
  explained by a construct that is not written back, named in the counts.

Run without --corpus, the script restarts itself under CPython 3.12 and 3.13, each judging its
own standard library (a fixed sample of one file in four unless --full is given; the files below
--tree DIR instead, whole) for its own version.
"""

import argparse
import ast
import collections
import json
import multiprocessing
import os
import subprocess
import sys
import warnings

import function_facts_model as model
import module_corpus
import tovra._native as native

SHOWN_DIFFERENCES = 20
# Without --full, one library file in this many (a fixed sample) keeps the check near a minute
# of processor time.
SAMPLE_SHARE = 4

NOT_WRITTEN = (ast.UnaryOp, ast.BoolOp, ast.Compare, ast.Lambda, ast.IfExp, ast.Dict, ast.Set,
               ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp, ast.Await, ast.Yield,
               ast.YieldFrom, ast.NamedExpr, ast.JoinedStr, ast.Slice)
PRIMARIES = (ast.Name, ast.Attribute, ast.Subscript, ast.Call)


# ---- our rows -------------------------------------------------------------------------------

class Probe:
    """The probe program, started once per worker process."""

    def __init__(self, path, minor):
        self.process = subprocess.Popen([path, str(minor)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)

    def rows(self, source):
        data = source.encode("utf-8")
        self.process.stdin.write(b"%d\n" % len(data) + data)
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())


_probe = None


def text_of(digits):
    return bytes.fromhex(digits).decode("utf-8", "surrogatepass")


def our_rows(probe_path, source):
    global _probe
    if _probe is None:
        _probe = Probe(probe_path, sys.version_info.minor)
    found = _probe.rows(source)
    if found is None:
        return None
    metrics = [(text_of(r[0]), *r[1:]) for r in found["metrics"]]
    contracts = [(text_of(r[0]), r[1], None if r[2] is None else text_of(r[2]),
                  None if r[3] is None else tuple(r[3]), *r[4:]) for r in found["contracts"]]
    return metrics, found["module_level"], contracts


# ---- annotation texts against ast.unparse ---------------------------------------------------

def absence_reason(annotation):
    """Why an annotation is not written back, or None when nothing explains it."""
    for node in ast.walk(annotation):
        if isinstance(node, NOT_WRITTEN):
            return type(node).__name__
        if type(node).__name__ == "TemplateStr":
            return "TemplateStr"
        if isinstance(node, ast.Attribute) and not isinstance(node.value, PRIMARIES):
            return "attribute of " + type(node.value).__name__
        if isinstance(node, ast.Subscript) and not isinstance(node.value, PRIMARIES):
            return "subscript of " + type(node.value).__name__
        if isinstance(node, ast.Call) and not isinstance(node.func, PRIMARIES):
            return "call of " + type(node.func).__name__
        if isinstance(node, ast.Constant):
            value = node.value
            if isinstance(value, bytes):
                return "bytes"
            if isinstance(value, str) and not value.isascii():
                return "string beyond ASCII"
            if isinstance(value, (float, complex)):
                try:
                    model.number(value, node, "", False)
                except model.Unrendered:
                    return "number outside the positional range"
    return None


def conventions_used(annotation):
    """The conventions of ast.unparse that differ from ours, as far as the annotation uses them."""
    used = set()
    for node in ast.walk(annotation):
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Pow):
            used.add("`**` grouped to the left")
        if isinstance(node, ast.Constant) and isinstance(node.value, int) \
                and not isinstance(node.value, bool) and node.value > model.U64_MAX:
            used.add("integer beyond 64 bits as written")
        if isinstance(node, ast.Constant) and getattr(node, "kind", None) == "u":
            used.add("`u` prefix dropped")
    return used


def judge_text(annotation, text, source, tally):
    """A difference for the annotation's text, or None; what was seen goes into `tally`."""
    tally["annotations"] += 1
    if model.is_string(annotation):
        tally["string annotations: the value"] += 1
        return None if text == annotation.value else f"string value {text!r}"
    if text is None:
        reason = absence_reason(annotation)
        if reason is None:
            return f"absent text for {ast.unparse(annotation)!r}"
        tally["absent: " + reason] += 1
        return None
    expected = ast.unparse(annotation)
    if text == expected:
        tally["equal to ast.unparse"] += 1
        return None
    used = conventions_used(annotation)
    if used and model.render(annotation, 0, source, cpython=True) == expected:
        for convention in used:
            tally["differs by design: " + convention] += 1
        return None
    return f"text {text!r}, ast.unparse {expected!r}"


# ---- the same rows through the module --------------------------------------------------------

def module_difference(source, metrics, module_level, contracts):
    """Where the module's model objects differ from the probe's rows, or None."""
    program = native.parse_program(source, 3, sys.version_info.minor)
    facts = native.function_facts(program, "m.py")
    objects = [(f.name, f.location.line, f.location.column, f.statement_count,
                f.distinct_call_count, f.local_count, f.argument_count,
                f.positional_argument_count, f.is_dunder) for f in facts.functions]
    if objects != [tuple(row) for row in metrics]:
        return "function_facts differs from the rows"
    if [facts.functions.index(f) for f in facts.module_level_functions] != module_level:
        return "function_facts: other module-level functions"
    found = native.function_contract_facts(program, "m.py")
    if any(row[2] is None for row in contracts):
        return None if found is None else "function_contract_facts is not None"
    objects = [(f.name, f.category.value, f.annotation_text,
                None if f.value_return is None
                else (f.value_return.line, f.value_return.column),
                f.location.line, f.location.column, f.yields) for f in found]
    return None if objects == contracts else "function_contract_facts differs from the rows"


# ---- one file -------------------------------------------------------------------------------

def first_difference(kind, ours, expected):
    for i, (a, b) in enumerate(zip(ours, expected)):
        if a != b:
            return f"{kind} row {i}: ours {a!r}, model {b!r}"
    if len(ours) != len(expected):
        return f"{kind}: {len(ours)} rows, model {len(expected)}"
    return None


def check(probe_path, source, tally):
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        tally["files refused by CPython"] += 1
        return []
    rows = our_rows(probe_path, source)
    if rows is None:
        return ["refused by the module"]
    metrics, module_level, contracts = rows
    functions = model.breadth_first_functions(tree)
    try:
        expected_metrics, expected_level = model.metric_rows(tree, functions)
        expected_contracts = model.contract_rows(functions, source)
    except RecursionError:
        tally["files too deep for the model"] += 1
        return []
    tally["files compared"] += 1
    tally["metric rows"] += len(metrics)
    tally["contract rows"] += len(contracts)
    differences = [d for d in (first_difference("metric", metrics, expected_metrics),
                               first_difference("contract", contracts, expected_contracts))
                   if d is not None]
    if module_level != expected_level:
        differences.append(f"module-level indexes {module_level}, model {expected_level}")
    through_module = module_difference(source, metrics, module_level, contracts)
    if through_module is not None:
        differences.append(through_module)
    tally["files without a text (function_contract_facts None)"] += any(
        row[2] is None for row in contracts)
    if len(functions) == len(contracts):
        for function, row in zip(model.in_source_order(functions), contracts):
            if function.returns is not None:
                found = judge_text(function.returns, row[2], source, tally)
                if found is not None:
                    differences.append(f"line {function.lineno}: {found}")
    return differences


def check_files(job):
    probe_path, paths = job
    warnings.simplefilter("ignore")
    tally = collections.Counter()
    differences = []
    for path in paths:
        source = module_corpus.read_source(path)
        if source is None:
            tally["files undecodable"] += 1
            continue
        differences.extend(f"{path}: {d}" for d in check(probe_path, source, tally))
    return tally, differences


def python_files(tree, full):
    if tree is not None:
        return module_corpus.python_files(tree)
    if full:
        return module_corpus.library_files()
    return module_corpus.sampled(module_corpus.library_files(), SAMPLE_SHARE)


def check_corpus(probe_path, tree, full):
    files = python_files(tree, full)
    workers = max(1, min(len(os.sched_getaffinity(0)), 8))
    jobs = [(probe_path, files[i::workers]) for i in range(workers)]
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(check_files, jobs)
    tally = sum((t for t, _ in results), collections.Counter())
    differences = sorted(d for _, found in results for d in found)
    version = "%d.%d.%d" % sys.version_info[:3]
    sample = "" if full or tree is not None else f" (sample of one file in {SAMPLE_SHARE})"
    print(f"function facts{sample}, CPython {version}: {len(files)} files, "
          f"{len(differences)} differences")
    for key in sorted(tally):
        print(f"  {tally[key]:7} {key}")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or not tally["files compared"] else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("probe", help="the function_facts_probe program")
    parser.add_argument("--corpus", action="store_true",
                        help="judge under this interpreter only")
    parser.add_argument("--tree", metavar="DIR",
                        help="judge the Python files below DIR instead of the standard library")
    parser.add_argument("--full", action="store_true",
                        help="judge every file of the standard library, not a sample")
    arguments = parser.parse_args()
    probe_path = os.path.abspath(arguments.probe)
    tree = None if arguments.tree is None else os.path.abspath(arguments.tree)
    if arguments.corpus:
        return check_corpus(probe_path, tree, arguments.full)
    return module_corpus.drive(os.path.abspath(__file__),
                               [probe_path] + ([] if tree is None else ["--tree", tree])
                               + (["--full"] if arguments.full else []))


if __name__ == "__main__":
    sys.exit(main())
