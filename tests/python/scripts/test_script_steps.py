"""The steps that scripts/setup, scripts/test and scripts/demo show a person.

The shell functions of scripts/lib run in bash on made-up input: a stand-in apt-get that answers
as Debian's does while another process holds the package lock, and build and test output shaped
as Ninja's and ctest's.
"""

import os
import pathlib
import pty
import re
import subprocess
import tempfile
import textwrap
import time
import unittest

LIB = pathlib.Path(__file__).resolve().parents[3] / "scripts" / "lib"

# Answers as apt-get does while the lock file named by FAKE_LOCK exists.
FAKE_APT_GET = """#!/bin/sh
if [ -e "$FAKE_LOCK" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
if [ "$1" = broken ]; then
    echo "E: Unable to locate package broken" >&2
    exit 100
fi
echo "Setting up $1"
"""


PRELUDE = "set -euo pipefail\nwho=setup\n" + "".join(
    f". {LIB / name}\n" for name in ("report.sh", "progress.sh", "build.sh", "packages.sh"))


def run_bash(script, folder, environment=None, stdin=""):
    """Runs `script` in bash after sourcing the script library; (status, stdout, stderr)."""
    env = dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}", **(environment or {}))
    done = subprocess.run(["bash", "-c", PRELUDE + script], input=stdin, capture_output=True,
                          text=True, env=env, cwd=folder, timeout=120)
    return done.returncode, done.stdout, done.stderr


def run_on_terminal(script, folder):
    """Runs `script` as run_bash does, its output on a terminal; (status, what it showed)."""
    main, other = pty.openpty()
    process = subprocess.Popen(["bash", "-c", PRELUDE + script], stdin=subprocess.DEVNULL,
                               stdout=other, stderr=other, cwd=folder)
    os.close(other)
    chunks = []
    while True:
        try:
            chunk = os.read(main, 4096)
        except OSError:  # the terminal's other side is closed
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(main)
    return process.wait(timeout=120), b"".join(chunks).decode()


class PackageLock(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.path = pathlib.Path(self.folder.name)
        stub = self.path / "apt-get"
        stub.write_text(FAKE_APT_GET)
        stub.chmod(0o755)
        self.lock = self.path / "lock"
        self.environment = {"FAKE_LOCK": str(self.lock), "TOVRA_PACKAGE_LOCK_WAIT": "3"}

    def apt_get(self, package, released_after=None):
        if released_after is not None:
            script = f"(sleep {released_after}; rm -f lock) & apt_get log.txt {package}"
        else:
            script = f"apt_get log.txt {package}"
        started = time.monotonic()
        status, out, err = run_bash(script, self.path, self.environment)
        return status, out, err, time.monotonic() - started

    def test_gives_up_after_the_wait_with_one_sentence(self):
        self.lock.touch()
        status, out, err, elapsed = self.apt_get("cmake")
        self.assertEqual(status, 1)
        self.assertGreaterEqual(elapsed, 2)  # whole seconds of the shell clock
        self.assertEqual(out.count("waiting for another package manager"), 1, out)
        self.assertIn("process 4242 (unattended-upgr)", out)
        lines = err.strip().splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertRegex(lines[0], r"^setup: the Debian package manager was still busy after 3 s "
                                   r"\(its lock is held by process 4242 \(unattended-upgr\)\); "
                                   r"run scripts/setup again once it has finished\.$")

    def test_goes_on_once_the_lock_is_released(self):
        self.lock.touch()
        self.environment["TOVRA_PACKAGE_LOCK_WAIT"] = "60"
        status, out, err, _ = self.apt_get("cmake", released_after=1)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.count("waiting for another package manager"), 1, out)
        self.assertIn("Setting up cmake", (self.path / "log.txt").read_text())

    def test_other_failures_return_at_once(self):
        self.environment["TOVRA_PACKAGE_LOCK_WAIT"] = "60"
        status, out, err, elapsed = self.apt_get("broken")
        self.assertEqual((status, out, err), (100, "", ""))
        self.assertLess(elapsed, 30)
        self.assertIn("Unable to locate package", (self.path / "log.txt").read_text())


def ninja_output(total, failing=()):
    lines = []
    for step in range(1, total + 1):
        lines.append(f"[{step}/{total}] Building CXX object step{step}.o")
        if step in failing:
            lines += [f"FAILED: step{step}.o",
                      f"/usr/bin/c++ -O2 -c step{step}.cpp -o step{step}.o",
                      f"step{step}.cpp:3:1: error: expected ';' before '}}' token",
                      "    3 | }"]
    return "\n".join(lines) + "\n"


CTEST_OUTPUT = textwrap.dedent("""\
    Test project /tmp/build
        Start 1: test_result
        Start 2: module.python3.12
        Start 3: oracle.walk
    1/3 Test #1: test_result ......................   Passed    0.10 sec
    2/3 Test #3: oracle.walk ......................***Skipped   0.20 sec
    3/3 Test #2: module.python3.12 ................***Failed    2.50 sec
    FAIL: test_walk (test_walk.Walk.test_walk)
    AssertionError: 3 != 4

    67% tests passed, 1 tests failed out of 3

    Total Test time (real) =   2.60 sec
    """)


