"""Builds the orders table from the day's export."""

from dagster import AssetExecutionContext, MaterializeResult

from shop.defs.assets.orders._helpers.io import read_orders


def main(context: AssetExecutionContext) -> MaterializeResult:
    rows = read_orders(context.partition_key)
    return MaterializeResult(metadata={"rows": len(rows)})
