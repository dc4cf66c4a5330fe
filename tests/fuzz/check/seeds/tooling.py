# file: tools/release/bump.py scope=tooling entry
#!/usr/bin/env python3
"""Bumps the version."""
import argparse
import pathlib
import subprocess
import sys

VERSION_FILE = pathlib.Path(__file__).parent / "VERSION"


def main(argv=None) -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["major", "minor", "patch"])
    args = parser.parse_args(argv)
    major, minor, patch = map(int, VERSION_FILE.read_text().split("."))
    match args.part:
        case "major":
            major, minor, patch = major + 1, 0, 0
        case "minor":
            minor, patch = minor + 1, 0
        case _:
            patch += 1
    VERSION_FILE.write_text(f"{major}.{minor}.{patch}\n")
    subprocess.run(["git", "tag", f"v{major}.{minor}.{patch}"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
