#!/usr/bin/env python3
"""The fact families beside the parse, and CPython's ast.parse, on one corpus.

Usage: scripts/bench --python 3.13 facts/fact_families.py build/bench/bench_fact_families [ROOT ...]

The corpus is every .py file below the roots (default: the running interpreter's standard
library) that ast.parse accepts, read with tokenize.open. In the same run, best of three, one
thread each:

- bench_fact_families: our parse alone (programs with their line index), parse plus every
  family of the fact-family table extracted through the program in one go, what the families
  share per program (the module walk and the table of the definitions around each node), and
  each family extracted from the parsed programs (the shared part already made);
- ast.parse of every source;
- through the module: parse_program of every source, then the fact functions the module has on
  each program (the first request extracts the rows and builds the model objects).

Prints MB/s for each, and the cost of each slot of the fact-family table (with the families it
serves) and of all of them together against the parse (target: below 1).

On a busy machine times say little: `--instructions` instead counts, under valgrind's callgrind,
the instructions of the parse, of the shared part and of each family on every sixteenth file.

Usage: PYTHONPATH=... python3.13 bench/facts/fact_families.py --instructions \
           build/bench/bench_fact_families [ROOT ...]
"""

import ast
import json
import os
import subprocess
import sys
import sysconfig
import tempfile
import warnings

import tovra._native as native

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import timing  # noqa: E402 - bench/timing.py and bench/sources.py, shared by the benchmarks
from sources import parseable_sources  # noqa: E402

FACT_FUNCTIONS = ("comment_facts", "module_declaration_facts", "dataclass_facts",
                  "reference_facts", "test_module_facts", "annotation_facts", "hygiene_facts",
                  "control_flow_facts", "function_facts", "function_contract_facts",
                  "project_facts", "parameter_mutation_facts", "outer_state_mutation_facts",
                  "parameter_mutation_occurrence_facts", "test_function_facts",
                  "evaluate_rule_call_facts", "class_declaration_facts",
                  "assignment_reference_facts", "named_call_facts", "local_call_edge_facts",
                  "comparison_facts")


def python_sides(texts, minor):
    """CPython's parse, and our parse alone and followed by the fact functions, through the
    module: the best wall time of each."""
    functions = [getattr(native, name) for name in FACT_FUNCTIONS if hasattr(native, name)]

    def cpython(_):
        for text in texts:
            ast.parse(text)

    def parse(_):
        for text in texts:
            native.parse_program(text, 3, minor)

    def parse_and_convert(_):
        for text in texts:
            program = native.parse_program(text, 3, minor)
            for function in functions:
                function(program, "m.py")

    best = timing.best_times({"cpython": cpython, "parse": parse, "facts": parse_and_convert}, 3)
    return {name: wall for name, (wall, _) in best.items()}


def encoded(texts):
    return b"".join(b"%d\n" % len(data) + data
                    for data in (text.encode("utf-8", "surrogatepass") for text in texts))


def instructions(tool, request, name):
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={output}", tool,
                        "1", "--only", name], input=request, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        with open(output, encoding="utf-8") as counts:
            for line in counts:
                if line.startswith("totals:"):
                    return int(line.split()[1])
    raise RuntimeError("callgrind wrote no totals")


def slot_label(slot, serves):
    """The slot's name, with the families it serves when they are not just the one of its name."""
    families = serves.get(slot, [slot])
    return slot if families == [slot] else f"{slot} ({' + '.join(families)})"


def count_instructions(tool, texts):
    request = encoded(texts[::16])
    base = instructions(tool, request, "none")
    parse = instructions(tool, request, "parse") - base
    walk = instructions(tool, request, "walk") - base
    print(f"instructions on {len(texts[::16])} files (every sixteenth), against the parse:")
    print(f"  {'parse':<72} {parse:14,d}")
    print(f"  {'shared walk and definitions':<72} {walk:14,d}  {walk / parse:5.2f}")
    total = walk
    ours = json.loads(subprocess.run([tool, "1"], input=encoded(texts[:1]),
                                     stdout=subprocess.PIPE, check=True).stdout)
    for slot in ours["families"]:
        spent = instructions(tool, request, slot) - base - walk
        total += spent
        print(f"  {slot_label(slot, ours['serves']):<72} {spent:14,d}  {spent / parse:5.2f}")
    print(f"families and walk / parse: {total / parse:.2f}")


def main():
    warnings.simplefilter("ignore")
    arguments = sys.argv[1:]
    counting = arguments[:1] == ["--instructions"]
    tool, roots = (arguments[1], arguments[2:]) if counting else (arguments[0], arguments[1:])
    texts = parseable_sources(roots or [sysconfig.get_paths()["stdlib"]])
    if counting:
        count_instructions(tool, texts)
        return
    request = encoded(texts)
    ours = json.loads(subprocess.run([tool, "3"], input=request, stdout=subprocess.PIPE,
                                     check=True).stdout)
    sides = python_sides(texts, sys.version_info.minor)
    megabytes = ours["bytes"] / 1e6

    def rate(seconds):
        return f"{seconds:7.3f} s {megabytes / seconds:7.1f} MB/s"

    print(f"corpus: {ours['files']} files, {megabytes:.1f} MB (Python {sys.version.split()[0]}, "
          f"{len(os.sched_getaffinity(0))} cores available; one thread each)")
    print(f"CPython ast.parse                {rate(sides['cpython'])}")
    print(f"ours, parse                      {rate(ours['parse'])}")
    print(f"ours, parse and all families     {rate(ours['parse_and_facts'])}")
    print(f"  {'shared walk and definitions':<72} {ours['walk']:7.3f} s  "
          f"{ours['walk'] / ours['parse']:5.2f} of the parse")
    for slot, seconds in ours["families"].items():
        print(f"  {slot_label(slot, ours['serves']):<72} {seconds:7.3f} s  "
              f"{seconds / ours['parse']:5.2f} of the parse")
    families = ours["walk"] + sum(ours["families"].values())
    print(f"families and walk / parse: {families / ours['parse']:.2f} "
          f"(parse and families in one go: {ours['parse_and_facts'] / ours['parse']:.2f}x the parse)")
    print(f"module, parse_program            {rate(sides['parse'])}")
    print(f"module, parse and fact functions {rate(sides['facts'])}")


if __name__ == "__main__":
    main()
