"""Planning and evaluating batches: requests, project files, unparsed sources, findings, errors."""

import unittest

import tovra._native as native
from batch_requests import generated_sources, project_file, request

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch


def remarks(source):
    """The TFH002 findings of a source whose comments all stand after `x = 1  `."""
    return [("TFH002", None, n, 7, None, None)
            for n, line in enumerate(source.splitlines(), 1) if "#" in line]


class BatchTest(unittest.TestCase):
    def test_empty_batch(self):
        batch, questions, unparsed = plan([], [], [], 3, 13)
        self.assertIsInstance(batch, native.NativeExecutionBatch)
        self.assertEqual((questions, unparsed), ([], []))
        self.assertEqual(evaluate(batch, []), [])
        self.assertEqual(native.native_execution_programs(batch), [])

    def test_programs_outlive_the_large_batch_they_came_from(self):
        # A batch held by nothing else is taken apart on the worker pool; the programs that
        # handles or another batch still share must survive it, those of project files too.
        sources = generated_sources(150)
        paths = [f"src/pkg/m{i}.py" for i in range(len(sources))]
        requests = [request(s, ["TFH002"], path=p) for s, p in zip(sources, paths)]
        files = [project_file(p, s) for p, s in zip(paths, sources)]
        batch, _, unparsed = plan(requests, files, [], 3, 13)
        twin, _, _ = plan(requests, files, [], 3, 13)
        expected = evaluate(batch, [{}] * len(requests))
        programs = native.native_execution_programs(batch)
        del batch
        self.assertEqual(evaluate(twin, [{}] * len(requests)), expected)
        del twin
        for i, program in enumerate(programs):
            if i in unparsed:
                continue
            comments = [(c.line, c.column) for c in native.comment_facts(program, paths[i])]
            self.assertEqual([(f[2], f[3]) for f in expected[i]], comments)

    def test_unparsed_requests(self):
        sources = ["x = 1  # a\n", "x = (\n# b\n", "x = 1  # c\n# d\n", "def f[T](): pass\n"]
        batch, questions, unparsed = plan([request(s, ["TFH002"]) for s in sources], [], [], 3,
                                          11)
        self.assertEqual(questions, [[], [], [], []])
        self.assertEqual(unparsed, [1, 3])
        self.assertEqual(evaluate(batch, [{}, {}, {}, {}]),
                         [remarks(sources[0]), [], [("TFH002", None, 1, 7, None, None),
                                                    ("TFH002", None, 2, 0, None, None)], []])
        programs = native.native_execution_programs(batch)
        self.assertEqual([p is None for p in programs], [False, True, False, True])
        self.assertIsInstance(programs[0], native.ProgramHandle)
        comments = native.comment_facts(programs[2], "m.py")
        self.assertEqual([(c.line, c.column, c.text) for c in comments],
                         [(1, 7, "# c"), (2, 0, "# d")])

    def test_sources_beyond_ascii_plan_as_str_subclasses_do(self):
        # Exact str objects and str subclasses beyond ASCII must plan the same batch: sources of
        # every character width and size, requests that do not parse, and project files of
        # their own or sharing a request's path (parsed when that request does not).
        class Text(str):
            pass

        codes = [code for code, _ in native.native_rule_fact_families()
                 if not code.startswith("TPDG")]
        widths = ["", "é", "λ", "😀"]
        requests, files = [], []
        for i in range(48):
            mark = widths[i % 4]
            body = "".join(f"def f{j}(x):  # {mark * (j % 3)}\n    return '{mark}' + x\n"
                           for j in range(1 + (i * 7) % 40))
            source = body + ("x = (\n" if i % 9 == 4 else "")
            path = f"src/pkg/m{i}.py"
            requests.append((source, path))
            if i % 3 == 0 or i % 9 == 4:
                files.append((path, source if i % 2 else f"y = '{mark}'\n"))
            elif i % 5 == 1:
                files.append((f"src/pkg/other{i}.py", f"from pkg import m{i}  # {mark}\n"))

        def planned(text):
            batch, questions, unparsed = plan(
                [request(text(source), codes, path) for source, path in requests],
                [project_file(path, text(source)) for path, source in files], [], 3, 13)
            answers = [{} for _ in requests]
            return questions, unparsed, evaluate(batch, answers)

        exact = planned(str)
        self.assertEqual(exact, planned(Text))
        self.assertEqual(exact[1], [4, 13, 22, 31, 40])

    def test_project_files_that_do_not_parse_are_left_out_without_error(self):
        files = [project_file("src/pkg/a.py", "a = (\n"), project_file("src/pkg/b.py", "b = 1\n"),
                 project_file("src/pkg/m.py", "ignored = (\n")]
        batch, questions, unparsed = plan([request("x = 1  # a\n", ["TFH002"])], files,
                                          ["pkg.main"], 3, 13)
        self.assertEqual((questions, unparsed), ([[]], []))
        self.assertEqual(evaluate(batch, [{}]), [remarks("x = 1  # a\n")])

    def test_findings_grouped_by_code_in_request_order(self):
        source = "x = 1  # a\nx = 1  # b\n"
        codes = ["TFH002", "TFX001", "", "TPDG005", "TFA003", "TFH002"]
        batch, _, _ = plan([request(source, codes), request(source, [])], [], [], 3, 13)
        self.assertEqual(evaluate(batch, [{}, {}]), [remarks(source) * 2, []])

    def test_findings_with_many_texts_and_far_positions(self):
        # Equal values are shared among the finding tuples: texts by a table of recent ones that
        # many distinct texts keep overwriting, ints below a bound. Every finding must still
        # carry its own values, on both sides of the bound.
        names = [f"f_{i % 9000}" for i in range(12000)]
        functions = "".join(f"def {name}(): pass\n" for name in names)
        lines = [1, 65535, 65536, 65537, 70001]
        remarked = "".join("x = 1  # r\n" if n in lines else "\n" for n in range(1, lines[-1] + 1))
        batch, _, _ = plan([request(functions, ["TFA002"]), request(remarked, ["TFH002"])], [],
                           [], 3, 13)
        for _ in range(2):
            first, second = evaluate(batch, [{}, {}])
            self.assertEqual(first, [("TFA002", None, n, 0,
                                      f"function '{name}' must define a return type annotation",
                                      None) for n, name in enumerate(names, 1)])
            self.assertEqual(second, [("TFH002", None, n, 7, None, None) for n in lines])

    def test_each_request_reads_its_own_code_list(self):
        # Code lists are read once for a run of requests listing the same str objects; a list
        # that differs in any item, its length or its type is read anew.
        source = "assert x  # a\n"
        hygiene = ["TFH002", "TFH004"]
        shared = list(hygiene)
        changed = list(hygiene)
        changed[1] = "TFH00" + str(2)
        lists = [hygiene, hygiene, shared, changed, hygiene[:1], hygiene, tuple(hygiene),
                 hygiene + ["TFH004"], [], hygiene]
        batch, _, _ = plan([request(source, codes) for codes in lists], [], [], 3, 13)
        found = {"TFH002": ("TFH002", None, 1, 10, None, None),
                 "TFH004": ("TFH004", None, 1, 0, None, None)}
        self.assertEqual(evaluate(batch, [{}] * len(lists)),
                         [[found[code] for code in codes] for codes in lists])

    def test_observations_must_come_one_per_request(self):
        cases = [
            (1, 0, "has 1 request but 0 observation maps were supplied."),
            (2, 1, "has 2 requests but 1 observation map was supplied."),
            (2, 3, "has 2 requests but 3 observation maps were supplied."),
            (1, 2, "has 1 request but 2 observation maps were supplied."),
        ]
        for requests, maps, counts in cases:
            with self.subTest(requests=requests, maps=maps):
                batch, _, _ = plan([request("x = 1\n", ["TFH002"])] * requests, [], [], 3, 13)
                with self.assertRaises(ValueError) as caught:
                    evaluate(batch, [{}] * maps)
                self.assertEqual(str(caught.exception), "Native execution batch " + counts)

    def test_rule_errors_raise_the_lowest_indexed_request_error(self):
        requests = [request("x = 1  # a\n", ["TFH002"]) for _ in range(40)]
        requests[5] = request("x = 1\n", ["TFH002"], options={"TFA001": {}})
        requests[17] = request("x = 1\n", ["TPDG024"], options={"TPDG024": {"other": "1"}})
        requests[30] = request("x = 1\n", [], options={"TFA002": {}})
        batch, _, _ = plan(requests, [], [], 3, 13)
        for _ in range(10):
            with self.assertRaises(ValueError) as caught:
                evaluate(batch, [{}] * len(requests))
            self.assertEqual(str(caught.exception),
                             "Native options supplied for unselected rule TFA001.")
        batch, _, _ = plan(requests[6:], [], [], 3, 13)
        with self.assertRaises(ValueError) as caught:
            evaluate(batch, [{}] * len(requests[6:]))
        self.assertEqual(str(caught.exception), "Native rule TPDG024 does not declare option "
                                                "other; option was not ignored.")

    def test_declared_option_passes(self):
        options = {"TPDG024": {"approved_loader_boundaries": "[]"}}
        batch, _, _ = plan([request("x = 1  # a\n", ["TPDG024", "TFH002"], options=options)], [],
                           [], 3, 13)
        self.assertEqual(evaluate(batch, [{}]), [remarks("x = 1  # a\n")])

    def test_evaluating_again_with_other_answers(self):
        sources = generated_sources(120)
        batch, _, unparsed = plan([request(s, ["TFH002"]) for s in sources], [], [], 3, 13)
        self.assertEqual(unparsed, [i for i in range(120) if i % 11 == 7])
        first = evaluate(batch, [{} for _ in sources])
        self.assertEqual(len(first), 120)
        answers = [{"is_dir\0src/pkg/m\0": ["true"]} for _ in sources]
        self.assertEqual(evaluate(batch, answers), first)
        self.assertEqual(evaluate(batch, [{} for _ in sources]), first)


