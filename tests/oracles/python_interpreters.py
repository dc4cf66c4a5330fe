"""The CPython interpreters of this machine, for the oracles that compare with them."""

import glob
import os
import subprocess


def find_interpreters():
    """Minor version -> interpreter path of every CPython 3 found: the build's list first
    (build/pythons.txt, lines "minor path"), then pyenv's versions."""
    found = {}
    build = os.environ.get("TOVRA_BUILD_DIR")
    if build and os.path.isfile(os.path.join(build, "pythons.txt")):
        with open(os.path.join(build, "pythons.txt"), encoding="utf-8") as listing:
            for line in listing:
                minor, _, path = line.strip().partition(" ")
                if minor.isdigit() and os.access(path, os.X_OK):
                    found.setdefault(int(minor), path)
    try:
        root = subprocess.run(["pyenv", "root"], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        root = os.path.expanduser("~/.pyenv")
    for folder in sorted(glob.glob(os.path.join(root, "versions", "3.*"))):
        parts = os.path.basename(folder).split(".")
        path = os.path.join(folder, "bin", "python3")
        if len(parts) >= 2 and parts[1].isdigit() and os.access(path, os.X_OK):
            found.setdefault(int(parts[1]), path)
    return found
