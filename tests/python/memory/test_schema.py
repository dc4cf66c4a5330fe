"""The schema functions: the schema text, the relation descriptions and their lookup."""

import sqlite3
import unittest

import tovra._native as native


class SchemaTextTest(unittest.TestCase):
    def test_the_text_builds_the_index_with_its_meta_row(self):
        text = native.memory_schema_sql()
        self.assertIsInstance(text, str)
        connection = sqlite3.connect(":memory:")
        connection.executescript(text)
        self.assertEqual(connection.execute("SELECT * FROM meta").fetchall(), [(3, 1)])
        names = [row[0] for row in connection.execute(
            "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY rowid")]
        self.assertEqual(len(names), 23)
        self.assertEqual(native.memory_schema_sql(), text)

    def test_functions_without_parameters_refuse_arguments(self):
        for function in (native.memory_schema_sql, native.memory_schema):
            with self.subTest(function=function.__name__):
                with self.assertRaises(TypeError):
                    function(1)
                with self.assertRaises(TypeError):
                    function(name="documents")


class RelationDescriptionTest(unittest.TestCase):
    def test_schema_lists_twenty_relations(self):
        version, parser_version, relations = native.memory_schema()
        self.assertEqual((version, parser_version), (3, 1))
        self.assertIsInstance(relations, tuple)
        self.assertEqual(len(relations), 20)
        self.assertEqual([kind for _, kind, _ in relations], ["table"] * 6 + ["view"] * 14)
        for name, kind, description in relations:
            self.assertTrue(name.startswith("memory."))
            self.assertIsInstance(description, str)
        self.assertEqual(relations[0], ("memory.documents", "table",
                                        "All active and archived canonical documents."))

    def test_every_described_relation_matches_the_file(self):
        connection = sqlite3.connect(":memory:")
        connection.executescript(native.memory_schema_sql())
        for name, kind, description in native.memory_schema()[2]:
            with self.subTest(name=name):
                described = native.memory_relation_schema(name)
                self.assertEqual(described[:3], (name, kind, description))
                columns = [c[1] for c in connection.execute(
                    f"PRAGMA table_info({name[len('memory.'):]})")]
                self.assertEqual([c[0] for c in described[3]], columns)

    def test_relation_lookup(self):
        documents = native.memory_relation_schema("documents")
        self.assertEqual(native.memory_relation_schema("memory.documents"), documents)
        self.assertEqual(documents[0], "memory.documents")
        items = native.memory_relation_schema("list_items")
        self.assertEqual(items[1], "table")
        self.assertEqual(len(items[3]), 19)
        for column in items[3]:
            self.assertEqual(len(column), 4)
            self.assertIsInstance(column[2], bool)
        self.assertEqual(items[3][2], ("section_ordinal", "UBIGINT", True,
                                       "Owning section ordinal."))

        class Name(str):
            pass

        self.assertEqual(native.memory_relation_schema(Name("tags"))[0], "memory.tags")
        self.assertEqual(native.memory_relation_schema(name="tags")[0], "memory.tags")
        for missing in ("meta", "memory.meta", "_list_items", "_document_keys", "Documents",
                        "memory.Documents", "memory.", "memory.memory.documents", "", "docu\x00"):
            with self.subTest(name=missing):
                self.assertIsNone(native.memory_relation_schema(missing))

    def test_name_conversion_errors(self):
        for value, error in ((None, TypeError), (b"documents", TypeError), (1, TypeError),
                             ("\ud800", UnicodeEncodeError)):
            with self.subTest(value=value):
                with self.assertRaises(error) as raised:
                    native.memory_relation_schema(value)
                self.assertEqual(raised.exception.__notes__, ["while processing 'name'"])
        with self.assertRaises(TypeError) as raised:
            native.memory_relation_schema(None)
        self.assertEqual(str(raised.exception), "'NoneType' object is not an instance of 'str'")

    def test_argument_matching_errors(self):
        cases = [
            ((), {}, "memory_relation_schema() missing 1 required positional argument: 'name'"),
            (("a", "b"), {}, "memory_relation_schema() takes 1 positional argument but 2 were given"),
            (("a",), {"name": "b"}, "memory_relation_schema() got multiple values for argument 'name'"),
            ((), {"nam": "b"}, "memory_relation_schema() got an unexpected keyword argument 'nam'"),
        ]
        for args, kwargs, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as raised:
                    native.memory_relation_schema(*args, **kwargs)
                self.assertEqual(str(raised.exception), message)


if __name__ == "__main__":
    unittest.main()
