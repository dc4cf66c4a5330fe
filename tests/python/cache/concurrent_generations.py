"""Several processes run check cycles on one repository at once: each changes a source now and
then, plans, evaluates what the plan names, publishes on the plan's index and stores its output on
the published index. Publications that lose the race are refused, never mixed. Afterwards every
stored record must decode (by the independent record model) and the generation chain must hold:
the metadata and index of the global fingerprint, the index naming the stored dependencies and
collection records and exactly the stored result records. A last cycle alone must then publish,
leave observations that hold, and replay.

Prints the cycles run, the publications and outputs stored, the refusals (conflicts), the
times the store was unavailable (busy: a lock held past the time-out, or, for a plan, a cache
file whose first publication has not committed yet) and the faults, and fails unless faults is 0
and the chain holds.
"""

import hashlib
import multiprocessing
import os
import random
import sys
import tempfile
import time

import record_model as model
import tovra._native as native
from store_fixtures import stored_rows

GLOBAL = "7" * 64
NO_LIMIT = 2**64 - 1
WORKERS = 4
CYCLES = 40
FILES = [f"pkg/m{i}.py" for i in range(6)]
SHARED = "pkg/shared.py"
RESULT_DOMAIN = b"tovra-file-result-v2\0"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write_atomically(root, path, text):
    full = os.path.join(root, path)
    temporary = f"{full}.{os.getpid()}.tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.replace(temporary, full)


def source_of(root, path):
    with open(os.path.join(root, path), "rb") as stream:
        return sha256(stream.read())


def evaluation(root, path, source):
    """What a check of the file reports: a finding that depends on its source, and what it
    observed of the shared module."""
    observed = [
        {"answer": True, "dependency_path": SHARED, "kind": "exists", "pattern": None,
         "query_path": SHARED, "recursive": False, "requester_path": path},
        {"answer": source_of(root, SHARED), "dependency_path": SHARED, "kind": "source",
         "pattern": None, "query_path": SHARED, "recursive": False, "requester_path": path},
    ]
    finding = {"code": "TFA001", "column": 0, "line": 1, "message": f"digest {source[:12]}",
               "path": path, "remediation": None}
    faults = [finding] if int(source[0], 16) % 2 else []
    return {"applied_exception_keys": [], "dependencies": observed, "faults": faults,
            "path": path, "source_fingerprint": source, "threshold_override_uses": [],
            "warnings": []}


class Tally:
    NAMES = ("cycles", "published", "outputs", "conflicts", "busy", "faults")

    def __init__(self):
        self.counts = dict.fromkeys(self.NAMES, 0)
        self.notes = []
        self.refusal = None  # why the last cycle that stored nothing stopped where it did

    def fault(self, text):
        self.counts["faults"] += 1
        self.notes.append(text)


def cycle(root, rng, tally, allow_changes=True, keep_all=None):
    """One check; answers (targets, new index fingerprint) when its output was stored. Whether the
    publication keeps every stored observation is drawn unless `keep_all` says."""
    if allow_changes and rng.random() < 0.5:
        changed = rng.choice(FILES + [SHARED])
        write_atomically(root, changed, f"VALUE = {rng.randrange(10**9)}\n")
    targets = [(path, source_of(root, path)) for path in FILES]
    plan, _ = native.cache_plan_generation(root, GLOBAL, targets, rng.random() < 0.7, NO_LIMIT)
    if plan is None:
        tally.counts["busy"] += 1
        tally.refusal = "the plan found the store unavailable"
        return None
    sources = dict(targets)
    evaluations = [evaluation(root, path, sources[path]) for path in plan[5]]
    keep_all = rng.random() < 0.3 if keep_all is None else keep_all
    (published, skipped, not_applied, rejected, index), metrics = (
        native.cache_publish_generation(root, GLOBAL, plan[1], plan[2], evaluations,
                                        (keep_all, NO_LIMIT)))
    if skipped:
        tally.fault(f"an evaluation was skipped: {skipped}")
    if not_applied:
        tally.counts["conflicts" if rejected else "busy"] += 1
        tally.refusal = "the publication was " + ("refused" if rejected else "not applied")
        return None
    if rejected or published != len(evaluations) or index is None:
        tally.fault(f"applied publication reported {(published, rejected, index)}")
        return None
    if metrics[2] != len(evaluations) + 4:
        tally.fault(f"publication wrote {metrics[2]} records for {len(evaluations)} files")
    tally.counts["published"] += 1
    surface = ([path for path, _ in targets], f"{len(plan[5])} evaluated", "color", 0)
    stored, _ = native.cache_store_check_output(root, GLOBAL, index, surface, NO_LIMIT)
    if not stored:
        tally.counts["conflicts"] += 1
        tally.refusal = "the output was not stored"
        return None
    tally.counts["outputs"] += 1
    return targets, index


