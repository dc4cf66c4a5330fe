"""select_native_execution_files: include and exclude patterns over discovered paths."""

import unittest

import tovra._native as native

PATHS = [
    "conftest.py",
    "src/app/__init__.py",
    "src/app/models.py",
    "src/app/main/run.py",
    "src/app/x,y.py",
    "tests/conftest.py",
    "tests/app/test_models.py",
    "tools/.hidden/gen.py",
]

NO_MATCH = "Evaluation include pattern matched no discovered Python files: {}."
NOTHING_LEFT = "Evaluation configuration selects zero Python files; exclusions removed all targets."


def selected(paths, indices):
    return [paths[i] for i in indices]


class SelectionTest(unittest.TestCase):
    def test_selections(self):
        # (includes, excludes, the selected paths)
        cases = [
            # A pattern without "/" names a file at any depth, the top included.
            (["conftest.py"], [], ["conftest.py", "tests/conftest.py"]),
            (["*.py"], ["conftest.py"], [p for p in PATHS if not p.endswith("conftest.py")]),
            (["models.py"], [], ["src/app/models.py"]),
            # With a "/" the whole path must match; "*" stays inside one component.
            (["src/*.py"], [], None),
            (["src/*/*.py"], [], ["src/app/__init__.py", "src/app/models.py", "src/app/x,y.py"]),
            (["src/**/*.py"], [], [p for p in PATHS if p.startswith("src/")]),
            (["src/**"], ["src/app/main/**"],
             ["src/app/__init__.py", "src/app/models.py", "src/app/x,y.py"]),
            (["**/conftest.py"], [], ["conftest.py", "tests/conftest.py"]),
            (["**"], ["tests/**", "tools/**"], [p for p in PATHS if not p.startswith("t")]),
            # Leading dots are ordinary characters, also for "*".
            (["tools/*/gen.py"], [], ["tools/.hidden/gen.py"]),
            # Braces of the pattern's own, at any depth; a comma outside braces is a character.
            (["{models,run}.py"], [], ["src/app/models.py", "src/app/main/run.py"]),
            (["{src,tests}/**/{models,test_models}.py"], [],
             ["src/app/models.py", "tests/app/test_models.py"]),
            (["x,y.py"], [], ["src/app/x,y.py"]),
            (["[mr]*.py"], [], ["src/app/models.py", "src/app/main/run.py"]),
            # Only excludes: everything else is selected.
            ([], ["tests/**"], [p for p in PATHS if not p.startswith("tests/")]),
            # Several includes and excludes: any include, no exclude. A name without "/" is a
            # file name, so "main" does not remove what lies in a directory of that name.
            (["models.py", "run.py", "gen.py"], ["main", "tools/**"], ["src/app/models.py",
                                                                       "src/app/main/run.py"]),
            # Case-sensitive; a backslash is an ordinary character.
            (["MODELS.py"], [], None),
            (["src\\app\\models.py"], [], None),
        ]
        for includes, excludes, expected in cases:
            with self.subTest(includes=includes, excludes=excludes):
                if expected is None:
                    with self.assertRaises(ValueError) as caught:
                        native.select_native_execution_files(PATHS, includes, excludes)
                    self.assertEqual(str(caught.exception), NO_MATCH.format(includes[0]))
                    continue
                indices, not_selected = native.select_native_execution_files(
                    PATHS, includes, excludes)
                self.assertEqual(indices, sorted(indices))
                self.assertEqual(selected(PATHS, indices), expected)
                self.assertEqual(not_selected, len(PATHS) - len(expected))

    def test_no_patterns_select_nothing_in_particular(self):
        for paths in ([], PATHS, ["not python"]):
            with self.subTest(paths=paths):
                self.assertEqual(native.select_native_execution_files(paths, [], []), (None, 0))
        # Both lists empty: the patterns are not even looked at, nor are the paths.
        self.assertEqual(native.select_native_execution_files(["a", "a"], (), ()), (None, 0))

    def test_every_include_must_match_on_its_own(self):
        cases = [
            # The first pattern that matches nothing is named, as written.
            (PATHS, ["models.py", "nothing*", "alsonothing"], [], "nothing*"),
            # Exclusions play no part in the test.
            (PATHS, ["models.py", "gen.py"], ["tools/**"], None),
            # No paths: the first include already fails.
            ([], ["*.py", "x"], [], "*.py"),
            ([], ["*.py"], ["x"], "*.py"),
        ]
        for paths, includes, excludes, unmatched in cases:
            with self.subTest(includes=includes, excludes=excludes):
                if unmatched is None:
                    native.select_native_execution_files(paths, includes, excludes)
                    continue
                with self.assertRaises(ValueError) as caught:
                    native.select_native_execution_files(paths, includes, excludes)
                self.assertEqual(str(caught.exception), NO_MATCH.format(unmatched))

    def test_exclusions_that_remove_everything(self):
        cases = [
            (["models.py"], ["src/**"]),
            (["src/**"], ["*.py"]),
            ([], ["**"]),
            ([], ["*"]),
        ]
        for includes, excludes in cases:
            with self.subTest(includes=includes, excludes=excludes):
                with self.assertRaises(ValueError) as caught:
                    native.select_native_execution_files(PATHS, includes, excludes)
                self.assertEqual(str(caught.exception), NOTHING_LEFT)
        # Without paths, excludes alone select nothing without complaint.
        self.assertEqual(native.select_native_execution_files([], [], ["**"]), ([], 0))

    def test_duplicate_paths_are_each_selected(self):
        paths = ["a.py", "b.py", "a.py"]
        self.assertEqual(native.select_native_execution_files(paths, ["a.py"], []), ([0, 2], 1))

    def test_glob_errors_name_the_pattern_as_written(self):
        cases = [
            (["{a"], [], "invalid glob '{a': unclosed alternative group; missing '}'"),
            (["*.py"], ["[z-a]"], "invalid glob '[z-a]': invalid range 'z-a' in character class"),
            (["src/**.py"], [], "invalid glob 'src/**.py': '**' must be a whole path component"),
            (["a}"], [], "invalid glob 'a}': unopened alternative group; unexpected '}'"),
        ]
        for includes, excludes, message in cases:
            with self.subTest(includes=includes, excludes=excludes):
                with self.assertRaises(ValueError) as caught:
                    native.select_native_execution_files(PATHS, includes, excludes)
                self.assertEqual(str(caught.exception), message)

    def test_compile_errors_come_before_the_match_test(self):
        # Includes are built before excludes, and both before any include is tested.
        with self.assertRaises(ValueError) as caught:
            native.select_native_execution_files(PATHS, ["nothing", "[a"], ["{b"])
        self.assertEqual(str(caught.exception),
                         "invalid glob '[a': unclosed character class; missing ']'")
        with self.assertRaises(ValueError) as caught:
            native.select_native_execution_files(PATHS, ["nothing"], ["{b"])
        self.assertIn("'{b'", str(caught.exception))

    def test_large_inputs(self):
        paths = [f"pkg{i % 97}/sub{i % 13}/mod{i}.py" for i in range(20000)]
        indices, not_selected = native.select_native_execution_files(
            paths, ["pkg1/**", "mod7.py"], ["**/sub3/**"])
        expected = [i for i, p in enumerate(paths)
                    if (p.startswith("pkg1/") or p.endswith("/mod7.py")) and "/sub3/" not in p]
        self.assertEqual(indices, expected)
        self.assertEqual(not_selected, len(paths) - len(expected))


if __name__ == "__main__":
    unittest.main()
