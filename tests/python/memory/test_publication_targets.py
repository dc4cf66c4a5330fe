"""What memory_rebuild, memory_check and memory_sync may replace at the database path: nothing, an
empty file, a memory index of any version and a damaged SQLite file; everything else is refused
with the path and the reason, and left exactly as it was."""

import os
import socket
import sqlite3
import stat
import tempfile
import unittest

import tovra._native as native

NOTE = ".ai/knowledge/repo/notes/20240101T000002_000000Z__NOTE-index.md"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)


def database(path, sql):
    connection = sqlite3.connect(path)
    try:
        connection.executescript(sql)
    finally:
        connection.close()


def memory_index(path, version):
    database(path, "CREATE TABLE meta (schema_version INTEGER PRIMARY KEY, "
                   "parser_contract_version INTEGER NOT NULL); "
                   f"INSERT INTO meta VALUES ({version}, 1); CREATE TABLE documents (identity);")


def damaged(path):
    database(path, "CREATE TABLE t (v); INSERT INTO t VALUES (1);")
    with open(path, "r+b") as handle:
        handle.seek(16)
        handle.write(b"\xff" * 200)


def unix_socket(path):
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.close()


def device(path):
    try:
        os.mknod(path, stat.S_IFCHR | 0o600, os.makedev(1, 3))
    except PermissionError:
        raise unittest.SkipTest("device nodes need privileges")


def state(path):
    """What a test sees of the entry: its kind, identity and content or link target."""
    status = os.lstat(path)
    if stat.S_ISLNK(status.st_mode):
        detail = os.readlink(path)
    elif stat.S_ISREG(status.st_mode):
        with open(path, "rb") as handle:
            detail = handle.read()
    else:
        detail = sorted(os.listdir(path)) if stat.S_ISDIR(status.st_mode) else None
    return stat.S_IFMT(status.st_mode), status.st_ino, status.st_mtime_ns, detail


OWNED = [
    ("nothing", lambda path: None),
    ("an empty file", lambda path: write(path, b"")),
    ("a memory index", lambda path: memory_index(path, 3)),
    ("an older memory index", lambda path: memory_index(path, 2)),
    ("a damaged SQLite file", damaged),
    ("an SQLite file without tables", lambda path: database(path, "PRAGMA user_version = 3;")),
]

FOREIGN = [
    ("a text file", lambda path: write(path, b"my notes\n"), "a file that is not a memory index"),
    ("a foreign database", lambda path: database(path, "CREATE TABLE records (value);"),
     "an SQLite database that is not a memory index"),
    ("a foreign database with a meta table",
     lambda path: database(path, "CREATE TABLE meta (key, value); INSERT INTO meta VALUES (1, 2);"),
     "an SQLite database that is not a memory index"),
    ("a directory", lambda path: os.makedirs(os.path.join(path, "inside")), "a directory"),
    ("a FIFO", os.mkfifo, "a FIFO"),
    ("a socket", unix_socket, "a socket"),
    ("a device", device, "a device"),
]


class PublicationTargetTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.root = os.path.join(self.folder, "repo")
        write(os.path.join(self.root, NOTE), b"# Index notes\n\nPlain notes.\n")
        self.database = os.path.join(self.folder, "out", "memory.db")
        os.makedirs(os.path.dirname(self.database))

    def calls(self, database_path):
        return [
            ("memory_rebuild", lambda: native.memory_rebuild(self.root, database_path)),
            ("memory_check", lambda: native.memory_check(self.root, database_path)),
            ("memory_sync", lambda: native.memory_sync(self.root, database_path)),
        ]

    def assertRefused(self, path, make, reason, call):
        before = state(path)
        listing = sorted(os.listdir(os.path.dirname(path)))
        with self.assertRaises(RuntimeError) as raised:
            call()
        self.assertEqual(str(raised.exception),
                         f"publish memory index {path}: refusing to replace {reason}")
        self.assertEqual(state(path), before)
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), listing)

    def test_what_publication_owns_is_replaced(self):
        for name, make in OWNED:
            for call_name, call in self.calls(self.database):
                with self.subTest(target=name, call=call_name):
                    make(self.database)
                    call()
                    with sqlite3.connect(f"file:{self.database}?mode=ro", uri=True) as connection:
                        self.assertEqual(connection.execute("SELECT * FROM meta").fetchall(),
                                         [(3, 1)])
                    self.assertEqual(os.listdir(os.path.dirname(self.database)), ["memory.db"])
                    os.remove(self.database)

    def test_everything_else_is_refused_and_left_alone(self):
        for name, make, reason in FOREIGN:
            for call_name, call in self.calls(self.database):
                with self.subTest(target=name, call=call_name):
                    try:
                        make(self.database)
                    except unittest.SkipTest:
                        continue
                    self.assertRefused(self.database, make, reason, call)
                    if os.path.isdir(self.database) and not os.path.islink(self.database):
                        os.rmdir(os.path.join(self.database, "inside"))
                        os.rmdir(self.database)
                    else:
                        os.remove(self.database)

    def test_links_are_refused_wherever_they_point(self):
        index = os.path.join(self.folder, "index.db")
        native.memory_rebuild(self.root, index)
        for target in (index, os.path.join(self.folder, "nowhere.db")):
            with self.subTest(target=target):
                os.symlink(target, self.database)
                for _, call in self.calls(self.database)[:2]:
                    self.assertRefused(self.database, None, "a symbolic link", call)
                os.remove(self.database)
        # Synchronisation reads the index a link leads to; it writes only when the sources
        # changed, and then refuses the link too.
        os.symlink(index, self.database)
        self.assertFalse(native.memory_sync(self.root, self.database)[5])
        write(os.path.join(self.root, NOTE), b"# Index notes\n\nEdited.\n")
        self.assertRefused(self.database, None, "a symbolic link",
                           lambda: native.memory_sync(self.root, self.database))

    def test_a_note_of_the_memory_itself_is_not_replaced(self):
        note = os.path.join(self.root, NOTE)
        for _, call in self.calls(note):
            self.assertRefused(note, None, "a file that is not a memory index", call)

    def test_a_repository_without_memory_replaces_nothing_foreign(self):
        empty = os.path.join(self.folder, "empty")
        os.makedirs(empty)
        notes = os.path.join(self.folder, "notes.txt")
        write(notes, b"keep me\n")
        with self.assertRaises(RuntimeError):
            native.memory_rebuild(empty, notes)
        with open(notes, "rb") as handle:
            self.assertEqual(handle.read(), b"keep me\n")


if __name__ == "__main__":
    unittest.main()
