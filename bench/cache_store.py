"""Records written and read per second through the cache's batch functions, against Python's
sqlite3 running the same statements in the same run.

Run from the repository with the module built:
    scripts/bench cache_store.py [records] [batch]

Both sides open one connection per batch, as the cache does: the writer sets the journal mode,
takes the write lock, checks the identity stamp and inserts each record with a fresh statement;
the reader opens a read-only snapshot and asks for its keys in chunks of 500. The cache also
verifies every record it reads (decode and re-encode) and builds the Python payloads, so the
Python reader is measured twice: with the statements alone and with the same verification done
by Python's json, zlib and hashlib.
"""

import hashlib
import json
import os
import random
import sqlite3
import sys
import tempfile
import time
import zlib

import tovra._native as native

MARKER = b"tovra-zlib-v1\0"
NO_LIMIT = 2**64 - 1


def payload(rng, index):
    size = rng.choice([40, 120, 400, 2000])  # about a third of the records are compressed
    return {"path": f"src/module_{index}.py", "faults": [{"code": "TFA001", "line": i,
                                                          "message": "x" * 30}
                                                         for i in range(size // 60)],
            "fingerprint": hashlib.sha256(str(index).encode()).hexdigest()}


def batches(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


def python_write(path, batch):
    connection = sqlite3.connect(path, isolation_level=None)
    connection.execute("PRAGMA busy_timeout = 1000")
    if connection.execute("PRAGMA journal_mode").fetchone()[0].lower() != "wal":
        connection.execute("PRAGMA journal_mode = WAL")
    connection.execute("PRAGMA synchronous = NORMAL")
    connection.execute("BEGIN IMMEDIATE")
    connection.execute("PRAGMA application_id").fetchone()
    connection.execute("PRAGMA user_version").fetchone()
    connection.execute("PRAGMA table_info(records)").fetchall()
    for key, kind, data, _ in batch:
        connection.execute("INSERT INTO records(key, kind, data) VALUES (?, ?, ?) ON CONFLICT(key) "
                           "DO UPDATE SET kind = excluded.kind, data = excluded.data",
                           (key, kind, data))
    connection.execute("COMMIT")
    connection.close()


def python_read(path, reads, verify):
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, isolation_level=None)
    connection.execute("PRAGMA busy_timeout = 1000")
    connection.executescript("PRAGMA query_only = ON; BEGIN")
    rows = {}
    for chunk in batches([key for key, _ in reads], 500):
        sql = "SELECT key, kind, data FROM records WHERE key IN (%s)" % ",".join("?" * len(chunk))
        for key, kind, data in connection.execute(sql, chunk):
            rows[key] = (kind, data)
    connection.execute("PRAGMA application_id").fetchone()
    connection.execute("PRAGMA user_version").fetchone()
    connection.execute("PRAGMA table_info(records)").fetchall()
    connection.close()
    if not verify:
        return [rows.get(key) for key, _ in reads]
    return [python_decode(rows[key][1], kind) if key in rows else None for key, kind in reads]


def python_decode(data, kind):
    doc = zlib.decompress(data[len(MARKER):]) if data.startswith(MARKER) else data
    record = json.loads(doc)
    again = ('{"kind":' + json.dumps(kind) + ',"payload":' +
             json.dumps(record["payload"], separators=(",", ":")) + ',"schema_version":4}').encode()
    framed = again if len(again) < 512 else MARKER + zlib.compress(again, 1)
    assert framed == data
    return (kind, record["payload"], hashlib.sha256(data).hexdigest())


def timed(work, rounds=3):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20_000
    batch_size = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    rng = random.Random(1)
    writes = [(f"results/{i % 256:02x}/{i}.json", "file_result",
               native.cache_encode_record("file_result", payload(rng, i), False, NO_LIMIT), False)
              for i in range(count)]
    reads = [(key, kind) for key, kind, _, _ in writes]
    size = sum(len(data) for _, _, data, _ in writes)
    print(f"{count} records, {size / count:.0f} bytes each on average, batches of {batch_size}, "
          f"{len(os.sched_getaffinity(0))} cores available")

    with tempfile.TemporaryDirectory() as repo:
        native.cache_write_batch(repo, writes[:1])
        path = os.path.join(repo, ".tovra", "cache", "v4.db")
        native_write = timed(lambda: [native.cache_write_batch(repo, b) for b in batches(writes, batch_size)])
        python_write_time = timed(lambda: [python_write(path, b) for b in batches(writes, batch_size)])
        native_read = timed(lambda: [native.cache_read_batch(repo, b, NO_LIMIT)
                                     for b in batches(reads, batch_size)])
        python_plain = timed(lambda: [python_read(path, b, False) for b in batches(reads, batch_size)])
        python_verified = timed(lambda: [python_read(path, b, True)
                                         for b in batches(reads, batch_size)])
        sample = native.cache_read_batch(repo, reads[:50], NO_LIMIT)[1]
        assert sample == [python_decode(data, kind) for _, kind, data, _ in writes[:50]]

    def line(name, native_seconds, peer_seconds):
        print(f"{name:34s} tovra {count / native_seconds:10.0f}/s   python sqlite3 "
              f"{count / peer_seconds:10.0f}/s   ratio {peer_seconds / native_seconds:5.2f}")

    line("write (insert or replace)", native_write, python_write_time)
    line("read, statements only", native_read, python_plain)
    line("read, verified and converted", native_read, python_verified)


if __name__ == "__main__":
    main()
