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
import resource
import time

import tovra._native as native

from front_end.answers import DiskAnswers
from front_end.report import reports
from front_end.sources import read_sources

NO_LIMIT = 2**64 - 1
FAMILIES = {"A": "annotations", "H": "hygiene", "N": "naming", "S": "shape", "L": "layers",
            "R": "roles", "T": "tests"}
# Codes owned by one file of a group rather than by every file: the layout of a domain, a scope
# or a leaf package is judged once, and the project-wide rules once per check.
ANCHORS = {"TFR306": "domain", "TFR308": "scope", "TFR309": "leaf", "TFL105": "project",
           "TFR707": "project"}
# Codes whose findings follow from other files' contents, which no recorded observation covers:
# the imports of every module (TFL105), the declared test cases of custom rules (TFR707), and the
# framework pack's rules that look at the project's modules. A file that owns one is evaluated
# again whenever the check does not replay.
PROJECT_READERS = frozenset({"TFL105", "TFR707", "TPDG001", "TPDG004", "TPDG008", "TPDG020",
                             "TPDG023", "TPDG024"})
# The code under which a file that does not parse, or cannot be decoded, is reported and kept.
NOT_PARSED = "TFP001"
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

    def __init__(self, root, package, *, source_root="src", test_root="tests", includes=None,
                 excludes=(), thresholds=None, contracts=None,
                 test_scopes=("unit", "integration", "e2e"), framework_pack=False,
                 target=(3, 12), options=None):
        self.root = os.path.realpath(root)
        self.package = package
        # An empty source root is a flat layout: the package sits at the repository's top.
        self.runtime_root = f"{source_root}/{package}" if source_root else package
        self.test_root = test_root
        # The folders directly below the test root that hold tests of one kind.
        self.test_scopes = list(test_scopes)
        if includes is None:
            includes = (f"{source_root or package}/**", f"{test_root}/**")
        self.includes = list(includes)
        self.excludes = list(excludes)
        self.thresholds = dict(THRESHOLDS if thresholds is None else thresholds)
        self.contracts = list(CONTRACTS if contracts is None else contracts)
        self.framework_pack = framework_pack
        self.target = target
        self.options = options or {}
        self.codes = catalogue_codes(framework_pack)
        self.rules = [owner_rule(code) for code in self.codes]
        self.group_rules = [rule for rule in self.rules if rule[2] != "file"]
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
        self.page_faults = {}       # stage -> the process's minor page faults during it
        self._faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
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
        # The first touch of each page of fresh memory is a fault, a large part of what a stage
        # that makes hundreds of thousands of objects or a long text costs.
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        self.page_faults[name] = faults - self._faults
        self._faults = faults
        return now

    def counts(self):
        counts = {}
        for faults in self.faults.values():
            for fault in faults:
                counts[fault["code"]] = counts.get(fault["code"], 0) + 1
        return dict(sorted(counts.items()))


class Ownership:
    """Which rule codes each target owns. The codes judged file by file follow from the file's
    scope alone; a code judged once per group goes to one file of the group, and which one moves
    as files come and go (an initialiser removed, a shallower file added): so what a stored result
    was computed for is its source together with the group codes its file owned then."""

    def __init__(self, project, targets):
        owner_targets = [(path, *project.place(path)[:3], True) for path in targets]
        groups = native.plan_native_execution_owners(owner_targets, project.group_rules)
        # The file codes of a scope, from one target of it.
        by_scope = {}
        for target in owner_targets:
            by_scope.setdefault(target[1], target)
        file_rules = [rule for rule in project.rules if rule[2] == "file"]
        scopes = list(by_scope)
        planned = native.plan_native_execution_owners([by_scope[s] for s in scopes], file_rules)
        file_codes = {scope: owned for scope, (owned, _) in zip(scopes, planned)}
        # Whether a scope's file codes read other files, asked once per scope, not per file.
        reading = {scope: not PROJECT_READERS.isdisjoint(codes)
                   for scope, codes in file_codes.items()}
        self.codes = {}
        self.groups = {}  # path -> the (code, owner key) pairs of the groups it owns
        self.readers = []
        for target, (owned, pairs) in zip(owner_targets, groups):
            path, codes = target[0], file_codes[target[1]]
            reads = reading[target[1]]
            if owned:
                # In catalogue order, as the front end selects codes.
                mine = set(codes) | set(owned)
                codes = [code for code in project.codes if code in mine]
                self.groups[path] = pairs
                reads = reads or not PROJECT_READERS.isdisjoint(owned)
            if reads:
                self.readers.append(path)
            self.codes[path] = codes

    def fingerprint(self, path, digest):
        """What decides whether the stored result of the path may be reused, beside the global
        fingerprint: its source digest, mixed with the group codes it owns when it owns any."""
        pairs = self.groups.get(path)
        if digest is None or not pairs:
            return digest
        text = json.dumps([digest, pairs], ensure_ascii=False)
        return hashlib.sha256(text.encode("utf-8", "surrogatepass")).hexdigest()


