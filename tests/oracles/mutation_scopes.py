"""The scopes of the mutation analysis against CPython's `symtable`.

For every definition and lambda of every file that the interpreter's own `symtable` accepts (a
fixed sample of one library file in four under CPython 3.12 and 3.13, every file with `--full`,
or the files below `--tree DIR`), the names the analysis takes as local, declared `global` and
declared `nonlocal` must be those `symtable` gives (`is_local`, `is_declared_global`,
`is_nonlocal`), apart from the names the analysis leaves out by design, counted by kind:

- "walrus in comprehension": a walrus target inside a comprehension (or a generator argument)
  of the body binds in the function for CPython; the analysis does not look inside
  comprehensions;
- "walrus in lambda": the same for a lambda, whose local names are its parameters alone for the
  analysis (and a walrus in a lambda's defaults, which binds in the enclosing function);
- "walrus in definition header": the same for the decorators and defaults of a definition in
  the body, which the analysis does not enter;
- "comprehension target": CPython 3.12 and later inline list, set and dict comprehensions into
  the function, so their `for` targets are local names of the function for `symtable` (though
  the comprehension still keeps them apart when it runs); the analysis does not look inside
  comprehensions;
- "private name mangled": CPython renames a name such as `__x` used inside a class to
  `_Class__x`; the analysis keeps names as written;
- "match capture": capture names of `case` patterns are identifiers, not name expressions, and
  bind nothing for the analysis.

And one name the analysis takes as local that CPython does not:

- "annotated only": a parenthesised name annotated without a value (`(x): int`) is a name in
  store context, so it binds for the analysis; CPython binds nothing for it.

Any other name that only one side takes as local is a difference. Definitions and lambdas are matched by name and first line.

Usage: mutation_scopes.py PROBE_TOOL [--tree DIR] [--full]. The probe tool
(tests/oracles/tools/scope_probe.cpp) lists our side.
"""

import ast
import collections
import sys
import symtable

import module_corpus

TOOL_VARIABLE = "TOVRA_SCOPE_PROBE"
SAMPLE_SHARE = 4
FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
COMPREHENSIONS = (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)
COMPREHENSION_TABLES = ("listcomp", "setcomp", "dictcomp", "genexpr")

def our_scopes(source):
    """(name, line) -> list of (locals, globals, nonlocals), or None when we refuse the source."""
    fields = module_corpus.probe_answer(TOOL_VARIABLE, source)
    if fields is None:
        return None
    scopes = collections.defaultdict(list)
    for field in fields:
        head, local, declared_global, declared_nonlocal = field.split("|")
        name, line = head.rsplit(" ", 1)
        scopes[(name, int(line))].append(tuple(
            frozenset(part.split()) for part in (local, declared_global, declared_nonlocal)))
    return scopes


def cpython_scopes(table, definitions):
    """The function and lambda tables of `symtable` by (name, line); the tables of
    comprehensions are left out (a definition may bear a comprehension table's name)."""
    scopes = collections.defaultdict(list)
    pending = [table]
    while pending:
        current = pending.pop()
        pending.extend(current.get_children())
        key = (current.get_name(), current.get_lineno())
        if current.get_type() != "function" or (
                key[0] in COMPREHENSION_TABLES and key not in definitions):
            continue
        symbols = current.get_symbols()
        scopes[key].append((
            frozenset(s.get_name() for s in symbols if s.is_local()),
            frozenset(s.get_name() for s in symbols if s.is_declared_global()),
            frozenset(s.get_name() for s in symbols if s.is_nonlocal())))
    return scopes


