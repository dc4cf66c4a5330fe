"""The replay of a stored check under valgrind's memcheck: no error reported in the module.

For every test interpreter: a project of generated modules (tests/python/support/
finding_rich_sources.py) in a folder whose name holds a character beyond the Basic Multilingual
Plane is checked cold, outside valgrind, which stores its output: over a megabyte, so that the
replay's two outputs are long texts of four bytes a character, which the workers write in place
into their str where the interpreter allows it. Then, in a process under memcheck, a check of the
same project replays the stored output, and cache records holding long texts of the other widths
(ASCII, Latin-1, two bytes a character) are decoded. Fails when memcheck reports an error with a
frame in the module; errors elsewhere are counted, not failed. Skipped (exit code 77) where
valgrind is missing.

Usage: python3 tests/python/cache/replay_under_valgrind.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

MODULES = 400
MODULE_OBJECT = "_native.abi3.so"
NO_LIMIT = 2**64 - 1


def write_project(root):
    from finding_rich_sources import module_source

    package = os.path.join(root, "src", "lib", "pkg\U0001f600")
    os.makedirs(package)
    for i in range(MODULES):
        with open(os.path.join(package, f"m{i}.py"), "w", encoding="utf-8") as stream:
            stream.write(module_source(i, MODULES))


def project(root):
    from front_end.check import Project

    return Project(root, "lib", includes=["src/**"], target=sys.version_info[:2])


def cold(root):
    """Checks the project with nothing stored, which stores its output."""
    from front_end.check import check

    run = check(project(root))
    if run.replayed or len(run.output) < 1 << 20 or max(map(ord, run.output)) < 0x10000:
        raise SystemExit(f"the cold check stored {len(run.output)} characters of output, "
                         "not a long text of four bytes a character")


def warm(root):
    """Replays the stored output, then decodes records with long texts of every other width."""
    import tovra._native as native
    from front_end.check import check

    run = check(project(root))
    if not run.replayed:
        raise SystemExit("the check did not replay")
    long = "x" * (1 << 20)
    for text in (long, long + "\u00e9", "\u20ac" + long):
        data = native.cache_encode_record("k", {"t": text}, False, NO_LIMIT)
        _, payload, _ = native.cache_decode_record(data, "k", NO_LIMIT)
        if payload["t"] != text:
            raise SystemExit("a long text did not come back whole")


def frames(error):
    return [(frame.findtext("obj") or "", frame.findtext("fn") or "?")
            for frame in error.iter("frame")]


def under_memcheck(python, root, folder):
    """Runs the warm check under memcheck; the errors in the module and the count of the others."""
    report = os.path.join(folder, "memcheck.xml")
    command = ["valgrind", "--tool=memcheck", "--xml=yes", f"--xml-file={report}",
               "--num-callers=40", "--leak-check=no", python, __file__, "--warm", root]
    run = subprocess.run(command, env=dict(os.environ, PYTHONMALLOC="malloc"),
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"the check under memcheck failed:\n{run.stderr[-3000:]}")
    # Leaks are not looked at: the interpreter keeps objects alive until the process ends.
    errors = [error for error in ElementTree.parse(report).getroot().findall("error")
              if not (error.findtext("kind") or "").startswith("Leak_")]
    ours = [error for error in errors
            if any(obj.endswith(MODULE_OBJECT) for obj, _ in frames(error))]
    return ours, len(errors) - len(ours)


def interpreters():
    listed = [path for path in os.environ.get("TOVRA_TEST_PYTHONS", "").split(";") if path]
    return listed or [sys.executable]


def main():
    if len(sys.argv) == 3 and sys.argv[1] in ("--cold", "--warm"):
        (cold if sys.argv[1] == "--cold" else warm)(sys.argv[2])
        return
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: skipped")
        sys.exit(77)
    failed = False
    for python in interpreters():
        with tempfile.TemporaryDirectory(prefix="tovra-replay-memcheck-") as folder:
            root = os.path.join(folder, "project")
            write_project(root)
            subprocess.run([python, __file__, "--cold", root], check=True)
            ours, others = under_memcheck(python, root, folder)
        print(f"{python}: {len(ours)} errors in the module, {others} elsewhere")
        for error in ours[:5]:
            failed = True
            print(f"  {error.findtext('kind')}: " + " <- ".join(
                fn[:100] for _, fn in frames(error)[:6]))
        failed = failed or bool(ours)
    if failed:
        raise SystemExit("memcheck reported errors in the module")


if __name__ == "__main__":
    main()
