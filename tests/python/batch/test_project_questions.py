"""Project questions end to end: planned for a layered package on disk, answered from the disk by a
small answerer, and read back by the layer and role path rules."""

import os
import stat
import tempfile
import unittest

import tovra._native as native
import disk_answers

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

FILES = {
    "src/app/__init__.py": "",
    "src/app/billing/__init__.py": "",
    "src/app/billing/main/__init__.py": "",
    "src/app/billing/main/api.py": "",
    "src/app/billing/main/_runner.py": "",
    "src/app/shipping/__init__.py": "",
    "src/app/shipping/core.py": "",
    "src/app/shipping/main/track.py": "",
    "src/app/utils/__init__.py": "",
    "src/app/utils/common/x.py": "",
    "src/app/orders/service.py": ("from app.billing.main import _runner\n"
                                  "from app.billing.main import api\n"
                                  "import app.shipping.core\n"),
}


def request(path, codes, root_path="src/app"):
    parts = path.split("/")[2:]
    rest = ([], [("root", root_path)], {}, [], "", {}, [])
    return (FILES[path], codes, "root", None, False, {}, path, [], parts, True, "app", rest)


def project_files():
    return [(path, "root", ["app"] + path[len("src/app/"):-3].split("/"), source)
            for path, source in FILES.items() if not path.endswith("__init__.py")]


class ProjectQuestionsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for path, source in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), "w") as out:
                out.write(source)

    def tearDown(self):
        for folder, _, names in os.walk(self.root, topdown=False):
            for name in names:
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)

    def answers(self, questions):
        return disk_answers.answers(self.root, questions)

    def test_layer_rules_read_the_answers_of_their_questions(self):
        codes = ["TFL102", "TFL104", "TFL105"]
        batch, questions, unparsed = plan([request("src/app/orders/service.py", codes)],
                                          project_files(), [], 3, 13)
        self.assertEqual(unparsed, [])
        self.assertEqual(questions, [[
            ("exists\0src/app/billing/main/__init__.py\0", "exists",
             "src/app/billing/main/__init__.py", ""),
            ("exists\0src/app/shipping/core/__init__.py\0", "exists",
             "src/app/shipping/core/__init__.py", ""),
            ("is_file\0src/app/billing/main/_runner.py\0", "is_file",
             "src/app/billing/main/_runner.py", ""),
        ]])
        self.assertEqual(evaluate(batch, self.answers(questions)), [[
            ("TFL102", None, 3, 0,
             "import 'app.shipping.core' reaches into internal structure of 'app.shipping'", None),
            ("TFL104", None, 1, 0,
             "import 'app.billing.main._runner' reaches a domain-private main entry", None),
            ("TFL105", "src/app/shipping/main/track.py", None, None,
             "public main entry has no importer outside its owning domain", None),
        ]])
        # Unanswered questions read false: the private entry is not known to exist.
        self.assertEqual([f[0] for f in evaluate(batch, [{}])[0]], ["TFL102", "TFL105"])

    def test_unimported_public_entries_are_the_same_for_every_request(self):
        requests = [request(path, ["TFL105"]) for path in
                    ("src/app/orders/service.py", "src/app/utils/common/x.py")]
        batch, questions, _ = plan(requests, project_files(), ["app.billing.main.api"], 3, 13)
        self.assertEqual(questions, [[], []])
        found = [("TFL105", "src/app/shipping/main/track.py", None, None,
                  "public main entry has no importer outside its owning domain", None)]
        self.assertEqual(evaluate(batch, [{}, {}]), [found, found])

    def test_a_project_file_beyond_ascii_sharing_an_unparsed_request_path(self):
        # A project file with the path of a request is parsed only when that request does not,
        # and its imports then count as the file's own.
        service = "src/app/orders/service.py"
        files = [(path, scope, parts, "import app.shipping.main.track  # é\n"
                  if path == service else source) for path, scope, parts, source in project_files()]
        requests = [("x = ('é'\n",) + request(service, ["TFL105"])[1:],
                    request("src/app/utils/common/x.py", ["TFL105"])]
        batch, _, unparsed = plan(requests, files, [], 3, 13)
        self.assertEqual(unparsed, [0])
        self.assertEqual(evaluate(batch, [{}, {}]), [[], [
            ("TFL105", "src/app/billing/main/api.py", None, None,
             "public main entry has no importer outside its owning domain", None)]])

    def test_a_root_without_parent_folder_asks_relative_paths(self):
        _, questions, _ = plan([request("src/app/orders/service.py", ["TFL101"], "app")], [], [],
                               3, 13)
        self.assertEqual([path for _, _, path, _ in questions[0]],
                         ["app/billing/main/__init__.py", "app/shipping/core/__init__.py"])

    def test_role_path_rules_read_package_anchors_and_entry_folders(self):
        codes = ["TFR204", "TFR405"]
        batch, questions, _ = plan([request("src/app/utils/common/x.py", codes)], [], [], 3, 13)
        self.assertEqual([(op, path, argument) for _, op, path, argument in questions[0]], [
            ("package_anchor", "src/app/utils", "src/app/utils/common/x.py"),
            ("package_anchor", "src/app/utils/common", "src/app/utils/common/x.py"),
            ("is_dir", "src/app/utils/common/x", ""),
        ])
        # common/ holds no "__init__.py", so only utils/ anchors a package.
        self.assertEqual(evaluate(batch, self.answers(questions)), [[
            ("TFR204", None, None, None,
             "utils/ does not identify an owner; name the business or technical capability", None),
        ]])


