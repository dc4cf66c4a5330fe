"""A reference model of the mapping index over CPython's `ast`: the tuples that
`mapping_index_facts` (index mode) and `mapping_declaration_facts` (declaration mode) must give.

Texts are `ast.get_source_segment` of each node (with the source's lines split once per file,
not once per node), string values are `Constant.value`, lines are `lineno`; the rules are those
of the mapping index, written again over `ast`.
"""

import ast

DEFINITIONS = (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)
FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
COMPOUND = (ast.For, ast.AsyncFor, ast.While, ast.If, ast.With, ast.AsyncWith, ast.Match, ast.Try,
            getattr(ast, "TryStar", ast.Try))


def reference_parts(node):
    pieces = []
    while True:
        while isinstance(node, ast.Subscript):
            node = node.value
        if isinstance(node, ast.Name):
            pieces.append(node.id)
            return pieces[::-1]
        if not isinstance(node, ast.Attribute):
            return []
        pieces.append(node.attr)
        node = node.value


class Segments:
    """`ast.get_source_segment(source, node)`, the source split into encoded lines once."""

    def __init__(self, source):
        self.lines = [line.encode() for line in ast._splitlines_no_ff(source)]

    def __call__(self, node):
        if getattr(node, "end_lineno", None) is None or node.end_col_offset is None:
            return None
        first, last = node.lineno - 1, node.end_lineno - 1
        if first == last:
            return self.lines[first][node.col_offset:node.end_col_offset].decode()
        return (self.lines[first][node.col_offset:].decode()
                + "".join(line.decode() for line in self.lines[first + 1:last])
                + self.lines[last][:node.end_col_offset].decode())


def expression(node, source):
    chain = []
    while node is not None:
        chain.append(node)
        node = (node.func if isinstance(node, ast.Call) else
                node.value if isinstance(node, (ast.Attribute, ast.Subscript)) else None)
    row = None
    for link in reversed(chain):
        if isinstance(link, ast.Call):
            kind = "call"
        elif isinstance(link, ast.Constant) and isinstance(link.value, str):
            kind = "string"
        elif isinstance(link, ast.Attribute):
            kind = "attribute"
        elif isinstance(link, ast.Subscript):
            kind = "subscript"
        elif isinstance(link, ast.Name):
            kind = "name"
        else:
            kind = "other"
        text = source(link) or ""
        value = link.value if kind == "string" else None
        row = (kind, text, reference_parts(link), row, value)
    return row


def optional_expression(node, source):
    return None if node is None else expression(node, source)


def walk(start, visit):
    pending = [start]
    while pending:
        node = pending.pop()
        if visit(node):
            pending.extend(reversed(list(ast.iter_child_nodes(node))))


def assigned_names(start):
    names = set()

    def visit(node):
        if isinstance(node, DEFINITIONS):
            if node is start:
                return True
            names.add(node.name)
            return False
        if isinstance(node, ast.Lambda):
            return False
        if isinstance(node, ast.Name) and isinstance(node.ctx, (ast.Store, ast.Del)):
            names.add(node.id)
        elif isinstance(node, ast.alias):
            names.add(node.asname or node.name.split(".")[0])
        return True

    walk(start, visit)
    return sorted(names, key=lambda name: name.encode("utf-8", "surrogatepass"))


def owned_calls(start, source):
    calls = []

    def visit(node):
        if isinstance(node, DEFINITIONS + (ast.Lambda,)):
            return False
        if isinstance(node, ast.Call):
            calls.append((expression(node.func, source), node.lineno))
        return True

    walk(start, visit)
    return tuple(calls)


def self_targets(start):
    names = set()

    def visit(node):
        if isinstance(node, DEFINITIONS + (ast.Lambda,)):
            return False
        if (isinstance(node, ast.Attribute) and isinstance(node.ctx, (ast.Store, ast.Del))
                and isinstance(node.value, ast.Name) and node.value.id == "self"):
            names.add(node.attr)
        return True

    walk(start, visit)
    return names


def statement(node, source):
    target = annotation = value = None
    if isinstance(node, ast.Assign) and len(node.targets) == 1 and \
            isinstance(node.targets[0], ast.Name):
        target, value = node.targets[0].id, expression(node.value, source)
    elif isinstance(node, ast.AugAssign) and isinstance(node.target, ast.Name):
        target = node.target.id
    elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
        target = node.target.id
        annotation = expression(node.annotation, source)
        value = optional_expression(node.value, source)
    return (isinstance(node, COMPOUND), assigned_names(node), target, annotation, value,
            owned_calls(node, source))


