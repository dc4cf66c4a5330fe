"""The frame every fact function shares, shown through comment_facts."""

import pathlib
import unittest

import tovra._native as native
from tovra.analysis import models

from attribute_patch import replaced

SOURCE = "x = 1  # one\n# two\n"


class FactFrameTest(unittest.TestCase):
    def setUp(self):
        self.program = native.parse_program(SOURCE, 3, 12)

    def test_handle_must_be_a_program_handle(self):
        for handle in (1, None, "x = 1", native.ProgramHandle):
            with self.subTest(handle=handle):
                with self.assertRaises(TypeError) as caught:
                    native.comment_facts(handle, "p.py")
                self.assertEqual(caught.exception.__notes__, ["while processing 'handle'"])

    def test_call_shape(self):
        self.assertEqual(native.comment_facts(path="p", handle=self.program),
                         native.comment_facts(self.program, "p"))
        for call in (lambda: native.comment_facts(self.program),
                     lambda: native.comment_facts(1, "p", 3)):
            with self.assertRaises(TypeError) as caught:
                call()
            self.assertFalse(hasattr(caught.exception, "__notes__"))

    def test_path_is_passed_on_unchanged(self):
        marker = object()
        for path in (None, pathlib.Path("pkg/mod.py"), "mod.py", marker, 42):
            with self.subTest(path=path):
                facts = native.comment_facts(self.program, path)
                self.assertEqual(len(facts), 2)
                for fact in facts:
                    self.assertIs(fact.path, path)

    def test_classes_are_looked_up_on_every_call(self):
        def replacement(*args):
            return ("replaced",) + args

        with replaced(models, "CommentFact", replacement):
            self.assertEqual(native.comment_facts(self.program, None),
                             (("replaced", None, 1, 7, "# one"), ("replaced", None, 2, 0, "# two")))
        self.assertEqual(native.comment_facts(self.program, None)[0],
                         models.CommentFact(None, 1, 7, "# one"))

    def test_a_missing_class_fails_even_without_rows(self):
        empty = native.parse_program("", 3, 12)
        with replaced(models, "CommentFact", None):
            for program in (self.program, empty):
                with self.assertRaises(AttributeError):
                    native.comment_facts(program, None)
        self.assertEqual(native.comment_facts(empty, None), ())

    def test_model_exceptions_pass_through_and_rows_stay_cached(self):
        class Refusing:
            calls = 0

            def __init__(self, *args):
                Refusing.calls += 1
                if Refusing.calls == 2:
                    raise KeyError("from the model")

        with replaced(models, "CommentFact", Refusing):
            with self.assertRaises(KeyError) as caught:
                native.comment_facts(self.program, None)
            self.assertEqual(caught.exception.args, ("from the model",))
        self.assertEqual([fact.text for fact in native.comment_facts(self.program, None)],
                         ["# one", "# two"])


if __name__ == "__main__":
    unittest.main()
