#!/usr/bin/env python3
"""Times our tokenizer and CPython's tokenize module on the same standard-library corpus.

Usage: compare_tokenizers.py BENCH_TOKENIZE_CORPUS [PYTHON]

The corpus is every .py file of the standard library of the interpreter that runs this script
(or of PYTHON's, when given), read as bytes. Our side is bench_tokenize_corpus (best of three
rounds, literal values decoded as a parser asks for them); CPython's side is
tokenize.generate_tokens over the same decoded texts in this process (best of three rounds).
Prints files, bytes, tokens and times of both, and the ratio.
"""
import io
import json
import os
import pathlib
import subprocess
import sys
import sysconfig
import time
import tokenize


def corpus(python):
    if python:
        root = subprocess.run([python, "-c", "import sysconfig; print(sysconfig.get_paths()['stdlib'])"],
                              stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    else:
        root = sysconfig.get_paths()["stdlib"]
    return sorted(str(path) for path in pathlib.Path(root).rglob("*.py"))


def time_cpython(paths):
    texts = []
    for path in paths:
        try:
            with tokenize.open(path) as handle:
                texts.append(handle.read())
        except (SyntaxError, UnicodeDecodeError, OSError):
            continue
    best, tokens = float("inf"), 0
    for _ in range(3):
        start = time.perf_counter()
        tokens = 0
        for text in texts:
            try:
                for _token in tokenize.generate_tokens(io.StringIO(text).readline):
                    tokens += 1
            except (SyntaxError, tokenize.TokenError):
                pass
        best = min(best, time.perf_counter() - start)
    return best, tokens


def main():
    tool = sys.argv[1]
    paths = corpus(sys.argv[2] if len(sys.argv) > 2 else None)
    ours = json.loads(subprocess.run([tool, "3"], input="\n".join(paths) + "\n", text=True,
                                     stdout=subprocess.PIPE, check=True).stdout)
    cpython_seconds, cpython_tokens = time_cpython(paths)
    megabytes = ours["bytes"] / 1e6
    print(f"corpus: {ours['files']} files, {megabytes:.1f} MB (Python {sys.version.split()[0]}, "
          f"{len(os.sched_getaffinity(0))} cores available; both sides on one thread)")
    print(f"ours:     {ours['seconds']:.3f} s, {ours['tokens']} tokens and comments, "
          f"{megabytes / ours['seconds']:.0f} MB/s")
    print(f"tokenize: {cpython_seconds:.3f} s, {cpython_tokens} tokens, "
          f"{megabytes / cpython_seconds:.1f} MB/s")
    print(f"ratio: ours is {cpython_seconds / ours['seconds']:.1f} times as fast as tokenize")


if __name__ == "__main__":
    main()
