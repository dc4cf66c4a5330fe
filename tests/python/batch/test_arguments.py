"""Argument errors of the batch functions: the conversion's own exception, with a note naming the
argument; tuples of the wrong length as ValueError."""

import unittest

import tovra._native as native
from batch_requests import project_file, request

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

NOT_A_LIST = "Can't extract `str` to `Vec`"
REQUEST = request("x = 1\n", ["TFH002"])


def replaced(index, value, tuple_=REQUEST):
    return tuple_[:index] + (value,) + tuple_[index + 1:]


def replaced_rest(index, value):
    return replaced(11, replaced(index, value, REQUEST[11]))


def not_converted(type_name, target):
    return f"'{type_name}' object cannot be converted to '{target}'"


class ArgumentErrorTest(unittest.TestCase):
    def assert_raises_with_note(self, call, exception, message, argument):
        with self.assertRaises(exception) as caught:
            call()
        self.assertIs(type(caught.exception), exception)
        self.assertEqual(str(caught.exception), message)
        self.assertEqual(caught.exception.__notes__, [f"while processing '{argument}'"])

    def test_plan_argument_errors(self):
        out_of_range = "out of range integral type conversion attempted"
        negative = "can't convert negative int to unsigned"
        cases = [
            # (arguments of plan, exception, message, the argument the note names)
            (("x = 1\n", [], [], 3, 13), TypeError, NOT_A_LIST, "requests"),
            (([REQUEST[:11]], [], [], 3, 13), ValueError,
             "expected tuple of length 12, but got tuple of length 11", "requests"),
            (([REQUEST + (None,)], [], [], 3, 13), ValueError,
             "expected tuple of length 12, but got tuple of length 13", "requests"),
            (([list(REQUEST)], [], [], 3, 13), TypeError, not_converted("list", "PyTuple"),
             "requests"),
            (([replaced(0, b"x = 1")], [], [], 3, 13), TypeError,
             not_converted("bytes", "PyString"), "requests"),
            (([replaced(1, "TFH002")], [], [], 3, 13), TypeError, NOT_A_LIST, "requests"),
            (([replaced(1, ["TFH002", 2])], [], [], 3, 13), TypeError,
             not_converted("int", "PyString"), "requests"),
            (([replaced(3, 5)], [], [], 3, 13), TypeError, not_converted("int", "PyString"),
             "requests"),
            (([replaced(4, 1)], [], [], 3, 13), TypeError, not_converted("int", "PyBool"),
             "requests"),
            (([replaced(9, None)], [], [], 3, 13), TypeError,
             not_converted("NoneType", "PyBool"), "requests"),
            (([replaced(5, [("max_locals", 3)])], [], [], 3, 13), TypeError,
             not_converted("list", "PyDict"), "requests"),
            (([replaced(5, {"max_locals": -1})], [], [], 3, 13), OverflowError, negative,
             "requests"),
            (([replaced(5, {"max_locals": 2 ** 32})], [], [], 3, 13), OverflowError,
             out_of_range, "requests"),
            (([replaced(5, {"max_locals": "3"})], [], [], 3, 13), TypeError,
             "'str' object cannot be interpreted as an integer", "requests"),
            (([replaced(5, {3: 3})], [], [], 3, 13), TypeError, not_converted("int", "PyString"),
             "requests"),
            (([replaced(7, [("a*",)])], [], [], 3, 13), ValueError,
             "expected tuple of length 2, but got tuple of length 1", "requests"),
            (([replaced(8, "pkg/m.py")], [], [], 3, 13), TypeError, NOT_A_LIST, "requests"),
            (([replaced(11, REQUEST[11][:6])], [], [], 3, 13), ValueError,
             "expected tuple of length 7, but got tuple of length 6", "requests"),
            (([replaced(11, list(REQUEST[11]))], [], [], 3, 13), TypeError,
             not_converted("list", "PyTuple"), "requests"),
            (([replaced_rest(0, "tools")], [], [], 3, 13), TypeError, NOT_A_LIST, "requests"),
            (([replaced_rest(1, [("root", "src", "x")])], [], [], 3, 13), ValueError,
             "expected tuple of length 2, but got tuple of length 3", "requests"),
            (([replaced_rest(2, {"q": "true"})], [], [], 3, 13), TypeError, NOT_A_LIST,
             "requests"),
            (([replaced_rest(3, [("X1", "a", "b", "p.py", 1, -1)])], [], [], 3, 13),
             OverflowError, negative, "requests"),
            (([replaced_rest(3, [("X1", "a", "b", "p.py", 2 ** 32, 0)])], [], [], 3, 13),
             OverflowError, out_of_range, "requests"),
            (([replaced_rest(3, [("X1", "a", "b", "p.py", 1)])], [], [], 3, 13), ValueError,
             "expected tuple of length 6, but got tuple of length 5", "requests"),
            (([replaced_rest(5, {"TPDG024": {"approved_loader_boundaries": ["a"]}})], [], [], 3,
              13), TypeError, not_converted("list", "PyString"), "requests"),
            (([replaced_rest(5, {"TPDG024": []})], [], [], 3, 13), TypeError,
             not_converted("list", "PyDict"), "requests"),
            (([replaced_rest(6, "test")], [], [], 3, 13), TypeError, NOT_A_LIST, "requests"),
            (([], "src/a.py", [], 3, 13), TypeError, NOT_A_LIST, "project_files"),
            (([], [("src/a.py", "root", ["a.py"])], [], 3, 13), ValueError,
             "expected tuple of length 4, but got tuple of length 3", "project_files"),
            (([], [("src/a.py", "root", "a.py", "x = 1")], [], 3, 13), TypeError, NOT_A_LIST,
             "project_files"),
            (([], [], "pkg.main", 3, 13), TypeError, NOT_A_LIST, "entrypoint_modules"),
            (([], [], [], 256, 13), OverflowError, out_of_range, "major"),
            (([], [], [], 3, -1), OverflowError, negative, "minor"),
            (([], [], [], 3, 13.0), TypeError,
             "'float' object cannot be interpreted as an integer", "minor"),
            # The first argument that cannot be taken is reported.
            (("x", "y", "z", 256, -1), TypeError, NOT_A_LIST, "requests"),
            (([REQUEST], [], [], 3, "13"), TypeError,
             "'str' object cannot be interpreted as an integer", "minor"),
        ]
        for number, (arguments, exception, message, argument) in enumerate(cases):
            with self.subTest(number=number, argument=argument):
                self.assert_raises_with_note(lambda: plan(*arguments), exception, message,
                                             argument)

    def test_sources_without_utf8_fail_first_in_argument_order(self):
        # A source that has no UTF-8 (a lone surrogate) fails as its conversion does, with its
        # parameter's note, ahead of any later error.
        bad = "x = 'é'\ud800\n"
        encode = ("'utf-8' codec can't encode character '\\ud800' in position 7: surrogates not "
                  "allowed")
        shifted = encode.replace("position 7", "position 8")
        good = request("x = 'é'\n", ["TFH002"])
        cases = [
            (([REQUEST, request(bad, ["TFH002"])], [], [], 3, 13), encode, "requests"),
            (([request(bad, ["TFH002"]), (1, 2)], [], [], 3, 13), encode, "requests"),
            (([replaced(5, 5, request(bad, ["TFH002"]))], [], [], 3, 13), encode, "requests"),
            (([request(bad, ["TFH002"])], 7, [], 3, 13), encode, "requests"),
            (([request(bad, ["TFH002"])], [], [], 300, 13), encode, "requests"),
            (([good, request("é" + bad, ["TFH002"]), request(bad + "é" * 5000, ["TFH002"])], [],
              [], 3, 13), shifted, "requests"),
            (([good], [project_file("src/pkg/b.py", bad)], [], 3, 13), encode, "project_files"),
            # A project file that shares a request's path is never parsed, yet converted.
            (([request("x = 'é'\n", ["TFH002"], "src/pkg/b.py")],
              [project_file("src/pkg/b.py", bad)], [], 3, 13), encode, "project_files"),
        ]
        for number, (arguments, message, argument) in enumerate(cases):
            with self.subTest(number=number, argument=argument):
                self.assert_raises_with_note(lambda: plan(*arguments), UnicodeEncodeError,
                                             message, argument)

    def test_evaluate_argument_errors(self):
        batch, _, _ = plan([REQUEST], [], [], 3, 13)
        cases = [
            ((None, [{}]), TypeError, "'NoneType' object is not an instance of "
             "'NativeExecutionBatch'", "batch"),
            ((batch, "x"), TypeError, NOT_A_LIST, "observations"),
            ((batch, [[]]), TypeError, not_converted("list", "PyDict"), "observations"),
            ((batch, [{"k": "true"}]), TypeError, NOT_A_LIST, "observations"),
            ((batch, [{"k": ["true", 1]}]), TypeError, not_converted("int", "PyString"),
             "observations"),
            ((batch, [{1: ["true"]}]), TypeError, not_converted("int", "PyString"),
             "observations"),
        ]
        for number, (arguments, exception, message, argument) in enumerate(cases):
            with self.subTest(number=number, argument=argument):
                self.assert_raises_with_note(lambda: evaluate(*arguments), exception, message,
                                             argument)
        with self.assertRaises(TypeError):
            native.native_execution_programs([])

    def test_flags_take_bools_only(self):
        class NumpyBool:
            """Stands in for numpy's boolean scalar, which the flags accept by its type name."""

            def __init__(self, value):
                self.value = value

            def __bool__(self):
                return self.value

        NumpyBool.__module__ = "numpy"
        NumpyBool.__name__ = NumpyBool.__qualname__ = "bool_"
        for flag in (True, False, NumpyBool(True), NumpyBool(False)):
            with self.subTest(flag=flag):
                plan([replaced(4, flag)], [], [], 3, 13)
                plan([replaced(9, flag)], [], [], 3, 13)
        with self.assertRaises(TypeError):
            plan([replaced(4, 0)], [], [], 3, 13)

    def test_sequences_other_than_lists_and_str_subclasses(self):
        class Text(str):
            pass

        batch, questions, unparsed = plan(
            (replaced(1, (Text("TFH002"),), request(Text("# a\n"), [])),),
            (project_file("src/pkg/a.py", "a = 1\n"),), (), 3, 13)
        self.assertEqual((questions, unparsed), ([[]], []))
        self.assertEqual(evaluate(batch, ({},)), [[("TFH002", None, 1, 0, None, None)]])

    def test_calls_that_do_not_fit_the_parameters(self):
        batch, _, _ = plan([], [], [], 3, 13)
        cases = [
            lambda: plan([], [], [], 3),
            lambda: plan([], [], [], 3, 13, 0),
            lambda: plan(requests=[], project_files=[], entrypoint_modules=[], major=3),
            lambda: plan([], [], [], 3, 13, minor=13),
            lambda: evaluate(batch),
            lambda: evaluate(batch, [], extra=1),
            lambda: native.native_execution_programs(),
            lambda: native.native_rule_fact_families(1),
        ]
        for number, call in enumerate(cases):
            with self.subTest(number=number):
                with self.assertRaises(TypeError):
                    call()
        self.assertEqual(plan(requests=[], project_files=[], entrypoint_modules=[], major=3,
                              minor=13)[1:], ([], []))
        self.assertEqual(evaluate(observations=[], batch=batch), [])


if __name__ == "__main__":
    unittest.main()
