"""The daily schedule, reaching into another package's private helpers."""

import dagster as dg

from shop.defs.jobs.nightly._helpers.fetch import fetch_orders


@dg.schedule(cron_schedule="0 6 * * *", job_name="nightly_refresh")
def daily(context: dg.ScheduleEvaluationContext) -> dg.RunRequest:
    fetch_orders("https://shop.example/health")
    return dg.RunRequest()
