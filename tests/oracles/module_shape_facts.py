"""Module-shape facts against a reference model over CPython's `ast`, on every standard-library file.

The reference model below reads the tree that the interpreter's own `ast.parse` builds and
derives, one function per family, what `module_declaration_facts`, `dataclass_facts`,
`reference_facts` and `test_module_facts` must return. It is written from the description of
each family, in plain Python, and shares nothing with the module. The module's objects (the
stand-in classes of tests/python/support) are turned into the same plain values: every
SourceLocation becomes its (line, column) pair and every fact its tuple of arguments; then the
two sides are compared field by field.

Breadth-first order is `ast.walk`'s, which the node view follows. "String literal" means a
`Constant` whose value is a `str`: f-strings (`JoinedStr`) and bytes are not.

Known differences: none.

Each interpreter runs this script itself (module_corpus) so that its own `ast` judges its own
library: a fixed sample of one file in four, every file with `--full`; `--tree DIR` judges all
the Python files below DIR instead, under each interpreter.
"""

import ast
import sys

import module_corpus
from naming_model import decorator_name
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 4

# The model reads chains recursively; ast.parse itself accepts a little over its own limit.
sys.setrecursionlimit(20000)

TYPE_CLASS_BASES = {"Enum", "Flag", "IntEnum", "StrEnum", "IntFlag", "Protocol", "TypedDict",
                    "NamedTuple"}


# ---- naming -----------------------------------------------------------------------------------

def position(node):
    return (node.lineno, node.col_offset)


def subscript_base_name(expression):
    while isinstance(expression, ast.Subscript):
        expression = expression.value
    if isinstance(expression, ast.Attribute):
        return expression.attr
    if isinstance(expression, ast.Name):
        return expression.id
    return None


def base_names(definition):
    return [subscript_base_name(base) for base in definition.bases]


def first_dataclass_decorator(definition):
    for decorator in definition.decorator_list:
        if decorator_name(decorator).endswith("dataclass"):
            return decorator
    return None


def is_model_class(definition):
    if definition.name.startswith("_"):
        return False
    return first_dataclass_decorator(definition) is not None or "BaseModel" in base_names(definition)


def is_type_class(definition):
    if first_dataclass_decorator(definition) is not None or not definition.bases:
        return False
    names = base_names(definition)
    return "BaseModel" not in names and any(name in TYPE_CLASS_BASES for name in names)


def is_exception_class(definition):
    names = [definition.name] + [name for name in base_names(definition) if name is not None]
    return any(name.endswith(("Error", "Exception")) for name in names)


def is_string(expression):
    return isinstance(expression, ast.Constant) and type(expression.value) is str


def is_string_statement(statement):
    return isinstance(statement, ast.Expr) and is_string(statement.value)


def is_public_type_alias(statement):
    if isinstance(statement, ast.AnnAssign):
        return (isinstance(statement.target, ast.Name) and not statement.target.id.startswith("_")
                and subscript_base_name(statement.annotation) == "TypeAlias")
    if isinstance(statement, ast.TypeAlias):
        return isinstance(statement.name, ast.Name) and not statement.name.id.startswith("_")
    return False


def is_nonexecuting_guard(test):
    if isinstance(test, ast.Name):
        return test.id == "TYPE_CHECKING"
    return (isinstance(test, ast.Compare) and len(test.ops) == 1 and len(test.comparators) == 1
            and isinstance(test.ops[0], ast.Eq)
            and isinstance(test.left, ast.Name) and test.left.id == "__name__"
            and is_string(test.comparators[0]) and test.comparators[0].value == "__main__")


def assignment_target_names(statement):
    if isinstance(statement, ast.Assign):
        return [target.id for target in statement.targets if isinstance(target, ast.Name)]
    if isinstance(statement, ast.AnnAssign) and isinstance(statement.target, ast.Name):
        return [statement.target.id]
    return []


def is_rule_decorated_function(statement):
    return (isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef))
            and any(decorator_name(d).split(".")[-1] == "rule" for d in statement.decorator_list))


def is_empty_or_docstring_only(tree):
    return not tree.body or (len(tree.body) == 1 and is_string_statement(tree.body[0]))


# ---- declarations -----------------------------------------------------------------------------

