"""module_declaration_facts, dataclass_facts, reference_facts and test_module_facts."""

import pathlib
import threading
import unittest

import tovra._native as native
from tovra.analysis import models
from tovra.analysis.models import (AttributeReferenceFact, DataclassFact, ImportAliasFact,
                                   ImportFact, ModuleDeclarationFacts, ModuleStatementFact,
                                   NamedCallFact, PytestModuleFacts, ReferenceFacts,
                                   SourceLocation, TypeDeclarationFact)

from attribute_patch import replaced

PATH = "pkg/mod.py"


def program(source):
    return native.parse_program(source, 3, 13)


def at(line, column):
    return SourceLocation(PATH, line, column)


def statement(line, column, names=(), function=None, cls=None, **flags):
    """A ModuleStatementFact with the given flags set and every other flag false."""
    flag = {name: flags.pop(name, False) for name in (
        "is_import", "is_assignment", "is_type_statement", "is_type_checking_imports",
        "is_model_class", "is_type_class", "is_exception_class", "has_dataclass_decorator",
        "is_string_expression", "assigns_all", "is_rule_function", "is_nonexecuting_guard")}
    assert not flags, flags
    return ModuleStatementFact(
        at(line, column), flag["is_import"], flag["is_assignment"], flag["is_type_statement"],
        flag["is_type_checking_imports"], flag["is_model_class"], flag["is_type_class"],
        flag["is_exception_class"], tuple(names), function, cls, flag["has_dataclass_decorator"],
        flag["is_string_expression"], flag["assigns_all"], flag["is_rule_function"],
        flag["is_nonexecuting_guard"])


def all_families(handle, path=PATH):
    return (native.module_declaration_facts(handle, path), native.dataclass_facts(handle, path),
            native.reference_facts(handle, path), native.test_module_facts(handle, path))


class ModuleDeclarationFactsTest(unittest.TestCase):
    def test_empty_module(self):
        self.assertEqual(native.module_declaration_facts(program(""), PATH),
                         ModuleDeclarationFacts((), True, False, 0, (), (), frozenset(), (), (),
                                                (), ()))

    def test_every_field(self):
        source = (
            '"""Doc."""\n'                                   # 1
            "from app.main import run, run\n"                # 2
            "__all__ = ['run']\n"                            # 3
            "@dataclass(frozen=True)\n"                      # 4
            "class Point:\n"                                 # 5
            "    x: int\n"                                   # 6
            "class Failed(ValueError): pass\n"               # 7
            "Id = NewType('Id', int)\n"                      # 8
            "setup()\n"                                      # 9
            "def main():\n"                                  # 10
            "    run()\n"                                    # 11
            "    self.stop()\n"                              # 12
            "if __name__ == '__main__':\n"                   # 13
            "    main()\n")                                  # 14
        facts = native.module_declaration_facts(program(source), PATH)
        self.assertEqual(facts, ModuleDeclarationFacts(
            (statement(2, 0, is_import=True),
             statement(3, 0, ("__all__",), is_assignment=True, assigns_all=True),
             statement(5, 0, cls="Point", is_model_class=True, has_dataclass_decorator=True),
             statement(7, 0, cls="Failed", is_exception_class=True),
             statement(8, 0, ("Id",), is_assignment=True),
             statement(9, 0),
             statement(10, 0, function="main"),
             statement(13, 0, is_nonexecuting_guard=True)),
            False, False, 2,
            (at(3, 0),),
            (at(9, 0),),
            frozenset({"run"}),
            (NamedCallFact(at(11, 4), "run"), NamedCallFact(at(12, 4), None)),
            (at(5, 0),),
            (TypeDeclarationFact(at(8, 0), False),),
            (at(7, 0),)))

    def test_pure_reexport_and_docstring_only(self):
        cases = [
            ("from __future__ import annotations\nfrom .a import x\n__all__ = ['x']\n",
             False, True),
            ("'''Doc.'''\n", True, False),
            # A string statement is a string literal: an f-string or bytes is not a docstring.
            ("f'''Doc.'''\n", False, False),
            ("b'''Doc.'''\n", False, False),
        ]
        for source, empty, reexport in cases:
            with self.subTest(source=source):
                facts = native.module_declaration_facts(program(source), PATH)
                self.assertEqual((facts.is_empty_or_docstring_only, facts.is_pure_reexport),
                                 (empty, reexport))

    def test_record_classes_are_fetched_for_empty_lists(self):
        for name in ("ModuleStatementFact", "NamedCallFact", "TypeDeclarationFact",
                     "ModuleDeclarationFacts", "SourceLocation"):
            with self.subTest(name=name):
                with replaced(models, name, None):
                    with self.assertRaises(AttributeError):
                        native.module_declaration_facts(program("'''Doc.'''\n__all__ = []"),
                                                        PATH)


class DataclassFactsTest(unittest.TestCase):
    def test_dataclasses(self):
        source = ("@dataclass(frozen=True)\nclass P:\n    x: int\n    y: int\n    x: str\n"
                  "@dataclasses.dataclass(frozen=FROZEN)\nclass Q: pass\nclass R: pass\n")
        self.assertEqual(native.dataclass_facts(program(source), PATH), (
            DataclassFact("P", at(2, 0), frozenset({"x", "y"}), True, True),
            DataclassFact("Q", at(7, 0), frozenset(), False, False)))

    def test_no_dataclasses(self):
        self.assertEqual(native.dataclass_facts(program("class R: pass\n"), PATH), ())
        with replaced(models, "DataclassFact", None):
            with self.assertRaises(AttributeError):
                native.dataclass_facts(program(""), PATH)


