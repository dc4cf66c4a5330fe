"""The naming predicates that several reference models share, over CPython's `ast`."""

import ast


def decorator_name(expression):
    """The dotted name a decorator calls or names, calls read through to what they call; a piece
    below the chain that is not a name is dropped; "" for anything else."""
    while isinstance(expression, ast.Call):
        expression = expression.func
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        inner = decorator_name(expression.value)
        return f"{inner}.{expression.attr}" if inner else expression.attr
    return ""
