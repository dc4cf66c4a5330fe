"""A client module that belongs in a _classes folder."""

import duckdb


def connect(path: str) -> duckdb.DuckDBPyConnection:
    return duckdb.connect(path)