def statement_fact(statement):
    names = assignment_target_names(statement)
    is_class = isinstance(statement, ast.ClassDef)
    is_if = isinstance(statement, ast.If)
    return (
        position(statement),
        isinstance(statement, (ast.Import, ast.ImportFrom)),
        isinstance(statement, (ast.Assign, ast.AnnAssign)),
        isinstance(statement, ast.TypeAlias),
        is_if and not statement.orelse and subscript_base_name(statement.test) == "TYPE_CHECKING"
        and all(isinstance(s, (ast.Import, ast.ImportFrom)) for s in statement.body),
        is_class and is_model_class(statement),
        is_class and is_type_class(statement),
        is_class and is_exception_class(statement),
        tuple(names),
        statement.name if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef)) else None,
        statement.name if is_class else None,
        is_class and first_dataclass_decorator(statement) is not None,
        is_string_statement(statement),
        "__all__" in names,
        is_rule_decorated_function(statement),
        is_if and is_nonexecuting_guard(statement.test),
    )


def is_new_type_call(value):
    return (isinstance(value, ast.Call) and isinstance(value.func, (ast.Name, ast.Attribute))
            and subscript_base_name(value.func) == "NewType")


def type_declarations(nodes):
    classes = [(position(n), n.name.startswith("_")) for n in nodes
               if isinstance(n, ast.ClassDef) and is_type_class(n)]
    new_types = [(position(n), False) for n in nodes
                 if isinstance(n, ast.Assign) and is_new_type_call(n.value)]
    annotated = [(position(n), False) for n in nodes if isinstance(n, ast.AnnAssign)
                 and (is_public_type_alias(n) or is_new_type_call(n.value))]
    statements = [(position(n), False) for n in nodes
                  if isinstance(n, ast.TypeAlias) and is_public_type_alias(n)]
    return classes + new_types + annotated + statements


def is_pure_reexport(tree):
    imports = assigns_all = False
    for statement in tree.body:
        if ((isinstance(statement, ast.ImportFrom) and statement.module == "__future__"
             and statement.level == 0) or is_string_statement(statement)):
            continue
        if isinstance(statement, (ast.Import, ast.ImportFrom)):
            imports = True
        elif "__all__" in assignment_target_names(statement):
            assigns_all = True
        else:
            return False
    return imports and assigns_all


def import_time_calls(tree):
    found = []

    def visit(node):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda)):
            return
        if isinstance(node, ast.Expr) and isinstance(node.value, ast.Call):
            found.append(position(node))
            return
        # An `elif` is an `if` inside the `orelse` of the one before it.
        children = (node.orelse if isinstance(node, ast.If) and is_nonexecuting_guard(node.test)
                    else ast.iter_child_nodes(node))
        for child in children:
            visit(child)

    for statement in tree.body:
        visit(statement)
    return found


def main_entry_names(tree):
    names = []
    for statement in tree.body:
        if isinstance(statement, ast.ImportFrom) and "main" in (statement.module or "").split("."):
            names.extend(alias.asname or alias.name for alias in statement.names)
    return frozenset(names)


def main_calls(tree):
    for statement in tree.body:
        if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef)) and statement.name == "main":
            return [(position(n), n.func.id if isinstance(n.func, ast.Name) else None)
                    for n in ast.walk(statement) if isinstance(n, ast.Call)]
    return []


def declaration_model(tree):
    nodes = list(ast.walk(tree))
    body = tree.body[1:] if tree.body and is_string_statement(tree.body[0]) else tree.body
    statements = [statement_fact(s) for s in body]
    return (
        statements,
        is_empty_or_docstring_only(tree),
        is_pure_reexport(tree),
        sum(isinstance(s, ast.ClassDef) for s in tree.body),
        [fact[0] for fact in statements if fact[13]],
        import_time_calls(tree),
        main_entry_names(tree),
        main_calls(tree),
        [position(n) for n in nodes if isinstance(n, ast.ClassDef) and is_model_class(n)],
        type_declarations(nodes),
        [position(n) for n in nodes if isinstance(n, ast.ClassDef) and is_exception_class(n)],
    )


# ---- dataclasses ------------------------------------------------------------------------------

def is_frozen(decorator):
    if not isinstance(decorator, ast.Call):
        return False
    for keyword in decorator.keywords:
        if keyword.arg == "frozen":
            value = keyword.value
            return isinstance(value, ast.Constant) and value.value is True
    return False


