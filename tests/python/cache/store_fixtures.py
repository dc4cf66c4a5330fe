"""Repositories and cache files for the store tests, built with Python's own sqlite3."""

import os
import sqlite3
import tempfile
import unittest

import record_model as model

NO_LIMIT = 2**64 - 1
ZEROS = (0, 0, 0, 0, 0, 0)
CREATE_TABLE = ("CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
                "data BLOB NOT NULL) WITHOUT ROWID")
APPLICATION_ID = 1398035009


def database_path(repo):
    return os.path.join(repo, ".tovra", "cache", "v4.db")


def make_database(repo, statements, rows=()):
    """A database file at the cache's place, made by Python's sqlite3 (rollback journal)."""
    os.makedirs(os.path.dirname(database_path(repo)), exist_ok=True)
    connection = sqlite3.connect(database_path(repo))
    with connection:
        for statement in statements:
            connection.execute(statement)
        for row in rows:
            connection.execute("INSERT INTO records (key, kind, data) VALUES (?, ?, ?)", row)
    connection.close()


def own_schema(application_id=APPLICATION_ID, user_version=1, create=CREATE_TABLE):
    return [create, f"PRAGMA application_id = {application_id}",
            f"PRAGMA user_version = {user_version}"]


def record(key, kind="k", payload=None):
    """A (key, kind, blob) row whose blob the model encodes."""
    return (key, kind, model.blob(kind, {"key": key} if payload is None else payload))


def folder_snapshot(repo):
    """Every file below the repository with its bytes."""
    files = {}
    for folder, _, names in os.walk(repo):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as stream:
                files[os.path.relpath(path, repo)] = stream.read()
    return files


def stored_rows(repo):
    """{key: (kind, blob)} of every row of the cache file; empty without one or its table."""
    if not os.path.exists(database_path(repo)):
        return {}
    connection = sqlite3.connect(f"file:{database_path(repo)}?mode=ro", uri=True)
    try:
        if not connection.execute("SELECT 1 FROM sqlite_schema WHERE name = 'records'").fetchall():
            return {}
        return {key: (kind, bytes(data))
                for key, kind, data in connection.execute("SELECT key, kind, data FROM records")}
    finally:
        connection.close()


class RepositoryTest(unittest.TestCase):
    """A fresh, empty repository folder per test."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.repo = folder.name

    @property
    def database(self):
        return database_path(self.repo)

    def stored_keys(self):
        connection = sqlite3.connect(f"file:{self.database}?mode=ro", uri=True)
        try:
            return sorted(row[0] for row in connection.execute("SELECT key FROM records"))
        finally:
            connection.close()
