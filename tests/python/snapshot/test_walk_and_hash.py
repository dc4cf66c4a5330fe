"""walk_python_files and hash_source_files on generated trees."""

import hashlib
import os
import pathlib
import socket
import stat
import tempfile
import threading
import unittest

import tovra._native as native

EMPTY_DIGEST = hashlib.sha256(b"").hexdigest()


class GeneratedTree(unittest.TestCase):
    def setUp(self):
        temporary = tempfile.TemporaryDirectory(prefix="tovra-snapshot-")
        self.addCleanup(temporary.cleanup)
        self.root = pathlib.Path(os.path.realpath(temporary.name))

    def make(self, relative, content=b""):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def link(self, target, relative):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.symlink_to(target)
        return path

    def walk(self, root=None):
        (entries,) = native.walk_python_files([self.root if root is None else root])
        return entries


class WalkPythonFilesTest(GeneratedTree):
    def test_rows_are_paths_and_parts(self):
        self.make("pkg/mod.py", b"x = 1\n")
        (row,) = self.walk()
        self.assertEqual(row, (self.root / "pkg/mod.py", self.root / "pkg/mod.py", ["pkg", "mod.py"]))
        self.assertIsInstance(row[0], pathlib.Path)
        self.assertIsInstance(row[1], pathlib.Path)

    def test_names_decide_not_types(self):
        self.make("tests.py/inner.py")
        self.make(".py")
        for name in ("notes.PY", "script.pyw", "py", "x.py.txt"):
            self.make(name)
        os.mkfifo(self.root / "pipe.py")
        listed = {row[0].relative_to(self.root).as_posix() for row in self.walk()}
        self.assertEqual(listed, {"tests.py", "tests.py/inner.py", ".py", "pipe.py"})

    def test_links(self):
        self.make("real/inside.py")
        self.make("outside/far.py")
        repo = self.root / "repo"
        repo.mkdir()
        self.link(self.root / "real", "repo/linked.py")
        self.link(self.root / "outside/far.py", "repo/far.py")
        self.link(self.root / "nowhere.py", "repo/broken.py")
        self.link("../real/inside.py", "repo/relative.py")
        rows = {row[0].name: row for row in self.walk(repo)}
        self.assertEqual(set(rows), {"linked.py", "far.py", "broken.py", "relative.py"})
        self.assertEqual(rows["linked.py"][1:], (self.root / "real", None))
        self.assertEqual(rows["far.py"][1:], (self.root / "outside/far.py", None))
        self.assertEqual(rows["broken.py"][1:], (None, None))
        self.assertEqual(rows["relative.py"][1:], (self.root / "real/inside.py", None))

    def test_roots_through_links_or_relative_give_no_parts(self):
        self.make("real/pkg/mod.py")
        self.link(self.root / "real", "via")
        for root in (self.root / "via", os.path.relpath(self.root / "real")):
            with self.subTest(root=root):
                (row,) = self.walk(root)
                self.assertEqual(row[0], pathlib.Path(root) / "pkg/mod.py")
                self.assertEqual(row[1], self.root / "real/pkg/mod.py")
                self.assertIsNone(row[2])

    def test_nested_and_missing_roots_are_walked_on_their_own(self):
        self.make("a/x.py")
        self.make("a/inner/y.py")
        self.make("plain.py")
        walked = native.walk_python_files(
            [self.root / "a", str(self.root / "missing"), self.root / "plain.py", self.root / "a/inner"])
        self.assertEqual(len(walked), 4)
        self.assertEqual({row[2][-1] for row in walked[0]}, {"x.py", "y.py"})
        self.assertEqual(walked[1], [])
        self.assertEqual(walked[2], [])
        self.assertEqual(walked[3], [(self.root / "a/inner/y.py",) * 2 + (["y.py"],)])
        self.assertEqual(native.walk_python_files([]), [])

    def test_names_that_are_not_utf8_round_trip_into_hashing(self):
        raw_root = os.fsencode(self.root)
        os.mkdir(os.path.join(raw_root, b"d\xff"))
        with open(os.path.join(raw_root, b"d\xff", b"caf\xe9.py"), "wb") as handle:
            handle.write(b"print(1)\n")
        (row,) = self.walk()
        self.assertEqual(os.fsencode(row[0]), os.path.join(raw_root, b"d\xff", b"caf\xe9.py"))
        self.assertEqual(row[2], [os.fsdecode(b"d\xff"), os.fsdecode(b"caf\xe9.py")])
        self.assertEqual(native.hash_source_files([row[0], row[1]]),
                         [hashlib.sha256(b"print(1)\n").hexdigest()] * 2)


