"""Project questions answered from a tree on disk, as the front end answers them, together with
the file-system observations a check records with its results.

The answer of a question is what the rules read. The observation is what the result cache keeps
and asks the repository again before it reuses a result: it must come out exactly as the
module's own re-observation gives it (the same dependency path, the same answer, lists in the same
order), or a stored generation never replays. So listings come in the order the operating system
lists a directory, recursive globs walk directories depth first in that order, and links to
directories are not entered, as the module's repository walk does.
"""

import hashlib
import os
import posixpath
import stat

from front_end.sources import read_source

TRUTH = {True: ["true"], False: ["false"]}


def _python_name(name):
    return name.endswith(".py")


class DiskAnswers:
    """Answers the questions of one check below `root`.

    `modules` maps a dotted module name to the project path of its file (for the
    "module_function" question); `programs` maps a project path to a parsed program, so that a
    file the check has parsed already is not parsed again to answer a question about it.
    """

    def __init__(self, root, modules=None, programs=None, target=(3, 12)):
        self.root = os.path.realpath(root)
        self._prefix = os.path.join(self.root, "")
        self.modules = modules or {}
        self.programs = programs or {}
        self.target = target
        self._facts = {}
        # One check sees the disk at one moment: each observation and listing is made once and
        # shared by every request that asks for it.
        self._observed = {}
        self._listings = {}
        self._folders = {}
        self._kinds = {}

    # Paths.

    def relative(self, path):
        """The repository-relative form of a question's path ("." for the root), or None when it
        leads outside the root. Layout questions carry the root joined with the path; the other
        questions are relative to the root, and a leading "/" (a runtime root without a parent)
        is read as relative too."""
        if path == self.root or path.startswith(self.root + "/"):
            path = path[len(self.root):]
        path = path.lstrip("/")
        normal = posixpath.normpath(path) if path else "."
        if normal == ".." or normal.startswith("../"):
            return None
        return normal

    def full(self, relative):
        return self.root if relative == "." else self._prefix + relative

    def dependency_path(self, relative):
        """Where the question's target resolves, relative to the root; None outside it."""
        if relative != "." and self._kind(relative) is not None:
            return relative  # no link on the way: it resolves to itself
        resolved = self._resolved(self.full(relative))
        if resolved == self.root:
            return "."
        if not resolved.startswith(self.root + "/"):
            return None
        return resolved[len(self.root) + 1:]

    def _resolved(self, full):
        """os.path.realpath(full), each folder resolved once per check: a path whose last part is
        no link resolves to its folder's resolution joined with that part."""
        folder, slash, name = full.rpartition("/")
        if not slash or name in ("", ".", ".."):
            return os.path.realpath(full)
        folder = folder or "/"
        try:
            if stat.S_ISLNK(os.lstat(full).st_mode):
                return os.path.realpath(full)
        except OSError:
            pass
        if folder not in self._folders:
            self._folders[folder] = self._resolved(folder)
        return os.path.join(self._folders[folder], name)

    def _kind(self, relative):
        """What the path below the root is, read from the listings of the folders on its way:
        "dir", "file" or "missing" (as os.stat would find it, since no link is on the way), or
        None when only the system can say (a link or another kind of entry on the way, or a
        folder that cannot be listed). Not for the root itself."""
        if relative in self._kinds:
            return self._kinds[relative]
        parent, _, name = relative.rpartition("/")
        above = self._kind(parent) if parent else "dir"
        if above == "dir":
            kinds = self._scan(self.full(parent or "."))[2]
            kind = None if kinds is None else kinds.get(name, "missing")
        else:  # nothing is below a file or a missing path
            kind = None if above is None else "missing"
        self._kinds[relative] = kind
        return kind

    def _is(self, relative, kind):
        """Whether os.stat finds a directory ("dir") or a regular file ("file") at the path."""
        known = self._kind(relative) if relative != "." else None
        if known is not None:
            return known == kind
        test = os.path.isdir if kind == "dir" else os.path.isfile
        return test(self.full(relative))

    def below(self, relative, name):
        return name if relative == "." else f"{relative}/{name}"

    # Observations of the repository, each (answer, observation without requester).

    def observe(self, kind, relative, pattern=None, recursive=False):
        key = (kind, relative, pattern, recursive)
        if key not in self._observed:
            dependency = self.dependency_path(relative)
            self._observed[key] = None if dependency is None else {
                "answer": self._observed_answer(kind, relative, pattern, recursive),
                "dependency_path": dependency, "kind": kind, "pattern": pattern,
                "query_path": relative, "recursive": recursive}
        return self._observed[key]

    def _observed_answer(self, kind, relative, pattern, recursive):
        full = self.full(relative)
        known = self._kind(relative) if relative != "." else None
        if kind in ("exists", "is_file", "is_dir") and known is not None:
            return {"exists": known != "missing", "is_file": known == "file",
                    "is_dir": known == "dir"}[kind]
        if kind in ("exists", "is_file", "is_dir"):
            try:
                mode = os.stat(full).st_mode
            except (OSError, ValueError):
                return False
            return {"exists": True, "is_file": stat.S_ISREG(mode),
                    "is_dir": stat.S_ISDIR(mode)}[kind]
        if kind == "source":
            try:
                with open(full, "rb") as stream:
                    return hashlib.sha256(stream.read()).hexdigest()
            except (OSError, ValueError):
                return None
        if kind == "directory_entries":
            return [self.below(relative, name) for name in self._listing(full)]
        if kind == "glob":
            return self._glob(relative, pattern, recursive)
        if kind == "python_anchor":
            return self._python_anchor(relative)
        raise ValueError(kind)

    def _scan(self, full):
        """(names, whether each is a directory itself, {name: "dir", "file" or None for a link
        or any other entry}), links not followed, in the order the operating system lists the
        directory; read once per check, and ([], [], None) when it cannot be read."""
        if full not in self._listings:
            names, directories, kinds = [], [], {}
            try:
                with os.scandir(full) as entries:
                    for entry in entries:
                        try:
                            kind = ("dir" if entry.is_dir(follow_symlinks=False) else
                                    "file" if entry.is_file(follow_symlinks=False) else None)
                            if kind is not None and entry.is_symlink():
                                kind = None
                        except OSError:
                            kind = None
                        names.append(entry.name)
                        directories.append(kind == "dir")
                        kinds[entry.name] = kind
            except (OSError, ValueError):
                names, directories, kinds = [], [], None
            self._listings[full] = (names, directories, kinds)
        return self._listings[full]

    def _listing(self, full):
        return self._scan(full)[0]

    def _directories(self, relative):
        """The directory and every directory below it, in the order the module's repository
        index covers them: a directory's subdirectories, in listing order, come when the
        directory is opened, and the directories are opened depth first. Links to directories
        are not entered."""
        order, stack = [relative], [relative]
        while stack:
            current = stack.pop()
            names, directories, _ = self._scan(self.full(current))
            children = [self.below(current, name)
                        for name, directory in zip(names, directories) if directory]
            order.extend(children)
            stack.extend(reversed(children))
        return order

    def _glob(self, relative, pattern, recursive):
        if pattern != "*.py":
            raise ValueError(f"unexpected glob pattern {pattern!r}")
        if not self._is(relative, "dir"):
            return []
        bases = self._directories(relative) if recursive else [relative]
        return [self.below(base, name) for base in bases
                for name in self._listing(self.full(base))
                if _python_name(name)]

    def _files_below(self, relative):
        files = []
        for folder in self._directories(relative):
            for name in self._listing(self.full(folder)):
                path = self.below(folder, name)
                if self._is(path, "file"):
                    files.append(path)
        return files

    def _python_anchor(self, relative):
        if not self._is(relative, "dir"):
            return []
        initializer = self.below(relative, "__init__.py")
        if self._is(initializer, "file"):
            return [initializer]
        direct = [self.below(relative, name) for name in self._listing(self.full(relative))
                  if _python_name(name)]
        direct = [path for path in direct if self._is(path, "file")]
        if direct:
            return [min(direct, key=_bytes)]
        below = [path for path in self._files_below(relative) if _python_name(path)]
        return [min(below, key=_bytes)] if below else []

    # Facts of other project files.

    def _program(self, relative):
        import tovra._native as native

        if relative in self.programs:
            return self.programs[relative]
        try:
            source = read_source(self.full(relative))
        except (OSError, ValueError):  # SourceNotDecoded is a ValueError
            return None
        (program,) = native.parse_programs([source], *self.target)
        self.programs[relative] = program
        return program

    def _module_file(self, dotted):
        """The project path of a dotted module name, or None."""
        return self.modules.get(dotted)

    def _meaningful(self, relative, function):
        import tovra._native as native

        key = ("project", relative)
        if key not in self._facts:
            program = self._program(relative)
            functions = native.project_facts(program, relative)[0] if program else ()
            self._facts[key] = {fact.name for fact in functions if fact.meaningful_result}
        return function in self._facts[key]

    def _dataclasses(self, relative):
        import tovra._native as native

        key = ("dataclasses", relative)
        if key not in self._facts:
            program = self._program(relative) if self._is(relative, "file") else None
            facts = native.dataclass_facts(program, relative) if program else ()
            self._facts[key] = sorted(fact.name for fact in facts)
        return self._facts[key]

    # Questions.

    def answer(self, operation, path, argument):
        """(answer list, observations) for one question; the observations lack requester_path."""
        if operation == "custom_rule_coverage":
            return [], []
        if operation == "module_function":
            relative = self._module_file(path)
            if relative is None:
                return [], []
            seen = self.observe("source", relative)
            answer = ["meaningful"] if self._meaningful(relative, argument) else []
            return answer, [seen] if seen else []
        relative = self.relative(path)
        if relative is None:
            return ([] if operation in ("directory_entries", "glob", "python_anchor",
                                        "dataclasses") else TRUTH[False]), []
        if operation == "dataclasses":
            seen = self.observe("source", relative)
            return self._dataclasses(relative), [seen] if seen else []
        if operation == "package_anchor":
            seen = self.observe("is_file", self.below(relative, "__init__.py"))
            return TRUTH[bool(seen and seen["answer"])], [seen] if seen else []
        if operation in ("exists", "is_file", "is_dir"):
            seen = self.observe(operation, relative)
            return TRUTH[bool(seen and seen["answer"])], [seen] if seen else []
        if operation == "glob":
            pattern, _, recursive = argument.partition("\0")
            seen = self.observe("glob", relative, pattern, recursive == "true")
            return (seen["answer"] if seen else []), [seen] if seen else []
        if operation in ("directory_entries", "python_anchor"):
            seen = self.observe(operation, relative)
            return (seen["answer"] if seen else []), [seen] if seen else []
        return [], []

    def answers(self, requester, questions):
        """The answer map of one request and its observations (requester_path set, no key twice),
        in question order."""
        answers, observations, keys = {}, [], set()
        for key, operation, path, argument in questions:
            answer, seen = self.answer(operation, path, argument)
            answers[key] = answer
            for observation in seen:
                identity = (observation["query_path"], observation["kind"],
                            observation["pattern"], observation["recursive"])
                if identity not in keys:
                    keys.add(identity)
                    observations.append(dict(observation, requester_path=requester))
        return answers, observations


def _bytes(path):
    return path.encode("utf-8", "surrogateescape")
