from shop.definitions import defs


def test_definitions_load():
    assert defs is not None
