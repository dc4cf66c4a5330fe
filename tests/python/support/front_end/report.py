"""Findings as a user reads them: one line per finding, `path:line:column: CODE message`, as
code checkers print them so that an editor can jump to each, then the count per code.

The lines and columns shown count from 1. The module's columns count from 0 and stay so in the
fault objects: the display adds one. A finding without a position shows its path alone
(`path: CODE message`), one without a message its code alone. Files come in path order, the
findings of a file by line, then column, then code, those without a position first.
"""


def _order(fault):
    line, column = fault["line"], fault["column"]
    return (line is not None, line or 0, column is not None, column or 0, fault["code"])


def position(fault):
    """The place of a finding after its path: ":line:column", ":line", or nothing."""
    if fault["line"] is None:
        return ""
    if fault["column"] is None:
        return f":{fault['line']}"
    return f":{fault['line']}:{fault['column'] + 1}"


def finding_line(path, fault, color=False):
    """One finding: `path:line:column: CODE message`."""
    bold, red, reset = ("\033[1m", "\033[31m", "\033[0m") if color else ("",) * 3
    message = fault["message"]
    return (f"{bold}{path}{position(fault)}:{reset} {red}{fault['code']}{reset}"
            + (f" {message}" if message else ""))


def finding_lines(faults, color=False):
    """The lines of every finding of `faults` (path -> fault objects)."""
    return [finding_line(path, fault, color)
            for path in sorted(faults) for fault in sorted(faults[path], key=_order)]


def render(targets, faults, color=False):
    """The report of a check: every finding, then how many in how many of the target files,
    and the count per code."""
    found = {path: faults[path] for path in targets if faults.get(path)}
    lines = finding_lines(found, color)
    counts = {}
    for listed in found.values():
        for fault in listed:
            counts[fault["code"]] = counts.get(fault["code"], 0) + 1
    lines.append(f"{sum(counts.values())} findings in {len(found)} of {len(targets)} files")
    if counts:
        lines.append("  " + ", ".join(f"{code} {count}" for code, count in sorted(counts.items())))
    # The closing line end joins with the rest: adding it to the joined text would copy the whole
    # report once more (tens of megabytes, four bytes a character once a finding quotes a
    # character beyond the first plane).
    lines.append("")
    return "\n".join(lines)
