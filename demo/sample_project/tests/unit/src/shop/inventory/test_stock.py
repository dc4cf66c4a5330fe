import pytest

from shop.inventory.models import Item
from shop.inventory.stock import take
from tests.unit.src.shop.inventory._test_types import TakeCase


def test_take_reduces_quantity():
    assert take(Item("a", 3), 1).quantity == 2


@pytest.mark.parametrize("test_case", [TakeCase("one", 3, 1, 2), TakeCase("all", 2, 2, 0)])
def test_take(test_case: TakeCase):
    if test_case.amount > test_case.quantity:
        pytest.skip("not enough stock")
    assert take(Item("a", test_case.quantity), test_case.amount).quantity == test_case.expected


def helper():
    return Item("b", 1)
