# file: shop/orders/_helpers/money.py role=helpers answer
from decimal import Decimal
from typing import TypeAlias, Protocol

Money: TypeAlias = Decimal
type Cents = int


class Rounder(Protocol):
    def __call__(self, value: Money, /) -> Money: ...


def to_cents[T: (int, Decimal)](value: T, rounder: Rounder | None = None) -> Cents:
    value = rounder(value) if rounder else value
    with open("/dev/null") as sink, open("/dev/null") as other:
        print(value, file=sink)
    async def inner():
        async with lock:
            await thing
        return [y async for y in gen()]
    lambda x, *a, **k: (x, a, k)
    return int(value * 100)
