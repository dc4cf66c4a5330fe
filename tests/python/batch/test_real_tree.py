"""A copied standard-library package, laid out under src/ in a temporary project, planned and
evaluated with every layer, role path and layout code, its questions answered from the disk."""

import email
import os
import shutil
import tempfile
import unittest

import tovra._native as native
import disk_answers

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

NAME = "email"
CODES = ["TFL001", "TFL002", "TFL101", "TFL102", "TFL103", "TFL104", "TFL105", "TFL110", "TFL301",
         "TFR201", "TFR202", "TFR203", "TFR204", "TFR205",
         "TFR401", "TFR402", "TFR403", "TFR404", "TFR405", "TFR406",
         "TFR701", "TFR702", "TFR703", "TFR704", "TFR705", "TFR706", "TFR707",
         "TFR301", "TFR302", "TFR306", "TFR308", "TFR309"]


def copy_package(root):
    """Copies the package's Python files to root/src/NAME; returns their sources by path."""
    origin = os.path.dirname(email.__file__)
    files = {}
    for folder, dirs, names in os.walk(origin):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(n for n in names if n.endswith(".py")):
            below = os.path.relpath(os.path.join(folder, name), origin).replace(os.sep, "/")
            path = f"src/{NAME}/{below}"
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            shutil.copyfile(os.path.join(folder, name), os.path.join(root, path))
            with open(os.path.join(root, path), encoding="utf-8") as source:
                files[path] = source.read()
    return files


def request(root, path, source):
    rest = ([], [("root", f"src/{NAME}")], {}, [], root, {}, [])
    parts = path.split("/")[2:]
    return (source, CODES, "root", None, False, {}, path, [], parts, True, NAME, rest)


def project_files(files):
    return [(path, "root", [NAME] + path[len(f"src/{NAME}/"):-3].split("/"), source)
            for path, source in files.items()]


class RealTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        cls.files = copy_package(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def plan(self):
        requests = [request(self.root, path, source) for path, source in self.files.items()]
        return plan(requests, project_files(self.files), [], 3, 13)

    def test_questions_stay_under_the_root_and_repeat(self):
        _, questions, unparsed = self.plan()
        self.assertEqual(unparsed, [])
        self.assertEqual(len(questions), len(self.files))
        paths = {path for per_file in questions for _, _, path, _ in per_file}
        self.assertTrue(paths)
        prefix = self.root.replace(os.sep, "/") + "/"
        for path in paths:
            with self.subTest(path=path):
                # Layout questions name the file-system path, root included; the others are
                # relative to the root.
                below = path[len(prefix):] if path.startswith(prefix) else path
                self.assertFalse(below.startswith("/"))
                self.assertNotIn("..", below.split("/"))
        self.assertEqual(self.plan()[1], questions)

    def test_findings_name_python_files_under_the_root_and_repeat(self):
        batch, questions, _ = self.plan()
        answers = disk_answers.answers(self.root, questions)
        found = evaluate(batch, answers)
        self.assertEqual(len(found), len(self.files))
        reported = {finding[1] for per_file in found for finding in per_file if finding[1]}
        for path in reported:
            with self.subTest(path=path):
                self.assertFalse(os.path.isabs(path))
                self.assertNotIn("..", path.split("/"))
                self.assertTrue(path.endswith(".py"))
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)))
        again, _, _ = self.plan()
        self.assertEqual(evaluate(again, answers), found)


if __name__ == "__main__":
    unittest.main()