def function(node, class_name, source, declarations_only):
    if declarations_only:
        line = node.decorator_list[0].lineno if node.decorator_list else node.lineno
        return (node.name, line, class_name, (), None, ())
    arguments = node.args
    parameters = arguments.posonlyargs + arguments.args + arguments.kwonlyargs
    parameters += [p for p in (arguments.vararg, arguments.kwarg) if p is not None]
    return (node.name, node.lineno, class_name,
            tuple((p.arg, optional_expression(p.annotation, source)) for p in parameters),
            optional_expression(node.returns, source),
            tuple(statement(s, source) for s in node.body))


def body_attributes(node, source):
    attributes, assigned = {}, set()
    for member in node.body:
        if isinstance(member, ast.AnnAssign) and isinstance(member.target, ast.Name):
            if member.target.id not in assigned:
                attributes[member.target.id] = (member.target.id,
                                                expression(member.annotation, source), True)
            continue
        for name in assigned_names(member):
            assigned.add(name)
            attributes.pop(name, None)
    return sorted_attributes(attributes)


def candidate(node, source):
    def of_self(target):
        return (isinstance(target, ast.Attribute) and isinstance(target.value, ast.Name)
                and target.value.id == "self")

    if isinstance(node, ast.Assign) and len(node.targets) == 1 and of_self(node.targets[0]) \
            and isinstance(node.value, ast.Call):
        return (node.targets[0].attr, expression(node.value.func, source), False)
    if isinstance(node, ast.AnnAssign) and of_self(node.target):
        return (node.target.attr, expression(node.annotation, source), True)
    return None


def self_attributes(node, source):
    typed, untyped = {}, set()
    for method in node.body:
        if not isinstance(method, FUNCTIONS):
            continue
        for member in method.body:
            found = candidate(member, source)
            for name in self_targets(member):
                if found is None or name != found[0]:
                    untyped.add(name)
                    typed.pop(name, None)
            if found is None:
                continue
            name = found[0]
            earlier = typed.get(name)
            if name in untyped or (earlier is not None and earlier != found):
                untyped.add(name)
                typed.pop(name, None)
            else:
                typed[name] = found
    return sorted_attributes(typed)


def sorted_attributes(attributes):
    return tuple(attributes[name] for name in
                 sorted(attributes, key=lambda name: name.encode("utf-8", "surrogatepass")))


def import_row(node):
    aliases = tuple((alias.name, alias.asname) for alias in node.names)
    if isinstance(node, ast.Import):
        return (None, 0, aliases, False)
    return (node.module, node.level, aliases, True)


def imports(body):
    runtime, type_checking = [], []
    for node in body:
        if isinstance(node, (ast.Import, ast.ImportFrom)):
            runtime.append(import_row(node))
            type_checking.append(import_row(node))
            continue
        test = getattr(node, "test", None)
        if not isinstance(node, ast.If) or not (
                isinstance(test, ast.Name) and test.id == "TYPE_CHECKING" or
                isinstance(test, ast.Attribute) and test.attr == "TYPE_CHECKING"):
            continue
        type_checking += [import_row(s) for s in node.body
                          if isinstance(s, (ast.Import, ast.ImportFrom))]
        # An `else` holding one `if` may be an `elif`, whose branches are not looked at.
        runtime += [import_row(s) for s in node.orelse
                    if isinstance(s, (ast.Import, ast.ImportFrom))]
    return tuple(runtime), tuple(type_checking)


def mapping(tree, text, declarations_only):
    source = Segments(text)
    functions, classes = [], []
    for node in tree.body:
        if isinstance(node, FUNCTIONS):
            functions.append(function(node, None, source, declarations_only))
        elif isinstance(node, ast.ClassDef):
            bases = tuple(expression(base, source) for base in node.bases)
            if declarations_only:
                classes.append((node.name, node.lineno, bases, (), ()))
            else:
                classes.append((node.name, node.lineno, bases, body_attributes(node, source),
                                self_attributes(node, source)))
            functions += [function(m, node.name, source, declarations_only) for m in node.body
                          if isinstance(m, FUNCTIONS)]
    return imports(tree.body) + (tuple(functions), tuple(classes))