def owned_codes(project, targets):
    """The rule codes each target path owns, by path."""
    return Ownership(project, targets).codes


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
        if not (path.startswith(".") or "/." in path or "__pycache__" in parts):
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


def not_parsed(path, failure):
    """The fault of a file that does not parse: (line, column, message) or a SourceNotDecoded."""
    if isinstance(failure, tuple):
        line, column, message = failure
    else:
        line, column, message = failure.line, failure.column, failure.message
    return [{"code": NOT_PARSED, "column": column, "line": line,
             "message": f"not parsed: {message}", "path": path, "remediation": None}]


def evaluate(project, run, sources, failures, codes, keep_batch):
    """Evaluates the run's evaluated paths: (fault objects, observations, whether the cache may
    keep them) by path, and when the evaluation ended (the findings are the next stage)."""
    started = time.perf_counter()
    readable = [path for path in run.evaluated if path in sources]
    batch, questions, unparsed = plan_batch(project, sources, codes, readable)
    unparsed = set(unparsed)
    started = run.stage("plan batch", started)

    answered = answer_batch(project, batch, readable, questions, run.targets)
    answers = [answer for answer, _ in answered]
    run.observations = sum(len(seen) for _, seen in answered)
    started = run.stage("answer questions", started)

    found = native.evaluate_native_execution_batch(batch, answers)
    if keep_batch is not None:
        keep_batch.extend([batch, answers, found])
    started = run.stage("evaluate", started)

    results = {}
    for index, (path, findings, (_, seen)) in enumerate(zip(readable, found, answered)):
        if index in unparsed:
            failure = native.check_syntax(sources[path], *project.target)
            results[path] = (not_parsed(path, failure), [], True)
        else:
            results[path] = (fault_objects(path, findings), seen, True)
    for path, failure in failures.items():
        results[path] = (not_parsed(path, failure), [], failure.lasting)
    return results, started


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
    started = run.stage("select", started)

    ownership = Ownership(project, run.targets)
    targets = [(path, ownership.fingerprint(path, digest)) for path, digest in chosen]
    fingerprints = dict(targets)
    started = run.stage("plan owners", started)

    replayed, _ = native.cache_replay_generation(root, fingerprint, targets, NO_LIMIT)
    started = run.stage("replay", started)
    if replayed is not None:
        run.replayed = True
        run.output, run.exit_code = replayed[1], replayed[3]
        return run

    plan, _ = native.cache_plan_generation(root, fingerprint, targets, allow_edit, NO_LIMIT)
    if plan is None:  # the store is unavailable: check everything, keep nothing
        plan = ("cold", None, [], [], [], list(run.targets), 0, len(run.targets), 0)
    mode, expected_index, retained, payloads, contributions, to_evaluate = plan[:6]
    run.mode = mode
    # The owners of codes that read other files' contents are evaluated again on every check
    # that does not replay: something changed, and no observation tells what they read.
    again = set(ownership.readers)
    if payloads:
        payloads = [p for entry, p in zip(retained, payloads) if entry[0] not in again]
    retained = [entry for entry in retained if entry[0] not in again]
    run.reused = len(retained)
    for payload in payloads or contributions:
        if payload["path"] not in again:
            run.faults[payload["path"]] = payload["faults"]
    work = native.partition_native_execution_targets(run.targets, list(to_evaluate) + list(again))
    run.evaluated = [run.targets[i] for i in work]
    started = run.stage("plan generation", started)

    sources, failures = read_sources(root, run.targets)
    run.stage("read", started)
    results, started = evaluate(project, run, sources, failures, ownership.codes, keep_batch)

    evaluations = []
    for path in run.evaluated:
        faults, seen, lasting = results[path]
        run.faults[path] = faults
        evaluations.append(evaluation(path, fingerprints[path], faults, seen) if lasting
                           else None)
    started = run.stage("findings", started)
    run.published, _ = native.cache_publish_generation(
        root, fingerprint, expected_index, retained, evaluations, (False, NO_LIMIT))
    started = run.stage("publish", started)

    run.output, painted = reports(run.targets, run.faults)
    run.exit_code = 1 if any(run.faults.values()) else 0
    started = run.stage("render", started)

    index = run.published[4]
    if index is not None:
        surface = (run.targets, run.output, painted, run.exit_code)
        run.stored, _ = native.cache_store_check_output(root, fingerprint, index, surface,
                                                        NO_LIMIT)
    run.stage("store output", started)
    return run
