"""Our acceptance against CPython's on the snippets CPython's own test suite compiles.

The snippets come from the `test` package of CPython 3.13, read with `ast` (nothing of it is
run): from every test module, string constants passed to `compile`, `exec`, `eval`, `ast.parse`
and the suite's syntax-error helpers (`_check_error`, `check_syntax_error`, `assertAllRaise`,
...), whether written in place, built from constants with `+` and `*`, run through `dedent`, or bound to a
name earlier in the same function (a plain assignment or a `for` over a literal list); the
examples of its doctests; and the deliberately broken modules (`badsyntax_*.py`) whole.

CPython's `ast.parse` judges every snippet (mode "eval" where the suite compiles it as an
expression, else "exec"): the suite's own expectation is not used, since some of its errors come
from the compiler, which `ast.parse` never runs. Our verdict must equal CPython's on every
snippet but those that a reviewed rule of python_acceptance.py explains; where both refuse and
CPython names a line, the error line must agree on at least 95% of the snippets. (The lines
differ mostly where CPython lets an error that its tokenizer finds further on, such as a bracket
never closed, replace the parser's earlier one; we report the earliest error.)

Usage: python_invalid_code.py PROBE_TOOL (runs itself under CPython 3.13). Prints the
snippets compared, the refusals, the line agreement and every difference.
"""

import ast
import doctest
import glob
import multiprocessing
import os
import sys
import sysconfig
import textwrap
import tokenize
import warnings

import python_acceptance as acceptance


# Functions whose first string argument is source code.
SOURCE_TAKERS = {
    "compile", "exec", "eval", "parse", "check_syntax_error", "_check_error", "assertSyntaxError",
    "assert_syntax_error", "assertRaisesSyntaxError", "check_invalid", "check_syntax_warning",
    "assertInvalid", "assertValid", "assertInvalidSingle", "assertSyntaxErrorMatches",
    "_check_in_scopes", "check_ast_roundtrip", "check_src_roundtrip", "check_src_dont_roundtrip",
    "_check_content", "check_error", "check", "_check_compile", "compile_snippet", "ckmsg",
    "assertIncomplete",
}
# Functions whose third argument is a list of source snippets.
LIST_TAKERS = {"assertAllRaise"}
LONGEST_SNIPPET = 1 << 20
PROCESSES = 2



# ---- harvesting ---------------------------------------------------------------------------------


def call_name(call):
    func = call.func
    if isinstance(func, ast.Attribute):
        return func.attr
    if isinstance(func, ast.Name):
        return func.id
    return None


class Evaluator:
    """Values of the constant expressions a snippet is written with, names bound in scope."""

    def __init__(self):
        self.scopes = [{}]

    def values(self, node):
        """Every string value `node` may have (a name bound by a loop has several)."""
        if isinstance(node, ast.Constant) and isinstance(node.value, (str, bytes)):
            return [node.value]
        if isinstance(node, ast.Name):
            return list(self.scopes[-1].get(node.id, ()))
        if isinstance(node, ast.Call) and call_name(node) == "dedent" and len(node.args) == 1:
            return [textwrap.dedent(v) for v in self.values(node.args[0]) if isinstance(v, str)]
        if isinstance(node, ast.BinOp) and isinstance(node.op, (ast.Add, ast.Mult)):
            return self.combined(node)
        return []

    def combined(self, node):
        left, right = self.operand(node.left), self.operand(node.right)
        if len(left) != 1 or len(right) != 1:
            return []
        try:
            value = left[0] + right[0] if isinstance(node.op, ast.Add) else left[0] * right[0]
        except TypeError:
            return []
        if isinstance(value, (str, bytes)) and len(value) <= LONGEST_SNIPPET:
            return [value]
        return []

    def operand(self, node):
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return [node.value] if 0 <= node.value <= LONGEST_SNIPPET else []
        return self.values(node)

    def bind(self, target, value_node):
        if isinstance(target, ast.Name):
            values = self.values(value_node)
            if values:
                self.scopes[-1][target.id] = values

    def bind_loop(self, target, iterable):
        if isinstance(target, ast.Name) and isinstance(iterable, (ast.List, ast.Tuple, ast.Set)):
            values = [v for element in iterable.elts for v in self.values(element)]
            if values:
                self.scopes[-1][target.id] = values


def call_mode(call):
    for keyword in call.keywords:
        if keyword.arg in ("mode", "symbol") and isinstance(keyword.value, ast.Constant):
            return "eval" if keyword.value.value == "eval" else "exec"
    if call_name(call) == "eval":
        return "eval"
    if call_name(call) in ("compile", "parse") and len(call.args) >= 3:
        mode = call.args[2]
        if isinstance(mode, ast.Constant) and mode.value == "eval":
            return "eval"
    return "exec"


