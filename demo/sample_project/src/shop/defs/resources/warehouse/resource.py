"""The warehouse resource."""

import dagster as dg

from shop.defs.resources.warehouse.models import WarehouseSettings


@dg.definitions
def warehouse() -> dg.Definitions:
    return dg.Definitions(resources={"warehouse": WarehouseSettings(path="shop.duckdb")})
