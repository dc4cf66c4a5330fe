"""One check of a project, driven the way the front end drives the native module.

The stages, each consuming what the one before produced: walk and hash the Python files, select
the targets, try to replay the stored output, plan which rule codes each target owns, plan the
generation (what the stored results still cover), read the sources and plan the batch, answer its
project questions from the disk, evaluate, publish the generation and store the rendered output.

Every rule code of the module's catalogue (`native_rule_fact_families`) is selected, so codes
added to the catalogue join the check without a change here; the framework pack (codes TPDG) only
when the project asks for it, as the front end enables it for projects built on the framework.
The front end's own rule catalogue (family and anchor of each code, the words of findings that
come without a message) is reduced here to what the module needs.
"""

import hashlib
import json
import os
import time

import tovra._native as native

from front_end.answers import DiskAnswers

NO_LIMIT = 2**64 - 1
FAMILIES = {"A": "annotations", "H": "hygiene", "N": "naming", "S": "shape", "L": "layers",
            "R": "roles", "T": "tests"}
# Codes owned by one file of a group rather than by every file: the layout of a domain, a scope
# or a leaf package is judged once, and the project-wide rules once per check.
ANCHORS = {"TFR306": "domain", "TFR308": "scope", "TFR309": "leaf", "TFL105": "project",
           "TFR707": "project"}
ROLE_FILES = ("models", "types", "constants", "exceptions")
THRESHOLDS = {"max_statements": 40, "max_distinct_calls": 15, "max_locals": 12,
              "max_arguments": 5, "max_statements_global": 60, "max_positional_args": 4,
              "max_file_lines": 400, "max_script_entrypoint_lines": 60,
              "max_main_container_modules": 8, "max_helpers_container_modules": 8,
              "max_role_depth": 2, "min_shared_domain_prefix_packages": 2}
CONTRACTS = [("is_*", "returns-bool"), ("has_*", "returns-bool"), ("get_*", "returns-value"),
             ("iter_*", "returns-iterator")]


def catalogue_codes(framework_pack):
    """Every code of the module's catalogue, the framework pack's only when it is enabled."""
    return [code for code, _ in native.native_rule_fact_families()
            if framework_pack or not code.startswith("TPDG")]


def owner_rule(code):
    """(code, family, anchor) as the front end's catalogue gives them to the owner planner; the
    framework pack reaches every scope, as project-defined rules do."""
    family = "custom" if code.startswith("TPDG") else FAMILIES.get(code[2], "custom")
    return code, family, ANCHORS.get(code, "file")


class Project:
    """What the front end's configuration says about one project."""

    def __init__(self, root, package, *, source_root="src", test_root="tests",
                 includes=("src/**", "tests/**"), excludes=(), thresholds=None, contracts=None,
                 test_scopes=("unit", "integration", "e2e"), framework_pack=False,
                 target=(3, 12), options=None):
        self.root = os.path.realpath(root)
        self.package = package
        self.runtime_root = f"{source_root}/{package}"
        self.test_root = test_root
        # The folders directly below the test root that hold tests of one kind.
        self.test_scopes = list(test_scopes)
        self.includes = list(includes)
        self.excludes = list(excludes)
        self.thresholds = dict(THRESHOLDS if thresholds is None else thresholds)
        self.contracts = list(CONTRACTS if contracts is None else contracts)
        self.framework_pack = framework_pack
        self.target = target
        self.options = options or {}
        self.codes = catalogue_codes(framework_pack)
        self.rules = [owner_rule(code) for code in self.codes]
        self.configured_roots = [("root", self.runtime_root), ("test", test_root)]
        # What every request shares, and what each path's place in the project is, worked out
        # once: a check asks for them at every stage.
        self._rest = ([], self.configured_roots, {}, [], self.root, self.options,
                      self.test_scopes)
        self._places = {}

    def fingerprint(self):
        """The global fingerprint: everything besides the sources that decides the findings."""
        settings = {"version": native.backend_version(), "rules": self.rules,
                    "roots": self.configured_roots, "package": self.package,
                    "test_scopes": self.test_scopes,
                    "thresholds": sorted(self.thresholds.items()), "contracts": self.contracts,
                    "target": list(self.target), "options": self.options}
        return hashlib.sha256(json.dumps(settings, sort_keys=True).encode()).hexdigest()

    def place(self, path):
        """(scope name, scope root, module parts, dotted parts) of a project path, made once;
        the lists are shared, not to be changed."""
        place = self._places.get(path)
        if place is None:
            if path.startswith(self.runtime_root + "/"):
                scope, root = "root", self.runtime_root
            elif path.startswith(self.test_root + "/"):
                scope, root = "test", self.test_root
            else:
                scope, root = "tooling", path.split("/", 1)[0] if "/" in path else "."
            below = path[len(root) + 1:] if root != "." else path
            parts = below.split("/")
            dotted = [self.package] + parts if scope == "root" else path.split("/")
            dotted[-1] = dotted[-1][:-3]
            if dotted[-1] == "__init__" and len(dotted) > 1:
                dotted.pop()
            place = self._places[path] = (scope, root, parts, dotted)
        return place

    def scope(self, path):
        """(scope name, scope root) of a project path."""
        return self.place(path)[:2]

    def module_parts(self, path):
        """The path's components below its scope root, the file name last."""
        return self.place(path)[2]

    def dotted_parts(self, path):
        """The components of the file's dotted module name."""
        return self.place(path)[3]

    @staticmethod
    def role(parts):
        folders, stem = parts[:-1], parts[-1][:-3]
        if stem in ROLE_FILES:
            return stem
        for folder, role in (("_helpers", "helpers"), ("main", "main"), ("rules", "rules")):
            if folder in folders:
                return role
        return None

    def request(self, path, source, codes):
        scope, _, parts, _ = self.place(path)
        # Entry modules are those of a main/ folder.
        entry = "main" in parts[:-1]
        return (source, codes, scope, self.role(parts), True, self.thresholds, path,
                self.contracts, parts, entry, self.package, self._rest)


