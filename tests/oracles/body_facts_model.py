"""Reference model of the annotation, hygiene and control-flow facts of a module.

Plain Python over CPython's `ast`, one function per family. Each returns the family's rows as
plain tuples: positions are (line, column) with columns in UTF-8 bytes, as `ast` counts them,
and ranges are (line, column, offset) pairs with byte offsets into the UTF-8 source.
"""

import ast

from naming_model import decorator_name

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
COMPREHENSIONS = (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)


def start(node):
    return (node.lineno, node.col_offset)


def is_plain_string(node):
    return isinstance(node, ast.Constant) and type(node.value) is str


# ---- annotations ---------------------------------------------------------------------------

MODULE_EXEMPT = {"__all__", "__match_args__", "__slots__", "__version__"}
CLASS_EXEMPT = {"__match_args__", "__slots__", "__test__"}
RECEIVERS = ("self", "cls")


def ordered_parameters(arguments):
    ordered = arguments.posonlyargs + arguments.args + arguments.kwonlyargs
    return ordered + [p for p in (arguments.vararg, arguments.kwarg) if p is not None]


def is_enum_class(definition):
    for base in definition.bases:
        name = base.id if isinstance(base, ast.Name) else (
            base.attr if isinstance(base, ast.Attribute) else None)
        if name in ("Enum", "StrEnum"):
            return True
    return False


def is_literal_assignment(statement):
    if not (isinstance(statement, ast.Assign) and len(statement.targets) == 1
            and isinstance(statement.targets[0], ast.Name)):
        return False
    value = statement.value
    while isinstance(value, ast.UnaryOp) and isinstance(value.op, (ast.UAdd, ast.USub)):
        value = value.operand
    if isinstance(value, ast.JoinedStr):
        return True
    return isinstance(value, ast.Constant) and type(value.value) in (str, bytes, int, float,
                                                                      complex, bool)


def variable_rows(statement, exempt):
    if isinstance(statement, ast.Assign):
        targets = statement.targets
    elif isinstance(statement, ast.AugAssign):
        targets = [statement.target]
    else:
        return []
    return [(t.id,) + start(t) for t in targets
            if isinstance(t, ast.Name) and t.id not in exempt]


def declared_names(definition):
    """The names a function or class declares `global` or `nonlocal`. Python gives a name one
    scope per body: a declaration anywhere in the body counts, also below the assignments it
    governs, but one inside a nested function or class belongs to that definition."""
    names = set()
    pending = list(definition.body)
    while pending:
        node = pending.pop()
        if isinstance(node, (ast.Global, ast.Nonlocal)):
            names.update(node.names)
        elif not isinstance(node, FUNCTIONS + (ast.ClassDef,)):
            pending.extend(child for child in ast.iter_child_nodes(node)
                           if isinstance(child, (ast.stmt, ast.excepthandler, ast.match_case)))
    return names