def left_out_names(scope):
    """Kind -> names that a definition or lambda binds in ways the analysis leaves out."""
    found = collections.defaultdict(set)
    roots = scope.body if isinstance(scope, FUNCTIONS) else [scope.body]
    pending = [(node, None) for node in roots]
    while pending:
        node, inside = pending.pop()
        if isinstance(node, FUNCTIONS + (ast.ClassDef,)):
            # Their decorators, defaults and annotations are evaluated here.
            children = node.decorator_list + [
                d for d in node.args.defaults + node.args.kw_defaults if d is not None] \
                if isinstance(node, FUNCTIONS) else node.decorator_list + node.bases
            pending.extend((child, inside or "walrus in definition header") for child in children)
            continue
        if isinstance(node, ast.Lambda):
            defaults = [d for d in node.args.defaults + node.args.kw_defaults if d is not None]
            pending.extend((d, "walrus in lambda") for d in defaults)
            continue
        if isinstance(node, ast.NamedExpr) and inside is not None:
            found[inside].add(node.target.id)
        if isinstance(node, (ast.MatchAs, ast.MatchStar)) and node.name:
            found["match capture"].add(node.name)
        if (isinstance(node, ast.AnnAssign) and not node.simple and node.value is None
                and isinstance(node.target, ast.Name)):
            found["annotated only"].add(node.target.id)
        if isinstance(node, ast.MatchMapping) and node.rest:
            found["match capture"].add(node.rest)
        if isinstance(node, COMPREHENSIONS):
            for clause in node.generators:
                found["comprehension target"].update(
                    n.id for n in ast.walk(clause.target) if isinstance(n, ast.Name))
        kind = "walrus in comprehension" if isinstance(node, COMPREHENSIONS) else inside
        if isinstance(scope, ast.Lambda) and inside is None and isinstance(node, ast.NamedExpr):
            found["walrus in lambda"].add(node.target.id)
        pending.extend((child, kind) for child in ast.iter_child_nodes(node))
    return found


def scope_nodes(tree):
    nodes = collections.defaultdict(list)
    for node in ast.walk(tree):
        if isinstance(node, FUNCTIONS):
            nodes[(node.name, node.lineno)].append(node)
        elif isinstance(node, ast.Lambda):
            nodes[("lambda", node.lineno)].append(node)
    return nodes


def is_private(name):
    return name.startswith("__") and not name.endswith("__")


def unmangled(ours, theirs, counts):
    """The names only we have and those only CPython has, less the private names that CPython
    mangled (`__x` in a class becomes `_Class__x`)."""
    extra, missing = set(ours - theirs), set(theirs - ours)
    for name in list(extra):
        mangled = {m for m in missing if is_private(name) and m.startswith("_")
                   and m.endswith(name) and not m[1:].startswith("_")}
        if len(mangled) == 1:
            extra.discard(name)
            missing -= mangled
            counts["private name mangled"] += 1
    return extra, missing


def explain(key, ours, theirs, nodes, counts):
    """None when the two scopes agree up to the explained kinds, else the difference."""
    for i in (1, 2):
        if any(unmangled(ours[i], theirs[i], counts)):
            return f"{key}: declared ours {ours[1:]}, CPython {theirs[1:]}"
    extra, missing = unmangled(ours[0], theirs[0], counts)
    if not extra and not missing:
        return None
    kinds = collections.defaultdict(set)
    for node in nodes:
        for kind, names in left_out_names(node).items():
            kinds[kind] |= names
    explained = extra & kinds["annotated only"]
    if explained:
        counts["annotated only"] += len(explained)
        extra -= explained
    if extra:
        return f"{key}: local for us only: {sorted(extra)}"
    for kind in ("walrus in comprehension", "walrus in lambda", "walrus in definition header",
                 "comprehension target", "match capture"):
        explained = missing & kinds[kind]
        if explained:
            counts[kind] += len(explained)
            missing -= explained
    return f"{key}: local for CPython only: {sorted(missing)}" if missing else None


def check(source):
    try:
        tree = ast.parse(source)
        table = symtable.symtable(source, "<module>", "exec")
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return "refused by CPython", None
    ours = our_scopes(source)
    if ours is None:
        return "compared", "refused by our parser"
    nodes = scope_nodes(tree)
    theirs = cpython_scopes(table, nodes)
    if sorted(ours) != sorted(theirs):
        return "compared", f"scopes ours {len(ours)}, CPython {len(theirs)}"
    counts = collections.Counter()
    for key in ours:
        mine, cpython = sorted(ours[key], key=repr), sorted(theirs[key], key=repr)
        if len(mine) != len(cpython):
            return "compared", f"{key}: {len(mine)} scopes, CPython {len(cpython)}"
        if len(mine) > 1:
            # Several scopes of one name on one line: compare them as sets of names.
            mine = [tuple(frozenset().union(*(s[i] for s in mine)) for i in range(3))]
            cpython = [tuple(frozenset().union(*(s[i] for s in cpython)) for i in range(3))]
        found = explain(key, mine[0], cpython[0], nodes[key], counts)
        if found:
            return "compared", found
    if not counts:
        return "compared", None
    return f"compared with left-out names ({', '.join(sorted(counts))})", None


if __name__ == "__main__":
    sys.exit(module_corpus.main("mutation scopes vs symtable", check, __doc__.splitlines()[0],
                                tool_variable=TOOL_VARIABLE, sample_share=SAMPLE_SHARE))
