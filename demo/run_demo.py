"""Drives the native module the way the front end does, on the sample project.

The module builds the front end's model objects (`tovra.analysis.models`), which belong to the
front end and are not part of this repository; scripts/demo puts the stand-in classes that the
tests use (tests/python/support) on the path in their place, as the front end's package would be.
"""

import pathlib
import sys

import tovra._native as native

SAMPLE = pathlib.Path(__file__).resolve().parent / "sample_project"
TARGET = (3, 12)


def show_registration():
    print(f"tovra._native {native.backend_version()} on Python {sys.version.split()[0]}")
    functions = [name for name in native.__all__ if callable(getattr(native, name))
                 and not isinstance(getattr(native, name), type)]
    classes = [name for name in native.__all__ if isinstance(getattr(native, name), type)]
    print(f"{len(functions)} functions and {len(classes)} classes registered: {', '.join(classes)}")
    for name in functions:
        print(f"  {name}{getattr(native, name).__text_signature__}")


def show_programs():
    paths = sorted(SAMPLE.rglob("*.py"))
    sources = [path.read_text(encoding="utf-8") for path in paths]
    programs = native.parse_programs(sources, *TARGET)
    print(f"\nparse_programs: {len(paths)} files of {SAMPLE.name}/ parsed for Python "
          f"{TARGET[0]}.{TARGET[1]} in one call")
    for path, source, program in zip(paths, sources, programs):
        relative = path.relative_to(SAMPLE)
        if program is None:
            print(f"  {relative}: refused")
            continue
        kinds = [kind for kind, _ in native.list_syntax_nodes(source, *TARGET)]
        functions = kinds.count("FunctionDef") + kinds.count("AsyncFunctionDef")
        print(f"  {relative}: {len(kinds)} syntax nodes, {functions} functions, "
              f"{kinds.count('ClassDef')} classes")
        for comment in native.comment_facts(program, relative):
            print(f"    comment at {comment.path}:{comment.line}:{comment.column}: {comment.text}")


def show_refusal():
    broken = "def take(item, amount)\n    return item\n"
    line, column, message = native.check_syntax(broken, *TARGET)
    print(f"\ncheck_syntax of a broken definition: line {line}, column {column}: {message}")
    print(f"parse_programs puts None in its place: {native.parse_programs([broken], *TARGET)}")


def main():
    show_registration()
    show_programs()
    show_refusal()


if __name__ == "__main__":
    main()