def annotation_rows(module):
    """(parameters, returns, locals, module variables, class attributes)."""
    parameters, returns, locals_ = [], [], []
    scopes = []

    # `declared`: the names that the innermost function or class around the statement declares
    # `global` or `nonlocal`; an assignment to one binds no local (nor may it be annotated).
    def bind(statement, declared):
        literal = is_literal_assignment(statement)
        targets = statement.targets if isinstance(statement, ast.Assign) else [statement.target]
        for target in targets:
            if (isinstance(target, ast.Name) and target.id != "_" and target.id not in declared
                    and target.id not in scopes[-1]):
                locals_.append((target.id,) + start(target) + (literal,))
                scopes[-1].add(target.id)

    def visit_function(function, class_depth):
        arguments = function.args
        exempt = None
        if class_depth > 0:
            first = (arguments.posonlyargs or arguments.args or [None])[0]
            if first is not None and first.arg in RECEIVERS:
                exempt = first
        ordered = ordered_parameters(arguments)
        for parameter in ordered:
            if parameter.annotation is None and parameter is not exempt:
                parameters.append((parameter.arg,) + start(parameter))
        if function.returns is None:
            returns.append((function.name,) + start(function))
        scopes.append({p.arg for p in ordered
                       if p.annotation is not None or p.arg in RECEIVERS})
        declared = declared_names(function)
        for statement in function.body:
            visit(statement, class_depth, declared)
        scopes.pop()

    def visit_class(definition, class_depth):
        enum = is_enum_class(definition)
        declared = declared_names(definition)
        for statement in definition.body:
            if isinstance(statement, (ast.Assign, ast.AugAssign)):
                continue
            if isinstance(statement, ast.AnnAssign):
                if isinstance(statement.target, ast.Name) and scopes and not enum:
                    scopes[-1].add(statement.target.id)
                continue
            visit(statement, class_depth + 1, declared)

    def visit(node, class_depth, declared):
        if isinstance(node, FUNCTIONS):
            visit_function(node, class_depth)
        elif isinstance(node, ast.ClassDef):
            visit_class(node, class_depth)
        elif isinstance(node, (ast.Assign, ast.AugAssign)):
            if scopes:
                bind(node, declared)
        elif isinstance(node, ast.AnnAssign):
            if scopes and isinstance(node.target, ast.Name):
                scopes[-1].add(node.target.id)
        else:
            for child in ast.iter_child_nodes(node):
                if isinstance(child, (ast.stmt, ast.excepthandler, ast.match_case)):
                    visit(child, class_depth, declared)

    for statement in module.body:
        visit(statement, 0, set())
    # A module's own declarations change nothing: a module-level name may be annotated.
    module_variables = [row for s in module.body for row in variable_rows(s, MODULE_EXEMPT)]
    class_attributes = [row for node in ast.walk(module)
                        if isinstance(node, ast.ClassDef) and not is_enum_class(node)
                        for s in node.body
                        for row in variable_rows(s, CLASS_EXEMPT | declared_names(node))]
    return parameters, returns, locals_, module_variables, class_attributes


# ---- hygiene -------------------------------------------------------------------------------

GENERIC_EXCEPTIONS = {"Exception", "ValueError", "TypeError", "RuntimeError", "KeyError",
                      "AssertionError", "NotImplementedError"}


def leftmost_base_name(node):
    while True:
        if isinstance(node, ast.Call):
            node = node.func
        elif isinstance(node, ast.Attribute):
            node = node.value
        elif isinstance(node, ast.Name):
            return node.id
        else:
            return None


def decision_literal_nodes(node):
    if isinstance(node, (ast.UnaryOp, ast.Constant)):
        return [node]
    if isinstance(node, (ast.List, ast.Tuple, ast.Set)):
        return [literal for element in node.elts for literal in decision_literal_nodes(element)]
    if (isinstance(node, ast.Call) and isinstance(node.func, ast.Name)
            and node.func.id == "frozenset" and len(node.args) == 1 and not node.keywords):
        return decision_literal_nodes(node.args[0])
    return []


def is_number(node):
    return isinstance(node, ast.Constant) and type(node.value) in (int, float, complex)


def is_allowed_number(value):
    if type(value) is int:
        return value in (0, 1)
    if type(value) is float:
        return value in (0.0, 1.0)
    return value.imag == 0


def is_empty_value(node):
    if isinstance(node, ast.Constant):
        return node.value is None or node.value is False
    if isinstance(node, ast.Dict):
        return not node.keys
    return isinstance(node, ast.Tuple) and not node.elts


def is_swallowing(handler):
    if handler.name is not None or not (isinstance(handler.type, ast.Name)
                                        and handler.type.id == "Exception"):
        return False
    if len(handler.body) != 1:
        return False
    only = handler.body[0]
    return isinstance(only, ast.Continue) or (
        isinstance(only, ast.Return) and only.value is not None and is_empty_value(only.value))


def is_main_guard(compare):
    return (len(compare.ops) == 1 and isinstance(compare.ops[0], ast.Eq)
            and isinstance(compare.left, ast.Name) and compare.left.id == "__name__"
            and is_plain_string(compare.comparators[0])
            and compare.comparators[0].value == "__main__")


