"""Real trees, planned and evaluated with the layer, role path and layout codes, their questions
answered from the disk: a copied standard-library package laid out under src/, and folders of
installed packages taken as the project root (the interpreter's own site-packages folder, read in
place, and standard-library packages copied into the shape of one, with a link cycle and a link
out of the root).

The installed-package runs take a fixed sample of their files; `--full` (or TOVRA_FULL=1) takes
them all: python3 tests/python/batch/test_real_tree.py --full
"""

import email
import os
import shutil
import sys
import sysconfig
import tempfile
import threading
import unittest

import tovra._native as native
import disk_answers

plan = native.plan_native_execution_batch
evaluate = native.evaluate_native_execution_batch

FULL = os.environ.get("TOVRA_FULL") == "1"
TARGET = sys.version_info[:2]

NAME = "email"
LAYOUT_CODES = ["TFR301", "TFR302", "TFR306", "TFR308", "TFR309"]
CODES = ["TFL001", "TFL002", "TFL101", "TFL102", "TFL103", "TFL104", "TFL105", "TFL110", "TFL301",
         "TFR201", "TFR202", "TFR203", "TFR204", "TFR205",
         "TFR401", "TFR402", "TFR403", "TFR404", "TFR405", "TFR406",
         "TFR701", "TFR702", "TFR703", "TFR704", "TFR705", "TFR706", "TFR707"] + LAYOUT_CODES
LAYOUT_OPERATIONS = {"exists", "is_file", "is_dir", "glob", "python_anchor", "directory_entries"}
# Low limits, so that the layout rules find something on real trees.
THRESHOLDS = {"min_shared_domain_prefix_packages": 2, "max_main_container_modules": 3,
              "max_helpers_container_modules": 3, "max_role_depth": 1}
ROLE_FOLDERS = {"main", "types", "models", "classes", "_helpers", "constants", "exceptions"}
SAMPLE = 40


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


def request(root, path, source, codes=CODES):
    rest = ([], [("root", f"src/{NAME}")], {}, [], root, {}, [])
    parts = path.split("/")[2:]
    return (source, codes, "root", None, False, THRESHOLDS, path, [], parts, True, NAME, rest)


def project_files(files):
    return [(path, "root", [NAME] + path[len(f"src/{NAME}/"):-3].split("/"), source)
            for path, source in files.items()]


def question_paths(questions):
    return {path for per_file in questions for _, _, path, _ in per_file}


def evaluate_within(test, batch, answers, seconds=300):
    """Evaluates on another thread and fails when that does not end in time."""
    result = []
    worker = threading.Thread(target=lambda: result.append(evaluate(batch, answers)),
                              daemon=True)
    worker.start()
    worker.join(seconds)
    test.assertFalse(worker.is_alive(), "evaluation did not end")
    return result[0]


class RealTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp()
        cls.files = copy_package(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def plan(self, codes=CODES):
        requests = [request(self.root, path, source, codes)
                    for path, source in self.files.items()]
        return plan(requests, project_files(self.files), [], 3, 13)

    def test_questions_stay_under_the_root_and_repeat(self):
        _, questions, unparsed = self.plan()
        self.assertEqual(unparsed, [])
        self.assertEqual(len(questions), len(self.files))
        paths = question_paths(questions)
        self.assertTrue(paths)
        prefix = self.root.replace(os.sep, "/") + "/"
        for path in paths:
            with self.subTest(path=path):
                below = path[len(prefix):] if path.startswith(prefix) else path
                self.assertFalse(below.startswith("/"))
                self.assertNotIn("..", below.split("/"))
        self.assertEqual(self.plan()[1], questions)

    def test_layout_questions_name_the_root_and_the_others_do_not(self):
        # Layout questions carry the file-system path, the project root joined with the rest;
        # every other question a path relative to the root.
        prefix = self.root.replace(os.sep, "/") + "/"
        _, layout, _ = self.plan(LAYOUT_CODES)
        _, others, _ = self.plan([code for code in CODES if code not in LAYOUT_CODES])
        self.assertTrue(question_paths(layout))
        self.assertTrue(question_paths(others))
        for path in question_paths(layout):
            self.assertTrue(path.startswith(prefix), path)
        for path in question_paths(others):
            self.assertFalse(os.path.isabs(path), path)

    def test_findings_name_python_files_under_the_root_and_repeat(self):
        batch, questions, _ = self.plan()
        answers = disk_answers.answers(self.root, questions)
        found = evaluate(batch, answers)
        self.assertEqual(len(found), len(self.files))
        reported = {finding[1] for per_file in found for finding in per_file if finding[1]}
        self.assertTrue(reported)
        for path in reported:
            with self.subTest(path=path):
                self.assertFalse(os.path.isabs(path))
                self.assertNotIn("..", path.split("/"))
                self.assertTrue(path.endswith(".py"))
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)))
        again, _, _ = self.plan()
        self.assertEqual(evaluate(again, answers), found)


