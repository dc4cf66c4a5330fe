# file: shop/defs/assets/orders/daily.py answer
"""Daily order assets."""
from __future__ import annotations

import dagster as dg
from dagster import AssetExecutionContext, asset

from shop.lib.orders import load_orders

PARTITIONS = dg.DailyPartitionsDefinition(start_date="2024-01-01")


@asset(partitions_def=PARTITIONS, group_name="orders")
def raw_orders(context: AssetExecutionContext) -> list[dict]:
    rows = load_orders(context.partition_key)
    context.log.info("loaded %d rows", len(rows))
    return rows


@dg.asset(deps=[raw_orders], io_manager_key="warehouse")
def order_totals(context, raw_orders):
    totals = {}
    for row in raw_orders:
        totals[row["customer"]] = totals.get(row["customer"], 0) + row["amount"]
    return totals
# file: shop/defs/definitions.py
import dagster as dg

from shop.defs.assets.orders import daily

defs = dg.Definitions(
    assets=dg.load_assets_from_modules([daily]),
    jobs=[dg.define_asset_job("nightly", selection="*")],
    schedules=[dg.ScheduleDefinition(job_name="nightly", cron_schedule="0 2 * * *")],
)
# file: shop/defs/jobs/nightly/job_defs.py
from dagster import job, op


@op
def notify(context):
    context.log.info("done")


@job(name="nightly_notify")
def nightly_notify():
    notify()
