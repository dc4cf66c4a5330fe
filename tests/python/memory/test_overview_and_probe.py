"""memory_overview and memory_dependency_probe."""

import os
import pathlib
import sqlite3
import subprocess
import tempfile
import unittest

import tovra._native as native
from index_files import create_index


class OverviewTest(unittest.TestCase):
    def test_twelve_counts(self):
        documents = [
            {"identity": "task:1", "kind": "task", "lifecycle": "in-progress"},
            {"identity": "task:2", "kind": "task", "lifecycle": "completed", "archived": True},
            {"identity": "note:1"},
            {"identity": "skill:1", "kind": "skill", "archived": True},
        ]
        sections = [("task:1", 0), ("task:1", 1), ("note:1", 1)]
        with tempfile.TemporaryDirectory() as folder:
            index = create_index(os.path.join(folder, "index.db"), documents, sections=sections)
            self.assertEqual(native.memory_overview(pathlib.Path(index)),
                             (0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 4, 3))
            empty = create_index(os.path.join(folder, "empty.db"))
            self.assertEqual(native.memory_overview(database_path=empty), (0,) * 12)
            with self.assertRaises(RuntimeError) as raised:
                native.memory_overview(folder)
            self.assertEqual(raised.exception.args,
                             (f"memory index database does not exist: {folder}",))
            other = os.path.join(folder, "other.db")
            sqlite3.connect(other).execute("CREATE TABLE records (k)").connection.close()
            with self.assertRaises(RuntimeError) as raised:
                native.memory_overview(other)
            self.assertEqual(raised.exception.args,
                             ("read memory overview: no such table: documents",))


class ProbeTest(unittest.TestCase):
    def test_inside_and_outside_a_repository(self):
        with tempfile.TemporaryDirectory() as folder:
            outside = os.path.join(folder, "plain")
            inside = os.path.join(folder, "repository", "deep", "folder")
            os.makedirs(outside)
            os.makedirs(inside)
            environment = dict(os.environ, GIT_CEILING_DIRECTORIES=folder)
            subprocess.run(["git", "init", "-q", os.path.join(folder, "repository")], check=True,
                           env=environment)
            self.assertEqual(native.memory_dependency_probe(pathlib.Path(inside)),
                             sqlite3.sqlite_version)
            with self.assertRaises(RuntimeError) as raised:
                native.memory_dependency_probe(outside)
            self.assertIn("could not find repository", raised.exception.args[0])
            with self.assertRaises(TypeError) as raised:
                native.memory_dependency_probe(None)
            self.assertEqual(raised.exception.__notes__, ["while processing 'repository_root'"])

    def test_a_broken_configuration_fails_the_probe(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["git", "init", "-q", folder], check=True)
            with open(os.path.join(folder, ".git", "config"), "a") as config:
                config.write("[core\n")
            with self.assertRaises(RuntimeError):
                native.memory_dependency_probe(folder)


if __name__ == "__main__":
    unittest.main()
