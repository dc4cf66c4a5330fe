"""memory_archive end to end: what each selection mode moves or refuses, the synchronisation that
follows, the failures that leave the memory folder as it was, and the arguments."""

import os
import sqlite3
import stat
import tempfile
import unittest

import tovra._native as native

from index_files import snapshot

DONE = ".ai/tasks/completed/20240101T000001_000000Z__CHORE-setup.md"
CANCELLED = ".ai/tasks/cancelled/20240101T000002_000000Z__FIX-crash.md"
ACTIVE = ".ai/tasks/in-progress/20240101T000003_000000Z__FEAT-index.md"
WAITING = ".ai/tasks/not-started/20240101T000004_000000Z__FEAT-later.md"
NOTE = ".ai/knowledge/repo/notes/20240101T000005_000000Z__NOTE-index.md"
DECISION = ".ai/knowledge/repo/decisions/20240101T000006_000000Z__ADR-sqlite.md"
BUNDLE = ".ai/knowledge/repo/skills/deploy"
SKILL = BUNDLE + "/SKILL.md"
SUPPORT = BUNDLE + "/scripts/run.sh"
ARCHIVED = ".ai/_archive/tasks/completed/20240101T000007_000000Z__CHORE-old.md"

SOURCES = [DONE, CANCELLED, ACTIVE, WAITING, NOTE, DECISION, SKILL, SUPPORT, ARCHIVED]


def archived(path):
    return ".ai/_archive/" + path[len(".ai/"):]


