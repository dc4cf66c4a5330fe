"""Random projects for the check loop, and random changes to them, made from a seed.

A project is a runtime package (below src/ or at the top, a flat layout) of domains, some with a
main/ folder of entry modules and some without, leaf packages inside domains (with or without
their own main/), role modules (models, constants, _helpers/), modules that import other domains'
entries, and a tests/ tree. Its changes are what a day of work does to a tree: files edited,
added, deleted and renamed, package initialisers removed and brought back, a file that stops
parsing and one saved in another encoding. The same seed always makes the same tree and the same
changes, so a failure is replayed by its seed.
"""

import os
import random

PACKAGE = "app"
WORDS = ("order", "stock", "price", "user", "report", "batch", "queue", "cache", "ledger", "route",
         "audit", "event", "token", "quota", "index", "store")


class GeneratedProject:
    """A project tree below `root` and what it holds, changed by `change()`."""

    def __init__(self, root, seed, *, domains=4, flat=False):
        self.root = root
        self.random = random.Random(seed)
        self.flat = flat
        self.runtime = PACKAGE if flat else f"src/{PACKAGE}"
        self.removed_initialisers = {}  # path -> its text, while it is away
        self.serial = 0
        self._write(f"{self.runtime}/__init__.py", '"""The application."""\n')
        for number in range(domains):
            self._make_domain(f"d{number}")
        self._write("tests/__init__.py", "")
        self._write("tests/unit/__init__.py", "")

    # The tree.

    def files(self):
        """Every Python file of the project, sorted."""
        found = []
        for folder, folders, names in os.walk(self.root):
            folders[:] = sorted(name for name in folders if not name.startswith("."))
            for name in sorted(names):
                if name.endswith(".py"):
                    found.append(os.path.relpath(os.path.join(folder, name), self.root))
        return sorted(path.replace(os.sep, "/") for path in found)

    def _write(self, path, text, encoding="utf-8"):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as stream:
            stream.write(text.encode(encoding) if isinstance(text, str) else text)

    def _name(self):
        self.serial += 1
        return f"{self.random.choice(WORDS)}_{self.serial}"

    def _domains(self):
        top = os.path.join(self.root, self.runtime)
        return sorted(name for name in os.listdir(top)
                      if os.path.isdir(os.path.join(top, name)) and name != "__pycache__")

    def entries(self):
        """The dotted names of the public entry modules of every main/ folder."""
        names = []
        for path in self.files():
            parts = path.split("/")
            if (path.startswith(self.runtime + "/") and len(parts) >= 3 and parts[-2] == "main"
                    and not parts[-1].startswith("_") and parts[-1] != "__init__.py"):
                below = parts[len(self.runtime.split("/")):]
                names.append(".".join([PACKAGE] + below)[:-3])
        return names

    def _make_domain(self, domain):
        base = f"{self.runtime}/{domain}"
        self._write(f"{base}/__init__.py", "")
        if self.random.random() < 0.7:
            self._write(f"{base}/main/__init__.py", "")
            for _ in range(self.random.randint(1, 2)):
                self._write(f"{base}/main/{self._name()}.py", self.module_text())
        if self.random.random() < 0.6:
            self._write(f"{base}/models.py", self.module_text(classes=True))
        if self.random.random() < 0.4:
            self._write(f"{base}/_helpers/__init__.py", "")
            self._write(f"{base}/_helpers/{self._name()}.py", self.module_text())
        for _ in range(self.random.randint(0, 2)):
            self._make_leaf(base)
        for _ in range(self.random.randint(0, 2)):
            self._write(f"{base}/{self._name()}.py", self.module_text())
        self._write(f"tests/unit/{domain}/__init__.py", "")
        self._write(f"tests/unit/{domain}/test_{self._name()}.py", self.test_text())

    def _make_leaf(self, base):
        leaf = f"{base}/{self._name()}"
        self._write(f"{leaf}/__init__.py", "")
        if self.random.random() < 0.5:
            self._write(f"{leaf}/main/__init__.py", "")
            self._write(f"{leaf}/main/{self._name()}.py", self.module_text())
        else:
            self._write(f"{leaf}/{self._name()}.py", self.module_text())

    # Texts.

    def module_text(self, classes=False):
        pick = self.random
        lines = []
        if pick.random() < 0.5:
            lines.append(f'"""{pick.choice(WORDS).title()} handling."""')
        entries = self.entries()
        for entry in pick.sample(entries, min(len(entries), pick.randint(0, 2))):
            stem = entry.rsplit(".", 1)[1]
            if pick.random() < 0.5:
                lines.append(f"from {entry} import run_{stem}")
            else:
                lines.append(f"import {entry}")
        if pick.random() < 0.3:
            lines.append("import os")
        lines.append("")
        if pick.random() < 0.4:
            lines.append(f"LIMIT_{pick.randint(1, 9)} = {pick.randint(1, 99)}")
        for _ in range(pick.randint(1, 3)):
            lines.extend(self._function())
        if classes or pick.random() < 0.2:
            lines.extend(self._class())
        return "\n".join(lines) + "\n"

    def _function(self):
        pick = self.random
        name = pick.choice(("run", "is", "get", "make", "load", "_inner"))
        name = f"{name}_{pick.choice(WORDS)}"
        if pick.random() < 0.5:
            head = f"def {name}(value: int, extra: str = '') -> int:"
        else:
            head = f"def {name}(value, extra=None):"
        body = []
        if pick.random() < 0.4:
            body.append(f'    """{name.replace("_", " ").strip().capitalize()}."""')
        for step in range(pick.randint(1, 6)):
            body.append(f"    value = value + {step}")
        if pick.random() < 0.3:
            body.append("    if value > 3:\n        return value")
        body.append("    return value")
        return ["", head, *body, ""]

    def _class(self):
        pick = self.random
        name = pick.choice(WORDS).title() + pick.choice(("Record", "Error", "Model", ""))
        lines = ["", f"class {name}:"]
        if pick.random() < 0.5:
            lines.append(f'    """A {name}."""')
        lines.append("    size: int = 0")
        return lines + [""]

    def test_text(self):
        pick = self.random
        lines = ["import unittest", ""]
        for _ in range(pick.randint(1, 3)):
            lines += ["", f"def test_{pick.choice(WORDS)}_{pick.randint(1, 99)}():",
                      f"    assert {pick.randint(0, 3)} >= 0", ""]
        return "\n".join(lines) + "\n"

    # Changes.

    def change(self):
        """One random change of the tree; returns what it did, for a failure's message."""
        kinds = (("edit", 5), ("append", 3), ("add", 3), ("add_leaf", 1), ("delete", 2),
                 ("rename", 2), ("remove_initialiser", 2), ("restore_initialiser", 2),
                 ("break", 1), ("encoding", 1), ("nothing", 1))
        kind = self.random.choices([k for k, _ in kinds], [w for _, w in kinds])[0]
        return getattr(self, f"_{kind}")()

    def _pick(self, predicate=lambda path: True):
        paths = [path for path in self.files() if predicate(path)]
        return self.random.choice(paths) if paths else None

    def _runtime_file(self, path):
        return path.startswith(self.runtime + "/") and path.count("/") > self.runtime.count("/") + 1

    def _edit(self):
        path = self._pick(lambda p: not p.endswith("__init__.py"))
        if path is None:
            return self._add()
        text = self.test_text() if path.startswith("tests/") else self.module_text()
        self._write(path, text)
        return f"edit {path}"

    def _append(self):
        path = self._pick()
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as stream:
            stream.write("\n".join(self._function()) + "\n")
        return f"append to {path}"

    def _add(self):
        anchor = self._pick(self._runtime_file)
        if anchor is None:
            self._make_domain(f"d{self._name()}")
            return "add a domain"
        path = f"{anchor.rsplit('/', 1)[0]}/{self._name()}.py"
        self._write(path, self.module_text())
        return f"add {path}"

    def _add_leaf(self):
        domains = self._domains()
        if not domains:
            return self._add()
        self._make_leaf(f"{self.runtime}/{self.random.choice(domains)}")
        return "add a leaf package"

    def _delete(self):
        path = self._pick(lambda p: p != f"{self.runtime}/__init__.py")
        if path is None:
            return "nothing to delete"
        os.remove(os.path.join(self.root, path))
        return f"delete {path}"

    def _rename(self):
        path = self._pick(lambda p: not p.endswith("__init__.py"))
        if path is None:
            return "nothing to rename"
        folder = self._pick(self._runtime_file) if self.random.random() < 0.5 else path
        new = f"{folder.rsplit('/', 1)[0]}/{self._name()}.py"
        os.replace(os.path.join(self.root, path), os.path.join(self.root, new))
        return f"rename {path} to {new}"

    def _remove_initialiser(self):
        path = self._pick(lambda p: p.endswith("/__init__.py") and self._runtime_file(p))
        if path is None:
            return "no initialiser to remove"
        with open(os.path.join(self.root, path), encoding="utf-8") as stream:
            self.removed_initialisers[path] = stream.read()
        os.remove(os.path.join(self.root, path))
        return f"remove {path}"

    def _restore_initialiser(self):
        if not self.removed_initialisers:
            return self._remove_initialiser()
        path = self.random.choice(sorted(self.removed_initialisers))
        text = self.removed_initialisers.pop(path)
        if os.path.isdir(os.path.dirname(os.path.join(self.root, path))):
            self._write(path, text)
        return f"restore {path}"

    def _break(self):
        path = self._pick(lambda p: not p.endswith("__init__.py"))
        if path is None:
            return "nothing to break"
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as stream:
            stream.write("\ndef broken(:\n    pass\n")
        return f"break {path}"

    def _encoding(self):
        anchor = self._pick(self._runtime_file)
        if anchor is None:
            return "nothing to encode"
        path = f"{anchor.rsplit('/', 1)[0]}/{self._name()}.py"
        if self.random.random() < 0.5:
            text = ("# -*- coding: latin-1 -*-\n" + '"""Caf\u00e9 r\u00e9sum\u00e9."""\n'
                    + self.module_text())
            self._write(path, text, "latin-1")
            return f"add {path} in Latin-1"
        self._write(path, b"NAME = '\xff\xfe'\n" + self.module_text().encode())
        return f"add {path} with bytes that do not decode"

    def _nothing(self):
        return "nothing"
