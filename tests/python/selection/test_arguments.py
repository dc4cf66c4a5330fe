"""Argument errors of the three planning functions: the conversion's own exception, with a note
naming the argument."""

import unittest

import tovra._native as native

select = native.select_native_execution_files
plan = native.plan_native_execution_owners
partition = native.partition_native_execution_targets

TARGET = ("src/a/m.py", "root", "src", ["a", "m.py"], True)
RULE = ("TFA001", "annotations", "file")

NOT_A_LIST = "Can't extract `str` to `Vec`"


class ArgumentErrorTest(unittest.TestCase):
    def test_conversion_errors_carry_a_note(self):
        cases = [
            # (call, exception, message, the argument the note names)
            (lambda: select("a.py", [], []), TypeError, NOT_A_LIST, "paths"),
            (lambda: select([], "*.py", []), TypeError, NOT_A_LIST, "includes"),
            (lambda: select([], [], "*.py"), TypeError, NOT_A_LIST, "excludes"),
            (lambda: select([1], [], []), TypeError,
             "'int' object cannot be converted to 'PyString'", "paths"),
            (lambda: select([], [], None), TypeError,
             "'NoneType' object cannot be converted to 'Sequence'", "excludes"),
            (lambda: select([], [b"*.py"], []), TypeError,
             "'bytes' object cannot be converted to 'PyString'", "includes"),
            # The first argument that cannot be taken is reported.
            (lambda: select(1, "x", None), TypeError,
             "'int' object cannot be converted to 'Sequence'", "paths"),
            (lambda: plan("targets", []), TypeError, NOT_A_LIST, "targets"),
            (lambda: plan([TARGET], "rules"), TypeError, NOT_A_LIST, "rules"),
            (lambda: plan([TARGET[:4]], []), ValueError,
             "expected tuple of length 5, but got tuple of length 4", "targets"),
            (lambda: plan([TARGET + (1,)], []), ValueError,
             "expected tuple of length 5, but got tuple of length 6", "targets"),
            (lambda: plan([list(TARGET)], []), TypeError,
             "'list' object cannot be converted to 'PyTuple'", "targets"),
            (lambda: plan([TARGET[:3] + ("m.py", True)], []), TypeError, NOT_A_LIST, "targets"),
            (lambda: plan([TARGET[:4] + (1,)], []), TypeError,
             "'int' object cannot be converted to 'PyBool'", "targets"),
            (lambda: plan([(None,) + TARGET[1:]], []), TypeError,
             "'NoneType' object cannot be converted to 'PyString'", "targets"),
            (lambda: plan([TARGET], [RULE[:2]]), ValueError,
             "expected tuple of length 3, but got tuple of length 2", "rules"),
            (lambda: plan([TARGET], [RULE[:2] + (None,)]), TypeError,
             "'NoneType' object cannot be converted to 'PyString'", "rules"),
            (lambda: partition("a.py", []), TypeError, NOT_A_LIST, "ordered_paths"),
            (lambda: partition([], ["a.py", 2]), TypeError,
             "'int' object cannot be converted to 'PyString'", "work_paths"),
        ]
        for number, (call, exception, message, argument) in enumerate(cases):
            with self.subTest(number=number, argument=argument):
                with self.assertRaises(exception) as caught:
                    call()
                self.assertIs(type(caught.exception), exception)
                self.assertEqual(str(caught.exception), message)
                self.assertEqual(caught.exception.__notes__, [f"while processing '{argument}'"])

    def test_lone_surrogates_are_refused(self):
        with self.assertRaises(UnicodeEncodeError) as caught:
            partition(["\ud800.py"], [])
        self.assertEqual(caught.exception.__notes__, ["while processing 'ordered_paths'"])

    def test_sequences_other_than_lists(self):
        self.assertEqual(select(("a.py", "b.py"), ("b.py",), ()), ([1], 1))
        self.assertEqual(plan((TARGET,), (RULE,)), [(["TFA001"], [("TFA001", "file\0src/a/m.py")])])
        self.assertEqual(partition(("a", "b"), ("b",)), [1])

    def test_str_subclasses_are_texts(self):
        class Text(str):
            pass

        self.assertEqual(select([Text("a.py")], [Text("a.py")], []), ([0], 0))

    def test_calls_that_do_not_fit_the_parameters(self):
        cases = [
            lambda: select([], []),
            lambda: select([], [], [], []),
            lambda: plan(targets=[]),
            lambda: plan([], [], rules=[]),
            lambda: partition([], [], extra=[]),
        ]
        for number, call in enumerate(cases):
            with self.subTest(number=number):
                with self.assertRaises(TypeError):
                    call()
        with self.assertRaises(TypeError) as caught:
            select([], [])
        self.assertIn("'excludes'", str(caught.exception))

    def test_keywords(self):
        self.assertEqual(select(excludes=[], includes=[], paths=["a.py"]), (None, 0))
        self.assertEqual(plan(rules=[], targets=[TARGET]), [([], [])])


if __name__ == "__main__":
    unittest.main()
