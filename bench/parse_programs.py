"""parse_programs and parse_program against CPython's own parser on a source corpus.

Reads every `.py` file below the roots (default: the running interpreter's standard library) as
Python decodes source files, keeps those that CPython's `ast.parse` accepts, and times, on the same
sources in the same run (best of three):

- `ast.parse` of each source in turn (CPython's parser, one thread);
- `parse_program` of each source in turn (ours, one thread, holding the interpreter lock);
- `parse_programs` of all sources in one call (ours, on the worker pool, lock released);
- `comment_facts` of every program against `tokenize` listing the COMMENT tokens.

Usage: PYTHONPATH=build/python:tests/python/support python3.12 bench/parse_programs.py [ROOT ...]
"""

import ast
import io
import os
import sys
import sysconfig
import time
import tokenize
import warnings

import tovra._native as native


def sources_below(roots):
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
                except (SyntaxError, ValueError, UnicodeDecodeError, RecursionError):
                    continue
                sources.append(text)
    return sources


def best_of(runs, work):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def comment_tokens(sources):
    for text in sources:
        [t for t in tokenize.generate_tokens(io.StringIO(text).readline)
         if t.type == tokenize.COMMENT]


def main():
    warnings.simplefilter("ignore")
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    sources = sources_below(roots)
    megabytes = sum(len(s.encode("utf-8", "surrogatepass")) for s in sources) / 1e6
    minor = sys.version_info.minor
    print(f"{len(sources)} sources, {megabytes:.1f} MB, Python {sys.version.split()[0]}, "
          f"{os.cpu_count()} processors")
    cpython = best_of(3, lambda: [ast.parse(s) for s in sources])
    single = best_of(3, lambda: [native.parse_program(s, 3, minor) for s in sources])
    batch = best_of(3, lambda: native.parse_programs(sources, 3, minor))
    print(f"ast.parse, one by one        {cpython:8.3f} s")
    print(f"parse_program, one by one    {single:8.3f} s   {cpython / single:5.1f}x ast.parse")
    print(f"parse_programs, one call     {batch:8.3f} s   {cpython / batch:5.1f}x ast.parse")
    programs = native.parse_programs(sources, 3, minor)
    tokens = best_of(3, lambda: comment_tokens(sources))
    facts = best_of(1, lambda: [native.comment_facts(p, None) for p in programs])
    print(f"tokenize COMMENT tokens      {tokens:8.3f} s")
    print(f"comment_facts, first request {facts:8.3f} s   {tokens / facts:5.1f}x tokenize")


if __name__ == "__main__":
    main()
