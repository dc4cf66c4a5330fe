import pytest


@pytest.fixture
def day():
    return "2026-12-01"
