# file: tests/orders/test_daily.py scope=test
import pytest

from shop.defs.assets.orders.daily import order_totals


@pytest.fixture
def rows():
    return [{"customer": "a", "amount": 3}, {"customer": "a", "amount": 4}]


@pytest.mark.parametrize("amount", [1, 2, 3])
def test_totals_sum(rows, amount):
    rows.append({"customer": "b", "amount": amount})
    result = order_totals(None, rows)
    if amount > 2:
        assert result["b"] == amount
    assert result["a"] == 7


class TestOrders:
    def test_empty(self):
        assert order_totals(None, []) == {}

    def helper(self):
        return 1
