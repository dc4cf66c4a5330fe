"""The repository observation index against os.path, os.listdir, hashlib and glob.glob.

On the standard-library tree of every interpreter here, one index built for every question at
once (as the result cache builds it) must answer:
  exists / is_dir / is_file    like os.path.exists / isdir / isfile, on folders, files and
                               missing names, with os.path.realpath's relative form as the path
  source                       hashlib's SHA-256 of the file's bytes
  directory_entries            os.listdir, in the same order
  glob "*.py"                  glob.glob(d + "/*.py", include_hidden=True), in the same order
  glob "*.py", recursive       glob.glob(d + "/**/*.py", recursive=True, include_hidden=True)
  glob "*/__init__.py", rec.   glob.glob(d + "/**/*/__init__.py", recursive=True, ...)
(the recursive globs as sets, each path once).
"""

import glob
import hashlib
import json
import os
import subprocess
import sys

import snapshot_common


def relative(root, path):
    value = os.path.relpath(path, root)
    return "." if value == "." else value.replace(os.sep, "/")


def joined(directory, name):
    return name if directory == "." else f"{directory}/{name}"


def fingerprint(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def globbed(root, directory, *pattern, recursive=False):
    found = glob.glob(os.path.join(root, directory, *pattern), recursive=recursive,
                      include_hidden=True)
    return [relative(root, os.path.normpath(path)) for path in found]


def questions(root):
    """(query, expected answer or None for no observation) pairs for the tree."""
    directories = []
    files = []
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        directory = relative(root, folder)
        directories.append(directory)
        files.extend(joined(directory, name) for name in sorted(names))

    def observed(path, answer):
        return {"dependency_path": relative(root, os.path.realpath(os.path.join(root, path))),
                "answer": answer}

    pairs = []
    for directory in directories:
        absolute = os.path.join(root, directory)
        missing = joined(directory, "no_such_module.py")
        for kind, check in (("exists", os.path.exists), ("is_dir", os.path.isdir),
                            ("is_file", os.path.isfile)):
            pairs.append(({"query_path": directory, "kind": kind},
                          observed(directory, check(absolute))))
            pairs.append(({"query_path": missing, "kind": kind}, observed(missing, False)))
        entries = [joined(directory, name) for name in os.listdir(absolute)]
        pairs.append(({"query_path": directory, "kind": "directory_entries"},
                      observed(directory, entries)))
        pairs.append(({"query_path": directory, "kind": "glob", "pattern": "*.py",
                       "recursive": False}, observed(directory, globbed(root, directory, "*.py"))))
        pairs.append(({"query_path": directory, "kind": "glob", "pattern": "*.py",
                       "recursive": True},
                      observed(directory, globbed(root, directory, "**", "*.py", recursive=True))))
    for directory in directories[:40]:
        pairs.append(({"query_path": directory, "kind": "glob", "pattern": "*/__init__.py",
                       "recursive": True},
                      observed(directory, globbed(root, directory, "**", "*", "__init__.py",
                                                  recursive=True))))
    for path in files[::3]:
        absolute = os.path.join(root, path)
        pairs.append(({"query_path": path, "kind": "is_file"}, observed(path, os.path.isfile(absolute))))
        pairs.append(({"query_path": path, "kind": "is_dir"}, observed(path, os.path.isdir(absolute))))
        pairs.append(({"query_path": path, "kind": "source"}, observed(path, fingerprint(absolute))))
    return pairs


def same(query, ours, expected):
    if ours is None or expected is None:
        return ours == expected
    if ours["dependency_path"] != expected["dependency_path"]:
        return False
    if query["kind"] == "glob" and query.get("recursive"):
        answer = ours["answer"]
        return len(answer) == len(set(answer)) and set(answer) == set(expected["answer"])
    return ours["answer"] == expected["answer"]


def check_root(probe, root, failures):
    pairs = questions(root)
    lines = "".join(json.dumps(query) + "\n" for query, _ in pairs)
    output = subprocess.run([probe, "observe", root], input=lines, capture_output=True,
                            text=True, check=True).stdout.splitlines()
    assert len(output) == len(pairs), (len(output), len(pairs))
    for (query, expected), line in zip(pairs, output):
        ours = json.loads(line)
        if not same(query, ours, expected):
            shown = json.dumps(ours)[:300]
            failures.append(f"{root}: {json.dumps(query)}: ours {shown}, "
                            f"expected {json.dumps(expected)[:300]}")
    return len(pairs)


def main():
    probe = sys.argv[1]
    failures = []
    counts = [check_root(probe, root, failures) for root in snapshot_common.standard_library_roots()]
    return snapshot_common.report("observation index vs os.path, os.listdir, hashlib and glob",
                                  failures, f"{len(counts)} trees, {sum(counts)} questions")


if __name__ == "__main__":
    sys.exit(main())
