"""Watching the orders asset."""

import dagster as dg


@dg.asset_sensor(asset_key=dg.AssetKey("orders"), job_name="nightly_refresh")
def orders_arrived(context: dg.SensorEvaluationContext) -> dg.RunRequest:
    return dg.RunRequest()


def _poll(context: dg.SensorEvaluationContext) -> None:
    context.log.info("polling")


class Watcher:
    """State kept between sensor ticks."""
