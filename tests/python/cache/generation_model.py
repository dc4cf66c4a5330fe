"""Check generations built independently of the native code (Python's json, zlib and hashlib,
through the record model) and stored with cache_write_batch.

A generation is described by its files and their observations; `GenerationBuilder.write` encodes
every record, chains the fingerprints (result fingerprints, the index naming the dependencies and
collection records, the output naming the index) and stores them. Tests change a generation by
editing a payload before it is encoded (`edits`, by record name) or by replacing the stored bytes
(`blobs`, by key), so every kind of damage can be made on purpose.
"""

import fnmatch
import hashlib
import os

import record_model as model
import tovra._native as native

GLOBAL = "1" * 64
NO_LIMIT = 2**64 - 1
RESULT_DOMAIN = b"tovra-file-result-v2\0"
FINDING_LISTS = ("applied_exception_keys", "faults", "threshold_override_uses", "warnings")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def result_fingerprint(global_fingerprint, record_fingerprint):
    return sha256(RESULT_DOMAIN + global_fingerprint.encode() + record_fingerprint.encode())


def result_key(fingerprint):
    return f"results/{fingerprint[:2]}/{fingerprint}.json"


def observation(requester, kind, query_path, answer, dependency_path=None, pattern=None,
                recursive=False):
    return {"answer": answer, "dependency_path": query_path if dependency_path is None
            else dependency_path, "kind": kind, "pattern": pattern, "query_path": query_path,
            "recursive": recursive, "requester_path": requester}


def reference(recorded):
    return {name: recorded[name] for name in ("kind", "pattern", "query_path", "recursive")}


def fault(path, code="TFA001", line=1, column=0, message="m", remediation=None):
    return {"code": code, "column": column, "line": line, "message": message, "path": path,
            "remediation": remediation}


def file_payload(path, source, observations=(), faults=(), warnings=()):
    return {"applied_exception_keys": [], "dependencies": [reference(o) for o in observations],
            "faults": list(faults), "path": path, "source_fingerprint": source,
            "threshold_override_uses": [], "warnings": list(warnings)}


def contribution(payload):
    if not any(payload[name] for name in FINDING_LISTS):
        return None
    value = {name: payload[name] for name in FINDING_LISTS}
    value["path"] = payload["path"]
    return value


def resolved(payload, observations):
    """The payload as a results plan hands it back: references replaced by the observations,
    asked by the file itself."""
    value = dict(payload)
    value["dependencies"] = [dict(o, requester_path=payload["path"]) for o in observations]
    return value


class GenerationBuilder:
    """One generation: files (path, source fingerprint, observations, findings) and an output."""

    def __init__(self, global_fingerprint=GLOBAL):
        self.global_fingerprint = global_fingerprint
        self.files = []  # (payload, observations)
        self.plain_output = "plain"
        self.color_output = "\x1b[1mcolor\x1b[0m"
        self.exit_code = 0
        self.output_targets = None  # the file paths in order unless set

    def add(self, path, source, observations=(), faults=(), warnings=()):
        self.files.append((file_payload(path, source, observations, faults, warnings),
                           list(observations)))
        return self

    def records(self, edits=None, blobs=None):
        """{key: (kind, blob)} and the record fingerprints by name ("index", "dependencies",
        "collection", "metadata", "output"; "results" maps each path to its result key)."""
        edits = edits or {}
        stored, fingerprints = {}, {}

        def edit(name, payload):
            return edits[name](payload) if name in edits else payload

        def put(name, key, kind, payload):
            blob = model.blob(kind, edit(name, payload))
            stored[key] = (kind, blob)
            fingerprints[name] = model.fingerprint(blob)
            return fingerprints[name]

        entries, fingerprints["results"] = [], {}
        for payload, _ in self.files:
            blob = model.blob("file_result", edit(payload["path"], payload))
            record_fp = model.fingerprint(blob)
            result_fp = result_fingerprint(self.global_fingerprint, record_fp)
            fingerprints["results"][payload["path"]] = result_key(result_fp)
            stored[result_key(result_fp)] = ("file_result", blob)
            entries.append({"path": payload["path"], "record_fingerprint": record_fp,
                            "result_fingerprint": result_fp,
                            "source_fingerprint": payload["source_fingerprint"]})
        entries.sort(key=lambda entry: entry["path"].encode())
        observations = [o for _, recorded in self.files for o in recorded]
        contributions = sorted((c for c in (contribution(p) for p, _ in self.files) if c),
                               key=lambda c: c["path"].encode())
        dependencies_fp = put("dependencies", "dependencies.json", "dependencies",
                              {"observations": observations})
        collection_fp = put("collection", "collection.json", "collection",
                            {"contributions": contributions})
        index_fp = put("index", "index.json", "index", {
            "collection_fingerprint": collection_fp, "dependencies_fingerprint": dependencies_fp,
            "entries": entries, "global_fingerprint": self.global_fingerprint})
        put("metadata", "metadata.json", "metadata",
            {"global_fingerprint": self.global_fingerprint})
        targets = self.output_targets
        if targets is None:
            targets = [payload["path"] for payload, _ in self.files]
        put("output", "output.json", "check_output", {
            "color_output": self.color_output, "exit_code": self.exit_code,
            "global_fingerprint": self.global_fingerprint, "index_fingerprint": index_fp,
            "plain_output": self.plain_output, "targets": targets})
        for key, blob in (blobs or {}).items():
            if blob is None:
                del stored[key]
            else:
                stored[key] = (stored[key][0] if key in stored else "file_result", blob)
        return stored, fingerprints

    def write(self, repo, edits=None, blobs=None):
        stored, fingerprints = self.records(edits, blobs)
        committed, _ = native.cache_write_batch(
            repo, [(key, kind, blob, False) for key, (kind, blob) in stored.items()])
        assert committed, "the fixture could not be stored"
        return stored, fingerprints

    def targets(self):
        return [(payload["path"], payload["source_fingerprint"]) for payload, _ in self.files]


