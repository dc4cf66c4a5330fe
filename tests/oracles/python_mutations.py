"""Our acceptance against CPython's on token mutations of standard-library files.

A fixed sample of the files of CPython 3.13's standard library (the same sample on every run) is
tokenized with `tokenize`; each file yields mutants in which one token is deleted, duplicated or
swapped with the next one, at positions drawn from a seeded generator; a few expressions of each
file, as written there, are judged in expression mode ("eval"), themselves and mutated the same
way. CPython's `ast.parse` judges each source and so does our parser: the verdicts must be
equal, but where a reviewed rule of python_acceptance.py explains the difference, and the probe
tool must never stop. Where both refuse, the share of sources on which the error line agrees is
printed (information only: a mutation leaves much room for where
an error is seen first).

Usage: python_mutations.py PROBE_TOOL (runs itself under CPython 3.13). The work is shared
among a few processes, each with its own probe tool.
"""

import ast
import io
import multiprocessing
import os
import random
import sys
import sysconfig
import tokenize

import python_acceptance as acceptance

SEED = 20261216
FILES = 400
LARGEST_FILE = 24_000  # characters; larger files only make each mutant slower to judge
MUTANTS_PER_FILE = 40
EXPRESSIONS_PER_FILE = 6
MUTANTS_PER_EXPRESSION = 2
PROCESSES = 2
SHOWN_DIFFERENCES = 30

def sample_files():
    library = sysconfig.get_paths()["stdlib"]
    paths = []
    for folder, folders, names in os.walk(library):
        folders.sort()
        paths.extend(os.path.join(folder, n) for n in sorted(names) if n.endswith(".py"))
    chosen = []
    for path in random.Random(SEED).sample(paths, len(paths)):
        if os.path.getsize(path) <= LARGEST_FILE * 2:
            text = read_text(path)
            if text is not None and len(text) <= LARGEST_FILE and \
                    acceptance.cpython_verdict(text, "exec") is None:
                chosen.append(path)
        if len(chosen) == FILES:
            break
    return chosen


def read_text(path):
    try:
        with tokenize.open(path) as file:
            return file.read()
    except (SyntaxError, UnicodeDecodeError, OSError):
        return None


def token_spans(text):
    """(start, end) character offsets of the file's tokens, line structure included."""
    starts = [0]
    for line in io.StringIO(text):
        starts.append(starts[-1] + len(line))
    spans = []
    try:
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type == tokenize.ENDMARKER:
                continue
            start = starts[token.start[0] - 1] + token.start[1]
            end = starts[token.end[0] - 1] + token.end[1]
            if end > start:
                spans.append((start, end))
    except (tokenize.TokenError, SyntaxError):
        pass
    return spans


def mutants(text, generator, count):
    spans = token_spans(text)
    if len(spans) < 2:
        return
    for _ in range(count):
        i = generator.randrange(len(spans) - 1)
        (start, end), (next_start, next_end) = spans[i], spans[i + 1]
        operation = generator.randrange(3)
        if operation == 0:
            yield "delete", text[:start] + text[end:]
        elif operation == 1:
            yield "duplicate", text[:end] + " " + text[start:end] + text[end:]
        else:
            yield "swap", (text[:start] + text[next_start:next_end] + text[end:next_start] +
                           text[start:end] + text[next_end:])


def expressions(text, generator):
    """The source text of a few expressions of the file, as they are written there."""
    nodes = [node for node in ast.walk(ast.parse(text))
             if isinstance(node, ast.expr) and node.end_lineno - node.lineno < 5]
    lines = text.splitlines(keepends=True)
    pieces = []
    for node in generator.sample(nodes, min(4 * EXPRESSIONS_PER_FILE, len(nodes))):
        piece = segment(lines, node)
        if len(piece) > 3 and len(pieces) < EXPRESSIONS_PER_FILE:
            pieces.append(piece)
    return pieces


def segment(lines, node):
    """The text of a node (columns count UTF-8 bytes)."""
    first, last = node.lineno - 1, node.end_lineno - 1
    if first == last:
        return lines[first].encode()[node.col_offset:node.end_col_offset].decode()
    head = lines[first].encode()[node.col_offset:].decode()
    tail = lines[last].encode()[:node.end_col_offset].decode()
    return head + "".join(lines[first + 1:last]) + tail


def sources(text, generator):
    """(operation, source, mode) of everything judged for one file."""
    for operation, mutant in mutants(text, generator, MUTANTS_PER_FILE):
        yield operation, mutant, "exec"
    for piece in expressions(text, generator):
        yield "expression", piece, "eval"
        for operation, mutant in mutants(piece, generator, MUTANTS_PER_EXPRESSION):
            yield "expression " + operation, mutant, "eval"


def check_files(job):
    tool, paths = job
    check = acceptance.SyntaxCheck(tool)
    counts = {"mutants": 0, "expressions": 0, "cpython_refused": 0, "both_refused": 0,
              "same_line": 0}
    differences, allowances = [], {}
    for path in paths:
        generator = random.Random(f"{SEED}:{os.path.basename(path)}")
        for operation, source, mode in sources(read_text(path), generator):
            theirs = acceptance.cpython_verdict(source, mode)
            ours = check.verdict(source, mode)
            counts["expressions" if mode == "eval" else "mutants"] += 1
            counts["cpython_refused"] += theirs is not None
            if (theirs is None) == (ours is None):
                if theirs is not None:
                    counts["both_refused"] += 1
                    counts["same_line"] += theirs == ours[0]
                continue
            reason = acceptance.reviewed_difference(source, mode)
            if reason:
                allowances[reason] = allowances.get(reason, 0) + 1
                continue
            what = ("we refuse at line %d: %s" % (ours[0], ours[2])) if ours else \
                f"we accept, CPython refuses at line {theirs}"
            differences.append(f"{os.path.basename(path)} {operation}: {what}\n    "
                               f"{acceptance.shown(excerpt(source, ours, theirs), 160)}")
    check.close()
    return counts, differences, allowances


def excerpt(text, ours, theirs):
    line = ours[0] if ours else theirs
    lines = text.splitlines()
    return "\n".join(lines[max(0, line - 2):line + 1])


def compare(tool):
    paths = sample_files()
    jobs = [(tool, paths[i::PROCESSES]) for i in range(PROCESSES)]
    with multiprocessing.Pool(PROCESSES) as pool:
        results = pool.map(check_files, jobs)
    counts = {key: sum(r[0][key] for r in results) for key in results[0][0]}
    differences = [d for r in results for d in r[1]]
    allowances = {}
    for result in results:
        for reason, count in result[2].items():
            allowances[reason] = allowances.get(reason, 0) + count
    agreement = 100.0 * counts["same_line"] / max(counts["both_refused"], 1)
    print(f"mutations: {len(paths)} files, {counts['mutants']} module mutants, "
          f"{counts['expressions']} expressions and their mutants (mode eval), "
          f"{counts['cpython_refused']} refused by CPython {sys.version.split()[0]}, "
          f"{len(differences)} differences, {sum(allowances.values())} allowlisted; error line "
          f"agrees on {counts['same_line']} of {counts['both_refused']} refusals ({agreement:.1f}%)")
    for reason, count in sorted(allowances.items()):
        print(f"  allowed {count}: {reason}")
    for difference in differences[:SHOWN_DIFFERENCES]:
        print("  " + difference)
    return 1 if differences or counts["mutants"] == 0 else 0


if __name__ == "__main__":
    sys.exit(acceptance.main(__file__, compare, sys.argv[1:]))
