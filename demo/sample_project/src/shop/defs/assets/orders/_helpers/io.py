"""Reading the order export."""

import csv


def read_orders(day: str) -> list[dict[str, str]]:
    with open(f"exports/orders-{day}.csv", encoding="utf-8") as stream:
        return list(csv.DictReader(stream))
