"""Fetching orders over HTTP."""

import requests

TIMEOUT = 10


def fetch_orders(url: str) -> list[dict[str, str]]:
    return requests.get(url, timeout=TIMEOUT).json()
