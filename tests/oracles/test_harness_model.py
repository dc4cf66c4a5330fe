"""A reference model of the test-harness facts over CPython's `ast`: the binding index of a
module's top-level imports, test function rows with their parametrize facts and dimensions, and
the calls of `tovra.evaluate_rule`. Written from the description of each family, in plain Python;
it shares nothing with the module but the naming predicates of the other models."""

import ast

from body_facts_model import is_test_conditional, start
from naming_model import decorator_name

FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
WHITE_SPACE = ("\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
               "\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000")


def expression_parts(node):
    parts = []
    while isinstance(node, ast.Attribute):
        parts.append(node.attr)
        node = node.value
    if not isinstance(node, ast.Name):
        return None
    parts.append(node.id)
    return parts[::-1]


def is_display(node):
    return isinstance(node, (ast.List, ast.Tuple))


class Bindings:
    """What the module's top-level statements bind."""

    def __init__(self, module):
        self.from_imports, self.module_imports = {}, {}
        self.module_bindings, self.sequences = set(), {}
        for statement in module.body:
            if isinstance(statement, ast.Import):
                for alias in statement.names:
                    bound = alias.asname or alias.name.split(".")[0]
                    path = alias.name if alias.asname else bound
                    self.module_imports.setdefault(bound, set()).add(path)
            elif isinstance(statement, ast.ImportFrom):
                if statement.level == 0 and statement.module:
                    for alias in statement.names:
                        if alias.name != "*":
                            self.from_imports.setdefault(alias.asname or alias.name, set()).add(
                                (statement.module, alias.name))
            elif isinstance(statement, FUNCTIONS + (ast.ClassDef,)):
                self.module_bindings.add(statement.name)
            else:
                self.add_assignment(statement)

    def add_assignment(self, statement):
        names, value = [], None
        if isinstance(statement, ast.Assign):
            names = [t.id for t in statement.targets if isinstance(t, ast.Name)]
            value = statement.value
        elif isinstance(statement, ast.AnnAssign) and isinstance(statement.target, ast.Name):
            names, value = [statement.target.id], statement.value
        self.module_bindings.update(names)
        if is_display(value):
            for name in names:
                self.sequences.setdefault(name, []).append(value)

    def resolve(self, node, local_names=frozenset()):
        parts = expression_parts(node)
        if not parts or parts[0] in local_names or parts[0] in self.module_bindings:
            return None
        if len(parts) == 1:
            found = self.from_imports.get(parts[0], set())
            return next(iter(found)) if len(found) == 1 else None
        found = self.module_imports.get(parts[0], set())
        if len(found) != 1:
            return None
        return (".".join([next(iter(found))] + parts[1:-1]), parts[-1])

    def is_rule_case_call(self, node, local_names=frozenset()):
        return (isinstance(node, ast.Call)
                and self.resolve(node.func, local_names) == ("tovra", "RuleCase"))


def is_test_name(name):
    return name.startswith("test_")


def case_expressions(values):
    if is_display(values):
        return list(values.elts)
    if isinstance(values, (ast.ListComp, ast.SetComp, ast.GeneratorExp)):
        return [values.elt]
    if isinstance(values, ast.DictComp):
        return [values.key] if values.key is not None else []
    return []


def is_string(node):
    return isinstance(node, ast.Constant) and isinstance(node.value, str)


def describes_cases(value):
    if not isinstance(value, ast.Lambda):
        return False
    regular = value.args.args
    return (len(regular) == 1 and regular[0].arg == "case"
            and expression_parts(value.body) == ["case", "description"])


def parametrize_row(call):
    ids = next((k for k in call.keywords if k.arg == "ids"), None)
    arguments = call.args
    values = arguments[1] if len(arguments) >= 2 else None
    cases = [(start(e), e.func.id if isinstance(e, ast.Call) and isinstance(e.func, ast.Name)
              else None, isinstance(e, ast.Dict)) for e in case_expressions(values)]
    return (len(arguments), arguments[0].value if arguments and is_string(arguments[0]) else None,
            ids is not None, ids is not None and describes_cases(ids.value),
            isinstance(values, (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)),
            is_display(values), is_display(values) and not values.elts, cases)


def split_names(text):
    return [piece.strip(WHITE_SPACE) for piece in text.split(",") if piece.strip(WHITE_SPACE)]


