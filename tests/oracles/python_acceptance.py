"""What the acceptance oracles share: CPython's verdict on a source and ours, side by side.

CPython's verdict is its `ast.parse` of the text (mode "exec" or "eval"), run in the interpreter
that executes the oracle; ours is the strict parse for target 3.13 by the probe tool
(tests/oracles/tools/python_version_probe.cpp) through a pipe.
"""

import ast
import os
import subprocess
import sys
import warnings

from python_interpreters import find_interpreters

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

def byte_order_mark(source, mode):
    """CPython refuses U+FEFF at the start of a text (not of a file); we skip it, as in a file."""
    if source.startswith("\ufeff") and cpython_verdict(source[1:], mode) is None:
        return "a leading byte-order mark is skipped as whitespace"
    return None


def beyond_cpython_stack(source, mode):
    """CPython runs out of its parser's stack, or of recursion while building the tree, on long
    chains (`- - - ... x`, `a + a + ...`) and deep nesting without brackets; we read chains in
    loops and refuse only nesting past a bound of ours."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            ast.parse(source, mode=mode)
        except (RecursionError, MemoryError):
            return "longer or deeper than CPython's parser takes (it runs out of stack)"
        except (SyntaxError, ValueError, OverflowError):
            pass
    return None


REVIEWED_DIFFERENCES = (byte_order_mark, beyond_cpython_stack)


def reviewed_difference(source, mode):
    for rule in REVIEWED_DIFFERENCES:
        reason = rule(source, mode)
        if reason:
            return reason
    return None


class SyntaxCheck:
    """Our parser behind the probe tool, one process per mode: `verdict` answers None or
    (line, column, message)."""

    def __init__(self, tool):
        self.processes = {
            mode: subprocess.Popen([tool, *flags, str(ORACLE_MINOR)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE)
            for mode, flags in (("exec", ()), ("eval", ("--expression",)))}

    def verdict(self, source, mode):
        process = self.processes[mode]
        data = source.encode("utf-8", "surrogatepass")
        process.stdin.write(b"%d\n" % len(data) + data)
        process.stdin.flush()
        answer = process.stdout.readline().decode("utf-8", "replace").rstrip("\n")
        if answer == "a":
            return None
        if not answer.startswith("r "):
            raise RuntimeError("the probe tool stopped: " + repr(answer))
        place, _, message = answer[2:].partition(" ")
        line, _, column = place.partition(":")
        return int(line), int(column), message

    def close(self):
        for process in self.processes.values():
            process.stdin.close()
            process.wait()


def shown(source, limit=100):
    text = repr(source)
    return text if len(text) <= limit else text[:limit] + "..."


def main(script, compare, arguments):
    """Runs `compare(tool)` under CPython 3.13 (started anew unless this is it)."""
    if len(arguments) != 1 or not os.access(arguments[0], os.X_OK):
        raise SystemExit(f"usage: {os.path.basename(script)} PROBE_TOOL")
    tool = os.path.abspath(arguments[0])
    status = run_under_oracle_interpreter(script, [tool])
    return compare(tool) if status is None else status
