"""check_syntax, parse_program, parse_programs, list_syntax_nodes and locate_byte_offset."""

import unittest

import tovra._native as native

MATCH_STATEMENT = "x = 1\nmatch x:\n    case 1:\n        pass\n"


class StrSubclass(str):
    pass


class Index:
    """An integer in disguise: converted through __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class ArgumentConversionTest(unittest.TestCase):
    """Conversion errors keep their type and gain a note naming the parameter."""

    def assert_refused(self, call, error, parameter):
        with self.assertRaises(error) as caught:
            call()
        self.assertEqual(getattr(caught.exception, "__notes__", None),
                         [f"while processing '{parameter}'"])

    def test_source_and_version_arguments(self):
        functions = [native.check_syntax, native.parse_program, native.list_syntax_nodes]
        cases = [
            (("x", 3, 256), OverflowError, "minor"),
            (("x", 3, -1), OverflowError, "minor"),
            (("x", 3, 12.0), TypeError, "minor"),
            (("x", 2**70, 12), OverflowError, "major"),
            (("x", "3", 12), TypeError, "major"),
            ((b"x", 3, 12), TypeError, "source"),
            ((None, 3, 12), TypeError, "source"),
            (("\ud800", 3, 12), UnicodeEncodeError, "source"),
            # The first failing argument ends the call.
            ((b"x", 3, 256), TypeError, "source"),
        ]
        for function in functions:
            for arguments, error, parameter in cases:
                with self.subTest(function=function.__name__, arguments=arguments):
                    self.assert_refused(lambda: function(*arguments), error, parameter)

    def test_sources_argument(self):
        cases = [
            ("x = 1", TypeError),       # a str is not split into characters
            (42, TypeError),            # not a sequence
            (iter(["x"]), TypeError),   # an iterator is not a sequence either
            (["x", 1], TypeError),
            (["x", b"y"], TypeError),
            (["\udc80"], UnicodeEncodeError),
        ]
        for sources, error in cases:
            with self.subTest(sources=sources):
                self.assert_refused(lambda: native.parse_programs(sources, 3, 12), error,
                                    "sources")
        self.assert_refused(lambda: native.parse_programs([], 3, 300), OverflowError, "minor")

    def test_offset_argument(self):
        for offset, error in [(-1, OverflowError), (2**64, OverflowError), (1.0, TypeError),
                              ("1", TypeError)]:
            with self.subTest(offset=offset):
                self.assert_refused(lambda: native.locate_byte_offset("ab", offset), error,
                                    "offset")

    def test_call_shape_errors_come_before_conversion_and_carry_no_note(self):
        calls = [
            lambda: native.parse_program("x", 3),
            lambda: native.parse_program("x", 3, 12, 1),
            lambda: native.parse_program("x", 3, 12, minor=12),
            lambda: native.parse_program(b"x", 3, minor=12, extra=1),
            lambda: native.locate_byte_offset(source="x"),
        ]
        for call in calls:
            with self.assertRaises(TypeError) as caught:
                call()
            self.assertFalse(hasattr(caught.exception, "__notes__"))

    def test_accepted_forms(self):
        self.assertIsInstance(native.parse_program(source="x = 1", major=3, minor=12),
                              native.ProgramHandle)
        self.assertIsNone(native.check_syntax(StrSubclass("x = 1"), Index(3), Index(12)))
        self.assertEqual(len(native.parse_programs(("a = 1", StrSubclass("b = 2")), 3, 12)), 2)
        self.assertEqual(native.locate_byte_offset("a\nb", Index(2)), (2, 0))
        # Any target version in range reaches the parser.
        self.assertIsNone(native.check_syntax("x = 1", 255, 255))
        self.assertIsNone(native.check_syntax("x = 1", 0, 0))


class ParseTest(unittest.TestCase):
    def test_check_syntax_reports_the_earliest_error(self):
        self.assertIsNone(native.check_syntax("", 3, 12))
        self.assertIsNone(native.check_syntax("def f(a, b):\n    return a + b\n", 3, 13))
        failure = native.check_syntax("x = 1\ny = (é +\n", 3, 12)
        self.assertIsInstance(failure, tuple)
        line, column, message = failure
        self.assertEqual((type(line), type(column), type(message)), (int, int, str))
        self.assertEqual(line, 2)
        self.assertTrue(message)
        # Columns count bytes.
        self.assertEqual(native.check_syntax("é = 1 +\n", 3, 12)[:2], (1, 8))

    def test_refused_sources_raise_value_error_with_the_message_alone(self):
        source = "def f(:\n"
        line, column, message = native.check_syntax(source, 3, 12)
        for function in (native.parse_program, native.list_syntax_nodes):
            with self.subTest(function=function.__name__):
                with self.assertRaises(ValueError) as caught:
                    function(source, 3, 12)
                self.assertEqual(caught.exception.args, (message,))

    def test_nul_bytes_and_deep_nesting_are_refused_not_fatal(self):
        for source in ["x = 1\0", "(" * 100_000, "x = " + "lambda a=" * 100_000 + "0",
                       "".join(" " * i + "if x:\n" for i in range(200)) + " " * 200 + "pass\n"]:
            with self.subTest(source=source[:20]):
                self.assertIsNotNone(native.check_syntax(source, 3, 12))
                self.assertEqual(native.parse_programs([source], 3, 12), [None])

    def test_version_gated_syntax(self):
        line, column, message = native.check_syntax(MATCH_STATEMENT, 3, 9)
        self.assertEqual((line, column), (2, 0))
        self.assertIn("3.10", message)
        for function in (native.parse_program, native.list_syntax_nodes):
            with self.subTest(function=function.__name__):
                with self.assertRaises(ValueError) as caught:
                    function(MATCH_STATEMENT, 3, 9)
                self.assertEqual(caught.exception.args, (message,))
        self.assertEqual(native.parse_programs([MATCH_STATEMENT, "x = 1"], 3, 9)[0], None)
        self.assertIsNone(native.check_syntax(MATCH_STATEMENT, 3, 10))
        self.assertIsInstance(native.parse_program(MATCH_STATEMENT, 3, 10), native.ProgramHandle)
        self.assertTrue(native.list_syntax_nodes(MATCH_STATEMENT, 3, 10))
        self.assertNotIn(None, native.parse_programs([MATCH_STATEMENT], 3, 10))

    def test_the_earliest_of_syntax_and_version_errors(self):
        # The unsupported construct comes first, although the parse stops at the later error.
        self.assertEqual(native.check_syntax("x = [(y := 1), $]\n", 3, 7)[:2], (1, 6))
        self.assertEqual(native.check_syntax("x = $\ny = (z := 1)\n", 3, 7)[:2], (1, 4))
        # Any pair is a target: newer than every known version accepts, before 3.0 refuses.
        walrus = "if (n := 10) > 5:\n    pass\n"
        self.assertIsNone(native.check_syntax(walrus, 4, 0))
        self.assertIsNone(native.check_syntax(walrus, 3, 255))
        self.assertEqual(native.check_syntax(walrus, 2, 7)[:2], (1, 4))
        self.assertEqual(native.check_syntax(walrus, 3, 7)[:2], (1, 4))
        self.assertIsNone(native.check_syntax(walrus, 3, 8))

    def test_parse_programs_keeps_input_order(self):
        self.assertEqual(native.parse_programs([], 3, 12), [])
        programs = native.parse_programs(["a = 1  # a", "def (", "b = 2  # b"], 3, 12)
        self.assertEqual(len(programs), 3)
        self.assertIsNone(programs[1])
        self.assertEqual([native.comment_facts(p, None)[0].text for p in (programs[0], programs[2])],
                         ["# a", "# b"])
        many = native.parse_programs([f"x = {i}  # {i}" if i % 5 else "(" for i in range(500)],
                                     3, 12)
        for i, program in enumerate(many):
            if i % 5 == 0:
                self.assertIsNone(program)
            else:
                self.assertEqual(native.comment_facts(program, None)[0].text, f"# {i}")

    def test_each_parse_makes_its_own_handle(self):
        first = native.parse_program("x = 1  # c", 3, 12)
        second = native.parse_program("x = 1  # c", 3, 12)
        self.assertIsNot(first, second)
        self.assertIs(type(first), native.ProgramHandle)
        self.assertEqual(native.comment_facts(first, "p"), native.comment_facts(second, "p"))


class SyntaxNodesTest(unittest.TestCase):
    def test_nodes_breadth_first_with_spans(self):
        cases = [
            ("", [("Module", None)]),
            ("x = 1", [("Module", None), ("Assign", (1, 0, 1, 5)), ("Name", (1, 0, 1, 1)),
                       ("Constant", (1, 4, 1, 5))]),
            ("lambda: 0", [("Module", None), ("Expr", (1, 0, 1, 9)), ("Lambda", (1, 0, 1, 9)),
                           ("arguments", None), ("Constant", (1, 8, 1, 9))]),
            ("é(x for x in y)",
             [("Module", None), ("Expr", (1, 0, 1, 16)), ("Call", (1, 0, 1, 16)),
              ("Name", (1, 0, 1, 2)), ("GeneratorExp", (1, 2, 1, 16)), ("Name", (1, 3, 1, 4)),
              ("comprehension", None), ("Name", (1, 9, 1, 10)), ("Name", (1, 14, 1, 15))]),
        ]
        for source, nodes in cases:
            with self.subTest(source=source):
                self.assertEqual(native.list_syntax_nodes(source, 3, 12), nodes)


class LocateByteOffsetTest(unittest.TestCase):
    def test_offsets(self):
        cases = [
            ("a\nb", 0, (1, 0)),
            ("a\nb", 2, (2, 0)),
            ("a\nb", 10, (2, 1)),        # clamped to the end
            ("a\nb", 2**64 - 1, (2, 1)),
            ("", 5, (1, 0)),
            ("é", 1, (1, 1)),            # inside a character: that byte's column
            ("a\r\nb\rc", 6, (2, 3)),    # only line feeds end lines
            ("\n\n", 2, (3, 0)),
        ]
        for source, offset, expected in cases:
            with self.subTest(source=source, offset=offset):
                self.assertEqual(native.locate_byte_offset(source, offset), expected)


if __name__ == "__main__":
    unittest.main()
