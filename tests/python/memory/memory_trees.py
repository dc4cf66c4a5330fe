"""Generated memory folders: tasks in every lifecycle, notes, decisions and skill bundles, with
sections, checkboxes, tags, links of every syntax and task dependencies (a few of them broken or
circular), laid out as a repository's `.ai` folder."""

import os
import random

LIFECYCLES = ["not-started", "in-progress", "completed", "cancelled", "superseded"]
ARCHIVED_LIFECYCLES = ["completed", "cancelled", "superseded"]
CATEGORIES = ["SPIKE", "FIX", "PERF", "FEAT", "REFACTOR", "CHORE"]


def stamp(number):
    """A valid, unique creation timestamp for document `number`."""
    seconds = number % 60
    minutes = (number // 60) % 60
    hours = (number // 3600) % 24
    day = 1 + (number // 86400) % 28
    return f"2024{1 + (number // (86400 * 28)) % 12:02d}{day:02d}T{hours:02d}{minutes:02d}{seconds:02d}_{number % 1000000:06d}Z"


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as handle:
        handle.write(text)


class Plan:
    """Where each generated document goes, decided before any content is written so that links
    can name other documents."""

    def __init__(self, documents, seed):
        self.random = random.Random(seed)
        self.entries = []  # (kind, identity, relative path, slug, title)
        for number in range(documents):
            roll = number % 10
            slug = f"item-{number}"
            if roll < 6:
                archived = roll == 5
                lifecycle = self.random.choice(ARCHIVED_LIFECYCLES if archived else LIFECYCLES)
                category = CATEGORIES[number % len(CATEGORIES)]
                folder = (".ai/_archive/tasks/" if archived else ".ai/tasks/") + lifecycle
                name = f"{stamp(number)}__{category}-{slug}.md"
                self.entries.append(("task", f"task:{stamp(number)}", f"{folder}/{name}", slug))
            elif roll < 8:
                name = f"{stamp(number)}__NOTE-{slug}.md"
                self.entries.append(("note", f"note:{stamp(number)}",
                                     f".ai/knowledge/repo/notes/{name}", slug))
            elif roll < 9:
                name = f"{stamp(number)}__ADR-{slug}.md"
                self.entries.append(("decision", f"decision:{stamp(number)}",
                                     f".ai/knowledge/repo/decisions/{name}", slug))
            else:
                self.entries.append(("skill", f"skill:skill-{number}",
                                     f".ai/knowledge/repo/skills/skill-{number}/SKILL.md",
                                     f"skill-{number}"))

    def tasks(self):
        return [entry for entry in self.entries if entry[0] == "task"]


def _links(plan, number, count):
    """`count` links of mixed syntax to other documents, some of them unresolvable."""
    rng = plan.random
    lines = []
    for index in range(count):
        kind, identity, path, slug = plan.entries[rng.randrange(len(plan.entries))]
        choice = (number + index) % 8
        if choice == 0:
            lines.append(f"- see [[{identity}]] for the background")
        elif choice == 1:
            lines.append(f"- compare [{slug}](/{path}) and ![[{slug}]]")
        elif choice == 2:
            lines.append(f"- details in [[{slug}#Status|its status]]")
        elif choice == 3:
            lines.append(f"- upstream https://example.com/{slug}/{index}")
        elif choice == 4:
            lines.append(f"- missing [[no-such-document-{number}-{index}]]")
        elif choice == 5:
            lines.append(f"- related: [[{slug}]]")
        elif choice == 6:
            lines.append(f"- implements: [{kind}]({os.path.basename(path)})")
        else:
            lines.append(f"- documents: <https://docs.example.org/{number}>")
    return lines


def _dependencies(plan, number, tasks):
    rng = plan.random
    lines = []
    for _ in range(rng.randrange(1, 4)):
        target = tasks[rng.randrange(len(tasks))]
        lines.append(f"- depends-on: [[{target[1]}]]")
    if number % 97 == 0:
        lines.append(f"- depends-on: [[task:{stamp(number)}]]")  # on itself
    return lines


def document_text(plan, number, links_per_document):
    kind, identity, path, slug = plan.entries[number]
    rng = plan.random
    title = f"{kind.capitalize()} {number}: {slug.replace('-', ' ')}"
    body = [f"# {title}", "", f"Why this {kind} exists, in a few words. #area-{number % 7}", ""]
    body += ["## Status", "", f"Current status of item {number} with a `code span` and *emphasis*.", ""]
    body += ["## Context", "", "Some background: " + " ".join(
        rng.choice(["alpha", "beta", "gamma", "delta", "caf\u00e9", "na\u00efve", "\u00fcber"])
        for _ in range(40)), ""]
    body += ["## Phase 1: Build the thing", ""]
    for step in range(8):
        mark = rng.choice([" ", "x", "X", "/", "?"])
        body.append(f"- [{mark}] step {step} of phase one #step")
    body += ["", "### Phase 2 - Verify", "", "1. run the checks", "2. read the results",
             "   - nested note", ""]
    body += ["```python", "def example():", "    return 'not a [[link]] #tag'", "```", ""]
    body += ["## Relationships", ""]
    if kind == "task":
        body += _dependencies(plan, number, plan.tasks())
    body += _links(plan, number, links_per_document)
    body += ["", "## Acceptance criteria", "", "- [ ] everything works", ""]
    return "\n".join(body)


def write_memory(root, documents, seed=0, links_per_document=12):
    """Writes a memory folder of `documents` documents below `root`; returns the plan."""
    plan = Plan(documents, seed)
    for number in range(documents):
        kind, identity, path, slug = plan.entries[number]
        _write(os.path.join(root, path), document_text(plan, number, links_per_document))
        if kind == "skill":
            bundle = os.path.dirname(os.path.join(root, path))
            _write(os.path.join(bundle, "scripts", "run.sh"), "#!/bin/sh\necho run\n")
            _write(os.path.join(bundle, "README.txt"), f"support file of {slug}\n")
    return plan
