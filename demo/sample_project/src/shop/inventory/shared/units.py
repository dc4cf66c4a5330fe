"""Units of stock, in a folder whose name says nothing about its owner."""

from ..models import Item


def total(items: list[Item]) -> int:
    return sum(item.quantity for item in items)
