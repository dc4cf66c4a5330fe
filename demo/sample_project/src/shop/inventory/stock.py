"""Stock keeping."""

from shop.inventory.models import InventoryError, Item


def take(item: Item, amount: int) -> Item:
    # Never let stock go below zero.
    if amount > item.quantity:
        raise InventoryError(f"only {item.quantity} of {item.sku} left")
    return Item(item.sku, item.quantity - amount)


def restock(items, amount):
    for item in items:
        item.quantity += amount
    assert amount > 0
    items.append(Item("restocked", amount))
    return items


def has_stock(item: Item) -> str:
    # TODO: count reservations
    if item.sku == "gift-card":
        return "always"
    return "yes" if item.quantity > 10 else "no"