class DependencyPathTest(unittest.TestCase):
    """The answerer resolves each folder once; every dependency path must still be where the
    question's target really resolves, links anywhere on the way included."""

    def test_dependency_paths_follow_links_as_realpath_does(self):
        from front_end.answers import DiskAnswers

        with tempfile.TemporaryDirectory() as folder:
            root = os.path.realpath(os.path.join(folder, "project"))
            outside = os.path.join(folder, "outside")
            os.makedirs(os.path.join(root, "pkg", "inner"))
            os.makedirs(outside)
            for name in ("pkg/a.py", "pkg/inner/b.py"):
                open(os.path.join(root, name), "w").close()
            links = {"pkg/to_a.py": "a.py", "pkg/to_inner": "inner", "pkg/dangling.py": "gone.py",
                     "pkg/out": outside, "pkg/loop": "loop", "up": "pkg/inner/.."}
            for name, target in links.items():
                os.symlink(target, os.path.join(root, name))
            answerer = DiskAnswers(root)
            relatives = [".", "pkg", "pkg/a.py", "pkg/to_a.py", "pkg/to_inner", "pkg/to_inner/b.py",
                         "pkg/to_inner/missing.py", "pkg/dangling.py", "pkg/out", "pkg/out/x.py",
                         "pkg/loop", "pkg/loop/x.py", "up", "up/a.py", "missing/deeper/x.py"]
            os.mkfifo(os.path.join(root, "pkg", "pipe.py"))
            relatives += ["pkg/pipe.py", "pkg/a.py/x.py", "pkg/pipe.py/x.py", "pkg/inner/b.py"]
            for relative in relatives * 2:  # the second time from what was resolved before
                with self.subTest(relative=relative):
                    resolved = os.path.realpath(os.path.join(root, relative))
                    expected = ("." if resolved == root else resolved[len(root) + 1:]
                                if resolved.startswith(root + "/") else None)
                    self.assertEqual(answerer.dependency_path(relative), expected)
                    # What the path is, as os.stat finds it, for a path that stays inside.
                    try:
                        mode = os.stat(os.path.join(root, relative)).st_mode
                    except OSError:
                        mode = None
                    found = {"exists": mode is not None,
                             "is_file": mode is not None and stat.S_ISREG(mode),
                             "is_dir": mode is not None and stat.S_ISDIR(mode)}
                    for operation, truth in found.items():
                        answer, _ = answerer.answer(operation, relative, "")
                        self.assertEqual(answer, [str(truth and expected is not None).lower()],
                                         operation)


if __name__ == "__main__":
    unittest.main()