def dataclass_model(tree):
    facts = []
    for statement in tree.body:
        if not isinstance(statement, ast.ClassDef):
            continue
        decorator = first_dataclass_decorator(statement)
        if decorator is None:
            continue
        fields = frozenset(s.target.id for s in statement.body
                           if isinstance(s, ast.AnnAssign) and isinstance(s.target, ast.Name))
        facts.append((statement.name, position(statement), fields, is_frozen(decorator),
                      decorator_name(decorator) == "dataclass"))
    return facts


# ---- references -------------------------------------------------------------------------------

def is_recorded_attribute(name):
    # `str.isupper` of one character is the Unicode Uppercase property.
    return len(name) >= 2 and name[0] == "_" and name[1].isupper()


def attribute_base_name(expression):
    while isinstance(expression, ast.Attribute):
        expression = expression.value
    return expression.id if isinstance(expression, ast.Name) else None


def import_fact(statement, module_level):
    aliases = tuple((a.name, tuple(a.name.split(".")), a.asname or a.name.split(".")[-1])
                    for a in statement.names)
    if isinstance(statement, ast.ImportFrom):
        parts = tuple(statement.module.split(".")) if statement.module else ()
        return (position(statement), parts, aliases, statement.level, True, module_level)
    return (position(statement), (), aliases, 0, False, module_level)


def reference_model(tree):
    nodes = list(ast.walk(tree))
    statements = [n for n in nodes if isinstance(n, ast.ImportFrom)]
    statements += [n for n in nodes if isinstance(n, ast.Import)]
    top_level = {id(s) for s in tree.body}
    imports = [import_fact(s, id(s) in top_level) for s in statements]
    index = {id(s): i for i, s in enumerate(statements)}
    events = []
    for node in nodes:
        if id(node) in index:
            events.append(imports[index[id(node)]])
        elif isinstance(node, ast.Attribute) and is_recorded_attribute(node.attr):
            events.append((position(node), attribute_base_name(node.value), node.attr))
    return (imports, events)


# ---- test modules -----------------------------------------------------------------------------

def test_module_model(tree):
    non_dataclass, non_test, constants, private = [], [], [], []
    test_seen = False
    for statement in tree.body:
        at = position(statement)
        dataclass = (isinstance(statement, ast.ClassDef)
                     and first_dataclass_decorator(statement) is not None)
        if not (isinstance(statement, (ast.Import, ast.ImportFrom))
                or is_string_statement(statement) or dataclass):
            non_dataclass.append(at)
        if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef)):
            if statement.name.startswith("test_"):
                test_seen = True
            else:
                non_test.append(at)
        names = assignment_target_names(statement)
        if any(n == "TEST_CASES" or (len(n) > 10 and n.endswith("_TEST_CASES")) for n in names):
            constants.append(at)
        if test_seen and any(n.startswith("_") for n in names):
            private.append(at)
    return (is_empty_or_docstring_only(tree), non_dataclass, non_test, constants, private)


# ---- the module's side, as plain values -------------------------------------------------------

def plain(value):
    """Facts as nested lists: a SourceLocation is [line, column], any other fact the list of its
    arguments, a tuple a list; everything else stays as it is."""
    if type(value).__module__ == "tovra.analysis.models":
        if type(value).__name__ == "SourceLocation":
            return [value.line, value.column]
        return [plain(item) for item in value.args]
    if isinstance(value, (tuple, list)):
        return [plain(item) for item in value]
    return value


def ours(program):
    return {
        "declaration": plain(native.module_declaration_facts(program, None)),
        "dataclass": plain(native.dataclass_facts(program, None)),
        "reference": plain(native.reference_facts(program, None)),
        "test_module": plain(native.test_module_facts(program, None)),
    }


def expected(tree, _source):
    return {
        "declaration": plain(declaration_model(tree)),
        "dataclass": plain(dataclass_model(tree)),
        "reference": plain(reference_model(tree)),
        "test_module": plain(test_module_model(tree)),
    }


def check(source):
    return module_corpus.compare_with_model(source, ours, expected)


if __name__ == "__main__":
    sys.exit(module_corpus.main("module-shape facts vs the ast model", check,
                                __doc__.splitlines()[0], sample_share=SAMPLE_SHARE))