def dimension_rows(function, bindings):
    rows = []
    for decorator in function.decorator_list:
        if (not isinstance(decorator, ast.Call)
                or expression_parts(decorator.func) != ["pytest", "mark", "parametrize"]):
            continue
        arguments = decorator.args
        names = split_names(arguments[0].value) if arguments and is_string(arguments[0]) else []
        if len(arguments) < 2:
            rows.append((start(decorator), names, None, [], False))
            continue
        values = arguments[1]
        display = values if is_display(values) else None
        if isinstance(values, ast.Name):
            assigned = bindings.sequences.get(values.id, [])
            display = (assigned[0] if values.id not in bindings.from_imports and len(assigned) == 1
                       and assigned[0].lineno < decorator.lineno else None)
        verified = display is not None and all(bindings.is_rule_case_call(e)
                                               for e in display.elts)
        positions = [start(e) for e in display.elts] if verified else []
        rows.append((start(decorator), names, start(values), positions, not verified))
    return rows


def reads_expected(function):
    for statement in function.body:
        for node in ast.walk(statement):
            parts = expression_parts(node) if isinstance(node, ast.Attribute) else None
            if (parts and len(parts) >= 2 and parts[0] == "test_case"
                    and parts[-1].startswith("expected_")):
                return True
    return False


def annotation(function):
    for argument in function.args.args:
        if argument.arg == "test_case":
            return argument.annotation.id if isinstance(argument.annotation, ast.Name) else None
    return None


def test_function_rows(module):
    bindings = Bindings(module)
    nodes = list(ast.walk(module))
    rows = []
    for kind in FUNCTIONS:
        for function in (n for n in nodes if isinstance(n, kind) and is_test_name(n.name)):
            parametrize = next((parametrize_row(d) for d in function.decorator_list
                                if isinstance(d, ast.Call)
                                and decorator_name(d) == "pytest.mark.parametrize"), None)
            conditionals = sorted({start(n) for s in function.body for n in ast.walk(s)
                                   if is_test_conditional(n)})
            rows.append((function.name, start(function), [a.arg for a in function.args.args],
                         annotation(function), parametrize, reads_expected(function),
                         conditionals, dimension_rows(function, bindings)))
    return rows


def all_parameter_names(arguments):
    names = [a.arg for a in arguments.posonlyargs + arguments.args + arguments.kwonlyargs]
    return names + [a.arg for a in (arguments.vararg, arguments.kwarg) if a is not None]


def local_names(function):
    names = set(all_parameter_names(function.args))
    for node in ast.walk(function):
        if node is not function and isinstance(node, FUNCTIONS + (ast.ClassDef,)):
            names.add(node.name)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            names.update(a.asname or a.name.split(".")[0] for a in node.names)
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            names.add(node.id)
    return frozenset(names)


def keyword_value(call, name):
    found = [k.value for k in call.keywords if k.arg == name]
    return found[0] if len(found) == 1 else None


def enclosing_test(node, parents):
    node = parents.get(node)
    while node is not None and not isinstance(node, FUNCTIONS + (ast.ClassDef, ast.Lambda)):
        node = parents.get(node)
    return node if isinstance(node, FUNCTIONS) and is_test_name(node.name) else None


def evaluate_rule_call_rows(module):
    bindings = Bindings(module)
    if not bindings.module_imports and not bindings.from_imports:
        return []
    parents = {child: node for node in ast.walk(module) for child in ast.iter_child_nodes(node)}
    rows, locals_of = [], {}
    for call in (n for n in ast.walk(module) if isinstance(n, ast.Call)):
        # Local names only hide: a callee that does not resolve without them never does.
        if bindings.resolve(call.func) != ("tovra", "evaluate_rule"):
            continue
        test = enclosing_test(call, parents)
        if test and test not in locals_of:
            locals_of[test] = local_names(test)
        local = locals_of[test] if test else frozenset()
        if bindings.resolve(call.func, local) != ("tovra", "evaluate_rule"):
            continue
        rule, case = keyword_value(call, "rule"), keyword_value(call, "test_case")
        form, positions, unverified = "missing", [], True
        if case is None:
            pass
        elif bindings.is_rule_case_call(case, local):
            form, positions, unverified = "literal", [start(case)], False
        elif isinstance(case, ast.Name) and test and case.id in all_parameter_names(test.args):
            form = "parameter"
            fed = [d for d in dimension_rows(test, bindings) if d[1] == [case.id]]
            if len(fed) == 1:
                positions, unverified = fed[0][3], fed[0][4]
        elif isinstance(case, ast.Name) and case.id in local:
            form = "local"
        else:
            form = "dynamic"
        rows.append((start(call), test.name if test else None, start(test) if test else None,
                     expression_parts(rule) if rule else None, start(rule) if rule else None,
                     bindings.resolve(rule, local) if rule else None,
                     expression_parts(case) if case else None, start(case) if case else None,
                     form, positions, unverified))
    return rows
