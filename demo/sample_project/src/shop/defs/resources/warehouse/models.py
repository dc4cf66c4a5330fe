"""Settings of the warehouse."""

import dagster as dg


class WarehouseSettings(dg.ConfigurableResource):
    """Where the warehouse file lives."""

    path: str
