"""The interpreters of the build, as scripts/setup chooses them (scripts/lib/pythons.sh).

With TOVRA_PYTHON set, the interpreter it names alone builds the module and runs the Python
tests, and one that cannot build the module ends the setup with one sentence saying why. Real
interpreters of this machine (pyenv's) where they exist; stand-ins for the kinds it lacks (a
free-threaded build, one without headers), each a real interpreter answering with one part of
sysconfig changed.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[3]
LIB = TOP / "scripts" / "lib"
SETUP = TOP / "scripts" / "setup"
UNSET = "point it at a CPython 3.12 or later, or unset it to let the setup choose."

# A real interpreter that answers the setup's check with one part of sysconfig changed: called
# with `-E -s -c CHECK`, it runs CHECK after the change.
STAND_IN = """#!/bin/sh
exec {python} -E -s -c "import sys, sysconfig
{change}
exec(sys.argv[1])" "$4"
"""
FREE_THREADED = ("get = sysconfig.get_config_var\n"
                 "sysconfig.get_config_var = lambda name: 1 if name == 'Py_GIL_DISABLED' "
                 "else get(name)")
HEADERLESS = ("paths = sysconfig.get_paths()\n"
              "paths['include'] = '{folder}'\n"
              "sysconfig.get_paths = lambda: paths")


def pyenv_python(version):
    """The python3 of a pyenv version, or None."""
    try:
        prefix = subprocess.run(["pyenv", "prefix", version], capture_output=True, text=True)
    except OSError:
        return None
    path = os.path.join(prefix.stdout.strip(), "bin", "python3")
    return path if prefix.returncode == 0 and os.access(path, os.X_OK) else None


def choose(folder, python, environment=None):
    """find_pythons with TOVRA_PYTHON=python: (status, "minor path" lines and versions, stderr)."""
    script = ("set -euo pipefail\nwho=setup\n"
              f". {LIB / 'report.sh'}\n. {LIB / 'pythons.sh'}\n"
              "find_pythons\nprintf '%s\\n' \"${interpreters[@]}\" \"${versions[@]}\"\n")
    env = dict(os.environ, **(environment or {}))
    env.pop("TOVRA_PYTHON", None)
    if python is not None:
        env["TOVRA_PYTHON"] = python
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env=env,
                          cwd=folder, timeout=120)
    return done.returncode, done.stdout.splitlines(), done.stderr


class ChosenInterpreter(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)

    def stand_in(self, name, change):
        python = pyenv_python("3.12.1") or sys.executable
        path = self.folder / name
        path.write_text(STAND_IN.format(python=python, change=change))
        path.chmod(0o755)
        return str(path)

    def test_refusals_say_why_in_one_sentence(self):
        (self.folder / "include").mkdir()
        silent = self.folder / "silent"
        silent.write_text("#!/bin/sh\nexit 0\n")
        silent.chmod(0o755)
        missing = str(self.folder / "missing" / "python3")
        cases = [
            (missing, f"TOVRA_PYTHON is {missing}, which does not exist; {UNSET}"),
            ("python9.99", f"TOVRA_PYTHON is python9.99, which is neither a file nor a command "
                           f"on PATH; {UNSET}"),
            (str(self.folder), f"TOVRA_PYTHON is {self.folder}, which is not an executable "
                               f"file; {UNSET}"),
            (str(silent), f"TOVRA_PYTHON is {silent}, which does not run as a Python "
                          f"interpreter; {UNSET}"),
        ]
        for version in ("3.11.7", "2.7.18"):
            old = pyenv_python(version)
            if old:
                cases.append((old, f"TOVRA_PYTHON is {old}, which is Python {version}; the "
                                   f"module needs CPython 3.12 or later."))
        threaded = self.stand_in("free-threaded", FREE_THREADED)
        cases.append((threaded, f"TOVRA_PYTHON is {threaded}, which is Python "
                                f"{self.stand_in_version()} built free-threaded; the module "
                                f"needs a build with the global interpreter lock."))
        headerless = self.stand_in("headerless",
                                   HEADERLESS.format(folder=self.folder / "include"))
        cases.append((headerless, f"TOVRA_PYTHON is {headerless}, which is Python "
                                  f"{self.stand_in_version()} without its development headers "
                                  f"(no Python.h in {self.folder / 'include'}); install them "
                                  f"or choose another interpreter."))
        for python, sentence in cases:
            with self.subTest(python=python):
                status, out, err = choose(self.folder, python)
                self.assertEqual((status, out), (1, []))
                self.assertEqual(err, f"setup: {sentence}\n")

    def stand_in_version(self):
        python = pyenv_python("3.12.1") or sys.executable
        return subprocess.run([python, "-c", "import platform; print(platform.python_version())"],
                              capture_output=True, text=True, check=True).stdout.strip()

    def test_the_chosen_interpreter_alone_builds_and_tests(self):
        newer = pyenv_python("3.13.0")
        if newer is None:
            self.skipTest("pyenv has no 3.13.0 here")
        real = os.path.realpath(newer)
        link = self.folder / "bin" / "python3.13"
        link.parent.mkdir()
        link.symlink_to(newer)
        for python, environment in ((newer, None), (str(link), None),
                                    ("python3.13", {"PATH": f"{link.parent}:{os.environ['PATH']}"})):
            with self.subTest(python=python):
                status, out, err = choose(self.folder, python, environment)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, [f"13 {real}", "3.13.0"])

    def test_without_a_choice_the_oldest_builds_and_all_test(self):
        found = [pyenv_python(version) for version in ("3.12.1", "3.13.0")]
        if None in found:
            self.skipTest("pyenv has no 3.12.1 and 3.13.0 here")
        status, out, err = choose(self.folder, None)
        self.assertEqual((status, err), (0, ""))
        count = len(out) // 2
        minors = [int(line.split()[0]) for line in out[:count]]
        self.assertEqual(minors, sorted(set(minors)))
        self.assertEqual(out[:2], [f"12 {os.path.realpath(found[0])}",
                                   f"13 {os.path.realpath(found[1])}"])
        self.assertEqual(out[count:count + 2], ["3.12.1", "3.13.0"])


class SetupWithAChosenInterpreter(unittest.TestCase):
    """scripts/setup up to the build, with stand-ins for dpkg-query, cmake and ninja's output:
    what it says, what it writes in pythons.txt and what it configures with."""

    def test_configures_with_the_chosen_interpreter_alone(self):
        newer = pyenv_python("3.13.0")
        if newer is None:
            self.skipTest("pyenv has no 3.13.0 here")
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            tools = folder / "tools"
            tools.mkdir()
            (tools / "dpkg-query").write_text("#!/bin/sh\nprintf 'install ok installed'\n")
            (tools / "cmake").write_text(
                "#!/bin/sh\nprintf '%s\\n' \"$@\" >>\"$CMAKE_CALLS\"\n"
                "echo 'ninja: no work to do.'\n")
            for tool in tools.iterdir():
                tool.chmod(0o755)
            build = folder / "build"
            calls = folder / "calls.txt"
            env = dict(os.environ, PATH=f"{tools}:{os.environ['PATH']}", TOVRA_PYTHON=newer,
                       TOVRA_BUILD_DIR=str(build), CMAKE_CALLS=str(calls))
            done = subprocess.run([str(SETUP), "--module"], capture_output=True, text=True,
                                  env=env, timeout=120)
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            real = os.path.realpath(newer)
            self.assertIn("setup: Python 3.13.0 (TOVRA_PYTHON) builds the module and runs the "
                          "Python tests\n", done.stdout)
            self.assertEqual((build / "pythons.txt").read_text(), f"13 {real}\n")
            arguments = calls.read_text().splitlines()
            self.assertIn(f"-DPython_EXECUTABLE={real}", arguments)
            self.assertIn(f"-DTOVRA_TEST_PYTHONS={real}", arguments)


if __name__ == "__main__":
    unittest.main()
