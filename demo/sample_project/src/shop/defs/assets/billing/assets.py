"""The invoices asset: no main module beside it, and the callback does the work itself."""

from dagster import asset

from shop.defs.assets.orders.main import main


@asset(group_name="billing")
def invoices(context, config):
    """Invoices of the day."""
    total = 0
    for order in main(context).metadata["rows"]:
        total += order
    return total
