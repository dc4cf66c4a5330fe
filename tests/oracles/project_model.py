"""Reference model of the project facts: the module's functions and the calls they discard.

Plain Python over CPython's `ast`. Positions are (line, column) with columns in UTF-8 bytes.
"""

import ast

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
NO_RESULT = ("None", "NoReturn", "Never")


def meaningful_result(function):
    annotation = function.returns
    if annotation is None:
        return False
    if isinstance(annotation, ast.Constant):
        if annotation.value is None:
            return False
        if isinstance(annotation.value, str):
            return annotation.value.rpartition(".")[2] not in NO_RESULT
        return True
    if isinstance(annotation, ast.Name):
        return annotation.id not in NO_RESULT
    if isinstance(annotation, ast.Attribute):
        return annotation.attr not in NO_RESULT
    return True


def shadowed_names(function):
    arguments = function.args
    ordered = arguments.posonlyargs + arguments.args + arguments.kwonlyargs
    names = {p.arg for p in ordered + [arguments.vararg, arguments.kwarg] if p is not None}
    names.update(node.id for node in ast.walk(function)
                 if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store))
    return names


def resolve(module, callee, shadowed):
    """(qualifier, callee name) of a called expression, or None."""
    if isinstance(callee, ast.Name):
        if callee.id in shadowed:
            return None
        for statement in module.body:
            if isinstance(statement, FUNCTIONS) and statement.name == callee.id:
                return (None, callee.id)
        for statement in module.body:
            if isinstance(statement, ast.ImportFrom) and statement.level == 0 and statement.module:
                for alias in statement.names:
                    if (alias.asname or alias.name) == callee.id:
                        return (statement.module, alias.name)
        return None
    if isinstance(callee, ast.Attribute) and isinstance(callee.value, ast.Name):
        for statement in module.body:
            if isinstance(statement, ast.Import):
                for alias in statement.names:
                    bound = alias.asname or (None if "." in alias.name else alias.name)
                    if bound == callee.value.id:
                        return (alias.name, callee.attr)
    return None


def bare_call(node):
    if not isinstance(node, ast.Expr):
        return None
    value = node.value
    if isinstance(value, ast.Await):
        value = value.value
    return value if isinstance(value, ast.Call) else None


def discarded_calls(module, function):
    shadowed = shadowed_names(function)
    rows = []
    pending = list(reversed(function.body))
    while pending:
        node = pending.pop()
        if isinstance(node, FUNCTIONS + (ast.ClassDef, ast.Lambda)):
            continue
        call = bare_call(node)
        if call is not None:
            found = resolve(module, call.func, shadowed)
            if found is not None:
                rows.append((node.lineno, node.col_offset) + found)
            continue
        pending.extend(reversed(list(ast.iter_child_nodes(node))))
    return rows


def project_rows(module):
    functions = [s for s in module.body if isinstance(s, FUNCTIONS)]
    calls = []
    for function in functions:
        calls.extend(discarded_calls(module, function))
    return [(f.name, meaningful_result(f)) for f in functions], calls
