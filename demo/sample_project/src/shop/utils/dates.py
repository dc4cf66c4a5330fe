"""Dates of the shop's calendar."""

import datetime
from importlib import import_module


def is_weekend(day: datetime.date) -> int:
    return day.weekday() // 5


def load_job(name: str) -> object:
    return import_module("shop.defs.jobs." + name)


DEFAULT_JOB = "shop.defs.jobs.nightly"
