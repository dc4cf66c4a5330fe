"""A process that checks a project again and again gives the memory back between checks.

A generated project of a few thousand files (tests/python/support/finding_rich_sources.py) is
checked three times in one process (one batch, every rule code, planned and evaluated); after
each, the batch and its findings are dropped and, once the process has been idle for a few
seconds, its resident memory must be at most 64 MB above what it was before the first check: what
the worker threads freed and the free chunks of the syntax trees go back to the system, and
repeated checks do not creep upwards. Prints the resident memory while the batch lives and once
idle, above the start.
"""

import gc
import sys
import time

import tovra._native as native
from batch_requests import request
from finding_rich_sources import module_source
from resident_memory import resident_mb

FILES = 3000
BOUND_MB = 64
# How long a check's memory may take to go back once the process is idle.
IDLE_WAIT_SECONDS = 30
CHECKS = 3


def check(requests):
    batch, _, _ = native.plan_native_execution_batch(requests, [], [], 3, sys.version_info.minor)
    results = native.evaluate_native_execution_batch(batch, [{} for _ in requests])
    findings = sum(len(r) for r in results)
    live = resident_mb()
    del batch, results
    return findings, live


def main():
    codes = [code for code, _ in native.native_rule_fact_families()]
    requests = [request(module_source(i, FILES), codes, path=f"src/pkg/m{i}.py")
                for i in range(FILES)]
    gc.collect()
    start = resident_mb()
    failures = []
    for round_number in range(1, CHECKS + 1):
        findings, live = check(requests)
        gc.collect()
        deadline = time.monotonic() + IDLE_WAIT_SECONDS
        idle = resident_mb()
        while idle - start > BOUND_MB and time.monotonic() < deadline:
            time.sleep(0.1)
            idle = resident_mb()
        print(f"check {round_number}: {findings} findings, {live - start:.0f} MB above the start "
              f"while the batch lives, {idle - start:.0f} MB once idle", flush=True)
        if idle - start > BOUND_MB:
            failures.append(f"check {round_number} left {idle - start:.0f} MB")
    if failures:
        raise SystemExit(f"more than {BOUND_MB} MB kept once idle: " + "; ".join(failures))


if __name__ == "__main__":
    main()
