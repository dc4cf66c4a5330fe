"""The loader discovery rule through the batch functions: findings across project files, and the
ValueError of an unreadable approved_loader_boundaries option."""

import unittest

import tovra._native as native

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

JOB = "src/shop/defs/jobs/nightly/job.py"
JOB_SOURCE = (
    "from shop.utils.io import fetch\n"
    "@definitions\n"
    "def defs():\n"
    "    fetch()\n"
)
IO = "src/shop/utils/io.py"
IO_SOURCE = (
    "import requests\n"
    "def fetch():\n"
    "    return requests.get(url)\n"
)


def request(source, path, option=None):
    """A TPDG024 request for the runtime file at the path, below the source root src/shop."""
    options = {} if option is None else {"TPDG024": {"approved_loader_boundaries": option}}
    rest = ([], [("root", "src/shop")], {}, [], "", options, [])
    parts = path.split("/")[2:]
    return (source, ["TPDG024"], "root", None, False, {}, path, [], parts, False, "shop", rest)


def project_file(path, source):
    return (path, "root", ["shop"] + path[len("src/shop/"):-3].split("/"), source)


def run(option=None, requests=None):
    files = [project_file(JOB, JOB_SOURCE), project_file(IO, IO_SOURCE)]
    requests = requests or [request(JOB_SOURCE, JOB, option)]
    batch, _, _ = plan(requests, files, [], 3, 13)
    return evaluate(batch, [{}] * len(requests))


class LoaderDiscoveryTest(unittest.TestCase):
    def test_a_call_reached_in_another_project_file(self):
        self.assertEqual(run(), [[("TPDG024", IO, 3, 11, None, None)]])
        self.assertEqual(run('["shop.utils.io.fetch"]'), [[]])

    def test_unreadable_options_raise_value_error(self):
        cases = [
            ("not json", "parse error at line 1, column 2"),
            ('{"shop.utils.io.fetch": true}', "found an object at line 1, column 1"),
            ('["shop.utils.io.fetch", 3]', "found a number as element 2 at line 1, column 25"),
            ("[" * 100, "nest deeper than 2 levels at line 1, column 3"),
            ('[["shop.utils.io.fetch"],\n [["x"]]]', "nest deeper than 2 levels at line 2, column 3"),
        ]
        for option, where in cases:
            with self.subTest(option=option):
                with self.assertRaises(ValueError) as caught:
                    run(option)
                message = str(caught.exception)
                self.assertTrue(message.startswith(
                    "Invalid approved_loader_boundaries option: expected a JSON array of strings"),
                    message)
                self.assertIn(where, message)

    def test_the_option_is_read_only_for_modules_below_defs(self):
        script = "src/shop/defs/jobs/nightly/_script.py"
        self.assertEqual(run("not json", [request("x = 1\n", script)]), [[]])


if __name__ == "__main__":
    unittest.main()