class HashSourceFilesTest(GeneratedTree):
    def test_fingerprints_in_input_order(self):
        files = [self.make(f"f{i}.py", os.urandom(i * 37)) for i in range(64)]
        files.append(self.make("large.py", os.urandom(3 << 20)))
        expected = [hashlib.sha256(path.read_bytes()).hexdigest() for path in files]
        self.assertEqual(native.hash_source_files(files), expected)
        self.assertEqual(native.hash_source_files([str(path) for path in reversed(files)]),
                         expected[::-1])

    def test_what_cannot_be_read_gives_none(self):
        empty = self.make("empty.py")
        os.mkfifo(self.root / "pipe.py")  # never waited on
        listening = socket.socket(socket.AF_UNIX)
        self.addCleanup(listening.close)
        listening.bind(str(self.root / "socket.py"))
        self.link(self.root / "nowhere", "dangling.py")
        self.link(empty, "link.py")
        paths = [self.root / "missing.py", self.root, empty, self.root / "pipe.py",
                 self.root / "socket.py", self.root / "dangling.py", self.root / "link.py",
                 "/dev/null"]
        self.assertEqual(native.hash_source_files(paths),
                         [None, None, EMPTY_DIGEST, None, None, None, EMPTY_DIGEST, None])
        self.assertEqual(native.hash_source_files([]), [])

    @unittest.skipIf(os.geteuid() == 0, "permissions do not bind the superuser")
    def test_unreadable_file_gives_none(self):
        secret = self.make("secret.py", b"x")
        secret.chmod(0)
        self.addCleanup(secret.chmod, stat.S_IRUSR | stat.S_IWUSR)
        self.assertEqual(native.hash_source_files([secret]), [None])

    def test_threads_share_the_pool(self):
        files = [self.make(f"t{i}.py", bytes([i]) * 1000) for i in range(32)]
        expected = [hashlib.sha256(bytes([i]) * 1000).hexdigest() for i in range(32)]
        results = []

        def work():
            results.append(native.hash_source_files(files))

        threads = [threading.Thread(target=work) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [expected] * 8)


class ArgumentTest(unittest.TestCase):
    def test_argument_errors_name_the_parameter(self):
        cases = [
            (native.walk_python_files, "roots", "a/b"),
            (native.walk_python_files, "roots", [b"a/b"]),
            (native.walk_python_files, "roots", [1]),
            (native.walk_python_files, "roots", 7),
            (native.hash_source_files, "paths", "a/b"),
            (native.hash_source_files, "paths", [None]),
        ]
        for function, parameter, argument in cases:
            with self.subTest(function=function.__name__, argument=argument):
                with self.assertRaises(TypeError) as caught:
                    function(argument)
                self.assertEqual(caught.exception.__notes__, [f"while processing '{parameter}'"])

    def test_keywords_and_arity(self):
        self.assertEqual(native.walk_python_files(roots=[]), [])
        self.assertEqual(native.hash_source_files(paths=()), [])
        for call in (lambda: native.walk_python_files(),
                     lambda: native.hash_source_files([], []),
                     lambda: native.hash_source_files(roots=[])):
            with self.assertRaises(TypeError):
                call()

    def test_path_like_objects(self):
        class Where:
            def __fspath__(self):
                return "/nonexistent/x.py"

        self.assertEqual(native.hash_source_files([Where()]), [None])
        self.assertEqual(native.walk_python_files([Where()]), [[]])


if __name__ == "__main__":
    unittest.main()
