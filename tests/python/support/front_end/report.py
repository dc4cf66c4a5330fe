"""Findings as a user reads them: one line per finding, `path:line:column: CODE message`, as
code checkers print them so that an editor can jump to each, then the count per code.

The lines and columns shown count from 1. The module's columns count from 0 and stay so in the
fault objects: the display adds one. A finding without a position shows its path alone
(`path: CODE message`), one without a message its code alone. Files come in path order, the
findings of a file by line, then column, then code, those without a position first.

A check prints the report plain and keeps it painted too (the path bold, the code red): both
come from one pass over the findings, which on a large project are hundreds of thousands.
"""

from collections import Counter
from operator import itemgetter

BOLD, RED, RESET = "\033[1m", "\033[31m", "\033[0m"

# The fields of a fault that its line shows, read in one call rather than one lookup each.
_FIELDS = itemgetter("line", "column", "code", "message")
# The order of a file's findings when every one has a line and a column (or none has either):
# the fields compare as they are. A file that mixes findings with and without a position needs
# the full order, `_order`.
_PLACE = itemgetter("line", "column", "code")
_CODE = itemgetter("code")


def _order(fault):
    line, column = fault["line"], fault["column"]
    return (line is not None, line or 0, column is not None, column or 0, fault["code"])


def _in_order(listed):
    """The findings of one file in report order; the list given is not changed."""
    try:
        return sorted(listed, key=_PLACE)
    except TypeError:  # None against a number: some findings have no position
        return sorted(listed, key=_order)


def _file_lines(path, listed):
    """The plain and the painted lines of one file's findings, in report order."""
    plain, painted = [], []
    bold_path = BOLD + path
    for line, column, code, message in map(_FIELDS, _in_order(listed)):
        if column is not None and line is not None:
            place = f":{line}:{column + 1}"
        elif line is not None:
            place = f":{line}"
        else:
            place = ""
        if message:
            plain.append(f"{path}{place}: {code} {message}")
            painted.append(f"{bold_path}{place}:{RESET} {RED}{code}{RESET} {message}")
        else:
            plain.append(f"{path}{place}: {code}")
            painted.append(f"{bold_path}{place}:{RESET} {RED}{code}{RESET}")
    return plain, painted


def finding_lines(faults, color=False):
    """The lines of every finding of `faults` (path -> fault objects)."""
    return [line for path in sorted(faults) for line in _file_lines(path, faults[path])[color]]


def reports(targets, faults):
    """The report of a check, plain and painted: every finding, then how many in how many of
    the target files, and the count per code."""
    found = {path: faults[path] for path in targets if faults.get(path)}
    # Each file's lines are joined at once, and the files' texts at the end: the lines of one
    # file are freed before the next file's are made, so the memory they take is used again
    # rather than the whole report's lines held at once (fresh pages are costly).
    plain, painted = [], []
    counts = Counter()
    for path in sorted(found):
        listed = found[path]
        lines = _file_lines(path, listed)
        plain.append("\n".join(lines[0]))
        painted.append("\n".join(lines[1]))
        counts.update(map(_CODE, listed))
    closing = [f"{sum(counts.values())} findings in {len(found)} of {len(targets)} files"]
    if counts:
        closing.append("  " + ", ".join(f"{code} {count}" for code, count in sorted(counts.items())))
    # The closing line end joins with the rest: adding it to the joined text would copy the whole
    # report once more (tens of megabytes, four bytes a character once a finding quotes a
    # character beyond the first plane).
    closing.append("")
    plain += closing
    painted += closing
    return "\n".join(plain), "\n".join(painted)

