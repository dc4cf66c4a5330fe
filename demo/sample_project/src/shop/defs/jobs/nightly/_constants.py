"""Limits of the nightly job."""

RETRY_LIMIT = 3
retry_delay = 30