class CheckRun:
    """What one check did and found."""

    def __init__(self):
        self.stages = []            # (stage, seconds), in order
        self.targets = []           # the target paths, in order
        self.replayed = False
        self.mode = None            # "cold", "edit" or "results" when not replayed
        self.evaluated = []         # the paths evaluated this time
        self.reused = 0
        self.faults = {}            # path -> fault objects, as the cache stores them
        self.observations = 0
        self.published = None       # (published, skipped, not_applied, rejected, index)
        self.stored = False
        self.output = ""
        self.exit_code = 0

    def stage(self, name, started):
        now = time.perf_counter()
        self.stages.append((name, now - started))
        return now

    def counts(self):
        counts = {}
        for faults in self.faults.values():
            for fault in faults:
                counts[fault["code"]] = counts.get(fault["code"], 0) + 1
        return dict(sorted(counts.items()))


def owned_codes(project, targets):
    """The rule codes each target path owns, by path."""
    owner_targets = [(path, *project.place(path)[:3], True) for path in targets]
    owners = native.plan_native_execution_owners(owner_targets, project.rules)
    return {path: owned for path, (owned, _) in zip(targets, owners)}


def read_source(full):
    r"""The text of a source file as Python's text files read it (strict UTF-8, and "\r\n" and
    "\r" read as "\n"), without their per-character machinery: bytes, decoded once."""
    descriptor = os.open(full, os.O_RDONLY)
    try:
        chunks = []
        while chunk := os.read(descriptor, 1 << 20):
            chunks.append(chunk)
    finally:
        os.close(descriptor)
    text = b"".join(chunks).decode("utf-8")
    return text.replace("\r\n", "\n").replace("\r", "\n") if "\r" in text else text


def read_sources(root, paths):
    folder = os.path.join(root, "")
    return {path: read_source(folder + path) for path in paths}


def plan_batch(project, sources, codes, evaluated):
    """The batch of the evaluated paths, every source of the project in its plane:
    (batch, questions per request, indices of the requests that did not parse)."""
    requests = [project.request(path, sources[path], codes[path]) for path in evaluated]
    project_files = [(path, project.place(path)[0], project.place(path)[3], source)
                     for path, source in sources.items()]
    return native.plan_native_execution_batch(requests, project_files, [], *project.target)


def answer_batch(project, batch, paths, questions, targets):
    """The answers of every request and the observations each one made, from the disk."""
    programs = dict(zip(paths, native.native_execution_programs(batch)))
    modules = {".".join(project.dotted_parts(path)): path for path in targets}
    answerer = DiskAnswers(project.root, modules,
                           {path: program for path, program in programs.items() if program},
                           project.target)
    return [answerer.answers(path, asked) for path, asked in zip(paths, questions)]


def walk_and_hash(root):
    """The Python files below the root as (relative path, source fingerprint), sorted by path;
    hidden folders (the cache's and the memory's) are no part of the project's code."""
    (walked,) = native.walk_python_files([root])
    relative, absolute = [], []
    prefix = os.path.join(root, "")
    for _, full, parts in walked:
        if parts is not None:
            # Below the root as given, resolved: the parts are the path's own components.
            path = "/".join(parts)
            text = prefix + path
        else:
            text = os.fspath(full)
            path = text[len(prefix):] if text.startswith(prefix) else os.path.relpath(text, root)
            path = path.replace(os.sep, "/")
            parts = path.split("/")
        if not any(part.startswith(".") or part == "__pycache__" for part in parts):
            relative.append(path)
            absolute.append(text)
    digests = native.hash_source_files(absolute)
    return sorted(zip(relative, digests))


