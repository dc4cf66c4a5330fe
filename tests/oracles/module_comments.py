"""comment_facts against CPython's tokenize, on the standard libraries.

For each library file (a fixed sample of about one file in SAMPLE_SHARE unless `--full` or
TOVRA_FULL=1) that the interpreter's `ast.parse` accepts, the module's comment facts (line,
column, text) must equal the COMMENT tokens that `tokenize` lists: same order, the token's start
line and character column, and its text stripped as `str.strip()` strips it.
"""

import ast
import io
import sys
import tokenize

import module_corpus
import tovra._native as native

# The share of library files checked without --full (CI runs the sample).
SAMPLE_SHARE = 2


def check(source):
    try:
        ast.parse(source)
        tokens = list(tokenize.generate_tokens(io.StringIO(source).readline))
    except (SyntaxError, ValueError, RecursionError, MemoryError, tokenize.TokenError):
        return "refused by CPython", None
    expected = [(t.start[0], t.start[1], t.string.strip()) for t in tokens
                if t.type == tokenize.COMMENT]
    try:
        program = native.parse_program(source, 3, sys.version_info.minor)
    except ValueError as error:
        return "compared", f"refused: {error}"
    ours = [(fact.line, fact.column, fact.text) for fact in native.comment_facts(program, None)]
    if ours == expected:
        return "compared", None
    for i, (a, b) in enumerate(zip(ours, expected)):
        if a != b:
            return "compared", f"comment {i}: ours {a!r}, tokenize {b!r}"
    return "compared", f"{len(ours)} comments, tokenize {len(expected)}"


if __name__ == "__main__":
    sys.exit(module_corpus.main("comment_facts vs tokenize", check, __doc__.splitlines()[0],
                                sample_share=SAMPLE_SHARE))