def tree(root):
    """Every entry below the root: its type and its content or link target."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            relative = os.path.relpath(path, root)
            if stat.S_ISLNK(mode):
                entries[relative] = ("link", os.readlink(path))
            elif stat.S_ISDIR(mode):
                entries[relative] = ("folder", None)
            else:
                with open(path, "rb") as handle:
                    entries[relative] = ("file", handle.read())
    return entries


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "repo")
        self.database = os.path.join(self.folder.name, "index", "memory.db")
        for number, relative in enumerate(SOURCES):
            self.write(relative, f"# Document {number}\n\nText of {relative}.\n")
        for folder in ("knowledge/repo/notes", "tasks/cancelled"):
            os.makedirs(os.path.join(self.root, ".ai/_archive", folder))
        native.memory_sync(self.root, self.database)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)

    def archive(self, paths, days=0, confirmed=False):
        return native.memory_archive(self.root, self.database, paths, days, confirmed)

    def assertRefused(self, message, paths, days=0, confirmed=True):
        before, index = tree(self.root), snapshot(self.database)
        with self.assertRaises(RuntimeError) as raised:
            self.archive(paths, days, confirmed)
        self.assertEqual(raised.exception.args, ("memory archive failed: " + message,))
        self.assertEqual(tree(self.root), before)
        self.assertEqual(snapshot(self.database), index)

    def test_requested_documents_move_to_their_place_in_the_archive(self):
        moves, sync = self.archive([DONE], confirmed=True)
        self.assertEqual(moves, ((DONE, archived(DONE)),))
        self.assertEqual(sync[:7], (0, 0, 1, 0, len(SOURCES) - 1, True, True))
        self.assertFalse(os.path.exists(os.path.join(self.root, DONE)))
        self.assertTrue(os.path.isfile(os.path.join(self.root, archived(DONE))))
        with sqlite3.connect(self.database) as connection:
            self.assertEqual(connection.execute(
                "SELECT archive_state, repository_relative_path FROM documents "
                "WHERE identity = 'task:20240101T000001_000000Z'").fetchall(),
                [("archived", archived(DONE))])

    def test_notes_decisions_and_skills_need_no_confirmation(self):
        moves, sync = self.archive([SKILL, DECISION, BUNDLE, NOTE, BUNDLE + "//"])
        self.assertEqual(moves, tuple((path, archived(path)) for path in (DECISION, NOTE, BUNDLE)))
        self.assertEqual(sync[:5], (0, 0, 4, 0, len(SOURCES) - 4))  # the bundle holds two sources
        self.assertTrue(os.path.isfile(os.path.join(self.root, archived(SUPPORT))))
        self.assertFalse(os.path.exists(os.path.join(self.root, BUNDLE)))

    def test_moves_follow_the_order_of_their_sources(self):
        requested = [NOTE, CANCELLED, DONE, BUNDLE]
        moves, _ = self.archive(list(reversed(requested)), confirmed=True)
        self.assertEqual([source for source, _ in moves], [NOTE, BUNDLE, CANCELLED, DONE])

    def test_refused_requests(self):
        cases = [
            ([DONE], False, "explicit terminal task archival requires --yes: " + DONE),
            ([ACTIVE], True, "active task must move to completed, cancelled, or superseded "
                             "before archival: " + ACTIVE),
            ([WAITING], False, "active task must move to completed, cancelled, or superseded "
                               "before archival: " + WAITING),
            ([ARCHIVED], True, "source is already archived: " + ARCHIVED),
            ([SUPPORT], True, "explicit path is not one canonical document or skill bundle: " +
             SUPPORT),
            ([".ai/tasks/completed"], True,
             "explicit path is not one canonical document or skill bundle: .ai/tasks/completed"),
            ([NOTE, "missing.md"], True,
             "explicit path is not one canonical document or skill bundle: missing.md"),
        ]
        traversal = "explicit path must be repository-relative without traversal: "
        for path in ("./" + NOTE, ".ai/../" + NOTE, "/" + NOTE, os.path.join(self.root, NOTE),
                     ".ai/knowledge/repo/notes/.."):
            cases.append(([NOTE, path], True, traversal + path))
        for paths, confirmed, message in cases:
            with self.subTest(paths=paths, confirmed=confirmed):
                self.assertRefused(message, paths, confirmed=confirmed)

    def test_inner_dots_and_doubled_separators_name_the_same_document(self):
        moves, _ = self.archive([".ai/knowledge//repo/./notes/" + os.path.basename(NOTE)])
        self.assertEqual(moves, ((NOTE, archived(NOTE)),))

    def test_an_invalid_memory_refuses_every_plan(self):
        self.write(".ai/knowledge/repo/notes/misnamed.md", "# Misnamed\n")
        message = ("cannot plan while .ai/knowledge/repo/notes/misnamed.md is invalid: "
                   "invalid canonical Note filename")
        for paths, days in (([NOTE], 0), ([], 0), ([], 5)):
            with self.subTest(paths=paths, days=days):
                self.assertRefused(message, paths, days)

    def test_a_document_at_the_destination_stops_every_move(self):
        # Discovery sees it first: the memory then holds one identity twice.
        self.write(archived(NOTE), "# Someone else's\n")
        self.assertRefused(f"cannot plan while {archived(NOTE)} is invalid: document identity "
                           "appears at multiple canonical paths", [CANCELLED, DONE, NOTE])

    def test_automatic_selection_by_age(self):
        before, index = tree(self.root), snapshot(self.database)
        # Files just written are not a day old; times in the future never are.
        future = 4_000_000_000 * 10**9
        os.utime(os.path.join(self.root, DONE), ns=(future, future))
        for days in (0, 1, 365, 213503982334601):
            with self.subTest(days=days):
                self.assertEqual(self.archive([], days), ((), None))
        self.assertRefused("archive age exceeds supported range", [], 213503982334602)
        self.assertEqual(tree(self.root), before)
        self.assertEqual(snapshot(self.database), index)
        # Without an active finished task there is nothing to refuse.
        for path in (DONE, CANCELLED):
            os.remove(os.path.join(self.root, path))
        self.assertEqual(self.archive([], 213503982334602), ((), None))

    def test_a_failing_synchronisation_undoes_the_moves(self):
        before = tree(self.root)
        blocker = os.path.join(self.folder.name, "blocker")
        with open(blocker, "w", encoding="utf-8") as handle:
            handle.write("not a folder")
        with self.assertRaises(RuntimeError) as raised:
            native.memory_archive(self.root, os.path.join(blocker, "memory.db"),
                                  [DONE, NOTE, BUNDLE], 0, True)
        self.assertEqual(str(raised.exception), f"create database directory {blocker}: "
                                                "Not a directory")
        self.assertEqual(tree(self.root), before)

    @unittest.skipIf(os.geteuid() == 0, "the superuser writes into any folder")
    def test_an_unwritable_archive_folder_undoes_the_moves(self):
        folder = os.path.join(self.root, ".ai/_archive/tasks/cancelled")
        before, index = tree(self.root), snapshot(self.database)
        os.chmod(folder, 0o555)
        try:
            with self.assertRaises(RuntimeError) as raised:
                self.archive([CANCELLED, NOTE], confirmed=True)
        finally:
            os.chmod(folder, 0o755)
        self.assertTrue(str(raised.exception).startswith(
            "archive memory source " + os.path.join(self.root, CANCELLED) + ": "))
        self.assertEqual(tree(self.root), before)
        self.assertEqual(snapshot(self.database), index)

    def test_arguments(self):
        cases = [
            ((self.root, self.database, NOTE, 0, False), TypeError, "requested_paths"),
            ((self.root, self.database, [NOTE, 3], 0, False), TypeError, "requested_paths"),
            ((self.root, self.database, [b"x"], 0, False), TypeError, "requested_paths"),
            ((self.root, self.database, [], -1, False), OverflowError, "archive_after_days"),
            ((self.root, self.database, [], 1.5, False), TypeError, "archive_after_days"),
            ((self.root, self.database, [], 0, 1), TypeError, "confirmed"),
            ((self.root, b"db", [], 0, False), TypeError, "database_path"),
        ]
        for arguments, error, parameter in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    native.memory_archive(*arguments)
                self.assertEqual(raised.exception.__notes__, [f"while processing '{parameter}'"])
        self.assertEqual(native.memory_archive(repository_root=self.root, confirmed=False,
                                               database_path=self.database, requested_paths=(),
                                               archive_after_days=True), ((), None))
        moves, sync = native.memory_archive(self.root, self.database, (NOTE,), 0, False)
        self.assertEqual(len(moves), 1)
        self.assertEqual(len(sync), 10)


if __name__ == "__main__":
    unittest.main()
