"""What the demo prints, as a user reads it: the findings of its first check one per line,
`path:line:column: CODE message`, as code checkers print them so that an editor can jump to each
(lines and columns from 1), files in path order and a file's findings by line, column and code;
the target Python version; the memory results under their field and column names."""

import os
import pathlib
import re
import subprocess
import sys
import unittest

TOP = pathlib.Path(__file__).resolve().parents[3]
SAMPLE = TOP / "demo" / "sample_project"
FINDING = re.compile(r"(?P<path>(?:src|tests)/\S+?\.py)(?::(?P<line>\d+):(?P<column>\d+))?: "
                     r"(?P<code>T[A-Z]{2,3}\d{3})(?: (?P<message>.+))?")
# Messages that quote the name the finding points at.
NAMED = re.compile(r"(?:parameter|variable) '(\w+)'")


class DemoOutput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = subprocess.run([sys.executable, str(TOP / "demo" / "run_demo.py")],
                              capture_output=True, text=True, timeout=300,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        if done.returncode != 0:
            raise AssertionError(f"the demo failed:\n{done.stdout}\n{done.stderr}")
        cls.lines = done.stdout.splitlines()
        start = next(index for index, line in enumerate(cls.lines) if line.startswith("check 1 "))
        end = next(index for index in range(start, len(cls.lines))
                   if re.match(r"\d+ findings in \d+ of \d+ files$", cls.lines[index]))
        cls.heading = cls.lines[start]
        cls.report = cls.lines[start + 1:end]

    def findings(self):
        return [FINDING.fullmatch(line) for line in self.report]

    def test_each_finding_is_one_line(self):
        self.assertGreater(len(self.report), 20)
        for line, found in zip(self.report, self.findings()):
            self.assertIsNotNone(found, line)
        kinds = {(found["line"] is None, found["message"] is None) for found in self.findings()}
        # With and without a position, with and without a message.
        self.assertLessEqual({(False, False), (True, False), (False, True)}, kinds)

    def test_columns_count_from_one(self):
        checked = 0
        for found in self.findings():
            name = NAMED.search(found["message"] or "")
            if name and found["line"]:
                source = (SAMPLE / found["path"]).read_text().splitlines()
                text = source[int(found["line"]) - 1]
                self.assertTrue(text[int(found["column"]) - 1:].startswith(name[1]),
                                (found[0], text))
                checked += 1
        self.assertGreater(checked, 5)

    def test_files_in_path_order_findings_by_line_column_code(self):
        paths, keys = [], {}
        for found in self.findings():
            if not paths or paths[-1] != found["path"]:
                paths.append(found["path"])
            position = (1, int(found["line"]), int(found["column"])) if found["line"] else (0,)
            keys.setdefault(found["path"], []).append((position, found["code"]))
        self.assertEqual(paths, sorted(set(paths)))
        for path, order in keys.items():
            self.assertEqual(order, sorted(order), path)

    def test_every_listed_finding_is_counted(self):
        summary = self.lines[self.lines.index(self.heading) + len(self.report) + 1]
        files = len({found["path"] for found in self.findings()})
        self.assertTrue(summary.startswith(f"{len(self.report)} findings in {files} of "),
                        summary)

    def test_target_version_and_memory_labels(self):
        self.assertIn("for Python 3.12,", self.heading)
        output = "\n".join(self.lines)
        self.assertRegex(output, r"\nmemory_summary of sample_project/\.ai: documents=\d+, "
                                 r"sections=\d+, list_items=\d+, links=\d+, tags=\d+, ")
        self.assertRegex(output, r"\nmemory_overview:\n  active_not_started_tasks=\d+, ")
        header = next(index for index, line in enumerate(self.lines)
                      if re.fullmatch(r"  identity +lifecycle +title", line))
        self.assertRegex(self.lines[header + 1], r"^  task:\S+ +(not-started|in-progress) +\S")


if __name__ == "__main__":
    unittest.main()