def source_arguments(call, takers):
    """The arguments that may hold source code, the likeliest first."""
    name = call_name(call)
    if name in LIST_TAKERS and len(call.args) >= 3:
        argument = call.args[2]
        return list(argument.elts) if isinstance(argument, (ast.List, ast.Tuple)) else [argument]
    if name not in takers:
        return []
    for keyword in call.keywords:
        if keyword.arg in ("source", "code", "codestr", "statement", "src", "s"):
            return [keyword.value]
    return [a for a in call.args if not (isinstance(a, ast.Name) and a.id in ("self", "cls"))]


class Harvester(ast.NodeVisitor):
    def __init__(self, snippets):
        self.snippets = snippets
        self.evaluator = Evaluator()
        self.takers = set(SOURCE_TAKERS)

    def visit_FunctionDef(self, node):
        self.evaluator.scopes.append({})
        self.generic_visit(node)
        self.evaluator.scopes.pop()

    visit_AsyncFunctionDef = visit_FunctionDef

    def visit_Assign(self, node):
        if len(node.targets) == 1:
            self.evaluator.bind(node.targets[0], node.value)
            # `check = self.check_syntax_error`: the short name takes source code too.
            if isinstance(node.value, ast.Attribute) and node.value.attr in self.takers and \
                    isinstance(node.targets[0], ast.Name):
                self.takers.add(node.targets[0].id)
        self.generic_visit(node)

    def visit_For(self, node):
        self.evaluator.bind_loop(node.target, node.iter)
        self.generic_visit(node)

    def visit_Call(self, node):
        mode = call_mode(node)
        arguments = source_arguments(node, self.takers)
        if call_name(node) in LIST_TAKERS:
            values = [v for argument in arguments for v in self.evaluator.values(argument)]
        else:
            values = next(filter(None, map(self.evaluator.values, arguments)), [])
        for value in values:
            self.add(value, mode)
        self.generic_visit(node)

    def visit_Constant(self, node):
        if isinstance(node.value, str) and ">>> " in node.value:
            try:
                examples = doctest.DocTestParser().get_examples(node.value)
            except ValueError:
                examples = []
            for example in examples:
                self.add(example.source, "exec")

    def add(self, value, mode):
        if isinstance(value, bytes):
            try:
                value = value.decode("utf-8")
            except UnicodeDecodeError:
                return
        self.snippets.setdefault((value, mode), None)


def harvest_file(path):
    try:
        with tokenize.open(path) as file:
            text = file.read()
    except (SyntaxError, UnicodeDecodeError):
        return []
    snippets = {}
    if os.path.basename(path).startswith("badsyntax_"):
        snippets[(text, "exec")] = None
        return list(snippets)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            tree = ast.parse(text)
        except SyntaxError:
            return []
    Harvester(snippets).visit(tree)
    return list(snippets)


def harvest():
    """The snippets of every test module, and the deliberately broken modules whole."""
    root = os.path.join(sysconfig.get_paths()["stdlib"], "test")
    paths = sorted(glob.glob(os.path.join(root, "**", "test_*.py"), recursive=True) +
                   glob.glob(os.path.join(root, "**", "badsyntax_*.py"), recursive=True))
    with multiprocessing.Pool(PROCESSES) as pool:
        per_file = pool.map(harvest_file, paths)
    return list(dict.fromkeys(snippet for snippets in per_file for snippet in snippets))


# ---- comparing ----------------------------------------------------------------------------------


def compare(tool):
    snippets = harvest()
    check = acceptance.SyntaxCheck(tool)
    differences, allowed, same_line, both_refuse, cpython_refusals = [], [], 0, 0, 0
    for source, mode in snippets:
        theirs = acceptance.cpython_verdict(source, mode)
        ours = check.verdict(source, mode)
        cpython_refusals += theirs is not None
        if (theirs is None) != (ours is None):
            what = ("we refuse: " + ours[2]) if ours else "we accept"
            line = f"{mode} {acceptance.shown(source)}: {what}"
            reason = acceptance.reviewed_difference(source, mode)
            (allowed if reason else differences).append(line + (f" ({reason})" if reason else ""))
        elif theirs:  # a refusal that CPython places on a line
            both_refuse += 1
            same_line += theirs == ours[0]
    check.close()
    agreement = 100.0 * same_line / both_refuse if both_refuse else 100.0
    print(f"invalid code: {len(snippets)} snippets compared, {cpython_refusals} refused by "
          f"CPython {sys.version.split()[0]}, {len(differences)} differences, {len(allowed)} "
          f"allowlisted; error line agrees on {same_line} of {both_refuse} refusals with a line "
          f"({agreement:.1f}%)")
    for line in allowed:
        print("  allowed: " + line)
    for line in differences:
        print("  " + line)
    return 1 if differences or agreement < 95.0 else 0


if __name__ == "__main__":
    sys.exit(acceptance.main(__file__, compare, sys.argv[1:]))