class FollowedSteps(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.path = pathlib.Path(self.folder.name)

    def test_build_count_shows_every_quarter_and_keeps_the_whole_output(self):
        for total in (1, 7, 450):
            with self.subTest(total=total):
                output = ninja_output(total)
                status, out, _ = run_bash(f"follow_build 'building the module' log{total}.txt",
                                          self.path, stdin=output)
                self.assertEqual(status, 0)
                shown = out.splitlines()
                self.assertTrue(1 <= len(shown) <= 4, shown)
                self.assertEqual(shown[-1], f"setup: building the module: {total}/{total} steps")
                self.assertEqual((self.path / f"log{total}.txt").read_text(), output)

    def test_build_failure_shows_what_the_compiler_said(self):
        (self.path / "build.log").write_text(ninja_output(30, failing=(4, 17)) +
                                             "ninja: build stopped: subcommands failed.\n")
        _, _, err = run_bash("build_failure build.log", self.path)
        shown = [line.strip() for line in err.splitlines()]
        self.assertEqual(shown, ["FAILED: step4.o",
                                 "step4.cpp:3:1: error: expected ';' before '}' token", "3 | }",
                                 "FAILED: step17.o",
                                 "step17.cpp:3:1: error: expected ';' before '}' token", "3 | }"])

    def test_test_run_names_failures_and_shows_their_output(self):
        status, out, _ = run_bash("follow_tests 'running the tests' test.log", self.path,
                                  stdin=CTEST_OUTPUT)
        self.assertEqual(status, 0)
        self.assertIn("setup: failed: module.python3.12 ................***Failed    2.50 sec",
                      out.splitlines())
        self.assertNotIn("oracle.walk", "".join(line for line in out.splitlines()
                                                if "failed:" in line))
        self.assertEqual((self.path / "test.log").read_text(), CTEST_OUTPUT)
        _, _, err = run_bash("test_failure test.log", self.path)
        self.assertEqual([line.strip() for line in err.splitlines() if line.strip()],
                         ["3/3 Test #2: module.python3.12 ................***Failed    2.50 sec",
                          "FAIL: test_walk (test_walk.Walk.test_walk)",
                          "AssertionError: 3 != 4"])


# A small CMake project with what the count and the summary must handle: a folder that CMake
# globs (Ninja checks it before each build, counting those steps apart), steps that take a
# moment, and tests that skip with a reason and without one.
PROJECT = """cmake_minimum_required(VERSION 3.25)
project(steps NONE)
file(GLOB inputs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/inputs/*.txt")
foreach(input IN LISTS inputs)
    get_filename_component(name "${input}" NAME_WE)
    add_custom_command(OUTPUT "${name}.out" DEPENDS "${input}"
                       COMMAND sleep 0.2 COMMAND "${CMAKE_COMMAND}" -E copy "${input}" "${name}.out")
    list(APPEND outputs "${name}.out")
endforeach()
add_custom_target(everything ALL DEPENDS ${outputs})
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME waits_for_a_setting
         COMMAND sh -c "echo 'starting'; echo 'skipped: it runs with SETTING=1'; exit 77")
add_test(NAME skips_silently COMMAND sh -c "exit 77")
set_tests_properties(waits_for_a_setting skips_silently PROPERTIES SKIP_RETURN_CODE 77)
"""


class RealBuildAndTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.path = pathlib.Path(self.folder.name)
        (self.path / "CMakeLists.txt").write_text(PROJECT)
        (self.path / "inputs").mkdir()
        for index in range(6):
            (self.path / "inputs" / f"input{index}.txt").write_text(f"{index}\n")
        status, out, err = run_bash("configure . build", self.path)
        self.assertEqual(status, 0, out + err)

    def test_build_count_is_the_real_total_from_the_start(self):
        status, shown = run_on_terminal("build_targets build everything", self.path)
        self.assertEqual(status, 0, shown)
        log = (self.path / "build" / "build.log").read_text()
        self.assertIn("Re-checking globbed directories...", log)
        total = re.findall(r"^\[\d+/(\d+)\] ", log, re.MULTILINE)[-1]
        counts = re.findall(r"setup: building everything: (\d+)/(\d+) steps", shown)
        self.assertEqual(counts[0], ("0", total), shown)
        self.assertEqual({of for _, of in counts}, {total}, shown)
        self.assertIn(f"setup: building everything, {total} steps (log: build/build.log)",
                      shown)
        status, shown = run_on_terminal("build_targets build everything", self.path)
        self.assertEqual((status, shown.strip()), (0, "setup: everything: up to date"))

    def test_summary_gives_the_reason_of_each_skipped_test(self):
        ctest = subprocess.run(["ctest", "--output-on-failure"], cwd=self.path / "build",
                               capture_output=True, text=True, timeout=120)
        (self.path / "test.log").write_text(ctest.stdout)
        status, out, _ = run_bash(
            "test_summary test.log build/Testing/Temporary/LastTest.log", self.path)
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0], "100% tests passed, 0 tests failed out of 3")
        skipped = [line.split(" - ", 1)[1] for line in lines if " - " in line]
        self.assertEqual(skipped, ["waits_for_a_setting (Skipped: it runs with SETTING=1)",
                                   "skips_silently (Skipped)"])


if __name__ == "__main__":
    unittest.main()
