"""Reference model of the outer-state mutation facts: where functions and lambdas change state
that lives outside them.

Plain Python over CPython's `ast`. Ranges are ((line, column, offset), (line, column, offset))
with columns and offsets in UTF-8 bytes. Breadth-first order is `ast.walk`'s.
"""

import ast
import collections

from parameter_mutation_model import ancestors, chain_root, is_mutator_call, walk_with_parents

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
SCOPES = FUNCTIONS + (ast.Lambda,)
COMPREHENSIONS = (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)
CANDIDATE_KINDS = (ast.Assign, ast.AnnAssign, ast.AugAssign, ast.NamedExpr, ast.Delete)


def argument_names(arguments):
    ordered = arguments.posonlyargs + arguments.args + arguments.kwonlyargs
    return {p.arg for p in ordered + [arguments.vararg, arguments.kwarg] if p is not None}


def scope_metadata(statements, imports_bind):
    """(bindings, global names, nonlocal names) of a block, not entering definitions, lambdas
    and comprehensions."""
    bindings, global_names, nonlocal_names = set(), set(), set()
    queue = collections.deque(statements)
    while queue:
        node = queue.popleft()
        if isinstance(node, FUNCTIONS + (ast.ClassDef,)):
            bindings.add(node.name)
            continue
        if isinstance(node, (ast.Lambda,) + COMPREHENSIONS):
            continue
        if isinstance(node, ast.Import) and imports_bind:
            bindings.update(a.asname or a.name.split(".")[0] for a in node.names)
        elif isinstance(node, ast.ImportFrom) and imports_bind:
            bindings.update(a.asname or a.name for a in node.names if a.name != "*")
        elif isinstance(node, ast.Global):
            global_names.update(node.names)
        elif isinstance(node, ast.Nonlocal):
            nonlocal_names.update(node.names)
        elif isinstance(node, ast.Name) and isinstance(node.ctx, (ast.Store, ast.Del)):
            bindings.add(node.id)
        elif isinstance(node, ast.ExceptHandler) and node.name:
            bindings.add(node.name)
        queue.extend(ast.iter_child_nodes(node))
    return bindings, global_names, nonlocal_names


def local_scope(node):
    """(local names, global names, nonlocal names) of a function or lambda."""
    if isinstance(node, FUNCTIONS):
        bindings, global_names, nonlocal_names = scope_metadata(node.body, True)
        local = (argument_names(node.args) | bindings) - global_names - nonlocal_names
        return local, global_names, nonlocal_names
    if isinstance(node, ast.Lambda):
        return argument_names(node.args), set(), set()
    return set(), set(), set()


def mutation_targets(node):
    if isinstance(node, (ast.Assign, ast.Delete)):
        return node.targets
    if isinstance(node, (ast.AugAssign, ast.AnnAssign, ast.NamedExpr)):
        return [node.target]
    return []


def offset(line_offsets, line, column):
    return line_offsets[line - 1] + column


def located(node, line_offsets):
    return ((node.lineno, node.col_offset,
             offset(line_offsets, node.lineno, node.col_offset)),
            (node.end_lineno, node.end_col_offset,
             offset(line_offsets, node.end_lineno, node.end_col_offset)))


def outer_state_mutation_rows(tree, line_offsets):
    nodes, parents = walk_with_parents(tree)
    module_names = scope_metadata(tree.body, False)[0]
    declarations = any(isinstance(node, (ast.Global, ast.Nonlocal)) for node in nodes)
    candidates = []
    for kind in CANDIDATE_KINDS:
        for index, node in enumerate(nodes):
            if isinstance(node, kind) and (declarations or not all(
                    isinstance(t, ast.Name) for t in mutation_targets(node))):
                candidates.append(index)
    candidates += [index for index, node in enumerate(nodes) if is_mutator_call(node)]
    scopes = {}

    def scope_of(index):
        if index not in scopes:
            scopes[index] = local_scope(nodes[index])
        return scopes[index]

    rows = []
    for index in candidates:
        scope, child = None, index
        for above in ancestors(parents, index):
            if isinstance(nodes[above], SCOPES):
                scope = above
                break
            if isinstance(nodes[above], (ast.ClassDef, ast.Module)):
                break
            child = above
        if scope is None:
            continue
        scope_node = nodes[scope]
        body = scope_node.body if isinstance(scope_node, FUNCTIONS) else [scope_node.body]
        if not any(nodes[child] is statement for statement in body):
            continue
        local, global_names, nonlocal_names = scope_of(scope)
        outer = set(module_names)
        for above in ancestors(parents, scope):
            if isinstance(nodes[above], SCOPES):
                outer |= scope_of(above)[0]
        comprehension = set()
        for above in ancestors(parents, index):
            if above == scope:
                break
            if isinstance(nodes[above], COMPREHENSIONS):
                for clause in nodes[above].generators:
                    comprehension.update(n.id for n in ast.walk(clause.target)
                                         if isinstance(n, ast.Name))
        reported = None
        for target in mutation_targets(nodes[index]):
            root = target.id if isinstance(target, ast.Name) else (
                chain_root(target) if isinstance(target, (ast.Attribute, ast.Subscript)) else None)
            if root is None or root in comprehension:
                continue
            if root in global_names or root in nonlocal_names:
                reported = target
            elif isinstance(target, ast.Name) or root in local:
                continue
            elif root in outer:
                reported = target
            if reported is not None:
                break
        node = nodes[index]
        if reported is None and isinstance(node, ast.Call) and isinstance(node.func,
                                                                         ast.Attribute):
            root = chain_root(node.func.value)
            if root is not None and root not in comprehension and (
                    root in global_names or root in nonlocal_names
                    or (root not in local and root in outer)):
                reported = node
        if reported is not None:
            rows.append(located(reported, line_offsets))
    return rows
