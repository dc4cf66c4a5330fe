"""Plain data of the inventory service."""

from dataclasses import dataclass


@dataclass(frozen=True)
class Item:
    """One stocked item."""

    sku: str
    quantity: int


class InventoryError(Exception):
    """Raised when stock runs out."""
