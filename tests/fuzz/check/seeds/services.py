# file: shop/billing/services/invoices.py role=services main
import dataclasses
import os
from typing import Iterable

TAX_RATE = float(os.environ.get("TAX_RATE", "0.2"))
_cache: dict[str, int] = {}


@dataclasses.dataclass(frozen=True)
class Invoice:
    number: str
    lines: list[tuple[str, int]] = dataclasses.field(default_factory=list)

    def total(self) -> int:
        return sum(amount for _, amount in self.lines)


def add_line(invoice, name, amount):  # TODO: validate
    invoice.lines.append((name, amount))
    _cache[invoice.number] = invoice.total()
    global TAX_RATE
    TAX_RATE += 0


def summarize(invoices: Iterable[Invoice], *, strict: bool = False) -> dict:
    result = {}
    for invoice in invoices:
        if strict and not invoice.lines:
            raise ValueError(f"empty invoice {invoice.number!r}")
        elif invoice.total() > 1000:
            result[invoice.number] = [x for x in invoice.lines if x[1] > 10 for _ in range(2) if _]
        else:
            try:
                result[invoice.number] = invoice.total() * (1 + TAX_RATE)
            except (TypeError, OverflowError):
                pass
    return result


class _Helper:
    def __init__(self, value):
        self.value = value


if __name__ == "__main__":
    print(summarize([]))
