"""Project questions answered from a tree on disk, as the front end would answer them."""

import os

TRUTHS = {
    "exists": os.path.exists,
    "is_file": os.path.isfile,
    "is_dir": os.path.isdir,
    "package_anchor": lambda p: os.path.isfile(os.path.join(p, "__init__.py")),
    "python_anchor": lambda p: os.path.isfile(os.path.join(p, "__init__.py")),
}


def answer(root, operation, path):
    """The answer to one question about the path below root."""
    full = os.path.join(root, path)
    if operation == "directory_entries":
        return sorted(os.listdir(full)) if os.path.isdir(full) else []
    if operation not in TRUTHS:
        return []
    return ["true" if TRUTHS[operation](full) else "false"]


def answers(root, questions):
    """Per request, the answers keyed by question key."""
    return [{key: answer(root, op, path) for key, op, path, _ in qs} for qs in questions]