def python_files(root):
    """The Python files below root by their "/"-paths, links not followed, caches left out."""
    paths = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        below = os.path.relpath(folder, root).replace(os.sep, "/")
        for name in sorted(names):
            if name.endswith(".py") and os.path.isfile(os.path.join(folder, name)):
                paths.append(name if below == "." else f"{below}/{name}")
    return paths


def sample(paths):
    """Every file with a full run; otherwise the files in role folders and an even spread."""
    if FULL or len(paths) <= SAMPLE:
        return paths
    roles = [p for p in paths if ROLE_FOLDERS & set(p.split("/")[:-1])][:SAMPLE // 4]
    step = len(paths) / (SAMPLE - len(roles))
    spread = [paths[int(i * step)] for i in range(SAMPLE - len(roles))]
    return sorted(set(roles + spread))


def installed_request(root, path, source):
    """A file of an installed package: scope "root" with no configured root, so the scope root is
    the project root itself, and the package its top-level name."""
    parts = path.split("/")
    package = parts[0][:-3] if len(parts) == 1 else parts[0]
    rest = ([], [], {}, [], root, {}, [])
    return (source, LAYOUT_CODES, "root", None, False, THRESHOLDS, path, [], parts, True, package,
            rest)


def read_source(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return source.read()


class InstalledPackages:
    """The layout codes over a folder of installed packages as the project root. A subclass sets
    `root` (a real path) in setUpClass."""

    root = None

    @classmethod
    def plan_sample(cls):
        cls.paths = sample(python_files(cls.root))
        cls.sources = [read_source(os.path.join(cls.root, p)) for p in cls.paths]

    def plan(self):
        requests = [installed_request(self.root, path, source)
                    for path, source in zip(self.paths, self.sources)]
        return plan(requests, [], [], *TARGET)

    def leaves_root(self, path):
        """Whether some folder between the root and the path is a link that leads out of it."""
        real_root = os.path.realpath(self.root)
        below = os.path.relpath(path, self.root).split(os.sep)
        for depth in range(1, len(below)):
            folder = os.path.join(self.root, *below[:depth])
            if os.path.islink(folder) and os.path.commonpath(
                    [real_root, os.path.realpath(folder)]) != real_root:
                return True
        return False

    def test_questions_stay_under_the_root_and_repeat(self):
        _, questions, _ = self.plan()
        self.assertEqual(len(questions), len(self.paths))
        paths = question_paths(questions)
        self.assertTrue(paths)
        operations = {op for per_file in questions for _, op, _, _ in per_file}
        self.assertLessEqual(operations, LAYOUT_OPERATIONS)
        prefix = self.root.replace(os.sep, "/").rstrip("/") + "/"
        for path in paths:
            with self.subTest(path=path):
                self.assertTrue(path.startswith(prefix))
                self.assertNotIn("..", path[len(prefix):].split("/"))
                self.assertFalse(self.leaves_root(path))
        self.assertEqual(self.plan()[1], questions)

    def test_evaluation_ends_and_reports_python_files_under_the_root(self):
        batch, questions, unparsed = self.plan()
        answers = disk_answers.answers(self.root, questions)
        found = evaluate_within(self, batch, answers)
        self.assertEqual(len(found), len(self.paths))
        real_root = os.path.realpath(self.root)
        for index in unparsed:
            self.assertEqual(found[index], [])
        for finding in (f for per_file in found for f in per_file):
            with self.subTest(finding=finding):
                code, path = finding[0], finding[1]
                self.assertIn(code, LAYOUT_CODES)
                if code in ("TFR301", "TFR302"):
                    continue  # about the evaluated file itself
                self.assertIsNotNone(path)
                self.assertFalse(os.path.isabs(path))
                self.assertNotIn("..", path.split("/"))
                self.assertTrue(path.endswith(".py"))
                full = os.path.join(self.root, path)
                self.assertTrue(os.path.isfile(full))
                self.assertEqual(os.path.commonpath([real_root, os.path.realpath(full)]),
                                 real_root)


def installed_package_folders(folder):
    return [name for name in os.listdir(folder)
            if not name.startswith((".", "_")) and os.path.isdir(os.path.join(folder, name))
            and os.path.isfile(os.path.join(folder, name, "__init__.py"))]


class SitePackagesTest(InstalledPackages, unittest.TestCase):
    """The interpreter's own site-packages folder, read in place."""

    @classmethod
    def setUpClass(cls):
        folder = sysconfig.get_paths().get("purelib")
        if not folder or not os.path.isdir(folder) or not installed_package_folders(folder):
            raise unittest.SkipTest("no site-packages folder with an installed package")
        cls.root = folder
        cls.plan_sample()


# Standard-library packages present in every interpreter the module supports.
STDLIB_PACKAGES = ["asyncio", "concurrent", "email", "http", "importlib", "json", "logging",
                   "sqlite3", "tomllib", "unittest", "urllib", "wsgiref", "xml", "xmlrpc",
                   "zoneinfo"]
STDLIB_MODULES = ["abc.py", "ast.py", "base64.py", "dataclasses.py", "functools.py"]


class StandardLibraryAsSitePackagesTest(InstalledPackages, unittest.TestCase):
    """Standard-library packages copied into a site-packages folder beside metadata folders and
    single modules, with a link that closes a cycle and one that leads out of the root."""

    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp()
        cls.root = os.path.join(cls.base, "site-packages")
        stdlib = sysconfig.get_paths()["stdlib"]
        ignore = shutil.ignore_patterns("__pycache__", "*.pyc")
        for name in STDLIB_PACKAGES:
            shutil.copytree(os.path.join(stdlib, name), os.path.join(cls.root, name),
                            ignore=ignore)
            info = os.path.join(cls.root, f"{name}-1.0.dist-info")
            os.makedirs(info)
            with open(os.path.join(info, "RECORD"), "w") as record:
                record.write(f"{name}/__init__.py,,\n")
        # Two distributions that share an owner prefix, as vendored backports do.
        for name, copy in (("json", "backports_json"), ("zoneinfo", "backports_zoneinfo")):
            shutil.copytree(os.path.join(stdlib, name), os.path.join(cls.root, copy),
                            ignore=ignore)
        for name in STDLIB_MODULES:
            shutil.copyfile(os.path.join(stdlib, name), os.path.join(cls.root, name))
        os.makedirs(os.path.join(cls.base, "outside", "secret_pkg"))
        with open(os.path.join(cls.base, "outside", "secret_pkg", "leak.py"), "w") as leak:
            leak.write("x = 1\n")
        os.symlink("..", os.path.join(cls.root, "json", "cycle"))
        os.symlink(os.path.join(cls.base, "outside"), os.path.join(cls.root, "email", "out_dir"))
        os.symlink("../../outside", os.path.join(cls.root, "http", "out_link"))
        cls.plan_sample()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base)

    def test_the_layout_rules_find_what_the_copy_holds(self):
        batch, questions, _ = self.plan()
        found = evaluate_within(self, batch, disk_answers.answers(self.root, questions))
        messages = {f[4] for per_file in found for f in per_file if f[0] == "TFR308"}
        self.assertEqual(messages, {"sibling domains backports_json and backports_zoneinfo share "
                                    "the backports_ owner prefix"})
        self.assertIn("TFR309", {f[0] for per_file in found for f in per_file})

    def test_the_links_are_in_place(self):
        self.assertTrue(os.path.isdir(os.path.join(self.root, "json", "cycle", "json")))
        self.assertTrue(os.path.isdir(os.path.join(self.root, "email", "out_dir", "secret_pkg")))


if __name__ == "__main__":
    if "--full" in sys.argv:
        sys.argv.remove("--full")
        FULL = True
    unittest.main()
