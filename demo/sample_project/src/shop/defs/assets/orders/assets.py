"""The orders asset."""

from dagster import AssetExecutionContext, MaterializeResult, asset

from shop.defs.assets.orders.main import main


@asset(group_name="orders")
def orders(context: AssetExecutionContext) -> MaterializeResult:
    return main(context)
