"""Reference model of the parameter mutation and parameter mutation occurrence facts.

Plain Python over CPython's `ast`. Positions are (line, column) with columns in UTF-8 bytes, as
`ast` counts them. Breadth-first order is `ast.walk`'s.
"""

import ast
import collections

from naming_model import decorator_name

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
MUTATORS = {"add", "pop", "clear", "append", "extend", "insert", "remove", "update", "setdefault"}
RECEIVERS = ("self", "cls")


def walk_with_parents(tree):
    """Every node breadth first and, for each, the index of its parent (None for the root)."""
    nodes, parents = [tree], [None]
    queue = collections.deque([0])
    while queue:
        index = queue.popleft()
        for child in ast.iter_child_nodes(nodes[index]):
            nodes.append(child)
            parents.append(index)
            queue.append(len(nodes) - 1)
    return nodes, parents


def function_indexes(nodes):
    """Plain definitions breadth first, then async ones breadth first."""
    plain = [i for i, node in enumerate(nodes) if isinstance(node, ast.FunctionDef)]
    return plain + [i for i, node in enumerate(nodes) if isinstance(node, ast.AsyncFunctionDef)]


def chain_root(expression):
    """The name an attribute and subscript chain starts from, or None."""
    while isinstance(expression, (ast.Attribute, ast.Subscript)):
        expression = expression.value
    return expression.id if isinstance(expression, ast.Name) else None


def is_mutator_call(node):
    return (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
            and node.func.attr in MUTATORS)


def changed_roots(node):
    """The names a node may change in place, in order."""
    if is_mutator_call(node):
        targets = [node.func]
    elif isinstance(node, ast.Assign):
        targets = node.targets
    elif isinstance(node, (ast.AugAssign, ast.AnnAssign)):
        targets = [node.target]
    else:
        return []
    roots = []
    for target in targets:
        if isinstance(target, (ast.Attribute, ast.Subscript)):
            root = chain_root(target)
            if root is not None:
                roots.append(root)
    return roots


def parameter_kinds(arguments):
    """Name -> kind, later declarations overwriting earlier ones, receivers left out."""
    kinds = {}
    for parameter in arguments.posonlyargs:
        kinds[parameter.arg] = "positional_only"
    for parameter in arguments.args:
        kinds[parameter.arg] = "positional_or_keyword"
    for parameter in arguments.kwonlyargs:
        kinds[parameter.arg] = "keyword_only"
    if arguments.vararg is not None:
        kinds[arguments.vararg.arg] = "vararg"
    if arguments.kwarg is not None:
        kinds[arguments.kwarg.arg] = "kwarg"
    for receiver in RECEIVERS:
        kinds.pop(receiver, None)
    return kinds


def ancestors(parents, index):
    index = parents[index]
    while index is not None:
        yield index
        index = parents[index]


def scan(tree, every):
    """(function node, [(parameter, mutating node)], returned names) for each function with a
    mutation, in function order."""
    nodes, parents = walk_with_parents(tree)
    order = function_indexes(nodes)
    kinds = {i: parameter_kinds(nodes[i].args) for i in order}
    mutations = {}
    for index, node in enumerate(nodes):
        roots = changed_roots(node)
        if not roots:
            continue
        for above in ancestors(parents, index):
            if above not in kinds:
                continue
            chosen = next((root for root in roots if root in kinds[above]), None)
            if chosen is None:
                continue
            found = mutations.setdefault(above, [])
            if every or all(name != chosen for name, _ in found):
                found.append((chosen, node))
    returned = {i: set() for i in mutations}
    for index, node in enumerate(nodes):
        if isinstance(node, ast.Return) and node.value is not None:
            names = {part.id for part in ast.walk(node.value) if isinstance(part, ast.Name)}
            for above in ancestors(parents, index):
                if above in returned:
                    returned[above] |= names
    return [(nodes[i], kinds[i], mutations[i], returned[i]) for i in order if i in mutations]


def flags(function):
    name = function.name
    is_dunder = len(name) >= 2 and name.startswith("__") and name.endswith("__")
    is_setter = any(decorator_name(d).endswith(".setter") for d in function.decorator_list)
    return is_dunder, is_setter


def parameter_mutation_rows(tree):
    rows = []
    for function, _, found, returned in scan(tree, every=False):
        is_dunder, is_setter = flags(function)
        for name, node in found:
            rows.append((function.name, name, node.lineno, node.col_offset, name in returned,
                         is_dunder, is_setter))
    return rows


def parameter_mutation_occurrence_rows(tree):
    rows = []
    for function, kinds, found, returned in scan(tree, every=True):
        is_dunder, is_setter = flags(function)
        for name, node in found:
            rows.append((function.name, name, kinds[name], node.lineno, node.col_offset,
                         name in returned, is_dunder, is_setter))
    return rows