def worker(root, seed, queue):
    tally = Tally()
    rng = random.Random(seed)
    for _ in range(CYCLES):
        tally.counts["cycles"] += 1
        try:
            cycle(root, rng, tally)
        except BaseException as error:  # noqa: BLE001 - every escape is a fault to report
            tally.fault(f"{type(error).__name__}: {error}")
    queue.put((tally.counts, tally.notes))


def chain_problems(root):
    """What is wrong with the stored generation; empty when every record decodes and the chain
    holds."""
    rows = stored_rows(root)
    payloads, problems = {}, []
    for key, (kind, blob) in rows.items():
        decoded = model.decode(blob, kind, NO_LIMIT)
        if decoded is None or native.cache_decode_record(blob, kind, NO_LIMIT) is None:
            problems.append(f"{key} does not decode")
        else:
            payloads[key] = decoded[1]
    if problems:
        return problems
    fingerprint = {key: sha256(blob) for key, (_, blob) in rows.items()}
    metadata, index = payloads.get("metadata.json"), payloads.get("index.json")
    if metadata != {"global_fingerprint": GLOBAL} or index is None:
        return ["no current metadata and index"]
    if index["global_fingerprint"] != GLOBAL:
        problems.append("index of another global fingerprint")
    for name in ("dependencies", "collection"):
        if index[f"{name}_fingerprint"] != fingerprint.get(f"{name}.json"):
            problems.append(f"the index does not name the stored {name} record")
    paths = [entry["path"] for entry in index["entries"]]
    if paths != FILES:
        problems.append(f"index entries {paths}")
    named = set()
    for entry in index["entries"]:
        result = entry["result_fingerprint"]
        key = f"results/{result[:2]}/{result}.json"
        named.add(key)
        if fingerprint.get(key) != entry["record_fingerprint"]:
            problems.append(f"the result record of {entry['path']} is not the one named")
        elif sha256(RESULT_DOMAIN + (GLOBAL + entry["record_fingerprint"]).encode()) != result:
            problems.append(f"the result fingerprint of {entry['path']}")
        elif payloads[key]["source_fingerprint"] != entry["source_fingerprint"]:
            problems.append(f"the result record of {entry['path']} has another source")
    stored_results = {key for key in rows if key.startswith("results/")}
    if stored_results != named:
        problems.append(f"{len(stored_results - named)} result records the index does not name")
    observed = payloads["dependencies.json"]["observations"]
    if any(o["requester_path"] not in paths for o in observed):
        problems.append("an observation of a file outside the index")
    output = payloads.get("output.json")
    if output and output["index_fingerprint"] == fingerprint["index.json"] and (
            output["targets"] != paths):
        problems.append("the output of the current index lists other targets")
    return problems


def stale_observations(root):
    """The stored observations that the files no longer bear out."""
    rows = stored_rows(root)
    observed = model.decode(rows["dependencies.json"][1], "dependencies", NO_LIMIT)[1]
    now = {"exists": True, "source": source_of(root, SHARED)}
    return [f"a stored observation of {o['kind']} no longer holds"
            for o in observed["observations"] if o["answer"] != now[o["kind"]]]


def main():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "pkg"))
        for path in FILES + [SHARED]:
            write_atomically(root, path, "VALUE = 0\n")
        context = multiprocessing.get_context("spawn")
        queue = context.Queue()
        started = time.monotonic()
        processes = [context.Process(target=worker, args=(root, seed, queue))
                     for seed in range(WORKERS)]
        for process in processes:
            process.start()
        reports = [queue.get(timeout=300) for _ in processes]
        for process in processes:
            process.join()
        elapsed = time.monotonic() - started

        tally = Tally()
        for counts, notes in reports:
            for name in Tally.NAMES:
                tally.counts[name] += counts[name]
            tally.notes.extend(notes)
        problems = chain_problems(root)
        # Alone, a cycle publishes and stores, and its output replays. It keeps only the
        # observations of the files it retains: one that keeps every stored observation is
        # refused whenever the shared module changed after the last publication (the files
        # evaluated now observe another source, and one question keeps one answer), which the
        # last cycles of the workers may well leave behind.
        final = cycle(root, random.Random(99), tally, allow_changes=False, keep_all=False)
        if final is None:
            problems.append(f"a cycle alone did not store its output: {tally.refusal}")
        else:
            targets, index = final
            replay, _ = native.cache_replay_generation(root, GLOBAL, targets, NO_LIMIT)
            if replay is None or replay[4] != index:
                problems.append("the last output does not replay")
            problems.extend(chain_problems(root) or stale_observations(root))

    print(" ".join(f"{name}={tally.counts[name]}" for name in Tally.NAMES),
          f"seconds={elapsed:.1f}")
    for note in tally.notes[:10] + problems:
        print("  ", note)
    return 0 if tally.counts["faults"] == 0 and not problems else 1


if __name__ == "__main__":
    sys.exit(main())
