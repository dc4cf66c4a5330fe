"""Static references of the binding index against what CPython binds when it runs the imports.

Each case is a few top-level statements and a dotted name. CPython runs the statements in a
fresh interpreter (isolated mode) beside a stand-in package `tovra` (with `evaluate_rule`,
`RuleCase`, a `testing` subpackage and a `testing.cases` module) and stand-ins `other` and `a.b`,
then evaluates the name: the object it reaches names its (module, name) pair (for a module, its
parent package, empty for a top-level one, and its last name). The module resolves the same name statically, as the `rule=`
value of an evaluation call added at module level, with the same statements.

A case marked "same" must resolve to what CPython reaches (both to nothing when CPython reaches
something that is not a stand-in). A case marked "hidden" is one where the index deliberately
resolves to nothing although CPython reaches a stand-in: a name bound twice at top level (by two
imports, or by an import and anything else, before or after it), an import below the top level,
a star import, a name followed through a from-import, or a module named alone.
"""

import json
import os
import subprocess
import sys
import tempfile

import tovra._native as native

STAND_INS = {
    "tovra/__init__.py": "def evaluate_rule(): ...\nclass RuleCase: ...\n",
    "tovra/testing/__init__.py": "def evaluate_rule(): ...\nclass RuleCase: ...\n",
    "tovra/testing/cases.py": "class RuleCase: ...\nRULE = None\n",
    "other/__init__.py": "def evaluate_rule(): ...\nclass RuleCase: ...\n",
    "a/__init__.py": "",
    "a/b/__init__.py": "def c(): ...\n",
}

CASES = [
    ("import tovra", "tovra.evaluate_rule", "same"),
    ("from tovra import RuleCase as Case", "Case", "same"),
    ("import tovra.testing.cases\nimport tovra.testing as t", "t.cases.RuleCase", "same"),
    ("import a.b", "a.b.c", "same"),
    ("import tovra.testing", "tovra.RuleCase", "same"),
    ("import tovra.testing", "tovra.testing.RuleCase", "same"),
    ("import tovra.testing.cases as c", "c.RuleCase", "same"),
    ("from tovra.testing import evaluate_rule", "evaluate_rule", "same"),
    ("from tovra import evaluate_rule as run", "run", "same"),
    ("import tovra as x\nimport tovra as x", "x.evaluate_rule", "same"),
    ("import other\nimport tovra", "tovra.evaluate_rule", "same"),
    ("import tovra, other", "other.RuleCase", "same"),
    ("from tovra import evaluate_rule\ndef evaluate_rule(): ...", "evaluate_rule", "same"),
    ("from tovra import RuleCase\nRuleCase = None", "RuleCase", "same"),
    ("import tovra as x\nimport other as x", "x.evaluate_rule", "hidden"),
    ("from tovra import RuleCase\nfrom tovra.testing import RuleCase", "RuleCase", "hidden"),
    ("RuleCase = None\nfrom tovra import RuleCase", "RuleCase", "hidden"),
    ("def tovra(): ...\nimport tovra", "tovra.RuleCase", "hidden"),
    ("if True:\n    from tovra import RuleCase", "RuleCase", "hidden"),
    ("try:\n    import tovra\nexcept ImportError:\n    pass", "tovra.RuleCase", "hidden"),
    ("from tovra import *", "RuleCase", "hidden"),
    ("from tovra import testing", "testing.RuleCase", "hidden"),
    ("import tovra", "tovra", "hidden"),
]

# Run in a fresh interpreter beside the stand-ins: each case's statements in a namespace of its
# own, with the stand-ins imported anew, then the name; the (module, name) it reaches or None.
RUNNER = r"""
import json, sys, types
sys.path.insert(0, sys.argv[1])
cases = json.load(sys.stdin)
results = []
for statements, name in cases:
    for loaded in [m for m in sys.modules if m.split(".")[0] in ("tovra", "other", "a")]:
        del sys.modules[loaded]
    namespace = {"__name__": "case"}
    try:
        exec(statements, namespace)
        value = eval(name, namespace)
    except Exception:
        results.append(None)
        continue
    if isinstance(value, types.ModuleType):
        parent, _, last = value.__name__.rpartition(".")
        results.append([parent, last])
    elif getattr(value, "__module__", "case") != "case" and hasattr(value, "__name__"):
        results.append([value.__module__, value.__name__])
    else:
        results.append(None)
print(json.dumps(results))
"""


def cpython_references():
    with tempfile.TemporaryDirectory() as folder:
        for path, text in STAND_INS.items():
            os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
            with open(os.path.join(folder, path), "w") as handle:
                handle.write(text)
        run = subprocess.run([sys.executable, "-I", "-c", RUNNER, folder], text=True,
                             capture_output=True, check=True,
                             input=json.dumps([[s, n] for s, n, _ in CASES]))
    return [None if r is None else tuple(r) for r in json.loads(run.stdout)]


def static_reference(statements, name):
    source = f"{statements}\nimport tovra as probe_module\nprobe_module.evaluate_rule(rule={name})\n"
    program = native.parse_program(source, 3, sys.version_info.minor)
    (call,) = [fact for fact in native.evaluate_rule_call_facts(program, None)
               if fact.rule_parts == tuple(name.split("."))]
    reference = call.rule_reference
    return None if reference is None else (reference.module, reference.name)


def main():
    failures = 0
    for (statements, name, kind), reached in zip(CASES, cpython_references()):
        ours = static_reference(statements, name)
        good = ours == reached if kind == "same" else ours is None and reached is not None
        if not good:
            failures += 1
            print(f"{kind}: {statements!r} -> {name}: ours {ours}, CPython {reached}")
    print(f"static references vs CPython {sys.version.split()[0]}: {len(CASES)} cases, "
          f"{failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
