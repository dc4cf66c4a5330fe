"""Memory index files written by hand: the schema the module hands out, and rows a test adds
with the fields the readers look at (the others get fixed values)."""

import os
import sqlite3

import tovra._native as native


def create_index(path, documents=(), links=(), sections=()):
    """Writes an index at `path` (replacing any file there) and returns the path.

    documents: dicts with "identity" and optionally "kind", "lifecycle", "archived", "path",
    "basename", "slug", "title".
    links: (source, ordinal, target, resolved identity or None, relationship kind or None).
    sections: (document identity, ordinal).
    """
    if os.path.exists(path):
        os.remove(path)
    connection = sqlite3.connect(path)
    try:
        connection.execute("PRAGMA synchronous = OFF")
        connection.executescript("BEGIN;" + native.memory_schema_sql() + "COMMIT;")
        with connection:
            for document in documents:
                identity = document["identity"]
                connection.execute(
                    "INSERT INTO documents (identity, artifact_kind, lifecycle, archive_state, "
                    "repository_relative_path, filesystem_path, basename, slug, content_sha256, "
                    "byte_size, modified_at_ns, git_tracking, parse_status, diagnostic_count, "
                    "title) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'ab', 1, 1, 'tracked', 'valid', 0, ?)",
                    (identity, document.get("kind", "note"), document.get("lifecycle"),
                     "archived" if document.get("archived") else "active",
                     document.get("path", f".ai/{identity}.md"), f"/r/.ai/{identity}.md",
                     document.get("basename", identity), document.get("slug", identity),
                     document.get("title")))
            for source, ordinal, target, resolved, relationship in links:
                connection.execute(
                    "INSERT INTO links (document_identity, ordinal, syntax_kind, target, "
                    "resolved_document_identity, resolution_status, relationship_kind, explicit, "
                    "raw_source, source_line, start_byte, end_byte, start_line, end_line) "
                    "VALUES (?, ?, 'wikilink', ?, ?, ?, ?, 1, ?, 1, 0, 1, 1, 2)",
                    (source, ordinal, target, resolved,
                     "resolved" if resolved else "unresolved", relationship, target))
            for identity, ordinal in sections:
                connection.execute(
                    "INSERT INTO sections (document_identity, ordinal, raw_markdown, plain_text, "
                    "start_byte, end_byte, start_line, end_line) VALUES (?, ?, 'x', 'x', 0, 1, 1, 2)",
                    (identity, ordinal))
    finally:
        connection.close()
    return path


def snapshot(path):
    """The bytes and modification time of the file and the listing of its folder."""
    folder = os.path.dirname(path) or "."
    try:
        with open(path, "rb") as handle:
            content = handle.read()
        modified = os.stat(path).st_mtime_ns
    except FileNotFoundError:
        content, modified = None, None
    return content, modified, sorted(os.listdir(folder))