def hygiene_rows(module):
    """(multiline docstrings, generic raises, asserts, swallowing handlers, compared strings,
    compared numbers)."""
    nodes = list(ast.walk(module))
    bodies = [module.body]
    bodies += [n.body for n in nodes if isinstance(n, ast.FunctionDef)]
    bodies += [n.body for n in nodes if isinstance(n, ast.AsyncFunctionDef)]
    bodies += [n.body for n in nodes if isinstance(n, ast.ClassDef)]
    docstrings = []
    for body in bodies:
        first = body[0] if body else None
        if isinstance(first, ast.Expr) and is_plain_string(first.value):
            if first.lineno < first.end_lineno or "\n" in first.value.value:
                docstrings.append(start(first))
    raises = [start(n) for n in nodes if isinstance(n, ast.Raise) and n.exc is not None
              and leftmost_base_name(n.exc) in GENERIC_EXCEPTIONS]
    asserts = [start(n) for n in nodes if isinstance(n, ast.Assert)]
    handlers = [start(n) for n in nodes if isinstance(n, ast.ExceptHandler) and is_swallowing(n)]
    strings, numbers = [], []
    for compare in (n for n in nodes if isinstance(n, ast.Compare)):
        literals = [literal for operand in [compare.left] + compare.comparators
                    for literal in decision_literal_nodes(operand)]
        if not is_main_guard(compare):
            strings += [start(literal) for literal in literals if is_plain_string(literal)]
        for literal in literals:
            number = literal
            if isinstance(literal, ast.UnaryOp):
                if not isinstance(literal.op, ast.USub):
                    continue
                number = literal.operand
            if is_number(number) and not is_allowed_number(number.value):
                numbers.append(start(literal))
    return docstrings, raises, asserts, handlers, strings, numbers


# ---- control flow --------------------------------------------------------------------------

def is_complex_comprehension(node):
    if len(node.generators) > 1:
        return True
    return any(isinstance(below, COMPREHENSIONS)
               for child in ast.iter_child_nodes(node) for below in ast.walk(child))


def conditional_nodes(function):
    """The conditionals below a function, breadth first; comprehension conditions one each."""
    for node in ast.walk(function):
        if isinstance(node, (ast.If, ast.While, ast.Match, ast.IfExp)):
            yield node
        elif isinstance(node, ast.comprehension):
            yield from node.ifs


def is_test_conditional(node):
    if isinstance(node, (ast.If, ast.Match, ast.IfExp)):
        return True
    return (isinstance(node, COMPREHENSIONS) and any(c.ifs for c in node.generators)
            and not is_complex_comprehension(node))


def control_flow_rows(module, line_offsets):
    """(function conditionals, complex comprehensions, test conditionals). A conditional is
    (function name, decorator names, ((line, column, offset), (line, column, offset)));
    `line_offsets[i]` is the byte offset at which line i + 1 starts."""
    def located(line, column):
        return (line, column, line_offsets[line - 1] + column)

    nodes = list(ast.walk(module))
    conditionals = []
    for kind in (ast.FunctionDef, ast.AsyncFunctionDef):
        for function in (n for n in nodes if isinstance(n, kind)):
            names = tuple(decorator_name(d) for d in function.decorator_list)
            for node in conditional_nodes(function):
                conditionals.append((function.name, names, (
                    located(node.lineno, node.col_offset),
                    located(node.end_lineno, node.end_col_offset))))
    complex_starts = [start(n) for kind in (ast.ListComp, ast.SetComp, ast.DictComp,
                                            ast.GeneratorExp)
                      for n in nodes if isinstance(n, kind) and is_complex_comprehension(n)]
    tests = set()
    for definition in module.body:
        if isinstance(definition, FUNCTIONS + (ast.ClassDef,)):
            for statement in definition.body:
                tests.update(start(n) for n in ast.walk(statement) if is_test_conditional(n))
    return conditionals, complex_starts, sorted(tests)
