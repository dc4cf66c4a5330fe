"""Latency of read-only memory queries, graph walks and the overview on a generated index,
against Python's sqlite3 doing the same work in the same run.

Run from the repository with the module built:
    scripts/bench memory_query.py [documents] [repeats]

The index is written by hand from the schema the module hands out: 60 % tasks (a tenth of them
archived), 20 % notes, 10 % decisions, 10 % skills, each with 6 sections, 30 list items with
checkboxes and 40 links (a few unresolved, a dependency chain between tasks, hub documents that
many link to). Each query runs through `memory_query` (private connection, the index attached
read-only, the wrapper, the limits and the value conversion) and through sqlite3 on a read-only
connection running the same wrapped statement and fetching the same rows. The graph walk runs
through `memory_graph` (depth 3, outbound and both) and through a Python walk over the two
tables loaded with sqlite3, which is the work the walk has to do.
"""

import collections
import os
import random
import sqlite3
import statistics
import sys
import tempfile
import time

import tovra._native as native

LIFECYCLES = ["not-started", "in-progress", "completed", "cancelled", "superseded"]


def identity(number, kind):
    return f"{kind}:2024{number:08d}"


def generate(path, documents, seed=7):
    rng = random.Random(seed)
    kinds = [("task", 6), ("note", 2), ("decision", 1), ("skill", 1)]
    plan = []
    for number in range(documents):
        roll = number % 10
        kind = "task" if roll < 6 else "note" if roll < 8 else "decision" if roll < 9 else "skill"
        plan.append((identity(number, kind), kind, roll == 5))
    hubs = [plan[i][0] for i in range(0, min(documents, 50))]
    connection = sqlite3.connect(path)
    connection.execute("PRAGMA synchronous = OFF")
    connection.execute("PRAGMA journal_mode = OFF")
    connection.executescript(native.memory_schema_sql())
    connection.execute("BEGIN")
    for key, (ident, kind, archived) in enumerate(plan):
        lifecycle = rng.choice(LIFECYCLES) if kind == "task" else None
        text = f"# {kind} {key}\n\n" + "Some words about the item. " * 100
        connection.execute(
            "INSERT INTO documents VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'ab', 3500, 1, NULL, "
            "'tracked', 'valid', 0, ?, ?, ?)",
            (ident, kind, "feature" if kind == "task" else None, lifecycle,
             "archived" if archived else "active", f".ai/{kind}s/{ident}.md",
             f"/repo/.ai/{kind}s/{ident}.md", f"{ident}.md", f"item-{key}", None,
             text, text.lower(), f"{kind.capitalize()} {key}"))
        connection.execute("INSERT INTO _document_keys VALUES (?, ?)", (key, ident))
        for ordinal in range(7):
            connection.execute(
                "INSERT INTO sections (document_identity, ordinal, heading_ordinal, heading_level, "
                "heading_text, heading_slug, heading_path, raw_markdown, plain_text, start_byte, "
                "end_byte, start_line, end_line) VALUES (?, ?, ?, 2, ?, ?, ?, 'x', 'x', 0, 1, 1, 2)",
                (ident, ordinal, ordinal or None, f"Part {ordinal}", f"part-{ordinal}",
                 f"Part {ordinal}"))
        for ordinal in range(1, 31):
            checked = rng.choice([None, "checked", "unchecked"])
            connection.execute(
                "INSERT INTO _list_items VALUES (?, ?, ?, NULL, 0, 0, NULL, 10, 'item', 1, 0, 10, 1, "
                "2, ?, ?, NULL, NULL)",
                (key, ordinal, 1 + ordinal % 6, "[x]" if checked == "checked" else None, checked))
        for ordinal in range(1, 41):
            roll = rng.random()
            if roll < 0.1:
                target, resolved, status = f"missing-{key}-{ordinal}", None, "unresolved"
            elif roll < 0.3:
                target = resolved = rng.choice(hubs)
                status = "resolved"
            else:
                target = resolved = plan[rng.randrange(documents)][0]
                status = "resolved"
            relationship = None
            if kind == "task" and ordinal == 1 and key >= 10:
                relationship, target, resolved, status = "depends-on", plan[key - 10][0], \
                    plan[key - 10][0], "resolved"
            elif ordinal % 9 == 0:
                relationship = "related"
            connection.execute(
                "INSERT INTO links (document_identity, ordinal, section_ordinal, syntax_kind, target, "
                "resolved_document_identity, resolution_status, relationship_kind, explicit, "
                "raw_source, source_line, start_byte, end_byte, start_line, end_line) "
                "VALUES (?, ?, 1, 'wikilink', ?, ?, ?, ?, 1, ?, 1, 0, 1, 1, 2)",
                (ident, ordinal, target, resolved, status, relationship, target))
    connection.execute("COMMIT")
    connection.close()
    return plan


