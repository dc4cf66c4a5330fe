"""Cases of the stock tests."""

from dataclasses import dataclass


@dataclass(frozen=True)
class TakeCase:
    description: str
    quantity: int
    amount: int
    expected: int
