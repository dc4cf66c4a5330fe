"""Handles used from several Python threads while parse_programs runs in another."""

import threading
import unittest

import tovra._native as native


def generated_sources(count):
    return [
        "".join(f"def f{i}_{j}(a, b):  # function {j}\n    return a + b if a > {j} else b\n"
                for j in range(40))
        for i in range(count)
    ]


def facts_of(program, path):
    return (native.comment_facts(program, path), native.annotation_facts(program, path),
            native.hygiene_facts(program, path), native.control_flow_facts(program, path),
            native.list_syntax_nodes("x = 1  # n", 3, 12))


class SharedHandleTest(unittest.TestCase):
    def test_two_threads_on_one_handle_while_a_third_parses(self):
        sources = generated_sources(300)
        expected_programs = [native.comment_facts(p, "m.py")
                             for p in native.parse_programs(sources, 3, 12)]

        for _ in range(3):
            shared = native.parse_program(sources[0], 3, 12)
            expected = facts_of(native.parse_program(sources[0], 3, 12), "m.py")
            start = threading.Barrier(3)
            results = {}
            errors = []

            def use_handle(name):
                try:
                    start.wait()
                    results[name] = [facts_of(shared, "m.py") for _ in range(50)]
                except BaseException as error:  # noqa: BLE001 - reported below
                    errors.append(error)

            def parse_batch():
                try:
                    start.wait()
                    programs = native.parse_programs(sources, 3, 12)
                    results["batch"] = [native.comment_facts(p, "m.py") for p in programs]
                except BaseException as error:  # noqa: BLE001 - reported below
                    errors.append(error)

            threads = [threading.Thread(target=use_handle, args=(name,)) for name in ("a", "b")]
            threads.append(threading.Thread(target=parse_batch))
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()

            self.assertEqual(errors, [])
            self.assertEqual(results["a"], [expected] * 50)
            self.assertEqual(results["b"], [expected] * 50)
            self.assertEqual(results["batch"], expected_programs)


if __name__ == "__main__":
    unittest.main()