def fault_objects(path, findings):
    """The findings of one file as the cache stores them: every fault belongs to the file, a
    finding about another path names it in its text, and a finding without a message gets the
    code's place holder (the front end's catalogue words)."""
    faults = []
    for code, other, line, column, message, remediation in findings:
        text = message or ""
        if other and other != path:
            text = f"{other}: {text}" if text else other
        faults.append({"code": code, "column": column, "line": line, "message": text,
                       "path": path, "remediation": remediation})
    return faults


def evaluation(path, fingerprint, faults, observations):
    return {"applied_exception_keys": [], "dependencies": observations, "faults": faults,
            "path": path, "source_fingerprint": fingerprint, "threshold_override_uses": [],
            "warnings": []}


def render(targets, faults, color=False):
    """The report a user reads: findings grouped by file with positions, then counts per code."""
    bold, dim, red, reset = ("\033[1m", "\033[2m", "\033[31m", "\033[0m") if color else ("",) * 4
    lines, counts = [], {}
    for path in targets:
        found = faults.get(path, [])
        if not found:
            continue
        lines.append(f"{bold}{path}{reset}")
        for fault in found:
            where = f"{fault['line']}:{fault['column']}" if fault["line"] is not None else "-"
            lines.append(f"  {dim}{where:>8}{reset}  {red}{fault['code']}{reset}  "
                         f"{fault['message']}".rstrip())
            counts[fault["code"]] = counts.get(fault["code"], 0) + 1
    total = sum(counts.values())
    files = sum(1 for path in targets if faults.get(path))
    lines.append(f"{total} findings in {files} of {len(targets)} files")
    if counts:
        lines.append("  " + ", ".join(f"{code} {count}" for code, count in sorted(counts.items())))
    return "\n".join(lines) + "\n"


def check(project, allow_edit=True, keep_batch=None):
    """Runs one check of the project; returns its CheckRun. `keep_batch`, a list, receives the
    planned batch and its answers for callers that evaluate it again."""
    run = CheckRun()
    root, fingerprint = project.root, project.fingerprint()
    started = time.perf_counter()

    files = walk_and_hash(root)
    started = run.stage("walk and hash", started)

    paths = [path for path, _ in files]
    selected, _ = native.select_native_execution_files(paths, project.includes, project.excludes)
    chosen = files if selected is None else [files[i] for i in selected]
    run.targets = [path for path, _ in chosen]
    digests = dict(chosen)
    started = run.stage("select", started)

    targets = list(chosen)
    replayed, _ = native.cache_replay_generation(root, fingerprint, targets, NO_LIMIT)
    started = run.stage("replay", started)
    if replayed is not None:
        run.replayed = True
        run.output, run.exit_code = replayed[1], replayed[3]
        return run

    # Only a check that evaluates needs to know which codes each file owns.
    codes = owned_codes(project, run.targets)
    started = run.stage("plan owners", started)

    plan, _ = native.cache_plan_generation(root, fingerprint, targets, allow_edit, NO_LIMIT)
    if plan is None:  # the store is unavailable: check everything, keep nothing
        plan = ("cold", None, [], [], [], list(run.targets), 0, len(run.targets), 0)
    mode, expected_index, retained, payloads, contributions, to_evaluate = plan[:6]
    run.mode = mode
    run.reused = len(retained)
    for payload in list(payloads) + list(contributions):
        run.faults[payload["path"]] = list(payload["faults"])
    work = native.partition_native_execution_targets(run.targets, to_evaluate)
    run.evaluated = [run.targets[i] for i in work]
    started = run.stage("plan generation", started)

    sources = read_sources(root, run.targets)
    batch, questions, unparsed = plan_batch(project, sources, codes, run.evaluated)
    started = run.stage("plan batch", started)

    answered = answer_batch(project, batch, run.evaluated, questions, run.targets)
    answers = [answer for answer, _ in answered]
    run.observations = sum(len(seen) for _, seen in answered)
    started = run.stage("answer questions", started)

    found = native.evaluate_native_execution_batch(batch, answers)
    if keep_batch is not None:
        keep_batch.extend([batch, answers, found])
    started = run.stage("evaluate", started)

    evaluations = []
    for index, (path, findings, (_, seen)) in enumerate(zip(run.evaluated, found, answered)):
        faults = fault_objects(path, findings)
        run.faults[path] = faults
        # A file that did not parse has no result to keep; it is checked again next time.
        evaluations.append(None if index in unparsed
                           else evaluation(path, digests[path], faults, seen))
    run.published, _ = native.cache_publish_generation(
        root, fingerprint, expected_index, retained, evaluations, (False, NO_LIMIT))
    started = run.stage("publish", started)

    run.output = render(run.targets, run.faults)
    run.exit_code = 1 if any(run.faults.values()) else 0
    index = run.published[4]
    if index is not None:
        surface = (run.targets, run.output, render(run.targets, run.faults, True), run.exit_code)
        run.stored, _ = native.cache_store_check_output(root, fingerprint, index, surface,
                                                        NO_LIMIT)
    run.stage("store output", started)
    return run
