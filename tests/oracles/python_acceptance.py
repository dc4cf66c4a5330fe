"""What the acceptance oracles share: CPython's verdict on a source and ours, side by side.

CPython's verdict is its `ast.parse` of the text (mode "exec" or "eval"), run in the interpreter
that executes the oracle; ours comes from the syntax-check tool (tests/oracles/tools/
python_syntax_check.cpp) through a pipe.
"""

import ast
import os
import re
import subprocess
import sys
import warnings

from python_nodes import find_interpreters

ORACLE_MINOR = 13


def run_under_oracle_interpreter(script, arguments):
    """Runs `script` under CPython 3.13 unless this already is it; returns the exit status."""
    if sys.version_info[:2] == (3, ORACLE_MINOR):
        return None
    interpreter = find_interpreters().get(ORACLE_MINOR)
    if interpreter is None:
        print(f"missing interpreter: 3.{ORACLE_MINOR}")
        return 1
    return subprocess.run([interpreter, script, *arguments]).returncode


def cpython_verdict(source, mode):
    """None when `ast.parse` accepts the source, else the line of its error (0 when unknown)."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            ast.parse(source, mode=mode)
        except SyntaxError as error:
            return error.lineno or 0
        except (ValueError, RecursionError, MemoryError, OverflowError):
            return 0
    return None


# ---- the reviewed differences ------------------------------------------------------------------
# Each rule answers why we may differ from CPython 3.13 on a source, or None when it does not
# apply; every rule checks its reason with CPython itself.

EXCEPT_WITHOUT_PARENTHESES = re.compile(r"(\bexcept\*?)[ \t]+([^:\n()]+,[^:\n]*):")


def byte_order_mark(source, mode):
    """CPython refuses U+FEFF at the start of a text (not of a file); we skip it, as in a file."""
    if source.startswith("\ufeff") and cpython_verdict(source[1:], mode) is None:
        return "a leading byte-order mark is skipped as whitespace"
    return None


def except_without_parentheses(source, mode):
    """`except A, B:` is newer than 3.13; the parser reads it, the 3.13 version check refuses it."""
    parenthesized = EXCEPT_WITHOUT_PARENTHESES.sub(r"\1 (\2):", source)
    if parenthesized != source and cpython_verdict(parenthesized, mode) is None:
        return "'except A, B:' is 3.14 syntax, refused for older targets by the version check"
    return None


TEMPLATE_PREFIX = re.compile(r"(?<![\w'\"])([tT][rR]?|[rR][tT])(?=['\"])")


def template_strings(source, mode):
    """t-strings are newer than 3.13; the parser reads them, the 3.13 version check refuses them."""
    as_fstrings = TEMPLATE_PREFIX.sub(lambda m: m.group(1).replace("t", "f").replace("T", "F"),
                                      source)
    if as_fstrings != source and cpython_verdict(as_fstrings, mode) is None:
        return "t-strings are 3.14 syntax, refused for older targets by the version check"
    return None


REVIEWED_DIFFERENCES = (byte_order_mark, except_without_parentheses, template_strings)


def reviewed_difference(source, mode):
    for rule in REVIEWED_DIFFERENCES:
        reason = rule(source, mode)
        if reason:
            return reason
    return None


class SyntaxCheck:
    """Our parser behind the check tool: `verdict` answers None or (line, column, message)."""

    def __init__(self, tool):
        self.process = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def verdict(self, source, mode):
        data = source.encode("utf-8", "surrogatepass")
        self.process.stdin.write(b"%d %s\n" % (len(data), mode.encode()) + data)
        self.process.stdin.flush()
        answer = self.process.stdout.readline().decode("utf-8", "replace").rstrip("\n")
        if answer == "ok":
            return None
        if not answer.startswith("fail "):
            raise RuntimeError("the check tool stopped: " + repr(answer))
        place, _, message = answer[5:].partition(" ")
        line, _, column = place.partition(":")
        return int(line), int(column), message

    def close(self):
        self.process.stdin.close()
        return self.process.wait()


def shown(source, limit=100):
    text = repr(source)
    return text if len(text) <= limit else text[:limit] + "..."


def tool_path(arguments):
    if len(arguments) != 1 or not os.access(arguments[0], os.X_OK):
        raise SystemExit("usage: SCRIPT SYNTAX_CHECK_TOOL")
    return os.path.abspath(arguments[0])
