"""walk_python_files and hash_source_files against find, realpath and hashlib.

On the standard-library tree of every interpreter here: the walk lists exactly what
`find -H ROOT -name '*.py'` prints, in the same order; each canonical path is os.path.realpath;
the relative parts are the canonical path's parts below the root; each fingerprint is hashlib's
SHA-256 of the file's bytes (None for what is not a regular file).
"""

import hashlib
import os
import pathlib
import subprocess
import sys

import snapshot_common
import tovra._native as native


def find_listing(root):
    output = subprocess.run(["find", "-H", root, "-name", "*.py"], capture_output=True,
                            check=True).stdout
    return [os.fsdecode(line) for line in output.split(b"\n") if line]


def expected_fingerprint(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def check_root(root, failures):
    (rows,) = native.walk_python_files([root])
    listed = [str(row[0]) for row in rows]
    expected = find_listing(root)
    if listed != expected:
        missing = sorted(set(expected) - set(listed))[:5]
        extra = sorted(set(listed) - set(expected))[:5]
        failures.append(f"{root}: walk differs from find (missing {missing}, extra {extra}, "
                        f"{len(listed)} vs {len(expected)} entries)")
    for path, canonical, parts in rows:
        real = os.path.realpath(path)
        if str(canonical) != real:
            failures.append(f"{path}: canonical {canonical} != realpath {real}")
        if parts != list(pathlib.Path(real).relative_to(root).parts):
            failures.append(f"{path}: parts {parts}")
    fingerprints = native.hash_source_files([row[0] for row in rows])
    for (path, _, _), fingerprint in zip(rows, fingerprints):
        if fingerprint != expected_fingerprint(path):
            failures.append(f"{path}: fingerprint {fingerprint}")
    return len(rows)


def main():
    failures = []
    counts = [check_root(root, failures) for root in snapshot_common.standard_library_roots()]
    return snapshot_common.report("walk and hash vs find, realpath and hashlib", failures,
                                  f"{len(counts)} trees, {sum(counts)} files")


if __name__ == "__main__":
    sys.exit(main())
