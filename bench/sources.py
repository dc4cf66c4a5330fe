"""What the Python benchmarks read: the Python sources below some folders."""

import ast
import os
import tokenize


def parseable_sources(roots):
    """The texts of the .py files below the roots that ast.parse accepts, each read as Python
    reads a source file (tokenize.open): folder by folder, the names of each folder sorted."""
    sources = []
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith(".py"):
                    continue
                try:
                    with tokenize.open(os.path.join(folder, name)) as handle:
                        text = handle.read()
                    ast.parse(text)
                except (SyntaxError, ValueError, UnicodeDecodeError, OSError, RecursionError):
                    continue
                sources.append(text)
    return sources