class ReferenceFactsTest(unittest.TestCase):
    def test_imports_from_first_and_events_share_the_import_objects(self):
        facts = native.reference_facts(program("import a\nfrom b import c\n"), PATH)
        plain = ImportFact(at(1, 0), (), (ImportAliasFact("a", ("a",), "a"),), 0, False, True)
        from_b = ImportFact(at(2, 0), ("b",), (ImportAliasFact("c", ("c",), "c"),), 0, True, True)
        self.assertEqual(facts, ReferenceFacts((from_b, plain), (plain, from_b)))
        self.assertIs(facts.events[0], facts.imports[1])
        self.assertIs(facts.events[1], facts.imports[0])

    def test_import_facts(self):
        cases = [
            ("import os.path as p",
             ImportFact(at(1, 0), (), (ImportAliasFact("os.path", ("os", "path"), "p"),), 0,
                        False, True)),
            ("import a.b.c",
             ImportFact(at(1, 0), (), (ImportAliasFact("a.b.c", ("a", "b", "c"), "c"),), 0,
                        False, True)),
            ("from .. import x",
             ImportFact(at(1, 0), (), (ImportAliasFact("x", ("x",), "x"),), 2, True, True)),
            ("from ..pkg.sub import thing as other, more",
             ImportFact(at(1, 0), ("pkg", "sub"),
                        (ImportAliasFact("thing", ("thing",), "other"),
                         ImportAliasFact("more", ("more",), "more")), 2, True, True)),
            ("from m import *",
             ImportFact(at(1, 0), ("m",), (ImportAliasFact("*", ("*",), "*"),), 0, True, True)),
            ("if TYPE_CHECKING:\n    import a",
             ImportFact(at(2, 4), (), (ImportAliasFact("a", ("a",), "a"),), 0, False, False)),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                facts = native.reference_facts(program(source), PATH)
                self.assertEqual(facts, ReferenceFacts((expected,), (expected,)))

    def test_attribute_events(self):
        facts = native.reference_facts(
            program("self._Cache.clear()\nf()._X\nobj._private\na.b._C._D\n"), PATH)
        # Breadth first: `_Cache` lies deepest, below the call and the `.clear` attribute.
        self.assertEqual(facts, ReferenceFacts((), (
            AttributeReferenceFact(at(2, 0), None, "_X"),
            AttributeReferenceFact(at(4, 0), "a", "_D"),
            AttributeReferenceFact(at(4, 0), "a", "_C"),
            AttributeReferenceFact(at(1, 0), "self", "_Cache"))))

    def test_lookups_without_imports_or_events(self):
        empty = program("x = 1\n")
        with replaced(models, "ImportFact", None), replaced(models, "ImportAliasFact", None):
            self.assertEqual(native.reference_facts(empty, PATH), ReferenceFacts((), ()))
        for name in ("AttributeReferenceFact", "ReferenceFacts"):
            with self.subTest(name=name):
                with replaced(models, name, None):
                    with self.assertRaises(AttributeError):
                        native.reference_facts(empty, PATH)

    def test_constructor_errors_pass_through(self):
        def refuse(*args):
            raise ValueError("refused")

        handle = program("import a\n")
        with replaced(models, "ImportAliasFact", refuse):
            with self.assertRaisesRegex(ValueError, "refused"):
                native.reference_facts(handle, PATH)
        self.assertEqual(len(native.reference_facts(handle, PATH).imports), 1)


class TestModuleFactsTest(unittest.TestCase):
    def test_empty_and_docstring_only(self):
        for source in ("", "'''Doc.'''\n"):
            with self.subTest(source=source):
                self.assertEqual(native.test_module_facts(program(source), PATH),
                                 PytestModuleFacts(True, (), (), (), ()))
        facts = native.test_module_facts(program("b'''Doc.'''\n"), PATH)
        self.assertEqual(facts, PytestModuleFacts(False, (at(1, 0),), (), (), ()))

    def test_shape(self):
        source = (
            "import pytest\n"                   # 1
            "@dataclass\n"                      # 2
            "class Case: pass\n"                # 3
            "TEST_CASES = []\n"                 # 4
            "def helper(): pass\n"              # 5
            "def test_x(): pass\n"              # 6
            "_TEST_CASES = ()\n")               # 7
        self.assertEqual(native.test_module_facts(program(source), PATH), PytestModuleFacts(
            False, (at(4, 0), at(5, 0), at(6, 0), at(7, 0)), (at(5, 0),),
            (at(4, 0), at(7, 0)), (at(7, 0),)))


class SharedHandleTest(unittest.TestCase):
    SOURCE = "".join(
        f"from pkg.mod{i} import name{i}\n"
        f"@dataclass(frozen=True)\nclass Point{i}:\n    x: int\n"
        f"def test_{i}(point):\n    point._Hidden.check()\n    assert point.x == {i}\n"
        for i in range(200))

    def test_two_threads_ask_one_handle_for_every_family(self):
        expected = all_families(program(self.SOURCE))
        for _ in range(5):
            shared = program(self.SOURCE)
            start = threading.Barrier(2)
            results, errors = [], []

            def ask():
                try:
                    start.wait()
                    results.append(all_families(shared))
                except BaseException as error:  # noqa: BLE001 - reported below
                    errors.append(error)

            threads = [threading.Thread(target=ask) for _ in range(2)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(errors, [])
            self.assertEqual(results, [expected, expected])

    def test_path_object_reaches_every_location(self):
        path = pathlib.Path("pkg/mod.py")
        declarations, dataclasses, references, test_module = all_families(
            program(self.SOURCE), path)
        locations = [s.location for s in declarations.statements]
        locations += [d.location for d in dataclasses]
        locations += [event.location for event in references.events]
        locations += list(test_module.non_dataclass_statements)
        self.assertGreater(len(locations), 1000)
        for location in locations:
            self.assertIs(location.path, path)


if __name__ == "__main__":
    unittest.main()