def write_tree(root, files):
    """Creates the files (path -> text) below root and answers path -> source fingerprint."""
    sources = {}
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)
        sources[path] = sha256(text.encode())
    return sources


def listing(root, folder):
    """The entries of a folder as the repository would answer them: in the order the operating
    system lists them, as repository-relative paths."""
    prefix = "" if folder == "." else folder + "/"
    return [prefix + name for name in os.listdir(os.path.join(root, folder))]


# The repository of the generation tests: a package with two checked files and its anchor, and a
# folder of tools. What pkg/a.py observes (the package's Python files, a missing document) and
# what pkg/b.py observes (the tools, the anchor) do not overlap, so each can be changed alone.
TREE = {
    "pkg/__init__.py": "",
    "pkg/a.py": "import pkg.b\n",
    "pkg/b.py": "VALUE = 1\n",
    "tools/x.txt": "tool\n",
}


def standard_generation(root, global_fingerprint=GLOBAL):
    """A generation of pkg/a.py and pkg/b.py over the files of TREE written below root, each file
    with the observations a check of it would record, answered by Python's own view of the tree
    (directories in the order the operating system lists them). pkg/a.py also has a finding, so
    the collection holds one contribution."""
    sources = write_tree(root, TREE)
    py_files = [p for p in listing(root, "pkg") if fnmatch.fnmatchcase(p.rsplit("/", 1)[-1], "*.py")]
    a_observations = [
        observation("pkg/a.py", "glob", "pkg", py_files, pattern="*.py"),
        observation("pkg/a.py", "exists", "docs/readme", False),
    ]
    b_observations = [
        observation("pkg/b.py", "directory_entries", "tools", listing(root, "tools")),
        observation("pkg/b.py", "source", "pkg/__init__.py", sources["pkg/__init__.py"]),
        observation("pkg/b.py", "is_dir", "tools", True),
        observation("pkg/b.py", "is_file", "tools/x.txt", True),
        observation("pkg/b.py", "python_anchor", "pkg", ["pkg/__init__.py"]),
    ]
    builder = GenerationBuilder(global_fingerprint)
    builder.add("pkg/a.py", sources["pkg/a.py"], a_observations, faults=[fault("pkg/a.py")])
    builder.add("pkg/b.py", sources["pkg/b.py"], b_observations)
    return builder


class Scenario:
    """One stored generation of the standard repository, possibly damaged or changed afterwards:
    `builder` adjusts the builder, `edits` and `blobs` the stored records (see
    GenerationBuilder.records), `change` the repository after storing, and `targets` maps the
    stored targets to those asked for."""

    def __init__(self, name, edits=None, blobs=None, targets=None, change=None, builder=None,
                 **expected):
        self.name, self.edits, self.blobs, self.targets = name, edits, blobs, targets
        self.change, self.builder, self.expected = change, builder, expected

    def store(self, repo):
        """Stores the generation and answers (builder, stored records, fingerprints, targets)."""
        builder = standard_generation(repo)
        if self.builder:
            self.builder(builder)
        stored, fingerprints = builder.write(repo, self.edits, self.blobs)
        if self.change:
            self.change(repo)
        targets = builder.targets() if self.targets is None else self.targets(builder.targets())
        return builder, stored, fingerprints, targets