def timed(function, repeats):
    """The median and the fastest of the wall-clock times (the fastest is the steadier figure on
    a busy machine)."""
    samples = []
    for _ in range(repeats):
        started = time.perf_counter()
        function()
        samples.append(time.perf_counter() - started)
    return statistics.median(samples), min(samples)


def python_query(path, sql, limit):
    connection = sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True)
    try:
        cursor = connection.execute(
            f"SELECT * FROM ({sql}) AS tovra_memory_query LIMIT {limit + 1}")
        rows = cursor.fetchmany(limit + 1)
        return rows[:limit], len(rows) > limit
    finally:
        connection.close()


def python_graph(path, selector, depth, direction):
    connection = sqlite3.connect(f"file:{path}?mode=ro&immutable=1", uri=True)
    try:
        documents = {row[0]: row for row in connection.execute(
            "SELECT identity, artifact_kind, archive_state, repository_relative_path, basename, "
            "slug, title FROM documents ORDER BY identity")}
        links = connection.execute(
            "SELECT document_identity, ordinal, target, resolution_status, "
            "resolved_document_identity, coalesce(relationship_kind, 'link') FROM links "
            "ORDER BY document_identity, ordinal").fetchall()
    finally:
        connection.close()
    outbound, inbound = collections.defaultdict(list), collections.defaultdict(list)
    for position, link in enumerate(links):
        outbound[link[0]].append(position)
        if link[3] == "resolved" and link[4]:
            inbound[link[4]].append(position)
    visited, queue, edges, nodes = {selector}, collections.deque([(selector, 0)]), set(), 1
    while queue:
        current, level = queue.popleft()
        if level >= depth:
            continue
        positions = outbound[current] + (inbound[current] if direction == "both" else [])
        for position in sorted(set(positions)):
            link = links[position]
            if (link[0], link[1]) in edges or len(edges) >= 500:
                continue
            edges.add((link[0], link[1]))
            other = link[4] if link[0] == current else link[0]
            if link[3] != "resolved" or other in visited or nodes >= 200 or other not in documents:
                continue
            visited.add(other)
            nodes += 1
            queue.append((other, level + 1))
    return nodes, len(edges)


def main():
    documents = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "index.db")
        started = time.perf_counter()
        plan = generate(path, documents)
        print(f"generated {documents} documents in {time.perf_counter() - started:.1f} s "
              f"({os.path.getsize(path) / 1e6:.0f} MB)")
        some_task = next(ident for ident, kind, archived in plan if kind == "task" and not archived)
        queries = [
            ("count documents", "SELECT count(*) FROM documents", 1),
            ("current tasks", "SELECT identity, title, lifecycle FROM current_tasks", 100),
            ("blocked tasks", "SELECT * FROM blocked_tasks", 100),
            ("task dependencies", "SELECT * FROM task_dependencies", 100),
            ("broken links", "SELECT * FROM broken_links", 100),
            ("checkboxes of one task",
             f"SELECT * FROM task_checkboxes WHERE document_identity = '{some_task}'", 100),
            ("list items of one document",
             f"SELECT * FROM list_items WHERE document_identity = '{some_task}'", 100),
            ("sections of one document",
             f"SELECT * FROM sections WHERE document_identity = '{some_task}'", 100),
            ("1000 document rows", "SELECT * FROM documents", 1000),
        ]
        print(f"{'query':32} {'native p50':>11} {'min':>9} {'sqlite3 p50':>12} {'min':>9} "
              f"{'ratio (min)':>11}")
        for name, sql, limit in queries:
            ours = timed(lambda: native.memory_query(path, sql, limit), repeats)
            peer = timed(lambda: python_query(path, sql, limit), repeats)
            print(f"{name:32} {ours[0] * 1e3:9.2f}ms {ours[1] * 1e3:7.2f}ms {peer[0] * 1e3:10.2f}ms "
                  f"{peer[1] * 1e3:7.2f}ms {ours[1] / peer[1]:11.2f}")
        overview = timed(lambda: native.memory_overview(path), repeats)
        print(f"{'overview':32} {overview[0] * 1e3:9.2f}ms {overview[1] * 1e3:7.2f}ms")
        hub = plan[0][0]
        for direction in ("outbound", "both"):
            request = (hub, direction, [], 3, 200, 500, False)
            result = native.memory_graph(path, request)
            ours = timed(lambda: native.memory_graph(path, request), max(3, repeats // 4))
            peer = timed(lambda: python_graph(path, hub, 3, direction), max(3, repeats // 4))
            print(f"{'graph depth 3 ' + direction:32} {ours[0] * 1e3:9.2f}ms {ours[1] * 1e3:7.2f}ms "
                  f"{peer[0] * 1e3:10.2f}ms {peer[1] * 1e3:7.2f}ms {ours[1] / peer[1]:11.2f}   "
                  f"({len(result[2])} nodes, {len(result[3])} edges)")


if __name__ == "__main__":
    main()
