"""What the snapshot oracles share: the standard-library trees of the interpreters here."""

import os
import subprocess


def interpreters():
    """(minor, path) of every interpreter the setup script found, from build/pythons.txt."""
    listing = os.path.join(os.environ["TOVRA_BUILD_DIR"], "pythons.txt")
    with open(listing, encoding="utf-8") as lines:
        return [tuple(line.split(maxsplit=1)) for line in lines.read().splitlines() if line.strip()]


def standard_library_roots():
    """The canonical standard-library folder of each interpreter, one per folder."""
    roots = []
    for _, python in interpreters():
        folder = subprocess.run(
            [python, "-c", "import sysconfig; print(sysconfig.get_paths()['stdlib'])"],
            capture_output=True, text=True, check=True).stdout.strip()
        folder = os.path.realpath(folder)
        if folder not in roots:
            roots.append(folder)
    return roots


def report(name, failures, summary):
    print(f"{name}: {summary}, {len(failures)} differences")
    for failure in failures[:40]:
        print("  " + failure)
    return 1 if failures else 0
