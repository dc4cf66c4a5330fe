#!/usr/bin/env python3
"""Times our parser and CPython's ast.parse on the same standard-library corpus.

Usage: compare_parsers.py BENCH_PARSE_CORPUS [PYTHON]

The corpus is every .py file of the standard library of the interpreter that runs this script
(or of PYTHON's, when given) that ast.parse accepts, read with tokenize.open and handed to both
parsers as the same text. Our side is bench_parse_corpus (best of three rounds on one thread, then
on all cores); CPython's side is ast.parse in this process (best of three rounds, one thread).
Prints files, bytes and times of both, and the ratios.
"""
import ast
import json
import os
import subprocess
import sys
import time
import tokenize
import warnings

from compare_tokenizers import corpus as library_files


def corpus(python):
    """The texts of the library files that ast.parse accepts."""
    texts = []
    for path in library_files(python):
        try:
            with tokenize.open(path) as handle:
                text = handle.read()
            ast.parse(text)
        except (SyntaxError, ValueError, UnicodeDecodeError, OSError, RecursionError):
            continue
        texts.append(text)
    return texts


def time_cpython(texts):
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        for text in texts:
            ast.parse(text)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    warnings.simplefilter("ignore")
    tool = sys.argv[1]
    texts = corpus(sys.argv[2] if len(sys.argv) > 2 else None)
    encoded = [text.encode("utf-8", "surrogatepass") for text in texts]
    request = b"".join(b"%d\n" % len(data) + data for data in encoded)
    ours = json.loads(subprocess.run([tool, "3"], input=request, stdout=subprocess.PIPE,
                                     check=True).stdout)
    cpython = time_cpython(texts)
    megabytes = ours["bytes"] / 1e6
    print(f"corpus: {ours['files']} files, {megabytes:.1f} MB (Python {sys.version.split()[0]}, "
          f"{len(os.sched_getaffinity(0))} cores available)")
    print(f"CPython ast.parse, one thread: {cpython:.3f} s ({megabytes / cpython:.1f} MB/s)")
    print(f"ours, one thread:               {ours['seconds']:.3f} s "
          f"({megabytes / ours['seconds']:.1f} MB/s), {ours['refused']} refused")
    print(f"ours, {ours['workers']} workers:              {ours['parallel_seconds']:.3f} s "
          f"({megabytes / ours['parallel_seconds']:.1f} MB/s)")
    print(f"ratio, one thread: {cpython / ours['seconds']:.1f}x; "
          f"all cores: {cpython / ours['parallel_seconds']:.1f}x")


if __name__ == "__main__":
    main()
