"""parse_programs and parse_program against CPython's own parser on a source corpus.

Reads every `.py` file below the roots (default: the running interpreter's standard library) as
Python decodes source files, keeps those that CPython's `ast.parse` accepts, and times, on the same
sources in the same run (best of several interleaved rounds, the garbage collector run before each):

- `ast.parse` of each source in turn, each tree dropped as soon as it is made (CPython's parser);
- `parse_program` of each source in turn, each handle dropped the same way (ours, holding the
  interpreter lock);
- `parse_program` of each source in turn, every handle kept in a list until the loop ends;
- `parse_programs` of all sources in one call, which keeps every handle in the list it returns
  (ours, on the worker pool, lock released): its peer is the loop above that keeps them too;
- the first `comment_facts` request of each program against `tokenize` listing the COMMENT tokens,
  each side dropping its answer for one source before asking for the next.

Prints the cores the process may run on (`taskset -c 0` in front for one core), and for each
side its wall time and the processor time of the whole process, worker threads included (the
steadier figure on a busy machine).

Usage: scripts/bench parse_programs.py [ROOT ...]
"""

import ast
import io
import sys
import sysconfig
import tokenize
import warnings

import tovra._native as native
from sources import parseable_sources
from timing import best_times, cores

ROUNDS = 3


def show(name, times, ratio=""):
    wall, cpu = times
    print(f"{name:30} {wall:8.3f} s {cpu:8.3f} s{ratio}")


def ratios(numerator, denominator):
    """Wall and processor time ratios."""
    return numerator[0] / denominator[0], numerator[1] / denominator[1]


def each(function, items):
    for item in items:
        function(item)


def comment_tokens(text):
    return [token for token in tokenize.generate_tokens(io.StringIO(text).readline)
            if token.type == tokenize.COMMENT]


def main():
    warnings.simplefilter("ignore")
    roots = sys.argv[1:] or [sysconfig.get_paths()["stdlib"]]
    sources = parseable_sources(roots)
    megabytes = sum(len(s.encode("utf-8", "surrogatepass")) for s in sources) / 1e6
    minor = sys.version_info.minor
    print(f"{len(sources)} sources, {megabytes:.1f} MB, Python {sys.version.split()[0]}, "
          f"{cores()} cores available to this process")
    parse = {
        "ast.parse, each dropped": lambda _: each(ast.parse, sources),
        "parse_program, each dropped": lambda _: each(
            lambda s: native.parse_program(s, 3, minor), sources),
        "parse_program, all kept": lambda _: [native.parse_program(s, 3, minor) for s in sources],
        "parse_programs, one call": lambda _: native.parse_programs(sources, 3, minor),
    }
    best = best_times(parse, ROUNDS)
    cpython, single, kept, batch = best.values()
    print(f"{'':30} {'wall':>8}   {'cpu':>8}")
    show("ast.parse, each dropped", cpython)
    show("parse_program, each dropped", single,
         "   %.1fx ast.parse (wall), %.1fx (cpu)" % ratios(cpython, single))
    show("parse_program, all kept", kept)
    show("parse_programs, one call", batch,
         "   %.2fx the time of parse_program with all kept (wall), %.2fx (cpu)"
         % ratios(batch, kept))
    comments = best_times({
        "tokenize": lambda _: each(comment_tokens, sources),
        "comment_facts": lambda programs: each(lambda p: native.comment_facts(p, None), programs),
    }, ROUNDS, prepare=lambda: native.parse_programs(sources, 3, minor))
    tokens, facts = comments.values()
    show("tokenize COMMENT tokens", tokens)
    show("comment_facts, first request", facts,
         "   %.1fx tokenize (wall), %.1fx (cpu)" % ratios(tokens, facts))

if __name__ == "__main__":
    main()