class ExecutionBatchClassTest(unittest.TestCase):
    def test_opaque_class(self):
        cls = native.NativeExecutionBatch
        self.assertEqual(cls.__module__, "tovra._native")
        self.assertIsNone(cls.__doc__)
        with self.assertRaises(TypeError):
            cls()
        with self.assertRaises(TypeError):
            type("Sub", (cls,), {})
        batch, _, _ = plan([], [], [], 3, 13)
        self.assertEqual([n for n in dir(batch) if not n.startswith("__")], [])
        with self.assertRaises(AttributeError):
            batch.requests = []


class RuleFactFamiliesTest(unittest.TestCase):
    # The catalogue, as consecutive codes that share their fact families.
    CATALOGUE = [
        ("TFA001 TFA002 TFA101 TFA102 TFA103", "annotations"),
        ("TFH001", "hygiene"),
        ("TFH002", "comments"),
        ("TFH003 TFH004 TFH005", "hygiene"),
        ("TFH006", "complex_comprehensions"),
        ("TFH007 TFH008", "hygiene"),
        ("TFH009", "module_declarations"),
        ("TFN001 TFN002 TFN003 TFN004", "function_contracts"),
        ("TFS001 TFS002 TFS003", "functions"),
        ("TFS101", "project_calls project_functions"),
        ("TFS010 TFS011", "functions"),
        ("TFS102 TFS110", "parameter_mutations"),
        ("TFS120", "functions"),
        ("TFS130", "outer_state_mutations"),
        ("TFS131", "complex_comprehensions"),
        ("TFS201", "dataclasses"),
        ("TFL001 TFL002 TFL101 TFL102 TFL103 TFL104 TFL105 TFL110 TFL301", "references"),
        ("TFR001 TFR002 TFR003 TFR004 TFR101 TFR102 TFR103 TFR104", "module_declarations"),
        ("TFR201 TFR202 TFR203 TFR204", ""),
        ("TFR205", "module_declarations"),
        ("TFR301 TFR302 TFR303 TFR304 TFR305 TFR307 TFR306 TFR308 TFR309", ""),
        ("TFR401 TFR402 TFR403 TFR404", "module_declarations"),
        ("TFR405", ""),
        ("TFR406 TFR501", "module_declarations"),
        ("TFR502", ""),
        ("TFR503", "module_declarations"),
        ("TFR601", ""),
        ("TFR701 TFR702", "module_declarations"),
        ("TFR703", ""),
        ("TFR704", "module_declarations"),
        ("TFR705 TFR706 TFR707", ""),
        ("TFT001 TFT002 TFT003 TFT004 TFT005 TFT006 TFT007 TFT008", ""),
        ("TFT101", "test_module"),
        ("TFT102", "references"),
        ("TFT103", "test_module"),
        ("TFT104", "test_functions function_conditionals"),
        ("TFT105", "test_module"),
        ("TFT106", "complex_comprehensions"),
        ("TFT201 TFT202", "dataclasses"),
        ("TFT203", "references"),
        ("TFT204 TFT301", ""),
        ("TFT302 TFT401 TFT402", "test_functions"),
        ("TFT403", "test_functions references"),
        ("TFT404 TFT405 TFT406 TFT407 TFT408 TFT411 TFT412", "test_functions"),
        ("TFT413", "test_functions references"),
        ("TFT414", "test_functions"),
        ("TPDG001", "module_declarations"),
        ("TPDG002", "functions"),
        ("TPDG003", "functions references"),
        ("TPDG004", "functions module_declarations"),
        ("TPDG007", "functions"),
        ("TPDG008", "references"),
        ("TPDG009 TPDG010", "module_declarations"),
        ("TPDG011", "references"),
        ("TPDG012", "module_declarations"),
        ("TPDG013", "named_calls"),
        ("TPDG014", "class_declarations functions"),
        ("TPDG015", "named_calls references"),
        ("TPDG016 TPDG017", "module_declarations"),
        ("TPDG018", "module_declarations references"),
        ("TPDG019", "module_declarations"),
        ("TPDG020", ""),
        ("TPDG021", "references"),
        ("TPDG022 TPDG023", ""),
        ("TPDG024", "named_calls references"),
        ("TPDG025", "module_declarations"),
    ]

    def test_the_catalogue(self):
        expected = [(code, families.split()) for codes, families in self.CATALOGUE
                    for code in codes.split()]
        self.assertEqual(len(expected), 133)
        rows = native.native_rule_fact_families()
        self.assertEqual(rows, expected)
        self.assertTrue(all(type(r) is tuple and type(r[1]) is list for r in rows))
        rows[0][1].append("changed")
        self.assertEqual(native.native_rule_fact_families(), expected)


if __name__ == "__main__":
    unittest.main()
