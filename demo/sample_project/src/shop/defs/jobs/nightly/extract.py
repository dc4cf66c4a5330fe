"""Definitions of the extraction job."""

import dagster as dg

from shop.defs.jobs.nightly._helpers.fetch import fetch_orders


@dg.definitions
def extraction() -> dg.Definitions:
    fetch_orders("https://shop.example/orders")
    return dg.Definitions(jobs=[])
