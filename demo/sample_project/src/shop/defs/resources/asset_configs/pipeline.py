"""Configuration of the orders pipeline."""

import dagster as dg


class OrdersConfig(dg.ConfigurableResource):
    """How many days the pipeline reloads."""

    days: int = 3


@dg.definitions
def pipeline_config() -> dg.Definitions:
    return dg.Definitions(resources={"orders_config": OrdersConfig()})
