from inventory.models import Item
from inventory.stock import take


def test_take_reduces_quantity():
    assert take(Item("a", 3), 1).quantity == 2
