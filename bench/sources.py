"""What the Python benchmarks read: the Python sources below some folders."""

import ast
import os
import tokenize


def parseable_files(roots):
    """(root, path, text) of each .py file below the roots that ast.parse accepts, each read as
    Python reads a source file (tokenize.open): folder by folder, folders and names sorted."""
    for root in roots:
        for folder, folders, names in os.walk(root):
            folders.sort()
            for name in sorted(names):
                if not name.endswith(".py"):
                    continue
                path = os.path.join(folder, name)
                try:
                    with tokenize.open(path) as handle:
                        text = handle.read()
                    ast.parse(text)
                except (SyntaxError, ValueError, UnicodeDecodeError, OSError, RecursionError):
                    continue
                yield root, path, text


def parseable_sources(roots):
    """The texts of the parseable files below the roots (parseable_files)."""
    return [text for _, _, text in parseable_files(roots)]


def write_project(roots, folder, every=1):
    """Every `every`th parseable file below the roots (parseable_files), as UTF-8 at its place
    below folder/project/src/lib; returns folder/project, the project's root."""
    project = os.path.join(folder, "project")
    for seen, (root, path, text) in enumerate(parseable_files(roots)):
        if seen % every:
            continue
        target = os.path.join(project, "src", "lib", os.path.relpath(path, root))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8", errors="surrogatepass") as out:
            out.write(text)
    return project
