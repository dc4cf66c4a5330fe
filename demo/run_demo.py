"""Drives the native module the way the front end does, on the sample project."""

import pathlib
import sys

import tovra._native as native

SAMPLE = pathlib.Path(__file__).resolve().parent / "sample_project"


def main():
    print(f"tovra._native {native.backend_version()} on Python {sys.version.split()[0]}")
    functions = [name for name in native.__all__ if callable(getattr(native, name))
                 and not isinstance(getattr(native, name), type)]
    classes = [name for name in native.__all__ if isinstance(getattr(native, name), type)]
    print(f"{len(functions)} functions and {len(classes)} classes registered: {', '.join(classes)}")
    for name in functions:
        print(f"  {name}{getattr(native, name).__text_signature__}")
    sources = sorted(SAMPLE.rglob("*.py"))
    print(f"sample project: {len(sources)} Python files under {SAMPLE.name}/")


if __name__ == "__main__":
    main()
